// The small windows: the progress window, the message and question boxes, the factory reset
// against the simulated tuner, the about box with its document viewer and the start-up notice.

#include "TunerSim.h"
#include "link/Globals.h"
#include "link/Progress.h"
#include "link/Window1Api.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/Dialogs.h"
#include "shell/App.h"
#include "windows/AboutWindow.h"
#include "windows/IconCanvas.h"
#include "windows/LicenseView.h"
#include "windows/MyMsgBoxWin.h"
#include "windows/MyYesWindow.h"
#include "windows/OkCancelMessageBox.h"
#include "windows/Pictures.h"
#include "windows/ProgressWheel.h"
#include "windows/ProgressWin.h"
#include "windows/WindowPlacement.h"
#include "windows/initWin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

#include "LayoutDump.h"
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

// Opens the named window in its designed state.
QWidget* openWindow(const QString& name)
{
    if (name == "progress")
        return ProgressWin::instance();
    if (name == "message")
        return MyMsgBoxWin::instance();
    if (name == "question")
        return MyYesWindow::instance();
    if (name == "reset")
        return OkCancelMessageBox::instance();
    if (name == "about")
        return AboutWindow::instance();
    if (name == "viewer") {
        Globals::appHelpFolder = QDir(QString::fromLocal8Bit(qgetenv("WQP_TEST_RESOURCES")) + "/Help");
        Globals::fileToDisplay = QStringLiteral("License.rtf");
        return LicenseView::instance();
    }
    if (name == "notice")
        return initWin::instance();
    return nullptr;
}

// A press and a release of the left button on the widget, queued like the window system's
// input that arrives while the program is busy.
void queueClick(QWidget* widget)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        widget, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

}   // namespace

class TestSmallWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void designedLayout_data();
    void designedLayout();
    void layoutMatchesFixture_data();
    void layoutMatchesFixture();

    void progressDesignedState();
    void progressLog();
    void progressCloseOnlyOnceEnabled();
    void progressEditingKeepsInsertionPointAtEnd();
    void progressContextMenu();
    void progressSelectionHiddenWithoutFocus();
    void progressReportWithoutAWindow();
    void progressReportDrivesTheOpenWindow();
    void progressContentAtItsPlaceOnceFramed();

    void messageBoxIsSingleAndDoesNotWait();
    void questionAnswer_data();
    void questionAnswer();
    void questionFocusOnCancel();
    void questionShowsEveryLine_data();
    void questionShowsEveryLine();

    void factoryResetSendsCommand_data();
    void factoryResetSendsCommand();
    void factoryResetCancelSendsNothing_data();
    void factoryResetCancelSendsNothing();
    void factoryResetOncePerWindow();

    void aboutBox();
    void aboutClickOnBackgroundCloses();
    void viewerShowsLicence();
    void viewerWithMissingDocument();
    void viewerKeptOnScreen_data();
    void viewerKeptOnScreen();
    void placedWithTheMainWindowsFrame();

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

// ---------------------------------------------------------------- designed layout

