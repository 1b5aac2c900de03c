// The serial line under the main window: one exchange at a time also when the user acts while
// an exchange waits, a port held elsewhere, a line that goes away, the title after every
// identification, and the program's end while it waits for the tuner (the program itself, run
// as a child process against the simulated tuner).

#include "MainWindowFixture.h"

#include "platform/ExchangeLock.h"
#include "windows/MyMsgBoxWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

class TestWindow1Line : public QObject {
    Q_OBJECT
private slots:
    void init() { f.reset(); }
    void cleanup() { f.finish(); }

    void powerClickedAgainWhileItsQueryWaits();
    void aPortHeldElsewhereDoesNotOpen();
    void aLostLineEndsTheExchangeAndIsOpenedAgain();
    void titleFollowsAnIdentificationAtAnotherSpeed();
    void titleComesBackWithTheTuner();
    void endingTheProgramWhileItWaits_data();
    void endingTheProgramWhileItWaits();
    void quitWhileTheStartupIdentifiesASilentTuner_data();
    void quitWhileTheStartupIdentifiesASilentTuner();

private:
    MainWindowFixture f;
};

namespace {

int tunerPower(TunerSim& sim)
{
    return sim.withState([](TunerState& s) { return s.live.power; });
}

// The text of the program's message box, when one is shown.
QString shownMessage()
{
    MyMsgBoxWin* box = MyMsgBoxWin::existing();
    return box && box->isVisible() ? box->MyMsgBoxText()->text() : QString();
}

QList<QByteArray> powerCommands(TunerSim& sim)
{
    QList<QByteArray> out;
    for (const QByteArray& c : sim.commands()) {
        if (c.startsWith("PS") && c.size() == 3)
            out << c;
    }
    return out;
}

}   // namespace

// Power ticked, and unticked while the first click's query waits for a reply the tuner drops:
// the second click's query follows the first one (never inside it), and the tuner ends in the
// box's state.
void TestWindow1Line::powerClickedAgainWhileItsQueryWaits()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.power = 0; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "0"}});
    Window1* w = Window1::instance();
    Platform::setTimeScale(0.1);
    QVERIFY(!w->cbPower()->isChecked());
    f.sim->clearLog();
    f.sim->addFault({QByteArrayLiteral("PS"), TunerSim::Fault::Drop, 1, 0, 0, {}});

    bool secondClickInsideTheWait = false;
    QTimer::singleShot(0, w, [&] {   // the first turn of events: inside the first query's wait
        secondClickInsideTheWait = ExchangeLock::line().isHeld();
        QTest::mouseClick(w->cbPower(), Qt::LeftButton, {}, QPoint(6, 8));
    });
    QTest::mouseClick(w->cbPower(), Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(secondClickInsideTheWait);
    QVERIFY(waitUntil([&] { return ExchangeLock::line().isFree() && !Operate::m_PowerStatusChanged; }));

    QVERIFY(!w->cbPower()->isChecked());
    QCOMPARE(tunerPower(*f.sim), 0);
    // Every "PS1" before the first "PS0". How often each goes out is the tuner's timing: an answer
    // that comes late has its query sent again.
    const QList<QByteArray> sets = powerCommands(*f.sim);
    const qsizetype firstOff = sets.indexOf("PS0");
    QVERIFY(firstOff > 0);
    QCOMPARE(sets.lastIndexOf("PS1"), firstOff - 1);
}

// A port that another program holds does not open: the choice says so and names it.
void TestWindow1Line::aPortHeldElsewhereDoesNotOpen()
{
    QVERIFY(f.startTuner());
    SerialPort otherProgram;
    otherProgram.setPort(f.sim->slavePath());
    QVERIFY(otherProgram.Open());

    Window1* w = Window1::instance();
    QCOMPARE(w->m_Port, -1);
    w->SerialPortMenu()->setCurrentIndex(1);
    QCOMPARE(f.messages, QStringList{QStringLiteral("Unable to open serial port ttySIM0")});
    QVERIFY(!w->Serial1().isOpen());
    QCOMPARE(w->m_Port, 1);
    QCOMPARE(w->m_PortName, QStringLiteral("ttySIM0"));

    otherProgram.Close();
    w->SerialPortMenu()->setCurrentIndex(-1);
    w->SerialPortMenu()->setCurrentIndex(1);
    QVERIFY(w->Serial1().isOpen());
}

// The adapter is pulled out: the next exchange ends at once with a line in the activity log,
// and the one after that opens the port again (the adapter back, its tuner now at 9600 bit/s).
void TestWindow1Line::aLostLineEndsTheExchangeAndIsOpenedAgain()
{
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttySIM0"));
    auto first = std::make_unique<TunerSim>();
    QVERIFY(first->start());
    QVERIFY(QFile::link(first->slavePath(), link));
    MainWindowFixture::setPorts({{QStringLiteral("ttySIM0"), link}});
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "0"}});
    Window1* w = Window1::instance();
    QVERIFY(w->windowTitle().endsWith(QLatin1String(" at 38400 bps")));

    first.reset();
    w->TestCommunicationsButton()->click();
    QCOMPARE(shownMessage(), QStringLiteral("WQP640 is not responding."));
    QVERIFY(waitUntil(
        [&] { return w->StatusField()->toPlainText().contains(QLatin1String("Serial port ") + link + " failed"); }));
    QCOMPARE(w->windowTitle(), Window1::PlainTitle());

    TunerSim second;
    second.withState([](TunerState& s) { s.bitsPerSecond = 9600; });
    QVERIFY(second.start());
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(second.slavePath(), link));
    w->TestCommunicationsButton()->click();
    QCOMPARE(shownMessage(), QStringLiteral("WQP640 version 01.78. \nRS-232 speed 9600 bps."));
    QVERIFY(w->Serial1().isOpen());
    QVERIFY(w->windowTitle().endsWith(QLatin1String(" on TTYSIM0 at 9600 bps")));
}

