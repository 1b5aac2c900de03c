// The main window's start-up and close, the port choice, identification and the feature tests,
// against the simulated tuner.

#include "MainWindowFixture.h"
#include "platform/CoopThread.h"
#include "platformui/TabPanel.h"
#include "shell/App.h"
#include "shell/OSXVersionInfo.h"
#include "windows/AboutWindow.h"
#include "windows/MyMsgBoxWin.h"
#include "windows/OkCancelMessageBox.h"
#include "windows/WindowPlacement.h"
#include "windows/initWin.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

QStringList logMessages(Window1* w)
{
    QStringList out;
    for (const QString& line : w->StatusField()->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            out << line.mid(9);   // after "hh:mm:ss "
    }
    return out;
}

QString identifiedTitle(const QString& port, const QString& serial, const QString& speed)
{
    return QStringLiteral("Quorvane WQP640 Utility v") + App::ShortVersion() + QStringLiteral(" - S/N ") + serial
           + QStringLiteral(" on ") + port + QStringLiteral(" at ") + speed + QStringLiteral(" bps");
}

}   // namespace

class TestWindow1Startup : public QObject {
    Q_OBJECT
private slots:
    void init() { f.reset(); }
    void cleanup()
    {
        f.finish();
        WindowPlacement::setStandInFrame(std::nullopt);
    }

    void startupWithSavedPreferences();
    void firstRunThenCloseWritesEveryPreference();
    void closingEndsTheRun();
    void savedTab_data();
    void savedTab();
    void boundsKeptOnTheFirstScreen_data();
    void boundsKeptOnTheFirstScreen();
    void framedByALaterWindowManager();
    void choosingAndRefreshingPorts();
    void testCommunications_data();
    void testCommunications();
    void featureTests_data();
    void featureTests();
    void configurationButtons();
    void helpMenus();

private:
    MainWindowFixture f;
};

