// The three windows opened from the main window against the simulated tuner, and the macro
// editor with the main window: Save and Cancel with the captions and the preferences, line ends,
// and the command fields' keys and contextual menu.

#include "ContextMenuRunner.h"
#include "FaultLog.h"
#include "LayoutDump.h"
#include "MainWindowFixture.h"
#include "Shots.h"
#include "TuningMemories.h"
#include "dialogs/CommandMacroWin.h"
#include "dialogs/EraseMemories.h"
#include "dialogs/FaultTableDialog.h"
#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandConfig.h"
#include "platformui/TabPanel.h"
#include "windows/MyYesWindow.h"
#include "windows/ProgressWheel.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

namespace {

Window1* openEditor()
{
    Window1* w = Window1::instance();
    w->SelectTab(4);
    w->EditMacrosButton()->click();
    return w;
}

CommandMacroWin* editor() { return CommandMacroWin::existing(); }

QStringList captions(Window1* w)
{
    QStringList out;
    for (int i = 0; i < 16; ++i)
        out << w->CommandMacroButton(i)->text();
    return out;
}

QStringList defaultLabels()
{
    QStringList out;
    for (int n = 1; n <= 16; ++n)
        out << QStringLiteral("Macro %1").arg(n);
    return out;
}

}   // namespace

class TestDialogsWindow1 : public QObject {
    Q_OBJECT
private slots:
    void init() { f.reset(); }
    void cleanup() { f.finish(); }

    void configurationButtons();
    void opensWithTheStore();
    void saveOrDrop_data();
    void saveOrDrop();
    void savedMacrosSurviveARestart();
    void lineEndsAreNotStored();
    void commandKeys_data();
    void commandKeys();
    void contextMenu();
    void quitKeyFromModalWindows_data();
    void quitKeyFromModalWindows();
    void quitWhileWriting_data();
    void quitWhileWriting();

private:
    MainWindowFixture f;
};

// "Display Fault Table..." lists the tuner's log; "Erase Antenna Tuner Memories" erases what the
// user chooses in the modal dialog; the tab panel is enabled again after each.
void TestDialogsWindow1::configurationButtons()
{
    QVERIFY(f.startTuner([](TunerState& s) {
        simWriteSampleFaultLog(s.eeprom);
        simStoreMemory(s.eeprom, 3, 2, {7040, 1, 2, 'A'});
        simStoreMemory(s.eeprom, 3, 1, {7050, 1, 2, 'A'});
    }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "3"}});
    Window1* w = Window1::instance();
    QVERIFY(w->DisplayFaultTableButton()->isEnabled());

    w->DisplayFaultTableButton()->click();
    QVERIFY(waitUntil(
        [] { return FaultTableDialog::existing() && FaultTableDialog::existing()->ProgressWheel1()->isHidden(); }));
    QTreeWidget* list = FaultTableDialog::existing()->Listbox1();
    QCOMPARE(list->topLevelItemCount(), 10);
    QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("198D20H11M08S"));
    QVERIFY(w->TabPanel1()->isEnabled());
    FaultTableDialog::existing()->close();

    bool panelDisabled = false;
    Platform::Responder responder;
    responder.message = [this](const Platform::MessageRequest& r) {
        f.messages << r.message;
        return 0;
    };
    responder.modal = [&](QDialog* dialog) {
        panelDisabled = !w->TabPanel1()->isEnabled();
        if (auto* erase = qobject_cast<EraseMemories*>(dialog)) {
            erase->MemoriesBandButton(3)->click();
            erase->AntennaButton(1)->click();
        }
        return 0;
    };
    Platform::setResponder(responder);
    w->EraseMemoriesButton()->click();
    QVERIFY(waitUntil([&] { return simMemories(f.sim->snapshot().eeprom, 3, 2).isEmpty(); }));
    QVERIFY(panelDisabled);
    QVERIFY(w->TabPanel1()->isEnabled());
    QCOMPARE(simMemories(f.sim->snapshot().eeprom, 3, 1).size(), 1);
    QVERIFY(f.messages.isEmpty());
}

