// The serial command engine: the wake-up handshake and the two command/response calls.

#include "LinkFixture.h"
#include "link/Operate.h"
#include "link/SaveRestoreLink.h"
#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"

class TestLinkEngine : public QObject {
    Q_OBJECT
    LinkFixture f;

private slots:
    void init() { QVERIFY(f.start()); }
    void cleanup() { f.stop(); }

    void handshake_data();
    void handshake();
    void exchange_data();
    void exchange();
    void replyToItsCommand_data();
    void replyToItsCommand();
    void readReplyInPieces_data();
    void readReplyInPieces();
};

enum class Tuner { AnswersAtOnce, Silent, AnswersWithOldText };

void TestLinkEngine::handshake_data()
{
    QTest::addColumn<Tuner>("tuner");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("answered at once: one \";\" before the command") << Tuner::AnswersAtOnce << QByteArray(";RV;");
    QTest::newRow("never answered: four \";\", then the command") << Tuner::Silent << QByteArray(";;;;RV;");
    QTest::newRow("\";\" amid other text ends the handshake") << Tuner::AnswersWithOldText << QByteArray(";RV;");
}

void TestLinkEngine::handshake()
{
    QFETCH(Tuner, tuner);
    QFETCH(QByteArray, wire);
    if (tuner == Tuner::Silent) {
        Platform::setTimeScale(0.1);
        f.sim->withState([](TunerState& s) { s.poweredOff = true; });
    }
    if (tuner == Tuner::AnswersWithOldText) {
        // The handshake's ";" is answered by the tail of an old reply, a ";" and more text.
        f.sim->addFault({QByteArray(), TunerSim::Fault::Replace, 1, 0, 0, "V01.78;xyz"});
    }
    LinkServices::Write("RV;");
    QVERIFY(!ExchangeLock::line().isHeld());
    QVERIFY(waitUntil([&] { return f.wire().endsWith("RV;"); }));
    QCOMPARE(f.wire(), wire);
}

enum class Call { WithHandshake, WithoutHandshake };
enum class Line {
    Healthy,
    ReplyInTwoPieces,
    StaleInputPending,
    Silent,
    NoiseInFront,
    GarbledMnemonic,
    CutOffMnemonic,
    AnotherCommandsAnswer
};

void TestLinkEngine::exchange_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Line>("line");
    QTest::addColumn<qint64>("pollCount");
    QTest::addColumn<QByteArray>("reply");
    const QByteArray rv = "RV01.78;";
    for (Call call : {Call::WithHandshake, Call::WithoutHandshake}) {
        const char* name = call == Call::WithHandshake ? "SendCommandGetResponse" : "sendCommandResponse";
        QTest::addRow("%s: healthy", name) << call << Line::Healthy << qint64(500) << rv;
        QTest::addRow("%s: reply in two pieces", name) << call << Line::ReplyInTwoPieces << qint64(500) << rv;
        QTest::addRow("%s: stale input discarded", name) << call << Line::StaleInputPending << qint64(500) << rv;
        QTest::addRow("%s: no reply", name) << call << Line::Silent << qint64(500) << QByteArray();
        // The honest odd answers are the reply, there at once for the caller to judge; another
        // command's answer alone is none, and is waited past.
        QTest::addRow("%s: a noise byte in front", name) << call << Line::NoiseInFront << qint64(500) << rv;
        QTest::addRow("%s: a garbled mnemonic", name)
            << call << Line::GarbledMnemonic << qint64(500) << QByteArray("SV01.78;");
        QTest::addRow("%s: a piece of the mnemonic in front", name)
            << call << Line::CutOffMnemonic << qint64(500) << "R" + rv;
        QTest::addRow("%s: another command's answer", name)
            << call << Line::AnotherCommandsAnswer << qint64(500) << QByteArray();
    }
    // A poll count of 0 still checks once, 10 ms after the write: too early for the second piece.
    QTest::addRow("sendCommandResponse: poll count 0")
        << Call::WithoutHandshake << Line::ReplyInTwoPieces << qint64(0) << QByteArray();
}

