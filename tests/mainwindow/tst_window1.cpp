// The main window as designed: geometry of its controls on every page, the edge locks, the
// control arrays, the non-visual objects, the menu wiring and the activity log writer.

#include "Drawn.h"
#include "InstalledLine.h"
#include "LayoutDump.h"
#include "Shots.h"
#include "link/CommandMacros.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "mainwindow/FittingLabel.h"
#include "mainwindow/UpDownArrows.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Layout.h"
#include "platform/CoopThread.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/ControlLayout.h"
#include "platformui/TabPanel.h"
#include "shell/App.h"
#include "shell/MenuBar1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

// A main window whose handlers record that they ran.
class SpyWindow : public Window1 {
public:
    // RunOpenEvents() is called from this constructor's body because virtual calls reach the
    // overrides below only once SpyWindow itself is being constructed. By then calls, indices and
    // members exist too, so a handler that runs during opening can already append to them.
    SpyWindow() { RunOpenEvents(); }
    QStringList calls;
    // indices and members grow together, one entry per control-array event, while calls also grows
    // for plain events. The last entries of all three describe the same event only when the latest
    // call came through member().
    QList<int> indices;
    QList<QObject*> members;
    // Keeps the argument of the latest Event_CancelClose, so a case can tell a close that is part
    // of quitting from the closing of one window.
    bool cancelCloseQuitting = false;

    // These overrides replace the real handlers, so triggering an item through a SpyWindow opens
    // no window and changes no option. A case that needs the real effect, such as
    // viewItemsToggleOptions, uses Window1::instance() instead.
    bool HelpAboutWQP640Util_Action() override { return note("HelpAbout"); }
    bool HelpReleaseNotes_Action() override { return note("ReleaseNotes"); }
    bool HelpWQP640UtilHelp_Action() override { return note("Help"); }
    bool ViewVerboseLogging_Action() override { return note("Verbose"); }
    bool ViewTrace_Action() override { return note("Trace"); }
    bool BrowserHelp_Action() override { return note("BrowserHelp"); }
    bool WindowMinimize_Action() override { return note("Minimize"); }
    bool WindowZoom_Action() override { return note("Zoom"); }
    bool WindowSetToDefaultPosition_Action() override { return note("DefaultPosition"); }

    // The leading :: is needed because inside the class the accessor methods of the same name,
    // such as CommandMacroButton(i), hide the control types.
    void CommandMacroButton_Action(::CommandMacroButton* m) override { member("Macro", m, m->index()); }
    void CBCapacitor_Action(::CBCapacitor* m) override { member("Capacitor", m, m->index()); }
    void CBInductor_Action(::CBInductor* m) override { member("Inductor", m, m->index()); }
    void UDCapacitance_Up() override { note("CapUp"); }
    void UDCapacitance_Down() override { note("CapDown"); }
    void WQP640VersionsTimer_Action() override { note("VersionsTimer"); }
    void TabPanel1_Change() override { note("TabChange"); }

    // Returns false so that the close goes ahead; the quit cases rely on this when they expect
    // Close to follow CancelClose.
    bool Event_CancelClose(bool appQuitting) override
    {
        cancelCloseQuitting = appQuitting;
        note("CancelClose");
        return false;
    }
    void Event_Close() override { note("Close"); }
    // The window as designed: the program's start-up (preferences, port list, firmware folder,
    // identification) does not run.
    void Event_Open() override { mStartup = false; }
    void SerialPortMenu_Close() override { note("PopupClose"); }

private:
    // Returns false so that an action override can record its name and return in one expression.
    // The void handlers drop the value.
    bool note(const char* what)
    {
        calls.append(QString::fromLatin1(what));
        return false;
    }
    // Adds one entry to each of the three lists. For a click on CBCapacitor(3) the lists end in
    // "Capacitor", that check box and 3.
    void member(const char* what, QObject* m, int index)
    {
        note(what);
        members.append(m);
        indices.append(index);
    }
};

// A main window in its designed state, shown.
Window1* designedWindow()
{
    // The caller does not own the window: it has no parent and is deleted by closeAll() after the
    // case. The return type is Window1, so cases that read the recorded calls create a SpyWindow
    // themselves.
    auto* w = new SpyWindow;
    w->show();
    return w;
}

// Maps through however many pages and group boxes lie between, so controls at different nesting
// depths can be compared in one coordinate system. The control must be a descendant of the content
// area.
QPoint contentPos(Window1* w, const QWidget* control) { return control->mapTo(w->contentArea(), QPoint(0, 0)); }

// Page number of a control: 0 on the window, 1 to 5 on a page of TabPanel1.
int pageOf(Window1* w, const QWidget* control)
{
    // isAncestorOf() looks through all levels, so a radio button in a group box still counts for
    // the page that holds the box. TabPanel1 itself lies on none of its pages and gives 0.
    for (int p = 1; p <= 5; ++p) {
        if (w->page(p)->isAncestorOf(control))
            return p;
    }
    return 0;
}

// Events posted by deleteLater() are not delivered by ordinary event processing at this loop
// level; they have to be asked for by type. Without this, a check that a closed window survives
// would pass even if its deletion were merely pending.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}   // namespace

// QtTest runs each private slot as a case, apart from init(), cleanup() and the _data slots.
// init() and cleanup() surround each data row as well, so no row sees a window, option or macro
// left by the one before.
class TestWindow1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void designedControls_data();
    void designedControls();
    void everyRowIsPlacedInWindowCoordinates();
    void layoutMatchesFixture();
    void designedLook();
    void longLabelTextStaysInItsBox();
    void locksOnResize();
    void minimumSizeHolds();
    void focusOrder_data();
    void focusOrder();
    void textControlThatTakesTabKeepsFocus();
    void groupBoxGovernsItsControls();
    void controlArraysReachTheirHandler();
    void arrowsReachTheirHandlers();
    void nonVisualObjects();
    void singleShotTimerFiresOnce();
    void menuItemsReachTheirHandlers_data();
    void menuItemsReachTheirHandlers();
    void viewItemsToggleOptions();
    void defaultPosition_data();
    void defaultPosition();
    void defaultPositionMenuMovesTheWindow();
    void sharedInstanceAndLifecycle();
    void askingForTheLinkCreatesNoWindow();
    void quitClosesTheMainWindowThroughItsHandlers();
    void quitKeyFromAnotherWindow();
    void activityLogAppendsAtTheEnd();
    void activityLogKeepsNewestLinesInView();
    void drawsEveryPage();

