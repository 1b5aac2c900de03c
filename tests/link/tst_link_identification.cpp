// Link identification: speed sensing, boot loader, version and serial number, speed switching.

#include "LinkFixture.h"
#include "PtyPeer.h"
#include "link/RadioState.h"
#include "link/SaveRestoreLink.h"
#include "platform/ExchangeLock.h"

#include <chrono>
#include <thread>

class TestLinkIdentification : public QObject {
    Q_OBJECT
    LinkFixture f;

private slots:
    void cleanup() { f.stop(); }

    void sensing_data();
    void sensing();
    void noTuner();
    void bootLoader();
    void answersLateWithinABurst_data();
    void answersLateWithinABurst();
    void version_data();
    void version();
    void versionBehindLateWakeUpAnswers();
    void versionInPiecesWithinTheWait();
    void serialNumber_data();
    void serialNumber();
    void garbledBehindTheEcho();
    void switchedOffAfterAGarbledVersion();
    void setBaudRateThenSenseAgain();
    void tunerSilentThenBack_data();
    void tunerSilentThenBack();
    void lastCommandBeforeAnIdentificationLeavesWhole();
};

void TestLinkIdentification::sensing_data()
{
    QTest::addColumn<int>("speed");
    for (int speed : {38400, 19200, 9600, 4800})
        QTest::addRow("%d", speed) << speed;
}

void TestLinkIdentification::sensing()
{
    QFETCH(int, speed);
    QVERIFY(f.start(speed, 4800));   // the port starts at a speed that is tried last
    Platform::setTimeScale(0.2);     // the tuner is silent at the wrong speeds, answers at once otherwise

    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Main"));
    QCOMPARE(Globals::m_dwBaudRate, double(speed));
    QCOMPARE(f.port().bitsPerSecond(), speed);
    QCOMPARE(Globals::m_dwMcuVersion, 178.0);
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.78"));
    QCOMPARE(Globals::m_SerialNumber, qint64(12345));
    QVERIFY(!ExchangeLock::line().isHeld());

    // Faster speeds come first and sensing stops at the first that answers; only 38400 bit/s
    // needs the boot-loader probe.
    for (const TunerSim::LogEntry& e : f.sim->log())
        QVERIFY2(e.bitsPerSecond >= speed, e.data.constData());
    QCOMPARE(f.received("."), speed == 38400 ? 1 : 0);
}

void TestLinkIdentification::noTuner()
{
    QVERIFY(f.start());
    Platform::setTimeScale(0.1);
    f.sim->withState([](TunerState& s) { s.poweredOff = true; });
    Globals::m_dwMcuVersion = 178;
    Globals::m_SerialNumber = 777;

    QVERIFY(!RadioState::Refresh(1));
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Unknown"));
    QCOMPARE(Globals::m_dwBaudRate, 0.0);
    QCOMPARE(Globals::m_dwMcuVersion, 0.0);
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("--"));
    QCOMPARE(Globals::m_SerialNumber, qint64(777));   // not queried without a tuner
    QCOMPARE(f.port().bitsPerSecond(), 38400);        // no speed ever answered: the designed one

    // A pass count below 1 counts as 1: the sensing ends after one pass.
    QCOMPARE(RadioState::SenseBaudRate(0), 0.0);

    // The next sensing starts at 38400 again.
    f.sim->withState([](TunerState& s) { s.poweredOff = false; });
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);
}

void TestLinkIdentification::bootLoader()
{
    QVERIFY(f.start());
    Platform::setTimeScale(0.2);
    f.sim->withState([](TunerState& s) { s.program = TunerState::BootLoader; });

    QVERIFY(!RadioState::Refresh(1));
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("BootLoader"));
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);
    QCOMPARE(Globals::m_dwMcuVersion, 0.0);
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("--"));
    QVERIFY(!SaveRestoreWQP640Config::GetSerialNumber());

    // No speed switch while the boot loader answers.
    f.sim->clearLog();
    RadioState::SetBaudRate(9600);
    QTest::qWait(20);
    QVERIFY(f.sim->log().isEmpty());
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);
}