void TestLinkEngine::exchange()
{
    QFETCH(Call, call);
    QFETCH(Line, line);
    QFETCH(qint64, pollCount);
    QFETCH(QByteArray, reply);
    switch (line) {
    case Line::Healthy: break;
    case Line::ReplyInTwoPieces: f.sim->addFault({"RV", TunerSim::Fault::Split, 1, 60, 4, {}}); break;
    case Line::StaleInputPending:
        // A late reply of an earlier command waits in the port's buffer.
        f.sim->send("RV99.99;");
        QVERIFY(f.port().waitForData(2000));
        break;
    case Line::Silent:
        Platform::setTimeScale(0.05);
        f.sim->addFault({QByteArray(), TunerSim::Fault::Silence, -1, 0, 0, {}});
        break;
    case Line::NoiseInFront: f.sim->addFault({"RV", TunerSim::Fault::NoiseInFront, 1, 0, 0, {}}); break;
    case Line::GarbledMnemonic: f.sim->addFault({"RV", TunerSim::Fault::GarbleMnemonic, 1, 0, 0, {}}); break;
    case Line::CutOffMnemonic: f.sim->addFault({"RV", TunerSim::Fault::CutOffFirst, 1, 0, 1, {}}); break;
    case Line::AnotherCommandsAnswer:
        Platform::setTimeScale(0.05);
        f.sim->addFault({"RV", TunerSim::Fault::Replace, 1, 0, 0, "AN2;"});
        break;
    }
    const QByteArray got = call == Call::WithHandshake ? SaveRestoreWQP640Config::SendCommandGetResponse("RV;")
                                                       : Operate::sendCommandResponse("RV;", pollCount);
    QCOMPARE(got, reply);
    QVERIFY(!ExchangeLock::line().isHeld());
    QCOMPARE(f.received("RV"), 1);
}