private:
    void closeAll();

    // Must outlive the windows, since a main window's Serial1() refers to this object's port
    // rather than to one of its own.
    std::unique_ptr<InstalledLine> m_line;   // the tuner's line, as the program owns it
};

void TestWindow1::init()
{
    // Options are static and shared by all cases. Without the reset, a verbose or trace flag left
    // on by one case would change what a later one finds in the log.
    Globals::ResetToDefaults();
    CommandMacros::store().reset();
    m_line = std::make_unique<InstalledLine>();
}

void TestWindow1::cleanup()
{
    // The windows go first because they still refer to the line's port while they close.
    closeAll();
    m_line.reset();
}

void TestWindow1::closeAll()
{
    // A closed main window stays alive for the rest of its run; each case starts a new run.
    QList<QPointer<Window1>> windows;
    // The windows are collected before any is closed, and through QPointer, so one that disappears
    // while another closes reads as null instead of dangling. Hidden windows are found as well,
    // which covers cases that have already called close().
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<Window1*>(w))
            windows.append(main);
    }
    for (const QPointer<Window1>& main : windows) {
        if (main) {
            // Closing first lets the close handlers run on a complete object. If close() itself
            // destroyed the window, data() gives null and the delete does nothing.
            main->close();
            delete main.data();
        }
    }
    flushDeletes();
    Platform::resetQuitForTests();   // closing the main window quits the program
}

// Designed values of a sample of controls on every page, as the window opens. The window opens
// at its minimum content height 590 (20 more than designed), so controls locked to the bottom
// edge sit 20 lower and controls locked top and bottom are 20 taller.
void TestWindow1::designedControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("page");
    QTest::addColumn<QRect>("rect");
    // The two states differ for a control whose container is disabled. RBModeAuto is enabled in
    // its own right but sits in the disabled ModeGroup, so its row has enabled true and usable
    // false.
    QTest::addColumn<bool>("enabled");   // its own designed state
    QTest::addColumn<bool>("usable");    // enabled with its containers
    QTest::addColumn<bool>("visible");

    // An index of -1 marks a control that is not part of an array and leaves the row's tag bare.
    // CBCapacitor with index 7 gets the tag "CBCapacitor(7)".
    auto row = [](const char* name, int index, int page, QRect r, bool enabled, bool usable, bool visible) {
        QTest::addRow("%s%s", name, index < 0 ? "" : qPrintable(QStringLiteral("(%1)").arg(index)))
            << QString::fromLatin1(name) << index << page << r << enabled << usable << visible;
    };
    // window level
    row("TabPanel1", -1, 0, QRect(9, -3, 583, 560), true, true, true);
    // An example of the 20 added by the opening size: this control follows the bottom edge, so a
    // designed top of 549 becomes 569 while its height stays 18.
    row("DisplayStatus", -1, 0, QRect(8, 569, 549, 18), true, true, false);
    // "Port"
    row("StaticText18", -1, 1, QRect(90, 87, 311, 20), true, true, true);
    row("SerialPortMenu", -1, 1, QRect(90, 119, 182, 20), true, true, true);
    row("PortCheck", -1, 1, QRect(89, 167, 19, 20), true, true, false);
    row("PortField", -1, 1, QRect(113, 166, 117, 20), true, true, false);
    row("RefreshPortButton", -1, 1, QRect(297, 120, 160, 20), true, true, true);
    row("TestCommunicationsButton", -1, 1, QRect(297, 166, 160, 20), true, true, true);
    // "Firmware"
    row("StaticText1", -1, 2, QRect(38, 30, 149, 20), true, true, true);
    row("DefaultButton", -1, 2, QRect(381, 57, 80, 20), true, true, true);
    row("FolderPath", -1, 2, QRect(36, 89, 525, 22), true, true, true);
    row("StaticText21", -1, 2, QRect(38, 66, 213, 20), true, true, true);
    row("MCUinstalledText", -1, 2, QRect(69, 257, 66, 20), true, true, true);
    row("SendWQP640Button", -1, 2, QRect(353, 245, 210, 20), true, true, true);
    // Locked at top and bottom, so the extra 20 goes into the height: 222 as designed becomes 242.
    // StatusField inside it grows likewise, from 205 to 225.
    row("GroupBox1", -1, 2, QRect(28, 306, 546, 242), true, true, true);
    row("StatusField", -1, 2, QRect(35, 315, 532, 225), true, true, true);
    // "Operate"
    row("ModeGroup", -1, 3, QRect(21, 37, 122, 122), false, false, true);
    row("RBModeAuto", -1, 3, QRect(36, 63, 100, 20), true, false, true);
    row("RBAntenna3", -1, 3, QRect(202, 123, 40, 20), true, false, true);
    row("CBOthersAmp", -1, 3, QRect(317, 133, 140, 20), true, false, true);
    row("PBTune", -1, 3, QRect(495, 86, 80, 20), false, false, true);
    row("PBMemorize", -1, 3, QRect(495, 123, 80, 20), false, false, true);
    row("TFCapacitance", -1, 3, QRect(42, 214, 80, 22), true, false, true);
    row("UDCapacitance", -1, 3, QRect(123, 214, 13, 23), true, false, true);
    row("CBCapacitor", 0, 3, QRect(42, 246, 84, 20), true, false, true);
    // The sampled check boxes stand 25 apart. Member 7 is at 246 + 7 * 25 = 421, and CBInductor 2
    // is at 246 + 2 * 25 = 296.
    row("CBCapacitor", 7, 3, QRect(42, 421, 63, 20), true, false, true);
    row("CBInductor", 2, 3, QRect(182, 296, 63, 20), true, false, true);
    row("UDInductance", -1, 3, QRect(263, 214, 13, 23), true, false, true);
    row("LastObservedVFWD", -1, 3, QRect(434, 246, 100, 20), true, false, true);
    row("Label5", -1, 3, QRect(317, 334, 100, 20), true, false, true);
    row("FaultLabel", -1, 3, QRect(317, 24, 258, 20), false, false, true);
    // Unlike the other sampled controls on this page, it is usable as the window opens, because it
    // depends neither on a disabled group nor on UIElementsEnable().
    row("cbPower", -1, 3, QRect(492, 51, 83, 20), true, true, true);
    // "Configuration"
    row("PerBandConfigButton", -1, 4, QRect(67, 64, 230, 20), false, false, true);
    row("EraseMemoriesButton", -1, 4, QRect(67, 224, 230, 20), false, false, true);
    row("ResetButton", -1, 4, QRect(67, 264, 230, 20), false, false, true);
    // "Command Tester"
    row("StaticText19", -1, 5, QRect(25, 37, 447, 20), true, true, true);
    row("EditMacrosButton", -1, 5, QRect(392, 32, 90, 20), true, true, true);
    row("TesterField", -1, 5, QRect(16, 61, 568, 25), true, true, true);
    // The sampled buttons fit rows of four, 32 apart. Index 6 is in row 1, column 2, hence top 98
    // + 32 = 130; index 15 is in row 3, column 3, hence top 98 + 96 = 194.
    row("CommandMacroButton", 0, 5, QRect(23, 98, 130, 20), true, true, true);
    row("CommandMacroButton", 6, 5, QRect(306, 130, 130, 20), true, true, true);
    row("CommandMacroButton", 15, 5, QRect(447, 194, 130, 20), true, true, true);
    row("TesterTermField", -1, 5, QRect(16, 233, 568, 307), true, true, true);
}