// Fresh preferences: the default labels, empty commands and the first label selected. A second
// "Edit Macros" brings up the same window with its edits.
void TestDialogsWindow1::opensWithTheStore()
{
    openEditor();
    QPointer<CommandMacroWin> e = editor();
    QVERIFY(e && e->isVisible());
    QCOMPARE(e->windowTitle(), QStringLiteral("Edit Macros"));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(e->MacroField(i)->text(), defaultLabels().at(i));
        QCOMPARE(e->MacroCommand(i)->text(), QString());
    }
    QCOMPARE(e->MacroField(0)->selectedText(), QStringLiteral("Macro 1"));
    saveShot(e, QStringLiteral("macroeditor"));
    QVERIFY(LayoutDump::matchesFixture(LayoutDump::dumpDesignedAndGrown(e), QStringLiteral("dialogs"),
                                       QStringLiteral("macroeditor")));
    QVERIFY(e->menuBar() && e->ViewTrace() == Window1::instance()->ViewTrace());

    e->MacroCommand(3)->setText(QStringLiteral("unsaved"));
    openEditor();
    QCOMPARE(editor(), e.data());
    QCOMPARE(e->MacroCommand(3)->text(), QStringLiteral("unsaved"));
}

void TestDialogsWindow1::saveOrDrop_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Save") << "Save" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("close box") << "close box" << false;
}

// Save copies every row, as typed, into the store and onto the captions, whatever the page and
// the buttons' state; the other ways out drop the edits. The file is written only at the close.
void TestDialogsWindow1::saveOrDrop()
{
    QFETCH(QString, how);
    QFETCH(bool, saved);
    Window1* w = openEditor();
    w->CommandMacroButton(5)->setEnabled(false);
    w->SelectTab(3);
    CommandMacroWin* e = editor();
    e->MacroField(0)->setText(QString());
    e->MacroField(5)->setText(QStringLiteral(" tune 40 "));
    e->MacroCommand(5)->setText(QStringLiteral("md m;an2"));
    e->MacroCommand(15)->setText(QStringLiteral("RV;SN;"));

    if (how == QLatin1String("Save"))
        e->PushButton1()->click();
    else if (how == QLatin1String("Cancel"))
        e->PushButton2()->click();
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(e->MacroField(2), Qt::Key_Escape);
    else
        e->close();
    QVERIFY(!editor());

    QStringList labels = defaultLabels();
    QStringList commands(16);
    if (saved) {
        labels[0] = QString();
        labels[5] = QStringLiteral(" tune 40 ");
        commands[5] = QStringLiteral("md m;an2");
        commands[15] = QStringLiteral("RV;SN;");
    }
    QCOMPARE(CommandMacros::store().labels(), labels);
    QCOMPARE(CommandMacros::store().commands(), commands);
    QCOMPARE(captions(w), labels);
    QVERIFY(!w->CommandMacroButton(5)->isEnabled());
    QCOMPARE(MainWindowFixture::pref(QStringLiteral("Macro6Button")), QStringLiteral("<absent>"));

    openEditor();
    QCOMPARE(editor()->MacroField(5)->text(), labels[5]);
    QCOMPARE(editor()->MacroCommand(15)->text(), commands[15]);
}

void TestDialogsWindow1::savedMacrosSurviveARestart()
{
    Window1* w = openEditor();
    editor()->MacroField(15)->setText(QStringLiteral("Power off"));
    editor()->MacroCommand(15)->setText(QStringLiteral("PS0;"));
    editor()->PushButton1()->click();
    QVERIFY(w->close());
    Platform::resetQuitForTests();   // closing the main window quits the program
    QCOMPARE(MainWindowFixture::pref(QStringLiteral("Macro16Button")), QStringLiteral("Power off"));

    Window1::discardInstance();
    Globals::ResetToDefaults();
    CommandMacros::store().reset();
    Window1* next = Window1::instance();
    QCOMPARE(next->CommandMacroButton(15)->text(), QStringLiteral("Power off"));
    QCOMPARE(CommandMacros::store().commands().at(15), QStringLiteral("PS0;"));
    openEditor();
    QCOMPARE(editor()->MacroCommand(15)->text(), QStringLiteral("PS0;"));
}