void TestLinkIdentification::answersLateWithinABurst_data()
{
    QTest::addColumn<bool>("bootLoader");
    QTest::addColumn<int>("gapMs");          // between two answers at the least
    QTest::addColumn<QByteArray>("noise");   // what the line adds behind each answer to ";"
    QTest::newRow("boot loader, answers together") << true << 0 << QByteArray();
    QTest::newRow("boot loader, answers 20 ms apart") << true << 20 << QByteArray();
    QTest::newRow("boot loader, answers 50 ms apart") << true << 50 << QByteArray();
    QTest::newRow("boot loader, answers with blanks and control characters")
        << true << 0 << QByteArray("\r\n \0\x15", 5);
    QTest::newRow("boot loader, answers 20 ms apart with blanks and control characters")
        << true << 20 << QByteArray("\r\n \0\x15", 5);
    QTest::newRow("main firmware, answers together") << false << 0 << QByteArray();
    QTest::newRow("main firmware, answers 50 ms apart") << false << 50 << QByteArray();
    QTest::newRow("main firmware, answers 50 ms apart with blanks and control characters")
        << false << 50 << QByteArray("\r\n \0\x15", 5);
}

// The answers to the speed test's ";;" and to the wake-up handshake can come after the program
// has read the first of them: the boot loader's "." behind them still names it, and a main
// firmware, which sends no ".", is still named once the probe's time is over.
void TestLinkIdentification::answersLateWithinABurst()
{
    QFETCH(bool, bootLoader);
    QFETCH(int, gapMs);
    QFETCH(QByteArray, noise);
    QVERIFY(f.start());
    f.sim->withState([&](TunerState& s) {
        s.answerGapMs = gapMs;
        s.wakeAnswerTail = noise;
        if (bootLoader)
            s.program = TunerState::BootLoader;
    });
    f.sim->clearLog();

    QCOMPARE(RadioState::Refresh(0), !bootLoader);
    QCOMPARE(Globals::m_FirmwareStatus, bootLoader ? QStringLiteral("BootLoader") : QStringLiteral("Main"));
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);
    QCOMPARE(Globals::m_strMcuVersion, bootLoader ? QStringLiteral("--") : QStringLiteral("01.78"));
    // Nothing meant for the main firmware reaches the boot loader.
    if (bootLoader)
        QVERIFY2(!f.wire().contains("RV") && !f.wire().contains("SN"), f.wire().constData());
}

void TestLinkIdentification::version_data()
{
    QTest::addColumn<QByteArray>("reply");   // the first replies to "RV;"; empty: none
    QTest::addColumn<int>("replaced");       // how many replies it replaces
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("sends");
    QTest::newRow("1.39") << QByteArray("RV01.39;") << 1 << 139.0 << "01.39" << 1;
    QTest::newRow("12.05") << QByteArray("RV12.05;") << 1 << 1205.0 << "12.05" << 1;
    QTest::newRow("separator not examined") << QByteArray("RV02-10;") << 1 << 210.0 << "02.10" << 1;
    QTest::newRow("a carriage return behind") << QByteArray("RV01.39\r;") << 1 << 139.0 << "01.39" << 1;
    QTest::newRow("no reply") << QByteArray() << 1 << 9999.0 << "N/A" << 1;
    QTest::newRow("late serial-number reply in front") << QByteArray("SN54321;RV01.39;") << 1 << 139.0 << "01.39" << 1;
    QTest::newRow("a NUL byte in front") << QByteArray("\0RV01.78;", 9) << 1 << 178.0 << "01.78" << 1;
    // A reply of another form is garbled: asked again, and the tuner's next reply read.
    QTest::newRow("four characters") << QByteArray("RV1.39;") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("six characters") << QByteArray("RV01.390;") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("a letter for a digit") << QByteArray("RV01.7q;") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("a byte beyond ASCII for a digit") << QByteArray("RV0\xFF.78;") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("a blank in front") << QByteArray("RV 01.39;") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("no value") << QByteArray("RV;") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("garbled six times") << QByteArray("RV01.7q;") << 6 << 9999.0 << "N/A" << 6;
    // Behind the digits only what a line adds; any other control character is a garble.
    QTest::newRow("CR LF behind") << QByteArray("RV01.39\r\n;") << 1 << 139.0 << "01.39" << 1;
    QTest::newRow("a control character behind") << QByteArray("RV01.39\x15;") << 1 << 178.0 << "01.78" << 2;
    // A piece of a reply whose rest was lost is a reply of another form: asked again. Only
    // silence (the wake-up's answers aside) leaves the version unread at once.
    QTest::newRow("a piece: RV01") << QByteArray("RV01") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("a piece: R") << QByteArray("R") << 1 << 178.0 << "01.78" << 2;
    QTest::newRow("a piece six times") << QByteArray("RV01") << 6 << 9999.0 << "N/A" << 6;
    QTest::newRow("a wake-up answer and a line end only") << QByteArray(";\r\n") << 1 << 9999.0 << "N/A" << 1;
}