void TestWindow1::designedControls()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(int, page);
    QFETCH(QRect, rect);
    QFETCH(bool, enabled);
    QFETCH(bool, usable);
    QFETCH(bool, visible);

    Window1* w = designedWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The expected rectangles hold for this content size alone. Checking it first makes a wrong
    // opening size fail here, rather than as a puzzling offset in single controls.
    QCOMPARE(w->contentArea()->size(), QSize(600, 590));
    // Pages count from 1 and tab indices from 0. The page has to be the current one, or
    // isVisible() would be false for all its controls.
    if (page > 0)
        w->TabPanel1()->setCurrentIndex(page - 1);

    // control() hands out a QObject because it also finds objects that are not widgets, such as
    // Serial1, so the cast is needed before geometry can be read.
    auto* control = qobject_cast<QWidget*>(w->control(name, index));
    QVERIFY(control);
    QCOMPARE(pageOf(w, control), page);
    QCOMPARE(QRect(contentPos(w, control), control->size()), rect);
    // Qt sets WA_ForceDisabled on a widget that was disabled itself, not on one that is merely
    // inside a disabled parent. It therefore shows the control's own state, while isEnabled()
    // below shows the combined one.
    QCOMPARE(!control->testAttribute(Qt::WA_ForceDisabled), enabled);
    QCOMPARE(control->isEnabled(), usable);
    QCOMPARE(control->isVisible(), visible);
}

// Every designed control, on whatever page or in whatever group box, lands on its designed
// window rectangle (moved and sized by its locks for the opening size).
void TestWindow1::everyRowIsPlacedInWindowCoordinates()
{
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window opens at 600 x 590 but is designed at 600 x 570. lockedRect() turns this
    // difference into a shift or a stretch according to each row's locks.
    const QSize delta(0, 20);
    for (int p = 0; p < 5; ++p) {
        w->TabPanel1()->setCurrentIndex(p);
        for (const Window1Layout::ControlRow& row : Window1Layout::rows()) {
            // row.page counts from 1 while p is a tab index, so tab 0 goes with the rows of page
            // 1.
            if (row.page != p + 1)
                continue;
            auto* control = qobject_cast<QWidget*>(w->control(QString::fromLatin1(row.name), row.index));
            const QRect expected = lockedRect(row.designedRect(), row.locks, delta);
            const QRect actual(contentPos(w, control), control->size());
            // The message carries the control's name and index, which a plain comparison of two
            // rectangles would not show. The first mismatch ends the case, so later rows stay
            // unchecked until it is resolved.
            if (actual != expected)
                QFAIL(qPrintable(QStringLiteral("%1(%2): %3,%4 %5x%6 instead of %7,%8 %9x%10")
                                     .arg(QString::fromLatin1(row.name))
                                     .arg(row.index)
                                     .arg(actual.x())
                                     .arg(actual.y())
                                     .arg(actual.width())
                                     .arg(actual.height())
                                     .arg(expected.x())
                                     .arg(expected.y())
                                     .arg(expected.width())
                                     .arg(expected.height())));
        }
    }
}

// Every designed control's parent, place, caption, font, colours and state, and the focus chain,
// at the opening size and after the window has grown, as layouts/window1.txt records them.
void TestWindow1::layoutMatchesFixture()
{
    Window1* w = designedWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(LayoutDump::matchesFixture(LayoutDump::dumpDesignedAndGrown(w), QStringLiteral("mainwindow"),
                                       QStringLiteral("window1")));
}

// Fonts, colours, alignment, tooltips and text-control settings as designed. The platform's
// default font is made distinct so that a container's designed size cannot pass on unseen.
void TestWindow1::designedLook()
{
    const QFont saved = QApplication::font();
    QFont platform = saved;
    // 15 differs from the designed sizes checked below (11, 12 and 14), so a control that wrongly
    // takes its container's size cannot match by chance.
    platform.setPixelSize(15);
    QApplication::setFont(platform);
    Window1* w = designedWindow();
    // Restored before the first check, since a failed check returns at once and would leave the
    // changed font to later cases. The 15s expected below also require controls of default size to
    // keep the font they found when the window was built.
    QApplication::setFont(saved);

    // QFontInfo gives the pixel size of the font really used, so the result is valid whether the
    // font was set in points or in pixels.
    auto pixels = [](QWidget* c) { return QFontInfo(c->font()).pixelSize(); };
    QCOMPARE(pixels(w->GroupBox2()), 12);
    QCOMPARE(pixels(w->StaticText21()), 12);
    QCOMPARE(pixels(w->StatusField()), 12);
    QCOMPARE(pixels(w->DisplayStatus()), 11);
    QCOMPARE(pixels(w->DefaultButton()), 15);   // inside the 12-point frame, at the default size
    QCOMPARE(pixels(w->StaticText18()), 15);
    QCOMPARE(pixels(w->RBModeAuto()), 15);
    QCOMPARE(pixels(w->TabPanel1()->tabBar()), 12);
    QCOMPARE(pixels(w->FaultLabel()), 14);
    QVERIFY(w->FaultLabel()->font().bold());
    QVERIFY(!w->Label1()->font().bold());

    // The Active group is named because FaultLabel is disabled as designed, and its current colour
    // group would be the disabled one.
    QCOMPARE(w->FaultLabel()->palette().color(QPalette::Active, QPalette::WindowText), QColor(210, 0, 0));
    for (QLabel* heading : {w->StaticText1(), w->StaticText22(), w->Firmwareversionstext(), w->StaticText23()}) {
        QCOMPARE(heading->palette().color(QPalette::Active, QPalette::WindowText), QColor(0x00, 0x46, 0xD7));
        QVERIFY(heading->wordWrap());
    }
    QCOMPARE(w->StaticText21()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));

    // Alignment also holds vertical flags, so single bits are tested instead of comparing the
    // whole value.
    QVERIFY(w->MCUinstalledText()->alignment() & Qt::AlignHCenter);
    QVERIFY(w->Label1()->alignment() & Qt::AlignRight);
    QVERIFY(w->LastObservedBand()->alignment() & Qt::AlignRight);
    QVERIFY(w->FaultLabel()->alignment() & Qt::AlignRight);
    QVERIFY(w->StaticText19()->alignment() & Qt::AlignLeft);

    QCOMPARE(w->StaticText19()->text(), QStringLiteral("Enter WQP640 Command. RETURN key or \";\" sends:"));
    QCOMPARE(w->PortField()->text(), QStringLiteral("/dev/ttyUSB0"));
    QCOMPARE(w->MCUinstalledText()->text(), QStringLiteral("??.??"));
    QCOMPARE(w->MCUavailableText(), QStringLiteral("missing"));
    QCOMPARE(w->LastObservedVRFL()->text(), QStringLiteral("0"));
    QCOMPARE(w->LastObservedBand()->text(), QStringLiteral("160"));
    QCOMPARE(w->TFCapacitance()->text(), QStringLiteral("0"));
    // The list is empty because SpyWindow's Event_Open skips the start-up that would look for
    // ports.
    QCOMPARE(w->SerialPortMenu()->count(), 0);

    QCOMPARE(w->FolderPath()->toolTip(), QStringLiteral("Local folder for firmware files"));
    QCOMPARE(w->GetRevButton()->toolTip(), QStringLiteral("Check versions now"));
    QCOMPARE(w->PerBandConfigButton()->toolTip(), QStringLiteral("View or Change WQP640 Configuration Settings"));
    QVERIFY(w->CopyNewFilesButton()->toolTip().isEmpty());

    QVERIFY(w->TesterTermField()->isReadOnly());
    QCOMPARE(w->TesterTermField()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(w->TesterTermField()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!w->TesterField()->isReadOnly());
    QVERIFY(!w->DefaultButton()->autoDefault());
}