// Every control at its designed place in the window's content coordinates (also inside a group
// box), with its designed caption and font. Labels whose text is wider than the designed width
// in this system font may grow about their centre; nothing else moves.
void TestSmallWindows::designedLayout_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");   // empty: the window's content area
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");   // a button's or label's text; "-" not checked
    QTest::addColumn<int>("points");        // 0: the system size; -1 not checked
    QTest::addColumn<bool>("bold");

    auto row = [](const char* window, const char* control, QRect rect, const char* caption = "-", int points = -1,
                  bool bold = false) {
        QTest::addRow("%s %s", window, *control ? control : "window")
            << QString(window) << QString(control) << rect << QString(caption) << points << bold;
    };
    row("progress", "", {0, 0, 500, 317});
    row("progress", "ActivityLog", {20, 28, 460, 225}, "-", 0);
    row("progress", "GroupBox1", {12, 19, 476, 242}, "");
    row("progress", "ProgressBar1", {12, 280, 360, 20});
    row("progress", "CloseIt", {408, 277, 80, 20}, "Close");

    row("message", "", {0, 0, 382, 137});
    row("message", "Canvas1", {20, 41, 48, 48});
    row("message", "MyMsgBoxText", {88, 41, 266, 76}, "", 0, true);
    row("message", "PushButton1", {274, 105, 80, 20}, "OK");

    row("question", "", {0, 0, 509, 185});
    row("question", "GroupBox1", {7, 24, 495, 121}, "");
    row("question", "LabelText2", {80, 89, 410, 48}, "", 0, false);
    row("question", "LabelText", {80, 39, 410, 48}, "", 14, true);
    row("question", "Canvas1", {14, 39, 48, 48});
    row("question", "YesButton", {318, 157, 80, 20}, "Yes");
    row("question", "CancelButton", {410, 157, 80, 20}, "Cancel");

    row("reset", "", {0, 0, 354, 174});
    row("reset", "Canvas1", {13, 14, 48, 48});
    row("reset", "Label1", {73, 14, 261, 108},
        "Click OK to erase all memories and reset to factory default configuration.\n\n"
        "Reset to Factory Defaults is not reversible. Consider saving this configuration.",
        0, false);
    row("reset", "OKButton", {162, 134, 80, 20}, "OK");
    row("reset", "CancelButton", {254, 134, 80, 20}, "Cancel");

    row("about", "", {0, 0, 398, 213});
    row("about", "GroupBox1", {20, 20, 358, 141}, "");
    row("about", "StaticText2", {127, 54, 144, 20}, "-", 12, false);
    row("about", "Canvas1", {37, 34, 51, 51});
    row("about", "StaticText1", {127, 34, 144, 20}, "Quorvane WQP640 Utility", 0, false);
    row("about", "PushButton1", {20, 176, 182, 20}, "View License Agreement");
    row("about", "PushButton2", {292, 176, 86, 20}, "OK");

    row("viewer", "", {0, 0, 765, 503});
    row("viewer", "TextArea1", {13, 14, 739, 438});
    row("viewer", "ProgressWheel1", {366, 217, 32, 32});
    row("viewer", "PushButton1", {654, 466, 80, 20}, "Close");

    row("notice", "", {0, 0, 249, 64});
    row("notice", "StaticText1", {10, 15, 219, 29}, "Initializing...", 0, false);
}

void TestSmallWindows::designedLayout()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    QFETCH(int, points);
    QFETCH(bool, bold);

    QWidget* w = openWindow(window);
    QVERIFY(w);
    if (control.isEmpty()) {
        QCOMPARE(w->size(), rect.size());
        return;
    }
    auto* c = w->findChild<QWidget*>(control);
    QVERIFY(c);
    const QRect at(c->mapTo(w, QPoint(0, 0)), c->size());
    auto* label = qobject_cast<QLabel*>(c);
    if (label && at.width() > rect.width()) {
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) > rect.width() - 6, "widened without need");
        QVERIFY(std::abs(at.center().x() - rect.center().x()) <= 1);
        QCOMPARE(at.top(), rect.top());
        QCOMPARE(at.height(), rect.height());
    } else {
        QCOMPARE(at, rect);
    }
    if (caption != "-") {
        if (auto* button = qobject_cast<QAbstractButton*>(c))
            QCOMPARE(button->text(), caption);
        else if (label)
            QCOMPARE(label->text(), caption);
        else if (auto* group = qobject_cast<QGroupBox*>(c))
            QCOMPARE(group->title(), caption);
    }
    if (points >= 0) {
        const QFont font = c->font();
        QCOMPARE(font.pointSize(), points ? points : QApplication::font().pointSize());
        QCOMPARE(font.bold(), bold);
    }
}