void TestLinkIdentification::version()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, replaced);
    QFETCH(double, number);
    QFETCH(QString, text);
    QFETCH(int, sends);
    QVERIFY(f.start());
    Platform::setTimeScale(0.2);
    f.sim->addFault({"RV", reply.isEmpty() ? TunerSim::Fault::Drop : TunerSim::Fault::Replace, replaced, 0, 0, reply});

    QVERIFY(RadioState::Refresh(0));   // the version's content does not change the result
    QCOMPARE(Globals::m_dwMcuVersion, number);
    QCOMPARE(Globals::m_strMcuVersion, text);
    QCOMPARE(Globals::m_SerialNumber, qint64(12345));
    QCOMPARE(f.received("RV"), sends);
}

// Late answers to the handshake in front of the version reply, which comes in two pieces: the
// version is read from the whole reply, not from as many characters as a reply has.
void TestLinkIdentification::versionBehindLateWakeUpAnswers()
{
    QVERIFY(f.start());
    Platform::setTimeScale(0.2);
    f.sim->addHandler([](TunerSim& sim, TunerState&, const QByteArray& command) -> std::optional<QByteArray> {
        if (command != "RV")
            return std::nullopt;
        sim.send(";;;;RV01");
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return QByteArray(".39;");
    });
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.39"));
}

// A version reply that comes in pieces within the wait is read whole with one send.
void TestLinkIdentification::versionInPiecesWithinTheWait()
{
    QVERIFY(f.start());
    f.sim->addFault({"RV", TunerSim::Fault::Split, 1, 300, 4, {}});   // "RV01", ".78;" 300 ms later
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.78"));
    QCOMPARE(f.received("RV"), 1);
}