// A fault text wider than the box in the platform's font is drawn smaller, not cut off.
void TestWindow1::longLabelTextStaysInItsBox()
{
    Window1* w = Window1::instance();
    // The accessor's type has no fittedFont(), so the cast is needed. It also proves that the
    // fault label is of the kind that shrinks its text.
    auto* label = qobject_cast<FittingLabel*>(w->FaultLabel());
    QVERIFY(label);
    label->setText(QStringLiteral("Power above design limit for SWR"));
    QVERIFY(QFontMetrics(label->fittedFont()).horizontalAdvance(label->text()) <= label->contentsRect().width());
    label->setText(QStringLiteral("High SWR"));
    // A short text must return to the designed 14 pixels, so the font is worked out afresh for
    // each text and does not stay at the smaller size of the previous one.
    QCOMPARE(QFontInfo(label->fittedFont()).pixelSize(), 14);
}

void TestWindow1::locksOnResize()
{
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect before = w->Bounds();
    QHash<QString, QRect> was;
    // Each name checked further down has to be in this list. Looking up a missing one with was[n]
    // would quietly insert an empty rectangle and compare against that.
    const QStringList names = {"TabPanel1",          "DisplayStatus",     "GroupBox2",       "FolderPath",
                               "CheckNewFilesGroup", "DownloadGroup",     "GroupBox1",       "StatusField",
                               "DefaultButton",      "BrowseButton",      "GetRevButton",    "SendWQP640Button",
                               "StaticText23",       "TesterField",       "TesterTermField", "EditMacrosButton",
                               "ModeGroup",          "LastObservedGroup", "cbPower",         "RefreshPortButton",
                               "PerBandConfigButton"};
    for (const QString& n : names) {
        auto* c = qobject_cast<QWidget*>(w->control(n));
        was.insert(n, QRect(contentPos(w, c), c->size()));
    }

    // With 100 more in width and 50 more in height, TabPanel1 goes from 583 x 560 to 683 x 610,
    // FolderPath from 525 to 625 wide, and DisplayStatus from top 569 to 619.
    w->setBounds(QRect(before.topLeft(), before.size() + QSize(100, 50)));
    // The window system may apply the new size later, so the check is retried while events run.
    QTRY_COMPARE(w->contentArea()->size(), before.size() + QSize(100, 50));

    // Reads the current geometry without switching tabs. The locks therefore have to work for
    // controls on hidden pages too, such as TesterTermField while "Port" is showing.
    auto now = [&](const QString& n) {
        auto* c = qobject_cast<QWidget*>(w->control(n));
        return QRect(contentPos(w, c), c->size());
    };
    // Stretch in both directions
    for (const char* n : {"TabPanel1", "GroupBox1", "StatusField", "TesterTermField"})
        QCOMPARE(now(n), was[n].adjusted(0, 0, 100, 50));
    // Stretch in width only
    for (const char* n : {"GroupBox2", "FolderPath", "CheckNewFilesGroup", "DownloadGroup", "TesterField"})
        QCOMPARE(now(n), was[n].adjusted(0, 0, 100, 0));
    // Moves down with the bottom edge
    QCOMPARE(now("DisplayStatus"), was["DisplayStatus"].translated(0, 50));
    // Stay where they are
    for (const char* n :
         {"DefaultButton", "BrowseButton", "GetRevButton", "SendWQP640Button", "StaticText23", "EditMacrosButton",
          "ModeGroup", "LastObservedGroup", "cbPower", "RefreshPortButton", "PerBandConfigButton"})
        QCOMPARE(now(n), was[n]);

    // and back
    w->setBounds(before);
    // Returning to the first size must restore exactly the first rectangles, so repeated resizing
    // may not let controls drift.
    QTRY_COMPARE(w->contentArea()->size(), before.size());
    for (const QString& n : names)
        QCOMPARE(now(n), was[n]);
}

void TestWindow1::minimumSizeHolds()
{
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Asks for less than the minimum in both directions. The checks are lower bounds because what
    // matters is that the content area does not fall below 600 x 590.
    w->resize(300, 200);
    QCoreApplication::processEvents();
    QVERIFY(w->contentArea()->width() >= 600);
    QVERIFY(w->contentArea()->height() >= 590);
}

