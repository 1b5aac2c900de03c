// The "Operate" page: the display of the live state, the user's changes reaching the tuner
// through the poll pass, and the tab changes that start and stop the polling.

#include "Drawn.h"
#include "MainWindowFixture.h"
#include "Shots.h"
#include "mainwindow/OperateDisplay.h"
#include "mainwindow/UpDownArrows.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platformui/TabPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTimer>

namespace {

// The Operate state the display starts from in the display table; a row changes some of it.
void baselineState()
{
    Operate::m_currentMode = QStringLiteral("M");
    Operate::m_currentAntenna = 2;
    Operate::m_currentSide = QStringLiteral("A");
    Operate::m_currentAttenuator = 1;
    Operate::m_currentAmpI = 1;
    Operate::m_currentBand = 5;
    Operate::m_currentBypass = QStringLiteral("B");
    Operate::m_currentFault = 3;
    Operate::m_currentTuneState = QStringLiteral("TUNED");
    Operate::m_currentCapacitor = 0x5A;
    Operate::m_currentInductor = 0x21;
    Operate::m_currentFrequency = QStringLiteral("14070");
    Operate::m_currentVfwd = 812;
    Operate::m_currentVrfl = 40;
    Operate::m_currentVswr = 1.5;
    Operate::m_currentVswrBypass = 2.25;
    Operate::m_currentPowerStatus = 1;
}

QString boxes(Window1* w, bool capacitors)
{
    QString out;
    for (int i = 0; i < 8; ++i)
        out += (capacitors ? w->CBCapacitor(i)->isChecked() : w->CBInductor(i)->isChecked()) ? '1' : '0';
    return out;
}

QString checkedOf(const QList<QRadioButton*>& buttons)
{
    for (QRadioButton* b : buttons) {
        if (b->isChecked())
            return b->text();
    }
    return QString();
}

bool anyChangeFlag()
{
    return Operate::m_ModeChanged || Operate::m_AntennaChanged || Operate::m_SideChanged || Operate::m_AttenuatorChanged
           || Operate::m_AmpIChanged || Operate::m_BypassChanged || Operate::m_CapacitorChanged
           || Operate::m_InductorChanged || Operate::m_PowerStatusChanged;
}

}   // namespace

class TestWindow1Operate : public QObject {
    Q_OBJECT
private slots:
    void init() { f.reset(); }
    void cleanup() { f.finish(); }

    void display_data();
    void display();
    void displayRedrawsOnlyWhatChanged();
    void relayArrows_data();
    void relayArrows();
    void typedRelayValue_data();
    void typedRelayValue();
    void userChangesReachTheTuner();
    void powerBoxActsOnClickOnly();
    void clicksWhileTheLineIsHeldKeepTheirOrder_data();
    void clicksWhileTheLineIsHeldKeepTheirOrder();
    void tabChangeStopsPollingAtOnce();
    void pollAfterIdleSpellIsFresh();
    void showsOnlyTheTunersReadings();
    void noPollingWithoutMainFirmware();
    void drawsTheLiveTuner();

private:
    // The window started against the simulated tuner on the "Operate" page, after the first
    // finished pass has been shown.
    Window1* startOperating();
    MainWindowFixture f;
};

Window1* TestWindow1Operate::startOperating()
{
    if (!f.startTuner([](TunerState& s) {
            s.live.frequencyKHz = 7074;
            s.live.vswr = 1.35;
            s.live.vfwd = 500;
        }))
        return nullptr;
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "2"}});
    Window1* w = Window1::instance();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    if (!waitUntil([&] { return w->LastObservedFreq()->text() == QLatin1String("7074"); }))
        return nullptr;
    return w;
}

