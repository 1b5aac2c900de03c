// The small windows: the progress window, the message and question boxes, the factory reset
// against the simulated tuner, the about box with its document viewer and the start-up notice.

#include "TunerSim.h"
#include "link/App.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "windows/AboutWindow.h"
#include "windows/IconCanvas.h"
#include "windows/LicenseView.h"
#include "windows/MyMsgBoxWin.h"
#include "windows/MyYesWindow.h"
#include "windows/OkCancelMessageBox.h"
#include "windows/Pictures.h"
#include "windows/ProgressWheel.h"
#include "windows/ProgressWin.h"
#include "windows/initWin.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

#include "StandInWindow.h"

namespace {

// The window manager's close (the close box): the close event reaches the widget through its
// platform window, as a spontaneous event.
void closeByWindowManager(QWidget* window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

// Lets the deferred deletion of closed windows happen.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool anyVisible(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return true;
    return false;
}

} // namespace

class TestSmallWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void progressDesignedState();
    void progressLog();
    void progressCloseOnlyOnceEnabled();
    void progressEditingKeepsInsertionPointAtEnd();
    void progressContextMenu();

    void messageBoxIsSingleAndDoesNotWait();
    void questionAnswer_data();
    void questionAnswer();
    void questionFocusOnCancel();

    void factoryResetSendsCommand_data();
    void factoryResetSendsCommand();
    void factoryResetCancelSendsNothing_data();
    void factoryResetCancelSendsNothing();

    void aboutBox();
    void aboutClickOnBackgroundCloses();
    void viewerShowsLicence();
    void viewerWithMissingDocument();

    void startupNotice();
    void windowsWithoutPictures();

private:
    StandInWindow* m_main = nullptr;
};

void TestSmallWindows::initTestCase()
{
    m_main = new StandInWindow();
    Platform::setTimeScale(0.02);
}

void TestSmallWindows::cleanup()
{
    Platform::setResponder({});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w))
            w->close();
    settle();
    Pictures::setResourcesFolderForTests(QString());
}

// ---------------------------------------------------------------- progress window