void TestLinkIdentification::serialNumber_data()
{
    QTest::addColumn<QByteArray>("reply");   // the first reply to "SN;"; empty: none
    QTest::addColumn<int>("replaced");       // how many replies it replaces
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("sends");
    QTest::newRow("five digits") << QByteArray("SN12345;") << 1 << qint64(12345) << 1;
    QTest::newRow("lower case") << QByteArray("sn00042;") << 1 << qint64(42) << 1;
    QTest::newRow("largest") << QByteArray("SN65535;") << 1 << qint64(65535) << 1;
    // The tuner's serial number fits in 16 bits: a larger one is garbled, asked again.
    QTest::newRow("too large") << QByteArray("SN65536;") << 1 << qint64(12345) << 2;
    QTest::newRow("one bit off 65535") << QByteArray("SN75535;") << 1 << qint64(12345) << 2;
    QTest::newRow("too large six times") << QByteArray("SN75535;") << 6 << qint64(0) << 6;
    // A late answer to the wake-up handshake, or noise in front, does not hide the reply.
    QTest::newRow("late wake-up answer in front") << QByteArray(";SN12345;") << 1 << qint64(12345) << 1;
    QTest::newRow("NUL in front") << QByteArray("\0SN12345;", 9) << 1 << qint64(12345) << 1;
    // A reply of another form is asked again; the tuner's next reply is read.
    QTest::newRow("garbled mnemonic") << QByteArray("#N12345;") << 1 << qint64(12345) << 2;
    QTest::newRow("no digits") << QByteArray("SN;") << 1 << qint64(12345) << 2;
    QTest::newRow("not a number") << QByteArray("SN-1e300;") << 1 << qint64(12345) << 2;
    QTest::newRow("garbled six times") << QByteArray("#N12345;") << 6 << qint64(0) << 6;
    // Blanks in front of the digits and whatever follows them are the tuner's.
    QTest::newRow("a blank in front") << QByteArray("SN 12345;") << 1 << qint64(12345) << 1;
    QTest::newRow("a blank behind") << QByteArray("SN12345 ;") << 1 << qint64(12345) << 1;
    QTest::newRow("a carriage return behind") << QByteArray("SN12345\r;") << 1 << qint64(12345) << 1;
    QTest::newRow("a NUL behind") << QByteArray("SN12345\0;", 9) << 1 << qint64(12345) << 1;
    QTest::newRow("CR LF behind") << QByteArray("SN12345\r\n;") << 1 << qint64(12345) << 1;
    QTest::newRow("a tab behind") << QByteArray("SN12345\t;") << 1 << qint64(12345) << 1;
    QTest::newRow("blanks around") << QByteArray("SN 12345 ;") << 1 << qint64(12345) << 1;
    // Another control character is a garble: one wrong bit turns the last digit into one.
    QTest::newRow("the last digit one bit off") << QByteArray("SN1234\x15;") << 1 << qint64(12345) << 2;
    QTest::newRow("DEL behind") << QByteArray("SN12345\x7F;") << 1 << qint64(12345) << 2;
    QTest::newRow("a control character, then a line end") << QByteArray("SN12345\x1B\r;") << 1 << qint64(12345) << 2;
    // Anything else behind the digits is garbled: a piece sent again, a letter, a byte beyond
    // ASCII. Asked again; six such answers leave no serial number.
    QTest::newRow("a piece sent again") << QByteArray("SN123SN12345;") << 1 << qint64(12345) << 2;
    QTest::newRow("letters behind the digits") << QByteArray("SN123XY;") << 1 << qint64(12345) << 2;
    QTest::newRow("a byte beyond ASCII among the digits") << QByteArray("SN123\xFF"
                                                                        "45;")
                                                          << 1 << qint64(12345) << 2;
    QTest::newRow("garbled behind six times") << QByteArray("SN123XY;") << 6 << qint64(0) << 6;
    // A garble that spells another mnemonic, none of which was sent, is a reply of another form.
    QTest::newRow("TN12345;") << QByteArray("TN12345;") << 1 << qint64(12345) << 2;
    QTest::newRow("CN04711;") << QByteArray("CN04711;") << 1 << qint64(12345) << 2;
    QTest::newRow("another command's answer, that command never sent")
        << QByteArray("RV01.78;") << 1 << qint64(12345) << 2;
    // A piece of a reply whose rest was lost is a reply of another form: asked again. Silence
    // (the wake-up's answers aside) means no serial number at all.
    QTest::newRow("a piece: SN12") << QByteArray("SN12") << 1 << qint64(12345) << 2;
    QTest::newRow("a piece six times") << QByteArray("SN12") << 6 << qint64(0) << 6;
    QTest::newRow("empty") << QByteArray() << 1 << qint64(0) << 1;
    QTest::newRow("a wake-up answer and a line end only") << QByteArray(";\r\n") << 1 << qint64(0) << 1;
}

void TestLinkIdentification::serialNumber()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, replaced);
    QFETCH(qint64, number);
    QFETCH(int, sends);
    QVERIFY(f.start());
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_SerialNumber = 999;
    f.sim->addFault({"SN", reply.isEmpty() ? TunerSim::Fault::Drop : TunerSim::Fault::Replace, replaced, 0, 0, reply});
    if (!reply.endsWith(';'))
        Platform::setTimeScale(0.05);                      // the wait for a reply that never comes
    QVERIFY(SaveRestoreWQP640Config::GetSerialNumber());   // true whatever the reply
    QCOMPARE(Globals::m_SerialNumber, number);
    QCOMPARE(f.received("SN"), sends);
}

// A tuner whose version and serial number come garbled behind the echo, once each: both are asked
// again at once and read whole, in the identification as the program runs it.
void TestLinkIdentification::garbledBehindTheEcho()
{
    QVERIFY(f.start());
    Platform::setTimeScale(0.2);
    f.sim->addFault({"RV", TunerSim::Fault::GarbleBehind, 1, 0, 3, {}});     // "RV0\xB1.78;"
    f.sim->addFault({"SN", TunerSim::Fault::GarbleBehind, 1, 0, 5, "XY"});   // "SN123XY;"
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.78"));
    QCOMPARE(Globals::m_SerialNumber, qint64(12345));
    QCOMPARE(f.received("RV"), 2);
    QCOMPARE(f.received("SN"), 2);
}

// The version comes garbled and the tuner goes silent: the version is unreadable and the serial
// number unknown, after one wait each; the tuner answered the sensing, so it was found.
void TestLinkIdentification::switchedOffAfterAGarbledVersion()
{
    QVERIFY(f.start());
    Platform::setTimeScale(0.2);
    f.sim->switchOffAfter("RV", "RV01.7q;");
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("N/A"));
    QCOMPARE(Globals::m_dwMcuVersion, 9999.0);
    QCOMPARE(Globals::m_SerialNumber, qint64(0));
}