void TestWindow1::focusOrder_data()
{
    QTest::addColumn<int>("page");
    // An entry is a control's name, or name:index for a member of a control array. The first entry
    // receives the focus directly and each later one must be reached by one press of Tab.
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Port") << 1 << QStringList{"SerialPortMenu", "RefreshPortButton", "TestCommunicationsButton"};
    QTest::newRow("Firmware") << 2 << QStringList{"DefaultButton", "BrowseButton", "FolderPath"};
    // The "Firmware" page needs two rows because FolderPath takes Tab as input, so the chain
    // cannot be followed through it. The second row starts afresh at GetRevButton.
    QTest::newRow("Firmware buttons") << 2
                                      << QStringList{"GetRevButton", "CopyNewFilesButton", "SendWQP640Button",
                                                     "StatusField"};
    QTest::newRow("Configuration") << 4
                                   << QStringList{"PerBandConfigButton",     "SaveConfigButton", "RestoreConfigButton",
                                                  "DisplayFaultTableButton", "ResetButton",      "EraseMemoriesButton"};
    QStringList tester{"EditMacrosButton", "ClearTextButton", "TesterField"};
    for (int i = 0; i < 16; ++i)
        tester << QStringLiteral("CommandMacroButton:%1").arg(i);
    tester << "TesterTermField";
    QTest::newRow("Command Tester") << 5 << tester;
    // UDCapacitance stands beside TFCapacitance but is not in the list, because its arrows refuse
    // the focus.
    QTest::newRow("Operate capacitance") << 3 << QStringList{"TFCapacitance", "CBCapacitor:0", "CBCapacitor:1",
                                                             "CBCapacitor:2", "CBCapacitor:3", "CBCapacitor:4",
                                                             "CBCapacitor:5", "CBCapacitor:6", "CBCapacitor:7",
                                                             "TFInductance"};
}

void TestWindow1::focusOrder()
{
    QFETCH(int, page);
    QFETCH(QStringList, order);

    Window1* w = designedWindow();
    // Tab skips disabled controls, and those on the "Operate" and "Configuration" pages are
    // disabled as the window opens.
    w->UIElementsEnable(true);
    w->TabPanel1()->setCurrentIndex(page - 1);
    QApplication::setActiveWindow(w);
    // QApplication::focusWidget() reports nothing while no window of the program is active, so
    // activation has to finish before the focus is set.
    QVERIFY(QTest::qWaitForWindowActive(w));

    auto widgetFor = [w](const QString& entry) {
        // "CBCapacitor:3" becomes control("CBCapacitor", 3), and "TFInductance" becomes
        // control("TFInductance", -1).
        const QStringList parts = entry.split(QLatin1Char(':'));
        return qobject_cast<QWidget*>(w->control(parts[0], parts.size() > 1 ? parts[1].toInt() : -1));
    };
    widgetFor(order.first())->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), widgetFor(order.first()));
    for (int i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Compares name and index as text, so a failure says which control received the focus. A
        // control without an index property counts as 0 on both sides.
        QCOMPARE(QApplication::focusWidget()->objectName() + QStringLiteral(":")
                     + QString::number(QApplication::focusWidget()->property("index").toInt()),
                 widgetFor(order[i])->objectName() + QStringLiteral(":")
                     + QString::number(widgetFor(order[i])->property("index").toInt()));
    }
}

void TestWindow1::textControlThatTakesTabKeepsFocus()
{
    Window1* w = Window1::instance();
    w->TabPanel1()->setCurrentIndex(1);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The casts give the list a single element type. Both the editable field and the read-only log
    // are expected to hold on to the focus when Tab is pressed.
    for (QWidget* field : {static_cast<QWidget*>(w->FolderPath()), static_cast<QWidget*>(w->StatusField())}) {
        field->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
    }
}

void TestWindow1::groupBoxGovernsItsControls()
{
    Window1* w = Window1::instance();
    // These controls are enabled in their own right and are held back by their group boxes, so
    // they become usable as soon as UIElementsEnable(true) enables the boxes.
    QVERIFY(!w->RBModeAuto()->isEnabled());
    QVERIFY(!w->CBInductor(4)->isEnabled());
    w->UIElementsEnable(true);
    QVERIFY(w->RBModeAuto()->isEnabled());
    QVERIFY(w->CBInductor(4)->isEnabled());
    QVERIFY(w->PBTune()->isEnabled());
    QVERIFY(!w->PBMemorize()->isEnabled());   // left to the Operate display
    w->UIElementsEnable(false);
    QVERIFY(!w->TFCapacitance()->isEnabled());
    // cbPower is outside the reach of UIElementsEnable() and stays usable after the rest has been
    // switched off.
    QVERIFY(w->cbPower()->isEnabled());

    // Radio buttons exclude each other within their group box only.
    w->UIElementsEnable(true);
    w->RBModeAuto()->setChecked(true);
    // The antenna is chosen between two mode choices on purpose: if all the buttons shared one
    // exclusive group, choosing RBModeBypass would clear RBAntenna2.
    w->RBAntenna2()->setChecked(true);
    w->RBModeBypass()->setChecked(true);
    QVERIFY(!w->RBModeAuto()->isChecked());
    QVERIFY(w->RBAntenna2()->isChecked());
}

void TestWindow1::controlArraysReachTheirHandler()
{
    auto* w = new SpyWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->TabPanel1()->setCurrentIndex(4);
    for (int i = 0; i < 16; ++i) {
        ::CommandMacroButton* b = w->CommandMacroButton(i);
        QCOMPARE(b->index(), i);
        // Captions count from 1 and indices from 0, so button 0 reads "Macro 1" and button 15
        // reads "Macro 16". init() has reset the macro store, so these are the default labels.
        QCOMPARE(b->text(), QStringLiteral("Macro %1").arg(i + 1));
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(w->calls.last(), QStringLiteral("Macro"));
        QCOMPARE(w->indices.last(), i);
        QCOMPARE(w->members.last(), b);
    }

    // The check boxes start inside disabled groups, where a click has no effect.
    w->UIElementsEnable(true);
    w->TabPanel1()->setCurrentIndex(2);
    const QStringList capCaptions = {"1360", "680", "330", "180", "82", "39", "22", "8"};
    const QStringList indCaptions = {"9000", "4400", "2100", "1000", "480", "230", "110", "50"};
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(w->CBCapacitor(i)->text(), capCaptions[i]);
        QCOMPARE(w->CBInductor(i)->text(), indCaptions[i]);
        // Clicks near the left edge, on the box itself. The centre of a 63 wide check box with a
        // caption as short as "8" can lie beyond the area that reacts to the mouse.
        QTest::mouseClick(w->CBCapacitor(i), Qt::LeftButton, {}, QPoint(8, 10));
        QCOMPARE(w->calls.last(), QStringLiteral("Capacitor"));
        QCOMPARE(w->indices.last(), i);
        QCOMPARE(w->members.last(), w->CBCapacitor(i));
        QTest::mouseClick(w->CBInductor(i), Qt::LeftButton, {}, QPoint(8, 10));
        QCOMPARE(w->calls.last(), QStringLiteral("Inductor"));
        QCOMPARE(w->indices.last(), i);
    }
    // An index past the end throws instead of giving a null pointer. Valid indices run from 0 to
    // 15 for the macro buttons and from 0 to 7 for the check boxes.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w->CommandMacroButton(16));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, w->CBInductor(8));
    w->close();
}