void TestSmallWindows::progressDesignedState()
{
    QCOMPARE(ProgressWin::existing(), nullptr);
    ProgressWin* w = ProgressWin::instance();
    QVERIFY(w->isVisible());
    QCOMPARE(ProgressWin::instance(), w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Loading WQP640 Firmware"));
    QCOMPARE(w->size(), QSize(500, 317));
    QCOMPARE(w->windowModality(), Qt::ApplicationModal);
    QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(w->ActivityLog()->toPlainText().isEmpty());
    QVERIFY(!w->ActivityLog()->isReadOnly());
    QCOMPARE(w->ProgressBar1()->maximum(), 100);
    QCOMPARE(w->ProgressBar1()->value(), 0);
    QCOMPARE(w->CloseIt()->text(), QStringLiteral("Close"));
    QVERIFY(!w->CloseIt()->isEnabled());
    QCOMPARE(w->CloseIt()->geometry(), QRect(408, 277, 80, 20));
}

void TestSmallWindows::progressLog()
{
    ProgressWin* w = ProgressWin::instance();
    w->SetActivityLog(QStringLiteral("Reading "));
    w->SetActivityLog(QStringLiteral("bank 0\n"));
    w->SetActivityLog(QString());
    QCOMPARE(w->ActivityLog()->toPlainText(), QStringLiteral("Reading bank 0\n"));
    for (int i = 0; i < 60; ++i)
        w->SetActivityLog(QStringLiteral("line %1\n").arg(i));
    // The newest line is in view.
    QScrollBar* bar = w->ActivityLog()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

// While an operation runs ("Close" disabled) neither "Close", Escape nor the window manager
// closes the window; the operation itself can. Once enabled, one press of "Close" closes it
// and the next request starts from the designed state.
void TestSmallWindows::progressCloseOnlyOnceEnabled()
{
    ProgressWin* w = ProgressWin::instance();
    w->setWindowTitle(QStringLiteral("Saving Configuration"));
    w->ProgressBar1()->setMaximum(8);
    w->ProgressBar1()->setValue(5);
    w->SetActivityLog(QStringLiteral("busy\n"));

    QPointer<ProgressWin> guard(w);
    QTest::mouseClick(w->CloseIt(), Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_Escape);
    closeByWindowManager(w);
    settle();
    QVERIFY(guard);
    QCOMPARE(ProgressWin::existing(), w);
    QVERIFY(w->isVisible());

    w->CloseIt()->setEnabled(true);   // the operation's end
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QTest::mouseClick(w->CloseIt(), Qt::LeftButton);
    QCOMPARE(ProgressWin::existing(), nullptr);
    settle();

    ProgressWin* fresh = ProgressWin::instance();
    QCOMPARE(fresh->windowTitle(), QStringLiteral("Loading WQP640 Firmware"));
    QVERIFY(fresh->ActivityLog()->toPlainText().isEmpty());
    QCOMPARE(fresh->ProgressBar1()->value(), 0);
    QCOMPARE(fresh->ProgressBar1()->maximum(), 100);
    QVERIFY(!fresh->CloseIt()->isEnabled());

    fresh->close();   // an operation may close the window itself while "Close" is disabled
    QCOMPARE(ProgressWin::existing(), nullptr);
}

void TestSmallWindows::progressEditingKeepsInsertionPointAtEnd()
{
    ProgressWin* w = ProgressWin::instance();
    w->SetActivityLog(QStringLiteral("abcdef"));
    QTextCursor cursor = w->ActivityLog()->textCursor();
    cursor.setPosition(2);
    w->ActivityLog()->setTextCursor(cursor);
    w->ActivityLog()->setFocus();
    QTest::keyClick(w->ActivityLog(), Qt::Key_X);
    QCOMPARE(w->ActivityLog()->toPlainText(), QStringLiteral("abxcdef"));
    QVERIFY(w->ActivityLog()->textCursor().atEnd());
}

void TestSmallWindows::progressContextMenu()
{
    ProgressWin* w = ProgressWin::instance();
    w->SetActivityLog(QStringLiteral("some text"));
    std::unique_ptr<QMenu> menu(w->buildActivityLogMenu());
    QStringList captions;
    for (QAction* a : menu->actions()) {
        captions << a->text();
        QVERIFY(!a->isEnabled());
    }
    QCOMPARE(captions, (QStringList{"Copy", "Cut", "Delete"}));
    w->ActivityLog()->selectAll();
    menu.reset(w->buildActivityLogMenu());
    for (QAction* a : menu->actions())
        QVERIFY(a->isEnabled());
}

// ---------------------------------------------------------------- message boxes

void TestSmallWindows::messageBoxIsSingleAndDoesNotWait()
{
    MyMsgBoxWin::showMessage(QStringLiteral("first"));
    MyMsgBoxWin* box = MyMsgBoxWin::existing();
    QVERIFY(box && box->isVisible());
    QVERIFY(!box->isModal());
    MyMsgBoxWin::showMessage(QStringLiteral("second"));
    QCOMPARE(MyMsgBoxWin::existing(), box);
    QCOMPARE(box->MyMsgBoxText()->text(), QStringLiteral("second"));
    QVERIFY(box->MyMsgBoxText()->font().bold());

    QTest::keyClick(box, Qt::Key_Return);   // presses nothing
    QCOMPARE(MyMsgBoxWin::existing(), box);
    QTest::keyClick(box, Qt::Key_Escape);   // presses "OK"
    QCOMPARE(MyMsgBoxWin::existing(), nullptr);
    settle();
    QVERIFY(MyMsgBoxWin::instance()->MyMsgBoxText()->text().isEmpty());
}

void TestSmallWindows::questionAnswer_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Yes") << "yes" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("close box") << "closebox" << false;
    QTest::newRow("Return, then Cancel") << "return" << false;
}

void TestSmallWindows::questionAnswer()
{
    QFETCH(QString, action);
    QFETCH(bool, answer);
    bool stillOpenAfterReturn = false;
    Platform::Responder responder;
    responder.modal = [&](QDialog* dialog) {
        auto* box = qobject_cast<MyYesWindow*>(dialog);
        if (!box)
            return 0;
        if (action == "yes") {
            box->YesButton()->click();
        } else if (action == "cancel") {
            box->CancelButton()->click();
        } else if (action == "escape") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (action == "closebox") {
            closeByWindowManager(box);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
            stillOpenAfterReturn = MyYesWindow::existing() == box && box->isVisible();
            box->CancelButton()->click();
        }
        return 0;
    };
    Platform::setResponder(responder);

    // A "Yes" of an earlier question does not carry over.
    m_main->m_MyYesWindowResponse = true;
    MyYesWindow* box = MyYesWindow::instance();
    QVERIFY(!m_main->m_MyYesWindowResponse);
    box->LabelText()->setText(QStringLiteral("Create the folder?"));
    box->LabelText2()->setText(QStringLiteral("/home/user/Quorvane/WQP640 Firmware"));
    box->ShowModal();
    QCOMPARE(m_main->m_MyYesWindowResponse, answer);
    QCOMPARE(MyYesWindow::existing(), nullptr);
    if (action == "return")
        QVERIFY(stillOpenAfterReturn);
}

void TestSmallWindows::questionFocusOnCancel()
{
    MyYesWindow* box = MyYesWindow::instance();
    box->YesButton()->setFocus();
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box->CancelButton()));
    // Resizing keeps the buttons at their distance to the bottom edge.
    box->resize(600, 250);
    QCOMPARE(box->YesButton()->geometry(), QRect(318, 250 - 28, 80, 20));
    QCOMPARE(box->CancelButton()->y(), 250 - 28);
}