// A saved port that is present: it is opened, the tuner identified and the saved page shown;
// every saved value reaches its place.
void TestWindow1Startup::startupWithSavedPreferences()
{
    QVERIFY(f.startTuner([](TunerState& s) {
        s.version = "01.39";
        s.serialNumber = 1234;
        s.live.antenna = 3;
    }));
    QTemporaryDir firmware;
    QTemporaryDir config;
    for (const char* name : {"wqp640fw0139.hex", "WQP640FW0178.HEX", "wqp640fw0150.hex", "wqp640fwnotes.rtf"}) {
        QFile file(QDir(firmware.path()).filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QScreen* screen = QGuiApplication::screens().value(0);
    const QRect saved(30, 40, 640, 600);
    QVERIFY(screen->availableGeometry().width() > saved.left());
    f.writePrefs({{"PortName", "ttysim0"},
                  {"FolderPath", firmware.path() + "/"},
                  {"ConfigFolderPath", config.path()},
                  {"Verbose", "true"},
                  {"Tab", "2"},
                  {"TraceMode", "true"},
                  {"Macro3Button", "Band?"},
                  {"Macro3Command", "BN;"},
                  {"winLEFT", QString::number(saved.left())},
                  {"winWIDTH", QString::number(saved.width())},
                  {"winTOP", QString::number(saved.top())},
                  {"winHEIGHT", QString::number(saved.height())}});

    Window1* w = Window1::instance();
    QVERIFY(!w->mStartup);
    QVERIFY(!initWin::existing());
    QCOMPARE(w->Bounds(), saved);

    // Port: the second row, opened, its name kept as saved.
    QCOMPARE(w->m_Port, 1);
    QCOMPARE(w->m_PortName, QStringLiteral("ttysim0"));
    QCOMPARE(w->SerialPortMenu()->count(), 2);
    QCOMPARE(w->SerialPortMenu()->currentIndex(), 1);
    QVERIFY(w->Serial1().isOpen());
    QCOMPARE(w->Serial1().port(), f.sim->slavePath());

    // Identified, on the saved page, polling.
    QCOMPARE(w->windowTitle(), identifiedTitle("TTYSIM0", "01234", "38400"));
    QCOMPARE(w->MCUinstalledText()->text(), QStringLiteral("01.39"));
    QVERIFY(w->ModeGroup()->isEnabled());
    QVERIFY(w->SaveConfigButton()->isEnabled());
    QCOMPARE(w->TabPanel1()->currentIndex(), 2);
    QCOMPARE(Globals::m_TabPanel, 2);
    QVERIFY(w->OperatePollTimer()->isActive());
    QVERIFY(!w->OperatePollTimer()->isSingleShot());

    // Saved options and macros, folders as saved (the default folders exist all the same).
    QVERIFY(Globals::m_Verbose && w->ViewVerboseLogging()->isChecked());
    QVERIFY(Globals::m_TraceMode && w->ViewTrace()->isChecked());
    QCOMPARE(w->CommandMacroButton(2)->text(), QStringLiteral("Band?"));
    QCOMPARE(w->CommandMacroButton(3)->text(), QStringLiteral("Macro 4"));
    QCOMPARE(CommandMacros::store().command(2), QStringLiteral("BN;"));
    QCOMPARE(CommandMacros::store().labels().size(), 16);
    QCOMPARE(Globals::m_FolderPath, firmware.path() + "/");
    QCOMPARE(w->FolderPath()->text(), firmware.path() + "/");
    QCOMPARE(Globals::m_ConfigFolderPath, config.path());
    QCOMPARE(w->MCUavailableTextLabel()->text(), QStringLiteral("01.78"));
    QCOMPARE(VersionedFilename::m_mstrPath, QStringLiteral("WQP640FW0178.HEX"));
    const QDir maker(QDir(Platform::applicationDataFolder()).filePath(QStringLiteral("Quorvane")));
    QVERIFY(maker.exists(QStringLiteral("WQP640 Firmware")));
    QVERIFY(maker.exists(QStringLiteral("WQP640 Configuration")));
    QVERIFY(f.messages.isEmpty());

    // The activity log's opening lines.
    const QStringList log = logMessages(w);
    QCOMPARE(log.value(0), QStringLiteral("Quorvane WQP640 Utility for Linux Version ") + App::ShortVersion());
    QCOMPARE(log.value(1), OSXVersionInfo::VersionLine());
    QVERIFY(log.value(1).startsWith(QLatin1String("Linux Version ")));
    QCOMPARE(log.value(2), QStringLiteral("WQP640 version 01.39. RS-232 speed 38400 bps."));

    // The "Operate" page follows the tuner live.
    QVERIFY(waitUntil([&] { return w->RBAntenna3()->isChecked() && w->LastObservedFreq()->text() == "14070"; }));
    f.sim->withState([](TunerState& s) { s.live.antenna = 1; });
    QVERIFY(waitUntil([&] { return w->RBAntenna1()->isChecked(); }));
}

// First run: defaults everywhere; closing writes a new file whose keys stand in the close's
// order. Options changed through the menus come back at the next run.
void TestWindow1Startup::firstRunThenCloseWritesEveryPreference()
{
    QVERIFY(f.startTuner());
    QVERIFY(!QFile::exists(MainWindowFixture::prefsPath()));

    Window1* w = Window1::instance();
    QVERIFY(QFile::exists(MainWindowFixture::prefsPath()));
    QCOMPARE(w->m_Port, -1);
    QCOMPARE(w->SerialPortMenu()->count(), 2);
    QCOMPARE(w->SerialPortMenu()->currentIndex(), -1);
    QVERIFY(!w->Serial1().isOpen());
    QCOMPARE(w->TabPanel1()->currentIndex(), 0);
    QCOMPARE(w->windowTitle(), QStringLiteral("Quorvane WQP640 Utility Version ") + App::ShortVersion());
    QVERIFY(!w->ModeGroup()->isEnabled());
    QVERIFY(f.sim->commands().isEmpty());   // not identified
    QVERIFY(!Globals::m_Verbose && !w->ViewVerboseLogging()->isChecked());
    QCOMPARE(w->CommandMacroButton(15)->text(), QStringLiteral("Macro 16"));

    const QString data = Platform::applicationDataFolder();
    const QString firmware = QDir::toNativeSeparators(QDir(data).absoluteFilePath("Quorvane/WQP640 Firmware")) + "/";
    const QString config = QDir::toNativeSeparators(QDir(data).absoluteFilePath("Quorvane/WQP640 Configuration"));
    QCOMPARE(Globals::m_FolderPath, firmware);
    QCOMPARE(w->FolderPath()->text(), firmware);
    QCOMPARE(Globals::m_ConfigFolderPath, config);
    QVERIFY(QDir(firmware).exists() && QDir(config).exists());
    QCOMPARE(w->MCUavailableTextLabel()->text(), QStringLiteral("missing"));

    w->ViewVerboseLogging()->trigger();
    QVERIFY(Globals::m_Verbose);
    const QRect bounds = w->Bounds();
    w->close();

    QStringList expectedNames = {"winLEFT",    "winWIDTH",         "winTOP", "winHEIGHT", "Verbose",  "Tab",
                                 "FolderPath", "ConfigFolderPath", "Port",   "PortName",  "TraceMode"};
    for (int n = 1; n <= 16; ++n)
        expectedNames << QStringLiteral("Macro%1Button").arg(n);
    for (int n = 1; n <= 16; ++n)
        expectedNames << QStringLiteral("Macro%1Command").arg(n);
    QStringList names;
    for (const auto& pair : MainWindowFixture::readPrefs())
        names << pair.first;
    QCOMPARE(names, expectedNames);
    QCOMPARE(f.pref("winLEFT"), QString::number(bounds.left()));
    QCOMPARE(f.pref("winWIDTH"), QString::number(bounds.width()));
    QCOMPARE(f.pref("winTOP"), QString::number(bounds.top()));
    QCOMPARE(f.pref("winHEIGHT"), QString::number(bounds.height()));
    QCOMPARE(f.pref("Verbose"), QStringLiteral("true"));
    QCOMPARE(f.pref("Tab"), QStringLiteral("0"));
    QCOMPARE(f.pref("FolderPath"), firmware);
    QCOMPARE(f.pref("ConfigFolderPath"), config);
    QCOMPARE(f.pref("Port"), QStringLiteral("-1"));
    QCOMPARE(f.pref("PortName"), QString());
    QCOMPARE(f.pref("TraceMode"), QStringLiteral("false"));
    QCOMPARE(f.pref("Macro1Button"), QStringLiteral("Macro 1"));
    QCOMPARE(f.pref("Macro16Command"), QString());

    // The next run.
    Platform::resetQuitForTests();
    Window1::discardInstance();
    Globals::ResetToDefaults();
    CommandMacros::store().reset();
    Window1* next = Window1::instance();
    QVERIFY(next != nullptr);
    QVERIFY(Globals::m_Verbose && next->ViewVerboseLogging()->isChecked());
    QCOMPARE(next->Bounds(), bounds);
}

// Closing the main window closes the program's other windows and ends the run: the closed
// window stays, no start-up runs again, and a close during the start-up writes nothing.
void TestWindow1Startup::closingEndsTheRun()
{
    QVERIFY(f.startTuner());
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "2"}});
    Window1* w = Window1::instance();
    QVERIFY(w->OperatePollTimer()->isActive());
    w->MyMsgBox(QStringLiteral("still open"));
    QPointer<MyMsgBoxWin> box = MyMsgBoxWin::existing();
    QVERIFY(box && box->isVisible());
    const QString logBefore = w->StatusField()->toPlainText();

    QVERIFY(w->close());
    QVERIFY(!box || !box->isVisible());
    QVERIFY(!w->OperatePollTimer()->isActive());
    QVERIFY(!w->OperatePollThread()->isRunning());
    QCOMPARE(f.pref("Tab"), QStringLiteral("2"));
    QCOMPARE(f.pref("Port"), QStringLiteral("1"));

    // The program is quitting now. A later request (in a test that goes on, a late log line)
    // reaches the closed window.
    QVERIFY(Platform::quitRequested());
    Platform::resetQuitForTests();
    Globals::SetStatusText(QStringLiteral("late line"));
    QCOMPARE(Window1::instance(), w);
    QVERIFY(!w->isVisible());
    QVERIFY(w->StatusField()->toPlainText().startsWith(logBefore));
    QCOMPARE(CommandMacros::store().labels().size(), 16);

    // A close while the start-up still runs ends the start-up at its next wait and leaves the
    // preferences file as it was.
    Window1::discardInstance();
    f.writePrefs({{"Tab", "3"}});
    bool closedDuringStartup = false;
    QTimer::singleShot(0, [&] {
        if (auto* starting = dynamic_cast<Window1*>(Window1Api::existing())) {
            closedDuringStartup = starting->mStartup;
            starting->close();
        }
    });
    bool startupFinished = false;
    try {
        Window1::instance();
        startupFinished = true;
    } catch (const Platform::ApplicationQuitting&) {
    }
    QVERIFY(closedDuringStartup);
    QVERIFY(!startupFinished);
    QCOMPARE(MainWindowFixture::readPrefs(), (QList<QPair<QString, QString>>{{"Tab", "3"}}));
    Platform::resetQuitForTests();

    // In the running program the close ends the event loop, although another window was open.
    Window1::discardInstance();
    Window1* running = Window1::instance();
    running->MyMsgBox(QStringLiteral("open beside the main window"));
    QTimer::singleShot(0, running, [running] { running->close(); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(7); });   // the loop would run on
    Platform::setQuitEndsEventLoops(true);                         // as the program's application object does
    QCOMPARE(QCoreApplication::exec(), 0);
    Platform::setQuitEndsEventLoops(false);
    QVERIFY(!MyMsgBoxWin::existing() || !MyMsgBoxWin::existing()->isVisible());
}