// Pasted, typed or stored line ends never reach a macro: a line break in a label becomes a
// blank, in a command it goes, and the preferences keep every pair in its place.
void TestDialogsWindow1::lineEndsAreNotStored()
{
    f.writePrefs({{"Macro3Command", "PS1;\\nPS0;"}, {"Macro4Button", "Tune\\r\\n80"}});
    Window1* w = Window1::instance();
    QCOMPARE(CommandMacros::store().commands().at(2), QStringLiteral("PS1;PS0;"));
    QCOMPARE(w->CommandMacroButton(3)->text(), QStringLiteral("Tune 80"));
    openEditor();
    CommandMacroWin* e = editor();
    QCOMPARE(e->MacroCommand(2)->text(), QStringLiteral("PS1;PS0;"));

    QGuiApplication::clipboard()->setText(QStringLiteral("MDA;\r\nAN2;\n"));
    e->MacroCommand(0)->setFocus();
    e->MacroCommand(0)->clear();
    QTest::keyClick(e->MacroCommand(0), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(e->MacroCommand(0)->text(), QStringLiteral("MDA;AN2;"));

    QGuiApplication::clipboard()->setText(QStringLiteral("Tune\r\n40\rm"));
    e->MacroField(1)->setFocus();
    e->MacroField(1)->selectAll();
    QTest::keyClick(e->MacroField(1), Qt::Key_V, Qt::ControlModifier);   // the field's own paste
    QCOMPARE(e->MacroField(1)->text(), QStringLiteral("Tune 40 m"));

    e->PushButton1()->click();
    QCOMPARE(CommandMacros::store().commands().mid(0, 3), (QStringList{"MDA;AN2;", "", "PS1;PS0;"}));
    QCOMPARE(CommandMacros::store().labels().at(1), QStringLiteral("Tune 40 m"));
    QVERIFY(w->close());
    Platform::resetQuitForTests();   // closing the main window quits the program
    QCOMPARE(MainWindowFixture::pref(QStringLiteral("Macro2Button")), QStringLiteral("Tune 40 m"));
    QCOMPARE(MainWindowFixture::pref(QStringLiteral("Macro1Command")), QStringLiteral("MDA;AN2;"));
    QCOMPARE(MainWindowFixture::pref(QStringLiteral("Macro16Command")), QString());
}

void TestDialogsWindow1::commandKeys_data()
{
    QTest::addColumn<int>("selectFrom");      // -1: nothing selected, the caret after "MD"
    QTest::addColumn<QString>("clipboard");   // a null text: the clipboard holds no text
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("clipboardAfter");
    const int ctrl = Qt::ControlModifier;
    const QString old = QStringLiteral("old");
    // The field holds "MDA;AN2;"; a selection covers "MDA;".
    QTest::newRow("Ctrl+A") << -1 << old << int(Qt::Key_A) << ctrl << "MDA;AN2;"
                            << "MDA;AN2;" << old;
    QTest::newRow("Ctrl+Shift+A") << -1 << old << int(Qt::Key_A) << int(ctrl | Qt::ShiftModifier) << "MDA;AN2;"
                                  << "MDA;AN2;" << old;
    QTest::newRow("Ctrl+C, nothing selected") << -1 << old << int(Qt::Key_C) << ctrl << "MDA;AN2;"
                                              << "" << old;
    QTest::newRow("Ctrl+C") << 0 << old << int(Qt::Key_C) << ctrl << "MDA;AN2;"
                            << "MDA;"
                            << "MDA;";
    QTest::newRow("Ctrl+X, nothing selected") << -1 << old << int(Qt::Key_X) << ctrl << "MDA;AN2;"
                                              << "" << old;
    QTest::newRow("Ctrl+X") << 0 << old << int(Qt::Key_X) << ctrl << "AN2;"
                            << ""
                            << "MDA;";
    QTest::newRow("Ctrl+V over the selection") << 0 << "PS1;" << int(Qt::Key_V) << ctrl << "PS1;AN2;"
                                               << ""
                                               << "PS1;";
    QTest::newRow("Ctrl+V at the caret") << -1 << "PS1;" << int(Qt::Key_V) << ctrl << "MDPS1;A;AN2;"
                                         << ""
                                         << "PS1;";
    QTest::newRow("Ctrl+V, no text on the clipboard") << 0 << QString() << int(Qt::Key_V) << ctrl << "AN2;"
                                                      << ""
                                                      << "";
    QTest::newRow("Ctrl+Z") << 0 << old << int(Qt::Key_Z) << ctrl << "MDA;AN2;"
                            << "MDA;" << old;
    QTest::newRow("Ctrl+B") << -1 << old << int(Qt::Key_B) << ctrl << "MDA;AN2;"
                            << "" << old;
    QTest::newRow("Ctrl+Left") << -1 << old << int(Qt::Key_Left) << ctrl << "MDA;AN2;"
                               << "" << old;
    QTest::newRow("Ctrl+Backspace") << -1 << old << int(Qt::Key_Backspace) << ctrl << "MDA;AN2;"
                                    << "" << old;
    QTest::newRow("plain letter") << -1 << old << int(Qt::Key_X) << 0 << "MDxA;AN2;"
                                  << "" << old;
    QTest::newRow("plain Backspace") << -1 << old << int(Qt::Key_Backspace) << 0 << "MA;AN2;"
                                     << "" << old;
}

// With Ctrl held a command field knows A, C, X and V and swallows every other key; the caret
// stays where it was. Keys without Ctrl reach the field.
void TestDialogsWindow1::commandKeys()
{
    QFETCH(int, selectFrom);
    QFETCH(QString, clipboard);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, selected);
    QFETCH(QString, clipboardAfter);
    openEditor();
    QLineEdit* field = editor()->MacroCommand(7);
    field->setText(QStringLiteral("MDA;AN2;"));
    field->setFocus();
    if (selectFrom >= 0)
        field->setSelection(selectFrom, 4);
    else
        field->setCursorPosition(2);
    if (clipboard.isNull())
        QGuiApplication::clipboard()->clear();
    else
        QGuiApplication::clipboard()->setText(clipboard);
    const int caret = field->cursorPosition();

    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(field->text(), text);
    QCOMPARE(field->selectedText(), selected);
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboardAfter);
    if ((modifiers & Qt::ControlModifier) && text == QLatin1String("MDA;AN2;") && selected.isEmpty())
        QCOMPARE(field->cursorPosition(), caret);
}