// The tuner changes its speed while the "Operate" page polls: the poll pass finds it again on
// its own, and the title shows the speed found.
void TestWindow1Line::titleFollowsAnIdentificationAtAnotherSpeed()
{
    QVERIFY(f.startTuner());
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "2"}});
    Window1* w = Window1::instance();
    QVERIFY(w->OperatePollTimer()->isActive());
    QVERIFY(w->windowTitle().endsWith(QLatin1String(" at 38400 bps")));
    Platform::setTimeScale(0.1);

    f.sim->withState([](TunerState& s) { s.bitsPerSecond = 19200; });
    QVERIFY(waitUntil([&] { return w->windowTitle().endsWith(QLatin1String(" at 19200 bps")); }, 60000));
    QCOMPARE(Globals::m_dwBaudRate, 19200.0);
}

// The tuner goes silent while the "Operate" page polls, and the link search finds nothing: the
// title loses the tuner. Once the tuner answers the poll again, it is identified again and the
// title shows it, serial number and speed, without Test Communications.
void TestWindow1Line::titleComesBackWithTheTuner()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.serialNumber = 4711; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "2"}});
    Window1* w = Window1::instance();
    const QString identified = w->windowTitle();
    QVERIFY(identified.contains(QLatin1String(" - S/N 04711 on TTYSIM0 at 38400 bps")));
    Platform::setTimeScale(0.1);

    f.sim->withState([](TunerState& s) { s.poweredOff = true; });
    QVERIFY(waitUntil([&] { return w->windowTitle() == Window1::PlainTitle(); }, 60000));
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Unknown"));

    f.sim->withState([](TunerState& s) { s.poweredOff = false; });
    QVERIFY(waitUntil([&] { return w->windowTitle() == identified; }, 60000));
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Main"));
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.78"));
}

void TestWindow1Line::endingTheProgramWhileItWaits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("startupEnds");   // the start-up ran to its end (and close writes the preferences)
    QTest::newRow("main window closed while Power's query waits") << "close-during-power-query" << true;
    QTest::newRow("Ctrl+Q while the start-up notice is shown") << "quit-during-startup" << false;
}

// The program ends at once, sending nothing more: no further sends of the waiting query, no
// link re-establishment, no identification after a quit during the start-up.
void TestWindow1Line::endingTheProgramWhileItWaits()
{
    QFETCH(QString, script);
    QFETCH(bool, startupEnds);
    QVERIFY(f.startTuner());
    f.sim->addFault({QByteArrayLiteral("PS"), TunerSim::Fault::Drop, -1, 0, 0, {}});
    const QList<QPair<QString, QString>> prefs = {{"PortName", "ttySIM0"}, {"Tab", "0"}};
    f.writePrefs(prefs);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WQP_CHILD_PORT"), f.sim->slavePath());
    env.insert(QStringLiteral("WQP_CHILD_SCRIPT"), script);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/wqp_line_child"), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // Far less than the query's six sends and the link's re-establishment would take.
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program still runs");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    const QList<QByteArray> commands = f.sim->commands();
    if (startupEnds) {
        QVERIFY(commands.contains("RV"));   // identified at start-up
        const qsizetype click = commands.indexOf(powerCommands(*f.sim).value(0));
        QVERIFY(click >= 0);
        QCOMPARE(commands.mid(click), (QList<QByteArray>{commands.at(click), "PS"}));   // one send, nothing after
        QCOMPARE(program.readAllStandardOutput().trimmed(), QByteArray("closing"));
        QVERIFY(MainWindowFixture::readPrefs().size() > prefs.size());
    } else {
        QVERIFY(f.sim->log().isEmpty());
        QCOMPARE(MainWindowFixture::readPrefs(), prefs);
    }
}

void TestWindow1Line::quitWhileTheStartupIdentifiesASilentTuner_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("Ctrl+Q") << QByteArray("quit");
    QTest::newRow("main window closed") << QByteArray("close");
}

// With a saved port and a tuner that does not answer, the start-up's identification takes many
// seconds; Ctrl+Q pressed meanwhile, or a close of the main window, ends the program there, with
// no more probes and without the start-up's end (its preferences stay as they were).
void TestWindow1Line::quitWhileTheStartupIdentifiesASilentTuner()
{
    QFETCH(QByteArray, request);
    QVERIFY(f.startTuner([](TunerState& s) { s.poweredOff = true; }));
    const QList<QPair<QString, QString>> prefs = {{"PortName", "ttySIM0"}, {"Tab", "0"}};
    f.writePrefs(prefs);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WQP_CHILD_PORT"), f.sim->slavePath());
    env.insert(QStringLiteral("WQP_CHILD_SCRIPT"), QStringLiteral("quit-key-on-request"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/wqp_line_child"), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

    // The identification is under way once its probes reach the (silent) tuner.
    QVERIFY(waitUntil([&] { return f.sim->log().size() >= 3; }, 20000));
    const qsizetype probesBefore = f.sim->log().size();
    program.write(request + '\n');
    // Far less than the rest of the identification (about 36 more probes) would take.
    if (!program.waitForFinished(8000)) {
        program.kill();
        program.waitForFinished();
        QFAIL("the program still runs");
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(f.sim->log().size() <= probesBefore + 2, qPrintable(QString::number(f.sim->log().size() - probesBefore)));
    QCOMPARE(MainWindowFixture::readPrefs(), prefs);
}

QTEST_MAIN(TestWindow1Line)
#include "tst_window1_line.moc"