void TestWindow1::arrowsReachTheirHandlers()
{
    auto* w = new SpyWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->UIElementsEnable(true);
    w->TabPanel1()->setCurrentIndex(2);
    // Switching the page may itself record TabChange, so the list is emptied just before the
    // clicks that are compared as a whole.
    w->calls.clear();
    UpDownArrows* arrows = w->UDCapacitance();
    QCOMPARE(arrows->focusPolicy(), Qt::NoFocus);
    // The control is 13 x 23, so its middle is at about 11. A click at y 4 falls in the upper half
    // and one at y 19 in the lower half.
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(6, 4));
    QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(6, 19));
    QCOMPARE(w->calls, (QStringList{"CapUp", "CapDown"}));
    w->close();
}

void TestWindow1::nonVisualObjects()
{
    Window1* w = Window1::instance();
    const QList<QPair<QTimer*, int>> timers = {
        {w->WQP640VersionsTimer(), 250}, {w->FTPTimer(), 250}, {w->SendAllTimer(), 250}, {w->OperatePollTimer(), 1000}};
    for (const auto& [timer, period] : timers) {
        // Timers, port and poll thread exist with the window but are idle until some operation
        // starts them. A timer already running here would mean that work had begun without a
        // request.
        QVERIFY(!timer->isActive());
        QCOMPARE(timer->interval(), period);
    }
    QCOMPARE(w->Serial1().baud(), 12);
    QVERIFY(!w->Serial1().isOpen());
    QVERIFY(w->Serial1().port().isEmpty());
    QVERIFY(!w->OperatePollThread()->isRunning());
    QCOMPARE(w->OperatePollThread()->priority(), 5);
    // The lookup by name also covers objects that are not controls. The cast brings both sides to
    // the same base class pointer before they are compared.
    QCOMPARE(w->control(QStringLiteral("Serial1")), static_cast<QObject*>(&w->Serial1()));
}

void TestWindow1::singleShotTimerFiresOnce()
{
    auto* w = new SpyWindow;
    QTimer* timer = w->WQP640VersionsTimer();
    timer->setSingleShot(true);
    timer->start();
    QTRY_COMPARE(w->calls.count(QStringLiteral("VersionsTimer")), 1);
    QVERIFY(!timer->isActive());
    // Waits 2 * 250 = 500 ms, long enough for a repeating timer to fire again, so a count that is
    // still 1 shows that it really stopped.
    QTest::qWait(2 * timer->interval());
    QCOMPARE(w->calls.count(QStringLiteral("VersionsTimer")), 1);
    w->close();
}

void TestWindow1::menuItemsReachTheirHandlers_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("handler");
    QTest::newRow("about") << "HelpAboutWQP640Util"
                           << "HelpAbout";
    QTest::newRow("release notes") << "HelpReleaseNotes"
                                   << "ReleaseNotes";
    QTest::newRow("help") << "HelpWQP640UtilHelp"
                          << "Help";
    QTest::newRow("verbose") << "ViewVerboseLogging"
                             << "Verbose";
    QTest::newRow("trace") << "ViewTrace"
                           << "Trace";
    QTest::newRow("browser help") << "BrowserHelp"
                                  << "BrowserHelp";
    QTest::newRow("minimize") << "WindowMinimize"
                              << "Minimize";
    QTest::newRow("zoom") << "WindowZoom"
                          << "Zoom";
    QTest::newRow("default position") << "WindowSetToDefaultPosition"
                                      << "DefaultPosition";
}

void TestWindow1::menuItemsReachTheirHandlers()
{
    QFETCH(QString, item);
    QFETCH(QString, handler);
    auto* w = new SpyWindow;
    // The item is reached through the window's own menu bar.
    const QHash<QString, QAction*> items = {{"HelpAboutWQP640Util", w->HelpAboutWQP640Util()},
                                            {"HelpReleaseNotes", w->HelpReleaseNotes()},
                                            {"HelpWQP640UtilHelp", w->HelpWQP640UtilHelp()},
                                            {"ViewVerboseLogging", w->ViewVerboseLogging()},
                                            {"ViewTrace", w->ViewTrace()},
                                            {"BrowserHelp", w->BrowserHelp()},
                                            {"WindowMinimize", w->WindowMinimize()},
                                            {"WindowZoom", w->WindowZoom()},
                                            {"WindowSetToDefaultPosition", w->WindowSetToDefaultPosition()}};
    // value() gives a null pointer for a name missing from the table, which the next check reports
    // instead of letting trigger() crash.
    QAction* action = items.value(item);
    QVERIFY(action);
    QCOMPARE(action->objectName(), item);
    // Opening the window may have recorded calls. With the list empty, the comparison below proves
    // that exactly one handler ran and that it was the right one.
    w->calls.clear();
    action->trigger();
    QCOMPARE(w->calls, QStringList{handler});
    w->close();
}

void TestWindow1::viewItemsToggleOptions()
{
    // The real window is used because SpyWindow's versions of these handlers would only record the
    // call and leave the options alone.
    Window1* w = Window1::instance();
    QAction* verbose = w->ViewVerboseLogging();
    QAction* trace = w->ViewTrace();
    verbose->setChecked(false);
    trace->setChecked(false);

    // The check mark and the option must change together, and neither item may touch the other's
    // option, so both flags are read after the first trigger of each.
    verbose->trigger();
    QVERIFY(verbose->isChecked());
    QVERIFY(Globals::m_Verbose);
    QVERIFY(!Globals::m_TraceMode);
    verbose->trigger();
    QVERIFY(!verbose->isChecked());
    QVERIFY(!Globals::m_Verbose);

    trace->trigger();
    QVERIFY(trace->isChecked());
    QVERIFY(Globals::m_TraceMode);
    QVERIFY(!Globals::m_Verbose);
    trace->trigger();
    QVERIFY(!Globals::m_TraceMode);
}