void TestWindow1Operate::display_data()
{
    QTest::addColumn<QString>("change");   // "field=value" applied to the baseline, or empty
    QTest::addColumn<bool>("capFocus");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("antenna");
    QTest::addColumn<QString>("others");   // side, bypassed, attenuator, amp key interrupt, power
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("capBoxes");
    QTest::addColumn<QString>("capText");
    QTest::addColumn<QString>("indBoxes");
    QTest::addColumn<QString>("indText");
    QTest::addColumn<QString>("freq");
    QTest::addColumn<bool>("memorize");
    QTest::addColumn<QString>("vswr");

    // Baseline: M, 2, A, B, 1, 1, band 5, fault 3, C 5A, L 21, 14070, VSWR 1.5, power 1.
    const auto row = [](const char* name, const char* change, bool capFocus, const char* mode, const char* antenna,
                        const char* others, const char* band, const char* fault, const char* capBoxes,
                        const char* capText, const char* indBoxes, const char* indText, const char* freq, bool memorize,
                        const char* vswr) {
        QTest::newRow(name) << QString(change) << capFocus << QString(mode) << QString(antenna) << QString(others)
                            << QString(band) << QString(fault) << QString(capBoxes) << QString(capText)
                            << QString(indBoxes) << QString(indText) << QString(freq) << memorize << QString(vswr);
    };
    row("baseline", "", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964", "00100001",
        "2150", "14070", true, "1.50");
    row("mode A", "mode=A", false, "Automatic", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("mode b any case", "mode=b", false, "Bypass", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("mode empty leaves", "mode=", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("antenna 3", "antenna=3", false, "Manual", "3", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("antenna 0 leaves", "antenna=0", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010",
        "964", "00100001", "2150", "14070", true, "1.50");
    row("side T", "side=T", false, "Manual", "2", "01111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("side X leaves", "side=X", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("bypass N", "bypass=N", false, "Manual", "2", "10111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("attenuator 0", "att=0", false, "Manual", "2", "11011", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("attenuator 2 leaves", "att=2", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010",
        "964", "00100001", "2150", "14070", true, "1.50");
    row("amp 0", "amp=0", false, "Manual", "2", "11101", "20", "Power too high for tune", "01011010", "964", "00100001",
        "2150", "14070", true, "1.50");
    row("power 0", "power=0", false, "Manual", "2", "11110", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("power 7 ticks", "power=7", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("band 0", "band=0", false, "Manual", "2", "11111", "160", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("band 10", "band=10", false, "Manual", "2", "11111", "6", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("band 11 leaves", "band=11", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.50");
    row("fault 0", "fault=0", false, "Manual", "2", "11111", "20", "", "01011010", "964", "00100001", "2150", "14070",
        true, "1.50");
    row("fault 1", "fault=1", false, "Manual", "2", "11111", "20", "No match", "01011010", "964", "00100001", "2150",
        "14070", true, "1.50");
    row("fault 2", "fault=2", false, "Manual", "2", "11111", "20", "Power above design limit for SWR", "01011010",
        "964", "00100001", "2150", "14070", true, "1.50");
    row("fault 4", "fault=4", false, "Manual", "2", "11111", "20", "High SWR", "01011010", "964", "00100001", "2150",
        "14070", true, "1.50");
    row("fault 5 empties", "fault=5", false, "Manual", "2", "11111", "20", "", "01011010", "964", "00100001", "2150",
        "14070", true, "1.50");
    row("capacitor 128", "cap=128", false, "Manual", "2", "11111", "20", "Power too high for tune", "10000000", "1360",
        "00100001", "2150", "14070", true, "1.50");
    row("capacitor 1", "cap=1", false, "Manual", "2", "11111", "20", "Power too high for tune", "00000001", "8",
        "00100001", "2150", "14070", true, "1.50");
    row("capacitor 5", "cap=5", false, "Manual", "2", "11111", "20", "Power too high for tune", "00000101", "47",
        "00100001", "2150", "14070", true, "1.50");
    row("capacitor 255", "cap=255", false, "Manual", "2", "11111", "20", "Power too high for tune", "11111111", "2701",
        "00100001", "2150", "14070", true, "1.50");
    row("inductor 129", "ind=129", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "10000001", "9050", "14070", true, "1.50");
    row("inductor 255", "ind=255", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "11111111", "17370", "14070", true, "1.50");
    row("capacitance typed", "cap=0", true, "Manual", "2", "11111", "20", "Power too high for tune", "00000000",
        "typing", "00100001", "2150", "14070", true, "1.50");
    row("frequency 01000", "freq=01000", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010",
        "964", "00100001", "2150", "", false, "1.50");
    row("frequency 01001", "freq=01001", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010",
        "964", "00100001", "2150", "1001", true, "1.50");
    row("frequency empty", "freq=", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "", false, "1.50");
    row("vswr 0 empties", "vswr=0", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "");
    row("vswr 1", "vswr=1", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "1.00");
    row("vswr 12.25", "vswr=12.25", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, "12.25");
    row("vswr 0.5", "vswr=0.5", false, "Manual", "2", "11111", "20", "Power too high for tune", "01011010", "964",
        "00100001", "2150", "14070", true, ".50");
}

// The display copies the state into the controls; the handlers its writes raise change
// nothing, and the Power box sends nothing.
void TestWindow1Operate::display()
{
    QFETCH(QString, change);
    QFETCH(bool, capFocus);
    Window1* w = Window1::instance();
    baselineState();
    Operate::updateControls();

    const QString field = change.section('=', 0, 0);
    const QString value = change.section('=', 1);
    if (field == "mode")
        Operate::m_currentMode = value;
    else if (field == "antenna")
        Operate::m_currentAntenna = value.toLongLong();
    else if (field == "side")
        Operate::m_currentSide = value;
    else if (field == "bypass")
        Operate::m_currentBypass = value;
    else if (field == "att")
        Operate::m_currentAttenuator = value.toLongLong();
    else if (field == "amp")
        Operate::m_currentAmpI = value.toLongLong();
    else if (field == "power")
        Operate::m_currentPowerStatus = quint8(value.toInt());
    else if (field == "band")
        Operate::m_currentBand = value.toLongLong();
    else if (field == "fault")
        Operate::m_currentFault = value.toLongLong();
    else if (field == "cap")
        Operate::m_currentCapacitor = quint8(value.toInt());
    else if (field == "ind")
        Operate::m_currentInductor = quint8(value.toInt());
    else if (field == "freq")
        Operate::m_currentFrequency = value;
    else if (field == "vswr")
        Operate::m_currentVswr = value.toDouble();
    if (capFocus) {
        w->m_fEditCapacitorHasFocus = true;
        w->TFCapacitance()->setText(QStringLiteral("typing"));
    }
    Operate::updateControls();

    QVERIFY(!Operate::m_updatingControls);
    QVERIFY(!anyChangeFlag());
    QTEST(checkedOf({w->RBModeAuto(), w->RBModeMan(), w->RBModeBypass()}), "mode");
    QTEST(checkedOf({w->RBAntenna1(), w->RBAntenna2(), w->RBAntenna3()}), "antenna");
    QString others;
    for (QCheckBox* b : {w->CBOthersSide(), w->CBOthersBypassed(), w->CBOthersAtt(), w->CBOthersAmp(), w->cbPower()})
        others += b->isChecked() ? '1' : '0';
    QTEST(others, "others");
    QTEST(w->LastObservedBand()->text(), "band");
    QTEST(w->FaultLabel()->text(), "fault");
    QTEST(boxes(w, true), "capBoxes");
    QTEST(w->TFCapacitance()->text(), "capText");
    QTEST(boxes(w, false), "indBoxes");
    QTEST(w->TFInductance()->text(), "indText");
    QTEST(w->LastObservedFreq()->text(), "freq");
    QTEST(w->PBMemorize()->isEnabled(), "memorize");
    QTEST(w->LastObservedVSWR()->text(), "vswr");
    QCOMPARE(w->LastObservedBypassVSWR()->text(), QStringLiteral("2.25"));
    QCOMPARE(w->LastObservedVFWD()->text(), QStringLiteral("812"));
    QCOMPARE(w->LastObservedVRFL()->text(), QStringLiteral("40"));
    QCOMPARE(w->LastObservedTuneState()->text(), QStringLiteral("TUNED"));
}

namespace {

// Counts the paint events of every widget under a window.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* window)
    {
        for (QWidget* w : window->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    QHash<QObject*, int> painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted[watched];
        return false;
    }
};

}   // namespace

// A display update with nothing new redraws nothing; a new reading redraws its own label and
// none of the page's other controls.
void TestWindow1Operate::displayRedrawsOnlyWhatChanged()
{
    Window1* w = Window1::instance();
    w->SelectTab(2);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    baselineState();
    Operate::updateControls();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::qWait(50);   // the first update's redraw

    PaintCounter counter(w);
    Operate::updateControls();
    QTest::qWait(50);
    QVERIFY2(counter.painted.isEmpty(),
             qPrintable(counter.painted.keys().value(0) ? counter.painted.keys().value(0)->objectName() : QString()));

    Operate::m_currentVfwd = 813;
    Operate::updateControls();
    QTRY_VERIFY(counter.painted.contains(w->LastObservedVFWD()));
    const QList<QWidget*> others = {w->LastObservedFreq(), w->LastObservedVRFL(),
                                    w->LastObservedVSWR(), w->LastObservedBypassVSWR(),
                                    w->LastObservedBand(), w->LastObservedTuneState(),
                                    w->FaultLabel(),       w->cbPower(),
                                    w->TFCapacitance(),    w->TFInductance(),
                                    w->CBCapacitor(0),     w->CBInductor(7),
                                    w->RBModeMan(),        w->RBAntenna2(),
                                    w->CBOthersSide(),     w->PBMemorize()};
    for (QWidget* other : others)
        QVERIFY2(!counter.painted.contains(other), qPrintable(other->objectName()));
}

void TestWindow1Operate::relayArrows_data()
{
    QTest::addColumn<int>("pattern");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("mouseDown");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("text");   // the field after the event; "0" when it is not written
    QTest::newRow("up") << 4 << true << true << false << 5 << "47";
    QTest::newRow("down") << 5 << false << true << false << 4 << "39";
    QTest::newRow("up at 255") << 255 << true << true << false << 255 << "0";
    QTest::newRow("down at 0") << 0 << false << true << false << 0 << "0";
    QTest::newRow("mouse up") << 4 << true << false << false << 4 << "0";
    QTest::newRow("change pending") << 4 << true << true << true << 4 << "0";
}

// An arrow steps the pattern only while the mouse is down and no change of it is pending; every
// event restarts the polling (the "Firmware" page, then the "Operate" page again).
void TestWindow1Operate::relayArrows()
{
    QFETCH(int, pattern);
    QFETCH(bool, up);
    QFETCH(bool, mouseDown);
    QFETCH(bool, pending);
    QFETCH(int, expected);
    QFETCH(QString, text);
    Window1* w = Window1::instance();
    w->UIElementsEnable(true);
    w->SelectTab(2);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    Operate::m_currentCapacitor = quint8(pattern);
    Operate::m_CapacitorChanged = pending;
    w->TFCapacitance()->setText(QStringLiteral("0"));
    QList<int> pages;
    connect(w->TabPanel1(), &QTabWidget::currentChanged, this, [&](int p) { pages << p; });

    UpDownArrows* arrows = w->UDCapacitance();
    if (mouseDown) {
        const QPoint at(arrows->width() / 2, up ? 3 : arrows->height() - 3);
        QTest::mousePress(arrows, Qt::LeftButton, {}, at);
        QTest::mouseRelease(w->TabPanel1(), Qt::LeftButton);
    } else if (up) {
        w->UDCapacitance_Up();
    } else {
        w->UDCapacitance_Down();
    }
    QCOMPARE(int(Operate::m_currentCapacitor), expected);
    QCOMPARE(Operate::m_CapacitorChanged, pending || expected != pattern);
    QCOMPARE(w->TFCapacitance()->text(), text);
    QCOMPARE(pages, (QList<int>{1, 2}));
    QCOMPARE(Globals::m_TabPanel, 2);
}

void TestWindow1Operate::typedRelayValue_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("capacitance");
    QTest::addColumn<int>("pattern");
    QTest::newRow("100 pF") << "100" << true << 9;
    QTest::newRow("331 pF greedy") << "331" << true << 32;
    QTest::newRow("2701 pF all") << "2701" << true << 255;
    QTest::newRow("99999 pF all") << "99999" << true << 255;
    QTest::newRow("0") << "0" << true << 0;
    QTest::newRow("negative") << "-40" << true << 0;
    QTest::newRow("not a number") << "abc" << true << 0;
    QTest::newRow("fraction cut") << "8.9" << true << 1;
    QTest::newRow("9050 nH") << "9050" << false << 129;
    QTest::newRow("160 nH") << "160" << false << 3;
}

// Return commits the typed value (not typed into the field itself); the relays are chosen from
// the largest down; the same pattern again sets no flag.
void TestWindow1Operate::typedRelayValue()
{
    QFETCH(QString, typed);
    QFETCH(bool, capacitance);
    QFETCH(int, pattern);
    Window1* w = Window1::instance();
    w->UIElementsEnable(true);
    w->SelectTab(2);
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QLineEdit* field = capacitance ? w->TFCapacitance() : w->TFInductance();
    quint8& current = capacitance ? Operate::m_currentCapacitor : Operate::m_currentInductor;
    bool& changed = capacitance ? Operate::m_CapacitorChanged : Operate::m_InductorChanged;
    bool& focus = capacitance ? w->m_fEditCapacitorHasFocus : w->m_fEditInductorHasFocus;
    current = quint8(pattern == 7 ? 8 : 7);

    field->setFocus(Qt::MouseFocusReason);
    QVERIFY(focus);
    field->selectAll();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(!field->hasFocus());
    QVERIFY(!focus);
    QCOMPARE(field->text(), typed);
    QCOMPARE(int(current), pattern);
    QVERIFY(changed);

    changed = false;
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Enter);
    QCOMPARE(int(current), pattern);
    QVERIFY(!changed);
}

// Every control of the page reaches the simulated tuner through the poll pass.
void TestWindow1Operate::userChangesReachTheTuner()
{
    Window1* w = startOperating();
    QVERIFY(w);
    QCOMPARE(w->LastObservedVSWR()->text(), QStringLiteral("1.35"));
    QCOMPARE(w->LastObservedBand()->text(), QStringLiteral("40"));
    QVERIFY(w->RBModeAuto()->isChecked());
    QVERIFY(w->PBMemorize()->isEnabled());
    auto live = [&](auto field) { return f.sim->withState([&](TunerState& s) { return field(s.live); }); };

    QTest::mouseClick(w->RBModeMan(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.mode; }) == 'M'; }));
    QTest::mouseClick(w->RBAntenna2(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.antenna; }) == 2; }));
    QTest::mouseClick(w->CBOthersSide(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.side; }) == 'A'; }));
    QTest::mouseClick(w->CBOthersAtt(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.attenuator; }) == 1; }));
    QTest::mouseClick(w->CBOthersAmp(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.ampInterrupt; }) == 1; }));
    QTest::mouseClick(w->CBOthersBypassed(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.bypass; }) == 'B'; }));
    QTest::mouseClick(w->CBOthersBypassed(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.bypass; }) == 'N'; }));

    // Relays by typed value, by arrow and by check box; the display follows.
    w->TFCapacitance()->setFocus(Qt::MouseFocusReason);
    w->TFCapacitance()->selectAll();
    QTest::keyClicks(w->TFCapacitance(), QStringLiteral("100"));
    QTest::keyClick(w->TFCapacitance(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.capacitors; }) == 9; }));
    QVERIFY(waitUntil([&] { return w->TFCapacitance()->text() == QLatin1String("90"); }));
    QCOMPARE(boxes(w, true), QStringLiteral("00001001"));

    w->SelectTab(2);   // the relay controls stand on the page shown
    QTest::mousePress(w->UDInductance(), Qt::LeftButton, {}, QPoint(6, 3));
    QTest::mouseRelease(w->TabPanel1(), Qt::LeftButton);
    QCOMPARE(w->TFInductance()->text(), QStringLiteral("50"));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.inductors; }) == 1; }));
    // The boxes follow at the next display update; a box click takes the pattern from the row.
    QVERIFY(waitUntil([&] { return boxes(w, false) == QLatin1String("00000001"); }));

    QTest::mouseClick(w->CBInductor(0), Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(w->TFInductance()->text(), QStringLiteral("9050"));
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.inductors; }) == 0x81; }));

    // Tune and memorize go out at the end of a pass.
    QTest::mouseClick(w->PBTune(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.tunes; }) == 1; }));
    QVERIFY(waitUntil([&] { return w->LastObservedTuneState()->text() == QLatin1String("TUNED"); }));
    QVERIFY(waitUntil([&] { return boxes(w, true) == QLatin1String("01011010"); }));
    QTest::mouseClick(w->PBMemorize(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return live([](LiveState& l) { return l.memorized; }) == 1; }));

    // A change made on the tuner shows on the page.
    f.sim->withState([](TunerState& s) { s.live.fault = 4; });
    QVERIFY(waitUntil([&] { return w->FaultLabel()->text() == QLatin1String("High SWR"); }));
}