void TestWindow1Startup::savedTab_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("tunerAnswers");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("polling");
    QTest::newRow("Operate") << "2" << true << 2 << true;
    QTest::newRow("Command Tester") << "4" << true << 4 << false;
    QTest::newRow("beyond the pages") << "7" << true << 0 << false;
    QTest::newRow("negative") << "-1" << true << 0 << false;
    QTest::newRow("Port, already shown") << "0" << true << 0 << false;
    QTest::newRow("Operate, no tuner") << "2" << false << 2 << false;
}

// The saved page is selected through the tab-change handler, also when it is the page already
// shown; a page the panel does not have counts as the "Port" page.
void TestWindow1Startup::savedTab()
{
    QFETCH(QString, saved);
    QFETCH(bool, tunerAnswers);
    QFETCH(int, page);
    QFETCH(bool, polling);
    if (!tunerAnswers)
        Platform::setTimeScale(0.02);
    QVERIFY(f.startTuner([&](TunerState& s) { s.poweredOff = !tunerAnswers; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", saved}});
    Globals::m_TabPanel = 99;
    Window1* w = Window1::instance();
    QCOMPARE(w->TabPanel1()->currentIndex(), page);
    QCOMPARE(Globals::m_TabPanel, page);
    QCOMPARE(w->OperatePollTimer()->isActive(), polling);
    QCOMPARE(w->ModeGroup()->isEnabled(), tunerAnswers);
    if (page == 4)
        QVERIFY(w->CommandMacroButton(0)->isEnabled());
}

// Saved bounds are the content area's, below the menu bar. The whole window, frame and menu
// bar included, ends on the first screen: a saved place that allows it is kept as it is;
// otherwise the window moves (it never changes size) until the edge named lies on the screen's
// edge. The frame is one that a window manager puts around a window (a title bar 24 high), or
// the platform's own.
void TestWindow1Startup::boundsKeptOnTheFirstScreen_data()
{
    const QRect available = QGuiApplication::screens().value(0)->availableGeometry();
    const QMargins framed(4, 24, 4, 4);
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QString>("edge");   // "none": kept as saved
    QTest::newRow("on screen") << QRect(10, 100, 600, 590) << framed << "none";
    QTest::newRow("top -50") << QRect(10, -50, 600, 590) << framed << "top";
    QTest::newRow("top 0") << QRect(10, 0, 600, 590) << framed << "top";
    QTest::newRow("top 10, inside the menu bar's height") << QRect(10, 10, 600, 590) << framed << "top";
    QTest::newRow("top 10, the platform's frame") << QRect(10, 10, 600, 590) << QMargins() << "top";
    QTest::newRow("left -1") << QRect(-1, 100, 600, 590) << framed << "left";
    QTest::newRow("left at the available width") << QRect(available.width(), 100, 600, 590) << framed << "right";
    QTest::newRow("left beyond") << QRect(available.width() + 300, 100, 600, 590) << framed << "right";
    QTest::newRow("top beyond") << QRect(10, available.height() + 1, 600, 590) << framed << "bottom";
}

void TestWindow1Startup::boundsKeptOnTheFirstScreen()
{
    QFETCH(QRect, saved);
    QFETCH(QMargins, frame);
    QFETCH(QString, edge);
    if (!frame.isNull())
        WindowPlacement::setStandInFrame(frame);
    f.writePrefs({{"winLEFT", QString::number(saved.left())},
                  {"winWIDTH", QString::number(saved.width())},
                  {"winTOP", QString::number(saved.top())},
                  {"winHEIGHT", QString::number(saved.height())}});
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect available = QGuiApplication::screens().value(0)->availableGeometry();
    // A stand-in frame takes the place of the platform's own.
    const auto outer = [&] { return frame.isNull() ? w->frameGeometry() : w->geometry().marginsAdded(frame); };
    QTRY_VERIFY2(available.contains(outer()),
                 qPrintable(QStringLiteral("frame at %1,%2").arg(outer().x()).arg(outer().y())));
    QCOMPARE(w->menuBar()->mapToGlobal(QPoint(0, 0)).y(), w->geometry().top());
    const QRect bounds = w->Bounds();
    QCOMPARE(bounds.size(), saved.size());
    if (edge == "none")
        QCOMPARE(bounds, saved);
    else if (edge == "top")
        QVERIFY(outer().top() == available.top() && bounds.left() == saved.left());
    else if (edge == "left")
        QVERIFY(outer().left() == available.left() && bounds.top() == saved.top());
    else if (edge == "right")
        QVERIFY(outer().right() == available.right() && bounds.top() == saved.top());
    else
        QVERIFY(outer().bottom() == available.bottom() && bounds.left() == saved.left());
}

// A window manager started after the program frames the shown window and shows it again: the
// title bar goes on the screen then.
void TestWindow1Startup::framedByALaterWindowManager()
{
    WindowPlacement::setStandInFrame(QMargins());
    f.writePrefs({{"winLEFT", "10"}, {"winWIDTH", "600"}, {"winTOP", "0"}, {"winHEIGHT", "590"}});
    Window1* w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QRect available = QGuiApplication::screens().value(0)->availableGeometry();
    const QMargins frame(4, 24, 4, 4);
    WindowPlacement::setStandInFrame(frame);
    w->hide();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTRY_COMPARE(w->geometry().marginsAdded(frame).top(), available.top());
    QCOMPARE(w->Bounds().left(), 10);
}

// A choice reopens the port at once and identifies nothing; a port that does not open is
// reported; a refresh keeps the chosen index and leaves the port alone.
void TestWindow1Startup::choosingAndRefreshingPorts()
{
    QVERIFY(f.startTuner());
    Window1* w = Window1::instance();
    QCOMPARE(w->m_Port, -1);

    w->SerialPortMenu()->setCurrentIndex(1);
    QCOMPARE(w->m_Port, 1);
    QCOMPARE(w->m_PortName, QStringLiteral("ttySIM0"));
    QVERIFY(w->Serial1().isOpen());
    QCOMPARE(w->Serial1().port(), f.sim->slavePath());
    QCOMPARE(w->windowTitle(), Window1::PlainTitle());
    QVERIFY(f.messages.isEmpty());

    // The user's choice of the row already selected (the menu reports the choice, no change)
    // opens that port again.
    Platform::DoEvents(-1);
    w->Serial1().Close();
    emit w->SerialPortMenu()->activated(1);
    QVERIFY(w->Serial1().isOpen());
    QCOMPARE(w->m_Port, 1);
    // A choice that changes the row (here by the keyboard) is handled once.
    QTest::keyClick(w->SerialPortMenu(), Qt::Key_Up);
    QCOMPARE(f.messages, QStringList{"Unable to open serial port ttyS0"});
    QTest::keyClick(w->SerialPortMenu(), Qt::Key_Down);
    QVERIFY(w->Serial1().isOpen());
    QCOMPARE(f.messages.size(), 1);
    f.messages.clear();

    // A new port appears ahead of the chosen one: the kept index now shows its name.
    const QString sim = f.sim->slavePath();
    MainWindowFixture::setPorts({{"ttyACM0", "/dev/null-a"}, {"ttyS0", "/dev/null-b"}, {"ttySIM0", sim}});
    w->RefreshPortButton()->click();
    QVERIFY(!w->mStartup);
    QCOMPARE(w->SerialPortMenu()->count(), 3);
    QCOMPARE(w->SerialPortMenu()->currentIndex(), 1);
    QCOMPARE(w->SerialPortMenu()->currentText(), QStringLiteral("ttyS0"));
    QCOMPARE(w->m_PortName, QStringLiteral("ttySIM0"));
    QVERIFY(w->Serial1().isOpen());
    QCOMPARE(w->Serial1().port(), sim);

    // Identification names the selected row, whatever port is open.
    w->TestCommunicationsButton()->click();
    QCOMPARE(w->windowTitle(), identifiedTitle("TTYS0", "12345", "38400"));

    w->SerialPortMenu()->setCurrentIndex(0);
    QCOMPARE(f.messages, QStringList{"Unable to open serial port ttyACM0"});
    QCOMPARE(w->m_Port, 0);
    QCOMPARE(w->m_PortName, QStringLiteral("ttyACM0"));
    QVERIFY(!w->Serial1().isOpen());

    // Fewer ports than the kept index: no row selected.
    MainWindowFixture::setPorts({});
    w->SerialPortMenu()->setCurrentIndex(2);
    w->RefreshPortButton()->click();
    QCOMPARE(w->SerialPortMenu()->count(), 0);
    QCOMPARE(w->SerialPortMenu()->currentIndex(), -1);
}

void TestWindow1Startup::testCommunications_data()
{
    QTest::addColumn<int>("program");   // 0 main firmware, 1 boot loader, 2 nothing answers
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("testLog");
    QTest::addColumn<QString>("checkLog");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<bool>("identified");
    QTest::addColumn<bool>("sendEnabled");
    QTest::newRow("main firmware") << 0 << "WQP640 version 01.78. \nRS-232 speed 19200 bps."
                                   << "WQP640 version 01.78. RS-232 speed 19200 bps."
                                   << "WQP640 version 01.78. RS-232 speed 19200 bps."
                                   << "01.78" << true << true;
    QTest::newRow("boot loader") << 1 << "WQP640 waiting for firmware load. RS-232 speed 38400 bps."
                                 << "WQP640 waiting for firmware load. RS-232 speed 38400 bps."
                                 << "WQP640 waiting for firmware load."
                                 << "--" << false << true;
    QTest::newRow("no tuner") << 2 << "WQP640 is not responding." << QString() << "WQP640 is not responding."
                              << "--" << false << false;
}

// "Test Communications" and the start-up's identification report the same outcome, the one in
// a message box and the log, the other in the log only.
void TestWindow1Startup::testCommunications()
{
    QFETCH(int, program);
    QFETCH(QString, message);
    QFETCH(QString, testLog);
    QFETCH(QString, checkLog);
    QFETCH(QString, installed);
    QFETCH(bool, identified);
    QFETCH(bool, sendEnabled);
    if (program == 2)
        Platform::setTimeScale(0.02);
    QVERIFY(f.startTuner([&](TunerState& s) {
        s.bitsPerSecond = program == 0 ? 19200 : 38400;
        s.program = program == 1 ? TunerState::BootLoader : TunerState::MainFirmware;
        s.poweredOff = program == 2;
        s.serialNumber = 7;
    }));
    f.writePrefs({{"PortName", "ttySIM0"}});

    Window1* w = Window1::instance();
    const QString title = identified ? identifiedTitle("TTYSIM0", "00007", "19200") : Window1::PlainTitle();
    auto checkDisplay = [&] {
        QCOMPARE(w->MCUinstalledText()->text(), installed);
        QCOMPARE(w->windowTitle(), title);
        for (QWidget* c :
             std::initializer_list<QWidget*>{w->SaveConfigButton(), w->PerBandConfigButton(), w->ResetButton(),
                                             w->ModeGroup(), w->LastObservedGroup(), w->PBTune(), w->FaultLabel()})
            QCOMPARE(c->isEnabled(), identified);
        QCOMPARE(w->SendWQP640Button()->isEnabled(), sendEnabled);
        QVERIFY(w->GetRevButton()->isEnabled());
    };
    QCOMPARE(logMessages(w).value(2), checkLog);
    checkDisplay();

    w->StatusField()->clear();
    w->GetRevButton()->setEnabled(false);
    w->setWindowTitle(QStringLiteral("before"));
    w->MCUinstalledText()->setText(QStringLiteral("??.??"));
    w->TestCommunicationsButton()->click();
    QVERIFY(MyMsgBoxWin::existing());
    QCOMPARE(MyMsgBoxWin::existing()->MyMsgBoxText()->text(), message);
    QCOMPARE(logMessages(w), testLog.isEmpty() ? QStringList() : QStringList{testLog});
    w->GetRevButton()->setEnabled(true);
    checkDisplay();
}

void TestWindow1Startup::featureTests_data()
{
    QTest::addColumn<double>("version");
    QTest::addColumn<QString>("passes");   // tune on QSY, initial power, sleep, auto fine tune, XCVR key
    QTest::newRow("0") << 0.0 << "00000";
    QTest::newRow("127") << 127.0 << "00000";
    QTest::newRow("128") << 128.0 << "10000";
    QTest::newRow("136") << 136.0 << "10000";
    QTest::newRow("137") << 137.0 << "11000";
    QTest::newRow("138") << 138.0 << "11100";
    QTest::newRow("139") << 139.0 << "11110";
    QTest::newRow("177") << 177.0 << "11110";
    QTest::newRow("178") << 178.0 << "11111";
    QTest::newRow("9999 unreadable") << 9999.0 << "11111";
}

void TestWindow1Startup::featureTests()
{
    QFETCH(double, version);
    QFETCH(QString, passes);
    Window1* w = Window1::instance();
    Globals::m_dwMcuVersion = version;
    const QString got = QString::number(Globals::SupportsTuneOnQsy())
                        + QString::number(Globals::SupportsPowerStatusInitial())
                        + QString::number(Globals::SupportsSleep()) + QString::number(Globals::SupportsAutoFineTune())
                        + QString::number(Globals::SupportsXCVRKey());
    QCOMPARE(got, passes);
    QVERIFY(w->isWQP640());
}

// The "Configuration" page's actions keep the tab panel disabled while they run; save and
// restore flush the port first.
void TestWindow1Startup::configurationButtons()
{
    QVERIFY(f.startTuner());
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "3"}});
    Window1* w = Window1::instance();
    QVERIFY(w->SaveConfigButton()->isEnabled());
    QTemporaryDir folder;
    Globals::m_ConfigFolderPath = folder.path();

    QStringList seen;   // what the operations showed, with the panel's state at that moment
    Platform::Responder responder;
    responder.file = [&](const Platform::FileRequest& r) {
        seen << r.title + (w->TabPanel1()->isEnabled() ? " enabled" : " disabled")
                    + (w->Serial1().LookAhead().isEmpty() ? "" : " unread input");
        return QString();   // cancelled
    };
    responder.modal = [&](QDialog* d) {
        seen << QString::fromLatin1(d->metaObject()->className())
                    + (w->TabPanel1()->isEnabled() ? " enabled" : " disabled");
        d->close();
        return 0;
    };
    responder.message = [](const Platform::MessageRequest&) { return 0; };
    Platform::setResponder(responder);

    w->Serial1().Write("AN;");   // a reply nobody reads
    QVERIFY(waitUntil([&] { return !w->Serial1().LookAhead().isEmpty(); }, 2000));
    w->SaveConfigButton()->click();
    QVERIFY(w->TabPanel1()->isEnabled());
    QVERIFY(w->Serial1().LookAhead().isEmpty());
    w->Serial1().Write("AN;");
    QVERIFY(waitUntil([&] { return !w->Serial1().LookAhead().isEmpty(); }, 2000));
    w->RestoreConfigButton()->click();
    QVERIFY(w->TabPanel1()->isEnabled());
    w->ResetButton()->click();
    QVERIFY(w->TabPanel1()->isEnabled());
    QVERIFY(!OkCancelMessageBox::existing());
    QCOMPARE(seen,
             (QStringList{"Save As disabled", "Select WQP640Config file disabled", "OkCancelMessageBox disabled"}));
    QCOMPARE(f.sim->withState([](TunerState& s) { return s.factoryResets; }), 0);

    // The windows of parts still to come open nothing yet; the panel is enabled again at once.
    for (QPushButton* b : {w->PerBandConfigButton(), w->DisplayFaultTableButton(), w->EraseMemoriesButton()}) {
        b->click();
        QVERIFY(w->TabPanel1()->isEnabled());
    }
}

// About opens the about box without waiting; the release notes report a missing file; the
// browser help needs the help folder.
void TestWindow1Startup::helpMenus()
{
    Window1* w = Window1::instance();
    QVERIFY(!w->HelpAboutWQP640Util_Action());
    QVERIFY(AboutWindow::existing() && AboutWindow::existing()->isVisible());

    QVERIFY(!w->HelpReleaseNotes_Action());
    QCOMPARE(f.messages, QStringList{"ERROR: File not found! (wqp640fwnotes.rtf)"});

    Globals::appHelpFolder.reset();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, w->BrowserHelp_Action());
}

QTEST_MAIN(TestWindow1Startup)
#include "tst_window1_startup.moc"