void TestWindow1::defaultPosition_data()
{
    QTest::addColumn<int>("availableWidth");
    QTest::addColumn<int>("screenTop");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // The left edge is half of what the window leaves free, (1440 - 600) / 2 = 420. The top is a
    // third of the window's own height below the screen top, 570 / 3 = 190; the screen's height
    // plays no part.
    QTest::newRow("1440") << 1440 << 0 << QSize(600, 570) << QPoint(420, 190);
    // Fractions are dropped: 841 / 2 = 420.5 gives 420.
    QTest::newRow("odd width cut") << 1441 << 0 << QSize(600, 570) << QPoint(420, 190);
    // 590 / 3 = 196.67 gives 196, which is cut and not rounded.
    QTest::newRow("height third cut") << 1440 << 0 << QSize(600, 590) << QPoint(420, 196);
    QTest::newRow("screen top") << 1440 << 25 << QSize(600, 570) << QPoint(420, 215);
    // A window wider than the screen is still centred, so its left edge is negative: (1000 - 1200)
    // / 2 = -100.
    QTest::newRow("wider than screen") << 1000 << 0 << QSize(1200, 570) << QPoint(-100, 190);
    // -199 / 2 = -99.5 becomes -99, as C++ integer division cuts toward zero; rounding down would
    // give -100.
    QTest::newRow("negative cut toward zero") << 1001 << 0 << QSize(1200, 570) << QPoint(-99, 190);
}

void TestWindow1::defaultPosition()
{
    QFETCH(int, availableWidth);
    QFETCH(int, screenTop);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    QCOMPARE(Window1::DefaultPosition(availableWidth, screenTop, size), expected);
}

void TestWindow1::defaultPositionMenuMovesTheWindow()
{
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Moves the window to a known other place first, so the case cannot pass merely because the
    // window already stood at its default position.
    w->setBounds(QRect(QPoint(5, 40), w->contentArea()->size()));
    QTRY_COMPARE(w->Bounds().topLeft(), QPoint(5, 40));
    const QSize size = w->contentArea()->size();
    QScreen* screen = QGuiApplication::primaryScreen();
    w->WindowSetToDefaultPosition()->trigger();
    // The width comes from the screen's available area but the top from its full geometry, so a
    // panel at the top of the screen does not lower the window.
    QTRY_COMPARE(w->Bounds().topLeft(),
                 Window1::DefaultPosition(screen->availableGeometry().width(), screen->geometry().top(), size));
    QCOMPARE(w->contentArea()->size(), size);
}