// Every designed control's parent, place, caption, font, colours and state, and the focus chain,
// as designed and after an attempt to grow the window, as layouts/<window>.txt records them.
void TestSmallWindows::layoutMatchesFixture_data()
{
    QTest::addColumn<QString>("window");
    for (const char* window : {"progress", "message", "question", "reset", "about", "viewer", "notice"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestSmallWindows::layoutMatchesFixture()
{
    QFETCH(QString, window);
    QWidget* w = openWindow(window);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The about box shows the program's version, which the fixture leaves open.
    const QStringList lines = LayoutDump::dumpDesignedAndGrown(w).replaceInStrings(
        QStringLiteral("\"Version ") + App::ShortVersion() + QLatin1Char('"'), QStringLiteral("\"Version <version>\""));
    QVERIFY(LayoutDump::matchesFixture(lines, QStringLiteral("windows"), window));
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

// The long runs' progress report reaches only a window that is open; only open() and show()
// make one.
void TestSmallWindows::progressReportWithoutAWindow()
{
    Progress& report = ProgressWin::report();
    report.line(QStringLiteral("lost\n"));
    report.range(8);
    report.value(5);
    report.repaint();
    report.setClosable(true);
    report.close();
    QCOMPARE(report.maximum(), 0);
    QCOMPARE(ProgressWin::existing(), nullptr);

    report.show();
    ProgressWin* w = ProgressWin::existing();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Loading WQP640 Firmware"));
    QVERIFY(w->ActivityLog()->toPlainText().isEmpty());
}

void TestSmallWindows::progressReportDrivesTheOpenWindow()
{
    Progress& report = ProgressWin::report();
    report.open(QStringLiteral("Saving WQP640 Configuration"));
    ProgressWin* w = ProgressWin::existing();
    QVERIFY(w && w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Saving WQP640 Configuration"));
    QCOMPARE(w->geometry().topLeft(), m_main->bounds.topLeft() + QPoint(50, 150));

    report.line(QStringLiteral("Saving "));
    report.line(QStringLiteral("bank 0\n"));
    QCOMPARE(w->ActivityLog()->toPlainText(), QStringLiteral("Saving bank 0\n"));
    report.range(8);
    report.value(5);
    QCOMPARE(report.maximum(), 8);
    QCOMPARE(w->ProgressBar1()->value(), 5);
    report.value(9);   // out of range: the bar stays
    QCOMPARE(w->ProgressBar1()->value(), 5);
    report.setClosable(true);
    QVERIFY(w->CloseIt()->isEnabled());
    report.setClosable(false);
    QVERIFY(!w->CloseIt()->isEnabled());

    report.open();   // no title: the window keeps its own
    QCOMPARE(ProgressWin::existing(), w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Saving WQP640 Configuration"));

    report.close();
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

// A selection shows in the log only while the log has the keyboard focus.
void TestSmallWindows::progressSelectionHiddenWithoutFocus()
{
    ProgressWin* w = ProgressWin::instance();
    w->SetActivityLog(QStringLiteral("Reading EEPROM bank 0\nReading EEPROM bank 1\n"));
    QPlainTextEdit* log = w->ActivityLog();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    log->clearFocus();
    const QImage unselected = log->viewport()->grab().toImage();
    log->selectAll();
    QCOMPARE(log->viewport()->grab().toImage(), unselected);
    log->setFocus();
    QTRY_VERIFY(log->hasFocus());
    QVERIFY(log->viewport()->grab().toImage() != unselected);
}

// A save shows the window first and places it afterwards: its content, not its frame, lies 50
// right of and 150 below the main window's content, also when the window's frame is known by the
// time it is placed (here always: the test platform frames a window as it is shown; under a
// window manager, whenever the manager gets to it first).
void TestSmallWindows::progressContentAtItsPlaceOnceFramed()
{
    const QRect designed = m_main->bounds;
    const auto back = qScopeGuard([this, designed] { m_main->bounds = designed; });
    m_main->bounds.moveTopLeft(QPoint(210, 130));
    Progress& report = ProgressWin::report();
    report.show();
    ProgressWin* w = ProgressWin::existing();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->windowHandle()->frameMargins().isNull());
    report.open(QStringLiteral("Saving WQP640 Configuration"));
    QCOMPARE(w->mapToGlobal(QPoint(0, 0)), QPoint(260, 280));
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
    bool carriedOver = true;
    Platform::Responder responder;
    responder.modal = [&](QDialog* dialog) {
        auto* box = qobject_cast<MyYesWindow*>(dialog);
        if (!box)
            return 0;
        carriedOver = Globals::m_MyYesWindowResponse;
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
    Globals::m_MyYesWindowResponse = true;
    const bool asked =
        MyYesWindow::Ask(QStringLiteral("Create the folder?"), QStringLiteral("/home/user/Quorvane/WQP640 Firmware"));
    QVERIFY(!carriedOver);
    QCOMPARE(asked, answer);
    QCOMPARE(Globals::m_MyYesWindowResponse, answer);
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

// Texts longer than the designed labels: the box grows until every line of both shows, the
// detail below the question, both inside the group box, the buttons below it.
void TestSmallWindows::questionShowsEveryLine_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("detail");
    const QString folderQuestion =
        QStringLiteral("The folder path entered does not exist\nDo you want to create this folder?");
    QTest::newRow("question wraps") << folderQuestion << QStringLiteral("/home/user/Quorvane/WQP640 Firmware");
    QTest::newRow("long detail") << QStringLiteral("Create the folder?")
                                 << QStringLiteral("/home/user/a folder with a rather long name/").repeated(8);
    QTest::newRow("both long") << folderQuestion
                               << QStringLiteral("/home/user/a folder with a rather long name/").repeated(8);
}

void TestSmallWindows::questionShowsEveryLine()
{
    QFETCH(QString, question);
    QFETCH(QString, detail);
    QRect questionAt, detailAt, groupAt, yesAt;
    int questionNeeds = 0, detailNeeds = 0, height = 0;
    Platform::Responder responder;
    responder.modal = [&](QDialog* dialog) {
        auto* box = qobject_cast<MyYesWindow*>(dialog);
        const auto at = [box](QWidget* w) { return QRect(w->mapTo(box, QPoint(0, 0)), w->size()); };
        questionAt = at(box->LabelText());
        detailAt = at(box->LabelText2());
        groupAt = at(box->GroupBox1());
        yesAt = at(box->YesButton());
        questionNeeds = box->LabelText()->heightForWidth(box->LabelText()->width());
        detailNeeds = box->LabelText2()->heightForWidth(box->LabelText2()->width());
        height = box->height();
        box->CancelButton()->click();
        return 0;
    };
    Platform::setResponder(responder);
    MyYesWindow* box = MyYesWindow::instance();
    box->LabelText()->setText(question);
    box->LabelText2()->setText(detail);
    QVERIFY(std::max(box->LabelText()->heightForWidth(410), box->LabelText2()->heightForWidth(410))
            > 48);   // the fixture bites
    box->ShowModal();
    QVERIFY(questionAt.height() >= questionNeeds);
    QVERIFY(detailAt.height() >= detailNeeds);
    QVERIFY(detailAt.top() > questionAt.bottom());
    QVERIFY(groupAt.contains(questionAt) && groupAt.contains(detailAt));
    QVERIFY(yesAt.top() > groupAt.bottom());
    QVERIFY(yesAt.bottom() < height);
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

    bool closedByOk = false;
    bool eventsRanDuringTheWait = false;
    Platform::Responder responder;
    responder.modal = [&](QDialog* dialog) {
        auto* box = qobject_cast<OkCancelMessageBox*>(dialog);
        if (!box)
            return 0;
        QTest::keyClick(box, Qt::Key_Return);   // presses neither button
        if (!sim.log().isEmpty())
            return -1;
        // The wait after the command is a sleep: an event that is due runs only once the window
        // has closed.
        QTimer::singleShot(0, this, [&] { eventsRanDuringTheWait = OkCancelMessageBox::existing() != nullptr; });
        box->OKButton()->click();
        closedByOk = OkCancelMessageBox::existing() == nullptr;
        return 0;
    };
    Platform::setResponder(responder);

    OkCancelMessageBox* box = OkCancelMessageBox::instance();
    QCOMPARE(box->windowTitle(), QStringLiteral("Reset to Factory Defaults"));
    QVERIFY(box->Label1()->text().startsWith("Click OK to erase all memories"));
    box->ShowModal();
    QVERIFY(closedByOk);
    QCOMPARE(OkCancelMessageBox::existing(), nullptr);
    QTest::qWait(1);
    QVERIFY(!eventsRanDuringTheWait);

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

// Presses of "OK" that arrive while the tuner resets (the program does not answer meanwhile)
// reach the button only after the window has closed; they do not reset the tuner again.
void TestSmallWindows::factoryResetOncePerWindow()
{
    TunerSim sim;
    QVERIFY(sim.start());
    m_main->port.setPort(sim.slavePath());
    QVERIFY(m_main->port.Open());
    Platform::Responder responder;
    responder.modal = [](QDialog* dialog) {
        auto* box = qobject_cast<OkCancelMessageBox*>(dialog);
        queueClick(box->OKButton());
        queueClick(box->OKButton());
        return dialog->exec();
    };
    Platform::setResponder(responder);
    OkCancelMessageBox::instance()->ShowModal();
    QCOMPARE(OkCancelMessageBox::existing(), nullptr);
    // Every write happened before ShowModal returned; give the simulator time to read them.
    QTRY_VERIFY(sim.commands().contains("EEINIT"));
    QTest::qWait(200);
    QCOMPARE(sim.commands().count("EEINIT"), 1);
    QCOMPARE(sim.snapshot().factoryResets, 1);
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
    // It opens at the top, and the keys that move through the text start from there.
    QCOMPARE(viewer->TextArea1()->verticalScrollBar()->value(), 0);
    QCOMPARE(viewer->TextArea1()->textCursor().position(), 0);
    QTest::keyClick(viewer->TextArea1(), Qt::Key_Down);
    QCOMPARE(viewer->TextArea1()->verticalScrollBar()->value(), 0);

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

// The viewer opens over the about box, but all of it, frame included, stays on the screen when
// the about box sits at an edge.
void TestSmallWindows::viewerKeptOnScreen_data()
{
    QTest::addColumn<int>("corner");
    QTest::newRow("about box at the top left") << int(Qt::TopLeftCorner);
    QTest::newRow("about box at the bottom right") << int(Qt::BottomRightCorner);
}

void TestSmallWindows::viewerKeptOnScreen()
{
    QFETCH(int, corner);
    Globals::appHelpFolder = QDir(QString::fromLocal8Bit(qgetenv("WQP_TEST_RESOURCES")) + "/Help");
    AboutWindow* about = AboutWindow::instance();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    const QRect available = about->screen()->availableGeometry();
    QRect frame = about->frameGeometry();
    if (corner == Qt::TopLeftCorner)
        frame.moveTopLeft(available.topLeft());
    else
        frame.moveBottomRight(available.bottomRight());
    about->move(frame.topLeft());
    about->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(about));
    QTRY_COMPARE(about->frameGeometry(), frame);
    QTest::mouseClick(about->PushButton1(), Qt::LeftButton);
    LicenseView* viewer = LicenseView::existing();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QVERIFY2(available.contains(viewer->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                         .arg(viewer->frameGeometry().x())
                                                                         .arg(viewer->frameGeometry().y())
                                                                         .arg(viewer->frameGeometry().width())
                                                                         .arg(viewer->frameGeometry().height())));
}

// A window placed before its own frame is known, with no other window active, expects the
// frame the main window has: its outer rectangle, that frame included, is centred on the main
// window.
void TestSmallWindows::placedWithTheMainWindowsFrame()
{
    m_main->frame = QMargins(4, 24, 6, 8);
    const auto unframed = qScopeGuard([this] { m_main->frame = QMargins(); });
    QTRY_VERIFY(!QApplication::activeWindow());
    QWidget window;   // never shown: no frame of its own
    window.resize(200, 100);
    QCOMPARE(WindowPlacement::frameMargins(&window), m_main->frame);
    WindowPlacement::overParent(&window);
    QRect outer(QPoint(), QSize(210, 132));
    outer.moveCenter(m_main->bounds.center());
    QCOMPARE(window.geometry(), outer.marginsRemoved(m_main->frame));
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
    // The start-up parks the main window out of sight before it asks for the notice; the
    // notice still comes up on the screen.
    const QRect designed = m_main->bounds;
    m_main->bounds.moveTop(10000);
    initWin* notice = initWin::instance();
    m_main->bounds = designed;
    QVERIFY(notice->isVisible());
    QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(notice->frameGeometry()));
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