void TestLinkIdentification::setBaudRateThenSenseAgain()
{
    QVERIFY(f.start());
    Platform::setTimeScale(0.2);
    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_dwBaudRate, 38400.0);

    Globals::m_Verbose = true;
    RadioState::SetBaudRate(9600);
    QCOMPARE(f.window->log, QStringList{"Setting Baud Rate to 9600"});
    QCOMPARE(Globals::m_dwBaudRate, 9600.0);
    QCOMPARE(f.port().bitsPerSecond(), 9600);
    QVERIFY(waitUntil([&] { return f.sim->snapshot().bitsPerSecond == 9600; }));

    // The speed in force and one the tuner does not know are refused without a word.
    f.sim->clearLog();
    RadioState::SetBaudRate(9600);
    RadioState::SetBaudRate(57600);
    RadioState::SetBaudRate(1e300);
    QTest::qWait(20);
    QVERIFY(f.sim->log().isEmpty());

    QVERIFY(RadioState::Refresh(0));
    QCOMPARE(Globals::m_dwBaudRate, 9600.0);
    QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.78"));
}

void TestLinkIdentification::tunerSilentThenBack_data()
{
    QTest::addColumn<int>("tunerSpeed");
    QTest::addColumn<int>("switchedTo");    // a speed switch after the identification; 0: none
    QTest::addColumn<bool>("identified");   // the tuner answered before it went silent
    QTest::newRow("identified at 9600") << 9600 << 0 << true;
    QTest::newRow("identified at 38400") << 38400 << 0 << true;
    QTest::newRow("switched to 19200") << 38400 << 19200 << true;
    QTest::newRow("never answered") << 38400 << 0 << false;
}

// A tuner that stops answering and comes back: the failed identification leaves the port at the
// speed the tuner last answered at (not at the last one it tried), so that the next command
// reaches the tuner at once, without another identification.
void TestLinkIdentification::tunerSilentThenBack()
{
    QFETCH(int, tunerSpeed);
    QFETCH(int, switchedTo);
    QFETCH(bool, identified);
    QVERIFY(f.start(tunerSpeed, 38400));
    Platform::setTimeScale(0.2);
    if (identified) {
        QVERIFY(RadioState::Refresh(0));
        if (switchedTo) {
            RadioState::SetBaudRate(switchedTo);
            QVERIFY(waitUntil([&] { return f.sim->snapshot().bitsPerSecond == switchedTo; }));
        }
    }
    const int speed = switchedTo ? switchedTo : tunerSpeed;

    f.sim->withState([](TunerState& s) { s.poweredOff = true; });
    QVERIFY(!RadioState::Refresh(1));
    QCOMPARE(Globals::m_dwBaudRate, 0.0);
    QCOMPARE(f.port().bitsPerSecond(), speed);

    f.sim->withState([](TunerState& s) { s.poweredOff = false; });
    f.sim->clearLog();
    QCOMPARE(SaveRestoreWQP640Config::SendCommandGetResponse(QByteArrayLiteral("RV;")), QByteArray("RV01.78;"));
    for (const TunerSim::LogEntry& e : f.sim->log())
        QCOMPARE(e.bitsPerSecond, speed);
}

// A firmware load and a restore end with the power-on command, and an identification follows at
// once, whose speed probes begin with a flush and a reset of the port: the command still leaves
// whole. The far end reads nothing for a while, as a busy tuner (see PtyPeer), and answers
// nothing.
void TestLinkIdentification::lastCommandBeforeAnIdentificationLeavesWhole()
{
    Platform::setTimeScale(0.05);
    Globals::ResetToDefaults();
    PtyPeer peer;
    StandInWindow window;
    QVERIFY(window.openPort(peer.slavePath()));
    const QByteArray unread(4096, '.');
    QVERIFY(window.port.Write(unread));
    LinkServices::Write("PS1;");
    QVERIFY(!RadioState::Refresh(0));
    const QByteArray received = peer.received();
    QVERIFY2(received.startsWith(unread + ";;;;PS1;"), received.mid(unread.size(), 20).constData());
}

QTEST_GUILESS_MAIN(TestLinkIdentification)
#include "tst_link_identification.moc"