void TestWindow1::sharedInstanceAndLifecycle()
{
    Window1* first = Window1::instance();
    QCOMPARE(Window1::instance(), first);
    // existing() gives the interface of the window already there, or null, and creates nothing.
    // The window also registers itself as the activity log, which the next check confirms.
    QCOMPARE(Window1Api::existing(), static_cast<Window1Api*>(first));
    QCOMPARE(LinkServices::log(), static_cast<ActivityLog*>(first));
    QCOMPARE(&first->Serial1(), &m_line->port);   // the program's line, not a line of its own
    QVERIFY(first->isVisible());
    QVERIFY(!first->mStartup);
    QCOMPARE(first->m_Port, -1);   // no saved port
    QCOMPARE(first->windowTitle(), QStringLiteral("Quorvane WQP640 Utility Version ") + App::ShortVersion());
    QCOMPARE(first->TabPanel1()->count(), 5);
    const QStringList captions = {"Port", "Firmware", "Operate", "Configuration", "Command Tester"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(first->TabPanel1()->tabText(i), captions[i]);
    QCOMPARE(first->TabPanel1()->currentIndex(), 0);

    // Closing ends the run: the closed window stays the run's main window, so a later request
    // does not start the program again.
    QPointer<Window1> old(first);
    // The number of log lines serves as a witness: if asking for the instance after the close
    // started the program again, new lines would appear.
    const int logLines = first->StatusField()->document()->blockCount();
    first->close();
    // Without delivering pending deletions, the check that the window survives its close would
    // miss a deleteLater().
    flushDeletes();
    QVERIFY(!old.isNull());
    QCOMPARE(Window1::instance(), first);
    QVERIFY(!first->isVisible());
    QCOMPARE(first->StatusField()->document()->blockCount(), logLines);
    QCOMPARE(CommandMacros::store().labels().size(), 16);

    // A new run (tests only) starts from a fresh window.
    QVERIFY(Platform::quitRequested());
    Platform::resetQuitForTests();
    // Deletes the closed window, as the null QPointer then shows. The quit request is cleared
    // first so that the next instance starts as in a new run.
    Window1::discardInstance();
    QVERIFY(old.isNull());
    QVERIFY(!Window1Api::existing());
    Window1* second = Window1::instance();
    // The new window is not compared with the first one, because its memory may be reused at the
    // same address.
    QVERIFY(second);
    QCOMPARE(Window1::instance(), second);
}

// The line, the log and the main window's services are there for the asking without a main
// window; none is made.
void TestWindow1::askingForTheLinkCreatesNoWindow()
{
    QCOMPARE(&LinkServices::serial(), &m_line->port);
    // With no window there is no log, so the text has nowhere to appear; the call must still
    // return normally.
    Globals::SetStatusText(QStringLiteral("no window shows this"));
    Window1Api::current().LinkIdentified(true);
    Window1Api::current().setMCUinstalledText(QStringLiteral("01.80"));
    // current() can be called even without a window and then answers with the designed size, 600 x
    // 570, at the origin. existing() is the call that tells whether a window is there.
    QCOMPARE(Window1Api::current().Bounds(), QRect(0, 0, 600, 570));
    QCOMPARE(Window1Api::existing(), nullptr);
    QCOMPARE(LinkServices::log(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<Window1*>(w));
}

void TestWindow1::quitClosesTheMainWindowThroughItsHandlers()
{
    auto* w = new SpyWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QPointer<SpyWindow> alive(w);
    w->calls.clear();
    QAction* quit = w->FileQuit();
    QVERIFY(quit);
    // trigger() runs the whole quit before it returns, so the results are checked at once without
    // waiting.
    quit->trigger();
    QVERIFY(!w->isVisible());
    // The order matters: the veto is asked first, an open port list is closed next, and Close
    // comes last, when the close can no longer be refused.
    QCOMPARE(w->calls, (QStringList{"CancelClose", "PopupClose", "Close"}));
    // True shows that the handler was told of a quit and not just of one window closing.
    QVERIFY(w->cancelCloseQuitting);
    flushDeletes();
    QVERIFY(!alive.isNull());
    QCOMPARE(Window1Api::existing(), static_cast<Window1Api*>(w));
}

// The Quit key works from any of the program's windows, as the menu's Quit does.
void TestWindow1::quitKeyFromAnotherWindow()
{
    auto* w = new SpyWindow;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // A plain window with no parent and no menu of its own, so the key cannot be handled by a menu
    // bar inside it. It is a local object and is gone before cleanup() runs.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w->calls.clear();
    QTest::keyClick(&other, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!w->isVisible());
    // Quitting closes the program's other windows too, not just the main one.
    QVERIFY(!other.isVisible());
    QCOMPARE(w->calls, (QStringList{"CancelClose", "PopupClose", "Close"}));
    flushDeletes();
}

void TestWindow1::activityLogAppendsAtTheEnd()
{
    Window1* w = Window1::instance();
    QTextEdit* log = w->StatusField();
    log->clear();   // the start-up's lines
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(log->isReadOnly());

    Globals::SetStatusText(QStringLiteral("first"));
    // The user's selection at the start does not move where the next line goes.
    QTextCursor c = log->textCursor();
    // textCursor() returns a copy, so the selection takes effect only once setTextCursor() hands
    // it back. It covers the first three characters of the first line.
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    log->setTextCursor(c);
    Globals::SetStatusText(QStringLiteral("second"));
    // The second argument marks a line for verbose logging. init() has reset the options, so
    // verbose logging is off and this line must not appear.
    Globals::SetStatusText(QStringLiteral("verbose only"), true);

    const QStringList lines = log->toPlainText().split(QLatin1Char('\n'));
    // Each entry ends with a line break, so two entries split into three pieces, the last of them
    // empty.
    QCOMPARE(lines.size(), 3);
    // Entries begin with the time as hh:mm:ss and a space. Only the text behind it is compared,
    // since the time differs from run to run.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d (.*)$"));
    QCOMPARE(stamp.match(lines[0]).captured(1), QStringLiteral("first"));
    QCOMPARE(stamp.match(lines[1]).captured(1), QStringLiteral("second"));
    QCOMPARE(lines[2], QString());
    // The user's selection survives the writing, so text is added without going through the cursor
    // the user sees.
    QCOMPARE(log->textCursor().selectedText().size(), 3);
}

void TestWindow1::activityLogKeepsNewestLinesInView()
{
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->TabPanel1()->setCurrentIndex(1);
    QTextEdit* log = w->StatusField();
    for (int i = 0; i < 60; ++i)
        Globals::SetStatusText(QStringLiteral("line %1").arg(i));
    // The vertical scroll bar is never shown, but it still holds the scroll position, so a value
    // above 0 means that the view has followed the text.
    QVERIFY(log->verticalScrollBar()->value() > 0);
    // The newest line is in view, the oldest is not.
    QTextCursor last(log->document()->findBlockByNumber(59));
    QTextCursor firstLine(log->document()->findBlockByNumber(0));
    QVERIFY(log->viewport()->rect().contains(log->cursorRect(last)));
    // Tests for intersection, so even a partly visible oldest line fails, whereas the newest line
    // above must be wholly inside the view.
    QVERIFY(!log->viewport()->rect().intersects(log->cursorRect(firstLine)));
    // Eight lines above the last (empty) line stand in view as well.
    QTextCursor eightUp(log->document()->findBlockByNumber(52));
    // When the log holds just the 60 lines, blocks 0 to 59 carry text and block 60 is the empty
    // one after the last line break, so block 52 is eight above it.
    QVERIFY(log->viewport()->rect().contains(log->cursorRect(eightUp)));
}

namespace {

// The window as it stands after pending events, saved when WQP_MAINWINDOW_SHOTS names a folder;
// what it leaves undrawn ("" when nothing).
QString undrawn(QWidget* w, const QString& name)
{
    // Lets outstanding layout and paint events finish, so the picture shows the state that the
    // caller has just set.
    QCoreApplication::processEvents();
    saveShot(w, name, "WQP_MAINWINDOW_SHOTS");
    const QString fault = Drawn::undrawn(w);
    // Puts the picture's name in front of a fault so that a failure tells which page it came from.
    // An empty result stays empty, as callers test for that.
    return fault.isEmpty() ? fault : name + QStringLiteral(": ") + fault;
}

}   // namespace

// Every page draws each of its controls and the window to its edges; the activity log draws its
// lines; on the Operate page a checked box and a chosen mode look other than before and the
// fault shows in red; a larger window still draws all of the "Firmware" page.
void TestWindow1::drawsEveryPage()
{
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (int i = 0; i < 60; ++i)
        Globals::SetStatusText(QStringLiteral("Activity log line %1 with some text to show the log").arg(i));
    for (int p = 0; p < 5; ++p) {
        w->TabPanel1()->setCurrentIndex(p);
        const QString fault = undrawn(w, QStringLiteral("page%1").arg(p + 1));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    w->UIElementsEnable(true);
    w->TabPanel1()->setCurrentIndex(2);
    QCoreApplication::processEvents();
    // Both pictures are taken after the controls were enabled, so a later difference comes from
    // the check mark or the choice and not from the change out of the disabled look.
    const QImage unchecked = Drawn::picture(w->CBCapacitor(0));
    const QImage notChosen = Drawn::picture(w->RBModeAuto());
    // The long fault text also makes the label shrink its font, so the check for red below covers
    // text drawn at the fitted size.
    w->FaultLabel()->setText(QStringLiteral("Power above design limit for SWR"));
    w->CBCapacitor(0)->setChecked(true);
    w->RBModeAuto()->setChecked(true);
    QString fault = undrawn(w, QStringLiteral("page3-enabled"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(Drawn::picture(w->CBCapacitor(0)) != unchecked);
    QVERIFY(Drawn::picture(w->RBModeAuto()) != notChosen);
    QVERIFY(Drawn::redInk(Drawn::picture(w->FaultLabel())) >= Drawn::kSomeText);

    // The window's close saves its size for the next run of these tests: it goes back first.
    const QRect designed = w->Bounds();
    // The guard is set up before the window grows and runs however the function ends, including
    // the early return of a failed check. It holds copies, and the window is still alive then
    // because cleanup() deletes it later.
    const auto restore = qScopeGuard([w, designed] { w->setBounds(designed); });
    w->setBounds(QRect(designed.topLeft(), designed.size() + QSize(150, 80)));
    w->TabPanel1()->setCurrentIndex(1);
    fault = undrawn(w, QStringLiteral("page2-larger"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Examines the viewport alone, so the frame and scroll bar of the log cannot pass for drawn
    // text.
    QVERIFY(Drawn::inked(Drawn::picture(w->StatusField()->viewport())) >= Drawn::kSomeText);
}

// Supplies main() with a QApplication, which the widgets need. The .moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindow1)
#include "tst_window1.moc"