// The contextual menu offers what the selection and the clipboard allow; the click gives the
// field the focus and moves nothing.
void TestDialogsWindow1::contextMenu()
{
    openEditor();
    QLineEdit* field = editor()->MacroCommand(4);
    editor()->MacroField(0)->setFocus();
    field->setText(QStringLiteral("MDA;AN2;"));
    field->setCursorPosition(3);
    QGuiApplication::clipboard()->clear();
    QCOMPARE(runContextMenu(field, QString()), QStringLiteral("0000-1"));   // Cut Copy Paste Delete - Select All
    QCOMPARE(editor()->focusWidget(), field);
    QCOMPARE(field->cursorPosition(), 3);
    QCOMPARE(field->text(), QStringLiteral("MDA;AN2;"));

    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    field->setSelection(4, 4);
    QCOMPARE(runContextMenu(field, QStringLiteral("Delete")), QStringLiteral("1111-1"));
    QCOMPARE(field->text(), QStringLiteral("MDA;"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));

    field->setSelection(0, 2);
    QCOMPARE(runContextMenu(field, QStringLiteral("Cut")), QStringLiteral("1111-1"));
    QCOMPARE(field->text(), QStringLiteral("A;"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("MD"));
    QCOMPARE(runContextMenu(field, QStringLiteral("Paste")), QStringLiteral("0010-1"));
    QCOMPARE(field->text(), QStringLiteral("MDA;"));

    field->clear();
    QGuiApplication::clipboard()->clear();
    QCOMPARE(runContextMenu(field, QStringLiteral("Select All")), QStringLiteral("0000-1"));
}

void TestDialogsWindow1::quitKeyFromModalWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("fromButton");   // opened by a button's handler, which Qt calls
    for (const char* window : {"memory erase dialog", "factory-reset question"})
        QTest::newRow(window) << QString::fromLatin1(window) << true;
    for (const char* window : {"yes/cancel question", "message box", "file dialog", "progress window"})
        QTest::newRow(window) << QString::fromLatin1(window) << false;
}