// ---------------------------------------------------------------- factory reset

void TestSmallWindows::factoryResetSendsCommand_data()
{
    QTest::addColumn<bool>("tunerAnswers");
    QTest::newRow("tuner answers") << true;
    QTest::newRow("no tuner answering") << false;
}

void TestSmallWindows::factoryResetSendsCommand()
{
    QFETCH(bool, tunerAnswers);
    TunerSim sim;
    QVERIFY(sim.start());
    sim.withState([&](TunerState& s) {
        s.live.mode = 'M';
        s.poweredOff = !tunerAnswers;
        return 0;
    });
    m_main->port.setPort(sim.slavePath());
    QVERIFY(m_main->port.Open());

    bool wasOpenDuringReset = false;
    Platform::Responder responder;
    responder.modal = [&](QDialog* dialog) {
        auto* box = qobject_cast<OkCancelMessageBox*>(dialog);
        if (!box)
            return 0;
        QTest::keyClick(box, Qt::Key_Return);   // presses neither button
        if (!sim.log().isEmpty())
            return -1;
        box->OKButton()->click();
        wasOpenDuringReset = true;
        return 0;
    };
    Platform::setResponder(responder);

    OkCancelMessageBox* box = OkCancelMessageBox::instance();
    QCOMPARE(box->windowTitle(), QStringLiteral("Reset to Factory Defaults"));
    QVERIFY(box->Label1()->text().startsWith("Click OK to erase all memories"));
    box->ShowModal();
    QVERIFY(wasOpenDuringReset);
    QCOMPARE(OkCancelMessageBox::existing(), nullptr);

    if (tunerAnswers) {
        // Wait for the simulator to serve what is on the line.
        QTRY_VERIFY(sim.commands().contains("EEINIT"));
        QCOMPARE(sim.commands().count("EEINIT"), 1);
        const TunerState state = sim.snapshot();
        QCOMPARE(state.factoryResets, 1);
        QCOMPARE(state.live.mode, 'A');
    } else {
        // The wake-up handshake gives up after four tries; the command goes out all the same.
        auto received = [&sim] {
            QByteArray all;
            for (const TunerSim::LogEntry& e : sim.log())
                all += e.data;
            return all;
        };
        QTRY_COMPARE(received(), QByteArray(";;;;EEINIT;"));
    }
    m_main->port.Close();
    sim.stop();
}

void TestSmallWindows::factoryResetCancelSendsNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "closebox";
}

void TestSmallWindows::factoryResetCancelSendsNothing()
{
    QFETCH(QString, action);
    TunerSim sim;
    QVERIFY(sim.start());
    m_main->port.setPort(sim.slavePath());
    QVERIFY(m_main->port.Open());
    Platform::Responder responder;
    responder.modal = [&](QDialog* dialog) {
        auto* box = qobject_cast<OkCancelMessageBox*>(dialog);
        if (action == "cancel")
            box->CancelButton()->click();
        else if (action == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            closeByWindowManager(box);
        return 0;
    };
    Platform::setResponder(responder);
    OkCancelMessageBox::instance()->ShowModal();
    QCOMPARE(OkCancelMessageBox::existing(), nullptr);
    QTest::qWait(50);
    QVERIFY(sim.log().isEmpty());
    QCOMPARE(sim.snapshot().factoryResets, 0);
    m_main->port.Close();
    sim.stop();
}

// ---------------------------------------------------------------- about box and viewer

void TestSmallWindows::aboutBox()
{
    AboutWindow* about = AboutWindow::instance();
    QVERIFY(about->isVisible());
    QCOMPARE(AboutWindow::instance(), about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(about->StaticText1()->text(), QStringLiteral("Quorvane WQP640 Utility"));
    QCOMPARE(about->StaticText2()->text(), QStringLiteral("Version ") + App::ShortVersion());
    QVERIFY(about->Canvas1()->backdrop());
    QTest::keyClick(about, Qt::Key_Escape);   // no cancel button
    QCOMPARE(AboutWindow::existing(), about);
    QTest::keyClick(about, Qt::Key_Return);   // "OK" is the default button
    QCOMPARE(AboutWindow::existing(), nullptr);
}

void TestSmallWindows::aboutClickOnBackgroundCloses()
{
    AboutWindow* about = AboutWindow::instance();
    QTest::mouseClick(about->StaticText1(), Qt::LeftButton);   // a label takes no click
    QCOMPARE(AboutWindow::existing(), nullptr);
    settle();
    about = AboutWindow::instance();
    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 200));
    QCOMPARE(AboutWindow::existing(), nullptr);
}