void TestLinkEngine::replyToItsCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("buffered");
    QTest::addColumn<QByteArray>("reply");   // empty: none yet
    const QByteArray read = "ERS000040C0;";
    const QByteArray data = "ERS000040" + QByteArray(128, '0') + "C0;";
    QTest::newRow("read reply") << read << data << data;
    QTest::newRow("late wake-up answers in front") << read << ";;" + data << data;
    QTest::newRow("late reply to another block in front")
        << read << "ERS004040" + QByteArray(128, '0') + "80;" + data << data;
    QTest::newRow("only late wake-up answers") << read << QByteArray(";;") << QByteArray();
    QTest::newRow("read reply under way") << read << ";" + data.chopped(1) << QByteArray();
    QTest::newRow("echo in lower case") << read << data.toLower() << data.toLower();
    QTest::newRow("not understood") << read << QByteArray(";?;") << QByteArray("?;");
    QTest::newRow("garbled") << read << QByteArray("##########;") << QByteArray("##########;");
    // Of the read's own mnemonic, but no other block's echo: the reply, whose form its reader
    // refuses.
    QTest::newRow("read reply cut off in its echo, then whole") << read << "ERS00" + data << "ERS00" + data;
    QTest::newRow("write confirmed") << QByteArray("EWS1000011234;") << QByteArray(";EWS10000134;")
                                     << QByteArray("EWS10000134;");
    QTest::newRow("serial number behind another reply")
        << QByteArray("SN;") << QByteArray("RV01.78;SN12345;") << QByteArray("SN12345;");
    QTest::newRow("a longer mnemonic is another command")
        << QByteArray("VSWR;") << QByteArray("VSWRB 09.99;VSWR 01.50;") << QByteArray("VSWR 01.50;");
    QTest::newRow("the probe takes any answer") << QByteArray(";") << QByteArray(";;") << QByteArray(";");
    QTest::newRow("a value of letters") << QByteArray("MD;") << QByteArray(";MDA;") << QByteArray("MDA;");
    QTest::newRow("a set form and its query") << QByteArray("MDB;MD;") << QByteArray("MDB;MDB;") << QByteArray("MDB;");
    QTest::newRow("probes in front of the command")
        << QByteArray(";;;AE001;") << QByteArray(";;;AE0011;") << QByteArray("AE0011;");
    QTest::newRow("a longer mnemonic in front of a short one")
        << QByteArray("F;") << QByteArray("FLT0;F 21074;") << QByteArray("F 21074;");
    QTest::newRow("late answer of the query before")
        << QByteArray("F;") << QByteArray("L3F;F 21074;") << QByteArray("F 21074;");
    QTest::newRow("another command's late answer alone") << QByteArray("MD;") << QByteArray("AN2;") << QByteArray();
    QTest::newRow("a stale answer of the same command in front: the later")
        << QByteArray("C;") << QByteArray("C00;CFF;") << QByteArray("CFF;");
    QTest::newRow("a command the program does not know")
        << QByteArray("XYZ;") << QByteArray("XY1;XYZ1;") << QByteArray("XYZ1;");
    // Line noise in front of the echo does not hide it; the reply begins at its echo.
    QTest::newRow("NUL in front") << QByteArray("AE001;") << QByteArray("\0AE0011;", 8) << QByteArray("AE0011;");
    QTest::newRow("blank in front") << QByteArray("AE001;") << QByteArray(" AE0011;") << QByteArray("AE0011;");
    QTest::newRow("CR LF in front") << QByteArray("AE001;") << QByteArray("\r\nAE0011;") << QByteArray("AE0011;");
    QTest::newRow("0xFF in front") << QByteArray("AE001;")
                                   << QByteArray("\xFF"
                                                 "AE0011;")
                                   << QByteArray("AE0011;");
    QTest::newRow("NUL in front of the version")
        << QByteArray("RV;") << QByteArray("\0RV01.78;", 9) << QByteArray("RV01.78;");
    QTest::newRow("late wake-up answers with noise")
        << QByteArray("RV;") << QByteArray("\0;\r\n;RV01.78;", 13) << QByteArray("RV01.78;");
    QTest::newRow("only noise and wake-up answers") << QByteArray("RV;") << QByteArray("\0; ;", 4) << QByteArray();
    QTest::newRow("noise in front of another command's answer")
        << QByteArray("MD;") << QByteArray("\0AN2;", 5) << QByteArray();
    // Of the same mnemonic with more glued to it, garbled, or a piece of the echo cut off in front
    // of the whole answer: the reply, which its reader refuses by its form and sends again.
    QTest::newRow("a cut-off answer glued to the whole one")
        << QByteArray("C;") << QByteArray("CC5F;") << QByteArray("CC5F;");
    QTest::newRow("a garbled mnemonic") << QByteArray("MD;") << QByteArray("NDA;") << QByteArray("NDA;");
    QTest::newRow("a letter in front of the echo")
        << QByteArray("AE001;") << QByteArray("XAE0011;") << QByteArray("XAE0011;");
    QTest::newRow("M glued to MDA;") << QByteArray("MD;") << QByteArray("MMDA;") << QByteArray("MMDA;");
    QTest::newRow("VS glued to VSWR 01.10;")
        << QByteArray("VSWR;") << QByteArray("VSVSWR 01.10;") << QByteArray("VSVSWR 01.10;");
    QTest::newRow("BY glued to BYPN;") << QByteArray("BYP;") << QByteArray("BYBYPN;") << QByteArray("BYBYPN;");
    QTest::newRow("T glued to TS IDLE;") << QByteArray("TS;") << QByteArray("TTS IDLE;") << QByteArray("TTS IDLE;");
    QTest::newRow("F glued to FLT0;") << QByteArray("FLT;") << QByteArray("FFLT0;") << QByteArray("FFLT0;");
    QTest::newRow("PS glued to PSI1;") << QByteArray("PSI;") << QByteArray("PSPSI1;") << QByteArray("PSPSI1;");
}

// The reply to a command is told from what else the line may carry in front of it.
void TestLinkEngine::replyToItsCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, buffered);
    QFETCH(QByteArray, reply);
    const SerialEngine::ReplySpan span = SerialEngine::FindReply(command, buffered);
    QCOMPARE(span.found() ? buffered.sliced(span.from, span.to - span.from) : QByteArray(), reply);
}

void TestLinkEngine::readReplyInPieces_data()
{
    QTest::addColumn<int>("cut");   // the reply's first piece, in characters
    QTest::newRow("the echo, then the rest") << 4;
    QTest::newRow("all but its last two characters, then those") << 12;
}

// A read reply (of known length) whose last piece comes late is still taken whole.
void TestLinkEngine::readReplyInPieces()
{
    QFETCH(int, cut);
    f.sim->withState([](TunerState& s) { s.eeprom.bank(0, 2) = 0x05; });
    f.sim->addFault({"ERP", TunerSim::Fault::Split, 1, 60, cut, {}});
    QCOMPARE(SaveRestoreWQP640Config::SendCommandGetResponse("ERP000201FD;"), QByteArray("ERP00020105F8;"));
}

QTEST_GUILESS_MAIN(TestLinkEngine)
#include "tst_link_engine.moc"