// Ctrl+Q in a modal window of ours does what closing the main window does: every window closes,
// the program quits, and what waited for the modal window unwinds without sending anything. A
// button's handler ends that unwinding itself: it never passes through Qt's code, which is built
// without exceptions and would skip its own clean-up (the sanitizer build sees the button's
// guard on itself left allocated).
void TestDialogsWindow1::quitKeyFromModalWindows()
{
    QFETCH(QString, window);
    QFETCH(bool, fromButton);
    QVERIFY(f.startTuner());
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "3"}});
    QPointer<Window1> w = Window1::instance();
    QVERIFY(w->isVisible());
    // The real boxes and dialogs, waiting for the user.
    Platform::installDialogPresenter();
    Platform::setResponder({});
    const auto presenterGone = qScopeGuard([] { Platform::setPresenter({}); });

    // The key as the window system delivers it, to the modal window once it is up.
    QPointer<QWidget> modal;
    bool pressed = false;
    QTimer press;
    press.setInterval(20);
    connect(&press, &QTimer::timeout, this, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (!active || !active->isVisible() || !active->windowHandle())
            return;
        press.stop();
        pressed = true;
        modal = active;
        QTest::keyClick(active->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        // A key that did nothing leaves the window up: it is closed as the user would, and the
        // case fails rather than waiting for ever.
        QTimer::singleShot(5000, active, [active] { active->close(); });
    });
    press.start();
    f.sim->clearLog();
    bool unwound = false;
    try {
        if (window == QLatin1String("memory erase dialog")) {
            w->EraseMemoriesButton()->click();
        } else if (window == QLatin1String("factory-reset question")) {
            w->ResetButton()->click();
        } else if (window == QLatin1String("yes/cancel question")) {
            MyYesWindow::Ask(QStringLiteral("Go on?"), QString());
        } else if (window == QLatin1String("message box")) {
            Platform::MsgBox(QStringLiteral("A message"));
        } else if (window == QLatin1String("file dialog")) {
            Platform::FileRequest request;
            request.kind = Platform::FileRequest::Open;
            request.title = QStringLiteral("Select WQP640Config file");
            Platform::chooseFile(request);
        } else {
            progress().show();
            progress().open(QStringLiteral("Restoring Configuration"));
            QDeadlineTimer end(10000);
            while (!end.hasExpired())
                Platform::DoEvents(10);   // a long run, letting events run
        }
    } catch (const Platform::ApplicationQuitting&) {
        unwound = true;
    }
    QCOMPARE(unwound, !fromButton);
    QVERIFY(pressed);
    QVERIFY(!modal || !modal->isVisible());
    QVERIFY(!w || !w->isVisible());
    QVERIFY(Platform::quitRequested());
    QCOMPARE(f.commandCount(), 0);
}

void TestDialogsWindow1::quitWhileWriting_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("memory erase, an antenna's button") << "memory erase";
    QTest::newRow("Edit Configuration, Save") << "Edit Configuration";
}

// Quitting while a window writes to the tuner ends the writing at its wait: the button's handler
// ends that unwinding itself, its click returns, and the program quits.
void TestDialogsWindow1::quitWhileWriting()
{
    QFETCH(QString, window);
    QVERIFY(f.startTuner());
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "3"}});
    Window1* w = Window1::instance();
    bool clicked = false;
    bool clickReturned = false;
    const auto clickWhileQuitting = [&](QAbstractButton* button) {
        QVERIFY(button->isEnabled());
        clicked = true;
        QTimer::singleShot(0, [] { Window1::QuitApplication(); });   // at the writing's first wait
        button->click();
        clickReturned = true;
    };
    if (window == QLatin1String("memory erase")) {
        Platform::Responder responder;
        responder.modal = [&](QDialog* dialog) {
            if (auto* erase = qobject_cast<EraseMemories*>(dialog))
                clickWhileQuitting(erase->AntennaButton(0));
            return 0;
        };
        Platform::setResponder(responder);
        w->EraseMemoriesButton()->click();
    } else {
        QVERIFY(waitUntil([&] { return w->PerBandConfigButton()->isEnabled(); }));
        w->PerBandConfigButton()->click();
        PerBandConfig* dialog = PerBandConfig::existing();
        QVERIFY(dialog);
        dialog->TabPanel1()->setCurrentIndex(1);
        dialog->AntPreferred(3)->click();
        clickWhileQuitting(dialog->SaveButton());
    }
    QVERIFY(clicked);
    QVERIFY(clickReturned);
    QVERIFY(Platform::quitRequested());
}

QTEST_MAIN(TestDialogsWindow1)
#include "tst_dialogs_window1.moc"