void TestSmallWindows::viewerShowsLicence()
{
    Globals::appHelpFolder = QDir(QString::fromLocal8Bit(qgetenv("WQP_TEST_RESOURCES")) + "/Help");
    AboutWindow* about = AboutWindow::instance();
    QTest::mouseClick(about->PushButton1(), Qt::LeftButton);
    QCOMPARE(AboutWindow::existing(), about);   // a button's click does only what it does
    QCOMPARE(Globals::fileToDisplay, QStringLiteral("License.rtf"));
    LicenseView* viewer = LicenseView::existing();
    QVERIFY(viewer && viewer->isVisible());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("WQP640 Utility License Agreement"));
    QVERIFY(viewer->TextArea1()->isReadOnly());
    QVERIFY(!viewer->ProgressWheel1()->isVisible());
    const QString text = viewer->TextArea1()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Quorvane WQP640 Utility\nLicense Agreement")));
    QVERIFY(text.contains(QChar(0x00A9)));
    QVERIFY(!text.contains(QStringLiteral("Helvetica")));

    // A second request brings the same viewer, without reading the document again.
    viewer->setWindowTitle(QString());
    viewer->TextArea1()->setPlainText(QStringLiteral("kept"));
    QTest::mouseClick(about->PushButton1(), Qt::LeftButton);
    QCOMPARE(LicenseView::existing(), viewer);
    QCOMPARE(viewer->TextArea1()->toPlainText(), QStringLiteral("kept"));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("WQP640 Utility License Agreement"));

    // The two windows close independently; Escape presses "Close" in the viewer.
    about->close();
    QVERIFY(viewer->isVisible());
    QTest::keyClick(viewer, Qt::Key_Escape);
    QCOMPARE(LicenseView::existing(), nullptr);
}

void TestSmallWindows::viewerWithMissingDocument()
{
    QTemporaryDir emptyHelp;
    Globals::appHelpFolder = QDir(emptyHelp.path());
    QStringList messages;
    Platform::Responder responder;
    responder.message = [&](const Platform::MessageRequest& request) {
        messages << request.message;
        return 0;
    };
    Platform::setResponder(responder);

    AboutWindow* about = AboutWindow::instance();
    about->PushButton1()->click();
    QCOMPARE(messages, QStringList{QStringLiteral("ERROR: File not found! (License.rtf)")});
    QCOMPARE(LicenseView::existing(), nullptr);
    QVERIFY(!anyVisible("LicenseView"));
    QVERIFY(about->isVisible());

    // No help folder at all is the same.
    Globals::appHelpFolder.reset();
    about->PushButton1()->click();
    QCOMPARE(messages.size(), 2);
    QVERIFY(!anyVisible("LicenseView"));
}

// ---------------------------------------------------------------- start-up notice

void TestSmallWindows::startupNotice()
{
    initWin* notice = initWin::instance();
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->StaticText1()->text(), QStringLiteral("Initializing..."));
    QCOMPARE(notice->size(), QSize(249, 64));
    QCOMPARE(notice->windowModality(), Qt::ApplicationModal);
    QTest::keyClick(notice, Qt::Key_Escape);
    closeByWindowManager(notice);
    QCOMPARE(initWin::existing(), notice);
    QVERIFY(notice->isVisible());
    notice->move(300, notice->y());
    QCOMPARE(notice->x(), 300);
    initWin::instance()->close();
    QCOMPARE(initWin::existing(), nullptr);
}

// Without picture files every window still opens; the icon canvases simply show nothing.
void TestSmallWindows::windowsWithoutPictures()
{
    QTemporaryDir empty;
    Pictures::setResourcesFolderForTests(empty.path());
    MyMsgBoxWin::showMessage(QStringLiteral("no pictures"));
    QCOMPARE(MyMsgBoxWin::existing()->Canvas1()->backdrop(), nullptr);
    AboutWindow* about = AboutWindow::instance();
    QCOMPARE(about->Canvas1()->backdrop(), nullptr);
    QVERIFY(!about->grab().isNull());
    QVERIFY(!MyYesWindow::instance()->grab().isNull());
    QVERIFY(!OkCancelMessageBox::instance()->grab().isNull());
}

QTEST_MAIN(TestSmallWindows)
#include "tst_smallwindows.moc"