// A click on Power sends the set form as soon as the line is free (after the poll pass's
// exchange under way, before its next); the display writing the box sends nothing.
void TestWindow1Operate::powerBoxActsOnClickOnly()
{
    Window1* w = startOperating();
    QVERIFY(w);
    QVERIFY(w->cbPower()->isChecked());
    auto power = [&] { return f.sim->withState([](TunerState& s) { return s.live.power; }); };

    QTest::mouseClick(w->cbPower(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(waitUntil([&] { return power() == 0 && !Operate::m_PowerStatusChanged; }));

    // The tuner powers up by itself: the display ticks the box and sends nothing back.
    f.sim->withState([](TunerState& s) { s.live.power = 1; });
    QVERIFY(waitUntil([&] { return w->cbPower()->isChecked(); }));
    f.sim->clearLog();
    Operate::m_currentPowerStatus = 0;
    Operate::updateControls();
    QVERIFY(!w->cbPower()->isChecked());
    w->SelectTab(0);
    Platform::DoEvents(100);
    QVERIFY(!f.sim->commands().contains("PS0"));
    QCOMPARE(power(), 1);

    // Also with no tuner identified, a click sends at once.
    w->UIElementsEnable(false);
    QTest::mouseClick(w->cbPower(), Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(power(), 1);
    QVERIFY(f.sim->commands().contains("PS1"));
}

// Clicks made while another exchange holds the line (a long Apply of Edit Configuration, say)
// reach the tuner in the order they were made.
void TestWindow1Operate::clicksWhileTheLineIsHeldKeepTheirOrder_data()
{
    QTest::addColumn<bool>("powerFirst");
    QTest::newRow("mode, then power") << false;
    QTest::newRow("power, then mode") << true;
}

void TestWindow1Operate::clicksWhileTheLineIsHeldKeepTheirOrder()
{
    QFETCH(bool, powerFirst);
    Window1* w = startOperating();
    QVERIFY(w);
    QVERIFY(w->cbPower()->isChecked());
    QVERIFY(waitUntil([&] { return ExchangeLock::line().isFree(); }));
    f.sim->clearLog();
    QTimer::singleShot(0, w, [&] {   // the user's clicks, handled inside the exchange's wait
        const auto power = [&] { QTest::mouseClick(w->cbPower(), Qt::LeftButton, {}, QPoint(6, 8)); };
        const auto mode = [&] { QTest::mouseClick(w->RBModeMan(), Qt::LeftButton, {}, QPoint(6, 8)); };
        if (powerFirst) {
            power();
            mode();
        } else {
            mode();
            power();
        }
    });
    {
        ExchangeGuard line;
        Platform::DoEvents(1500);
    }
    QVERIFY(waitUntil([&] {
        const QList<QByteArray> c = f.sim->commands();
        return c.contains("MDM") && c.contains("PS0");
    }));
    const QList<QByteArray> c = f.sim->commands();
    QCOMPARE(c.indexOf("PS0") < c.indexOf("MDM"), powerFirst);
}

// Any tab change stops the timer and kills the pass where it stands; the "Operate" page starts
// a new pass at once.
void TestWindow1Operate::tabChangeStopsPollingAtOnce()
{
    Window1* w = startOperating();
    QVERIFY(w);
    QVERIFY(waitUntil([&] { return w->OperatePollThread()->isRunning(); }));
    Platform::DoEvents(30);   // the pass is in the middle of its queries
    QVERIFY(w->OperatePollThread()->isRunning());

    w->TabPanel1()->tabBar()->setCurrentIndex(3);   // as the user's click does
    QVERIFY(!w->OperatePollThread()->isRunning());
    QVERIFY(!w->OperatePollTimer()->isActive());
    QCOMPARE(Globals::m_TabPanel, 3);
    Platform::DoEvents(50);   // a reply to the killed pass's last command may still arrive
    const int after = f.commandCount();
    Platform::DoEvents(1500);
    QCOMPARE(f.commandCount(), after);

    w->TabPanel1()->tabBar()->setCurrentIndex(2);
    QVERIFY(w->OperatePollThread()->isRunning());
    QVERIFY(w->OperatePollTimer()->isActive());
    QVERIFY(waitUntil([&] { return f.commandCount() > after; }, 2000));

    // A tick while the page is not recorded as shown switches the timer off.
    Globals::m_TabPanel = 1;
    w->OperatePollThread()->Kill();
    w->OperatePollTimer_Action();
    QVERIFY(!w->OperatePollTimer()->isActive());
    QVERIFY(!w->OperatePollThread()->isRunning());
}

// Back on the page after a spell on another, with a tuner that sleeps when idle: the first pass
// wakes it and shows what it reports now, each value read with its first send.
void TestWindow1Operate::pollAfterIdleSpellIsFresh()
{
    Window1* w = startOperating();
    QVERIFY(w);
    Platform::setTimeScale(0.5);   // the link counts the quiet spell at half length
    w->TabPanel1()->tabBar()->setCurrentIndex(3);
    f.sim->withState([](TunerState& s) {
        s.idleSleepMs = 1000;   // real time, past the link's spell
        s.live.frequencyKHz = 21074;
    });
    QTest::qWait(1200);
    f.sim->clearLog();

    w->TabPanel1()->tabBar()->setCurrentIndex(2);
    QVERIFY(waitUntil([&] { return w->LastObservedFreq()->text() == QLatin1String("21074"); }, 3000));
    QCOMPARE(w->LastObservedBand()->text(), QStringLiteral("15"));
    QCOMPARE(f.sim->snapshot().wakeUps, 1);
    // The first pass: the wake-up ";" that the woken tuner answered, then every query once.
    const QList<QByteArray> pass = {"",   "MD", "AN", "SIDE", "ATTN", "AMPI", "BN",   "BYP",   "FLT",
                                    "TS", "C",  "L",  "F",    "VFWD", "VRFL", "VSWR", "VSWRB", "PS"};
    QCOMPARE(f.sim->commands().mid(0, pass.size()), pass);
}

// Through a line that carries more than the replies (the reply to the query before once more in
// front of the frequency's, replies cut off and sent again whole, a cut-off tune state glued to
// the whole one, noise in front of the VSWR's, garbled mode replies) and a tuner lost for a while
// between two passes, the page shows each reading as the tuner reports it: the one it showed
// before, then the tuner's, never one read from another reply, a cut-off or a garbled one.
void TestWindow1Operate::showsOnlyTheTunersReadings()
{
    Window1* w = startOperating();
    QVERIFY(w);
    Platform::setTimeScale(0.1);   // the lost tuner's sends and search
    f.sim->withState([](TunerState& s) {
        s.live.capacitors = 0x5F;   // 8 + 22 + 39 + 82 + 180 + 680 pF
        s.live.inductors = 0x3F;
        s.live.frequencyKHz = 21074;
        s.live.vswrBypass = 3.45;
        s.live.vswr = 2.35;
        s.live.tuneState = "TUNED";
        s.live.mode = 'M';
    });
    const auto fault = [&](const char* mnemonic, TunerSim::Fault::Kind kind, int splitAt, int count) {
        TunerSim::Fault fault;
        fault.mnemonic = mnemonic;
        fault.kind = kind;
        fault.splitAt = splitAt;
        fault.count = count;
        fault.delayMs = 5;
        f.sim->addFault(fault);
    };
    fault("F", TunerSim::Fault::RepeatEarlier, 0, -1);
    fault("C", TunerSim::Fault::CutOffFirst, 1, 4);
    fault("VSWRB", TunerSim::Fault::CutOffFirst, 10, 4);
    fault("TS", TunerSim::Fault::CutOffFirst, 2, 2);   // "TS" + "TS TUNED;"
    fault("TS", TunerSim::Fault::CutOffFirst, 4, 2);   // "TS T" + "TS TUNED;"
    fault("TS", TunerSim::Fault::CutOffFirst, 1, 2);   // "T" + "TS TUNED;"
    fault("VSWR", TunerSim::Fault::NoiseInFront, 0, 4);
    fault("MD", TunerSim::Fault::GarbleMnemonic, 0, 4);   // "NDM;"

    QSet<QString> frequencies, capacitances, bypassVswrs, vswrs, tuneStates;
    const auto lookAtThePage = [&] {
        frequencies << w->LastObservedFreq()->text();
        capacitances << w->TFCapacitance()->text();
        bypassVswrs << w->LastObservedBypassVSWR()->text();
        vswrs << w->LastObservedVSWR()->text();
        tuneStates << w->LastObservedTuneState()->text();
    };
    QTimer look;
    connect(&look, &QTimer::timeout, lookAtThePage);
    look.start(1);
    const auto shown = [&] {
        return w->LastObservedFreq()->text() == QLatin1String("21074")
               && w->TFCapacitance()->text() == QLatin1String("1011")
               && w->LastObservedBypassVSWR()->text() == QLatin1String("3.45")
               && w->LastObservedTuneState()->text() == QLatin1String("TUNED") && w->RBModeMan()->isChecked();
    };
    QVERIFY(waitUntil(shown, 10000));

    // Lost between two passes, and back.
    f.sim->withState([](TunerState& s) { s.poweredOff = true; });
    QVERIFY(waitUntil([&] { return Globals::FirmwareStatusIs("Unknown"); }, 60000));
    f.sim->withState([](TunerState& s) {
        s.poweredOff = false;
        s.live.frequencyKHz = 21200;
    });
    QVERIFY(waitUntil([&] { return w->LastObservedFreq()->text() == QLatin1String("21200"); }, 60000));
    look.stop();
    lookAtThePage();
    QCOMPARE(frequencies, (QSet<QString>{"7074", "21074", "21200"}));
    QCOMPARE(capacitances, (QSet<QString>{"0", "1011"}));
    QCOMPARE(bypassVswrs, (QSet<QString>{"1.00", "3.45"}));
    QCOMPARE(vswrs, (QSet<QString>{"1.35", "2.35"}));
    QCOMPARE(tuneStates, (QSet<QString>{"IDLE", "TUNED"}));
}

// Without the main firmware the page starts neither thread nor timer and keeps its contents.
void TestWindow1Operate::noPollingWithoutMainFirmware()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.program = TunerState::BootLoader; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "0"}});
    Window1* w = Window1::instance();
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("BootLoader"));
    f.sim->clearLog();
    w->SelectTab(2);
    QVERIFY(!w->OperatePollThread()->isRunning());
    QVERIFY(!w->OperatePollTimer()->isActive());
    Platform::DoEvents(200);
    QVERIFY(f.sim->log().isEmpty());
    QCOMPARE(w->LastObservedBand()->text(), QStringLiteral("160"));
}

// The page as it shows a live tuner: every control draws what it has to show, the fault in red,
// and each relay box and antenna button the look of its state. With WQP_MAINWINDOW_SHOTS set to a
// folder the picture is saved there for a person to look at.
void TestWindow1Operate::drawsTheLiveTuner()
{
    Window1* w = startOperating();
    QVERIFY(w);
    f.sim->withState([](TunerState& s) {
        s.live.capacitors = 0x5A;
        s.live.inductors = 0x21;
        s.live.antenna = 2;
        s.live.side = 'A';
        s.live.fault = 4;
        s.live.vrfl = 37;
        s.live.vswrBypass = 2.8;
    });
    // A pass under way when the state changed may have read the antenna before the change and the
    // fault after it: both are shown once a pass has read them after it.
    QVERIFY(waitUntil(
        [&] { return w->FaultLabel()->text() == QLatin1String("High SWR") && w->RBAntenna2()->isChecked(); }));
    QCoreApplication::processEvents();
    saveShot(w, QStringLiteral("operate-live"), "WQP_MAINWINDOW_SHOTS");
    const QString fault = Drawn::undrawn(w);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(Drawn::redInk(Drawn::picture(w->FaultLabel())) >= Drawn::kSomeText);
    QList<QAbstractButton*> capacitors, inductors;
    for (int i = 0; i < 8; ++i) {
        capacitors << w->CBCapacitor(i);
        inductors << w->CBInductor(i);
    }
    QVERIFY(Drawn::drawEachState(capacitors));
    QVERIFY(Drawn::drawEachState(inductors));
    QVERIFY(w->RBAntenna2()->isChecked());
    QVERIFY(Drawn::drawEachState({w->RBAntenna1(), w->RBAntenna2(), w->RBAntenna3()}));
}

QTEST_MAIN(TestWindow1Operate)
#include "tst_window1_operate.moc"
