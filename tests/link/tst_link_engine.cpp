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
    AnotherMnemonicSpelt,
    AnotherCommandsLateAnswer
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
        // The honest odd answers are the reply, there at once for the caller to judge, whatever
        // letters they begin with; only the late answer of a command still to be answered is
        // none, and is waited past.
        QTest::addRow("%s: a noise byte in front", name) << call << Line::NoiseInFront << qint64(500) << rv;
        QTest::addRow("%s: a garbled mnemonic", name)
            << call << Line::GarbledMnemonic << qint64(500) << QByteArray("SV01.78;");
        QTest::addRow("%s: a piece of the mnemonic in front", name)
            << call << Line::CutOffMnemonic << qint64(500) << "R" + rv;
        QTest::addRow("%s: a garble that spells another mnemonic", name)
            << call << Line::AnotherMnemonicSpelt << qint64(500) << QByteArray("AN2;");
        QTest::addRow("%s: the late answer of a command that timed out", name)
            << call << Line::AnotherCommandsLateAnswer << qint64(500) << QByteArray();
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
    case Line::AnotherMnemonicSpelt: f.sim->addFault({"RV", TunerSim::Fault::Replace, 1, 0, 0, "AN2;"}); break;
    case Line::AnotherCommandsLateAnswer:
        // "AN;" goes unanswered; its answer comes during the next exchange, and nothing else.
        Platform::setTimeScale(0.05);
        f.sim->addFault({"AN", TunerSim::Fault::Drop, 1, 0, 0, {}});
        QVERIFY(Operate::sendCommandResponse("AN;", 500).isEmpty());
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
    // The line before the command went out: ">X;" sent, "<X;=R;" answered R (taken as the reply),
    // "<X;@B" the reply to X taken from the buffered input B.
    QTest::addColumn<QByteArrayList>("before");
    QTest::addColumn<QByteArray>("buffered");
    QTest::addColumn<QByteArray>("reply");   // empty: none yet
    const QByteArrayList none;
    const QByteArray read = "ERS000040C0;";
    const QByteArray data = "ERS000040" + QByteArray(128, '0') + "C0;";
    const QByteArray otherBlock = "ERS004040" + QByteArray(128, '0') + "80;";
    QTest::newRow("read reply") << read << none << data << data;
    QTest::newRow("late wake-up answers in front") << read << none << ";;" + data << data;
    QTest::newRow("late reply to the block before in front")
        << read << QByteArrayList{">ERS00404080;", "<ERS00404080;=" + otherBlock} << otherBlock + data << data;
    QTest::newRow("only late wake-up answers") << read << none << QByteArray(";;") << QByteArray();
    QTest::newRow("read reply under way") << read << none << ";" + data.chopped(1) << QByteArray();
    QTest::newRow("echo in lower case") << read << none << data.toLower() << data.toLower();
    QTest::newRow("not understood") << read << none << QByteArray(";?;") << QByteArray("?;");
    QTest::newRow("garbled") << read << none << QByteArray("##########;") << QByteArray("##########;");
    // Of the read's own mnemonic, but no other block's echo: the reply, whose form its reader
    // refuses.
    QTest::newRow("read reply cut off in its echo, then whole") << read << none << "ERS00" + data << "ERS00" + data;
    QTest::newRow("write confirmed") << QByteArray("EWS1000011234;") << none << QByteArray(";EWS10000134;")
                                     << QByteArray("EWS10000134;");
    QTest::newRow("serial number behind another answer")
        << QByteArray("SN;") << none << QByteArray("RV01.78;SN12345;") << QByteArray("SN12345;");
    QTest::newRow("the reply in front of a garbled answer")
        << QByteArray("VSWR;") << none << QByteArray("VSWR 01.50;VSWRB 09.99;") << QByteArray("VSWR 01.50;");
    QTest::newRow("a longer mnemonic in front of the reply")
        << QByteArray("VSWR;") << none << QByteArray("VSWRB 09.99;VSWR 01.50;") << QByteArray("VSWR 01.50;");
    QTest::newRow("the probe takes any answer") << QByteArray(";") << none << QByteArray(";;") << QByteArray(";");
    QTest::newRow("a value of letters") << QByteArray("MD;") << none << QByteArray(";MDA;") << QByteArray("MDA;");
    QTest::newRow("a set form and its query")
        << QByteArray("MDB;MD;") << none << QByteArray("MDB;MDB;") << QByteArray("MDB;");
    QTest::newRow("probes in front of the command")
        << QByteArray(";;;AE001;") << none << QByteArray(";;;AE0011;") << QByteArray("AE0011;");
    QTest::newRow("a stale answer of the same command in front: the later")
        << QByteArray("C;") << none << QByteArray("C00;CFF;") << QByteArray("CFF;");
    QTest::newRow("a command the program does not know")
        << QByteArray("XYZ;") << none << QByteArray("XY1;XYZ1;") << QByteArray("XYZ1;");
    // Line noise in front of the echo does not hide it; the reply begins at its echo.
    QTest::newRow("NUL in front") << QByteArray("AE001;") << none << QByteArray("\0AE0011;", 8)
                                  << QByteArray("AE0011;");
    QTest::newRow("blank in front") << QByteArray("AE001;") << none << QByteArray(" AE0011;") << QByteArray("AE0011;");
    QTest::newRow("CR LF in front") << QByteArray("AE001;") << none << QByteArray("\r\nAE0011;")
                                    << QByteArray("AE0011;");
    QTest::newRow("0xFF in front") << QByteArray("AE001;") << none
                                   << QByteArray("\xFF"
                                                 "AE0011;")
                                   << QByteArray("AE0011;");
    QTest::newRow("NUL in front of the version")
        << QByteArray("RV;") << none << QByteArray("\0RV01.78;", 9) << QByteArray("RV01.78;");
    QTest::newRow("late wake-up answers with noise")
        << QByteArray("RV;") << none << QByteArray("\0;\r\n;RV01.78;", 13) << QByteArray("RV01.78;");
    QTest::newRow("only control characters and wake-up answers")
        << QByteArray("RV;") << none << QByteArray("\0; \t;\r\n;", 8) << QByteArray();
    // Bytes beyond ASCII are no wake-up answer: garbled, the reply.
    QTest::newRow("an answer of bytes beyond ASCII")
        << QByteArray("RV;") << none << QByteArray("\xF0\xF0;") << QByteArray("\xF0\xF0;");
    // Another command's late answer: only of a command still to be answered, or the reply of the
    // exchange just before once more (a tuner that answered twice).
    QTest::newRow("late answer of a command that timed out")
        << QByteArray("AN;") << QByteArrayList{">MD;"} << QByteArray("MDA;AN2;") << QByteArray("AN2;");
    QTest::newRow("late answer of a command that timed out, alone")
        << QByteArray("AN;") << QByteArrayList{">MD;"} << QByteArray("MDA;") << QByteArray();
    QTest::newRow("noise in front of a late answer")
        << QByteArray("AN;") << QByteArrayList{">MD;"} << QByteArray("\0MDA;", 5) << QByteArray();
    QTest::newRow("the set form's second answer, late")
        << QByteArray("AN;") << QByteArrayList{">MDA;MD;", "<MD;=MDA;"} << QByteArray("MDA;") << QByteArray();
    // Two answers of one send that came together: both commands are answered. A garble into
    // their letters is the next command's reply; the reply taken, once more, is the tuner's
    // second answer again.
    const QByteArrayList setFormTogether{">MDB;MD;", "<MDB;MD;@MDB;MDB;"};
    QTest::newRow("the set form's two answers together, then MD2; for AN;")
        << QByteArray("AN;") << setFormTogether << QByteArray("MD2;") << QByteArray("MD2;");
    QTest::newRow("the set form's two answers together, then MDA; for AN;")
        << QByteArray("AN;") << setFormTogether << QByteArray("MDA;") << QByteArray("MDA;");
    QTest::newRow("the set form's two answers together, then repeated")
        << QByteArray("AN;") << setFormTogether << QByteArray("MDB;") << QByteArray();
    QTest::newRow("the set form's two answers, one taken, then MD2; for AN;")
        << QByteArray("AN;") << QByteArrayList{">MDB;MD;", "<MDB;MD;@MDB;"} << QByteArray("MD2;") << QByteArray();
    // A stale answer in front of the set form's first answers the send still to be answered
    // before it: the set form's second is still to come.
    QTest::newRow("a stale answer in front of the set form's first, then MD2; for AN;")
        << QByteArray("AN;") << QByteArrayList{">MD;", ">MDB;MD;", "<MDB;MD;@MDA;MDB;"} << QByteArray("MD2;")
        << QByteArray();
    // The terminal's text "XY;MD;" waits for each of its commands: "MD;" answered after an
    // unanswered "MD;" is answered.
    QTest::newRow("a command behind another in its send, answered after its own went unanswered")
        << QByteArray("AN;") << QByteArrayList{">MD;", ">XY;MD;", "<MD;@MDA;"} << QByteArray("MD2;")
        << QByteArray("MD2;");
    QTest::newRow("a stale answer in front of the set form's two, then MD2; for AN;")
        << QByteArray("AN;") << QByteArrayList{">MD;", ">MDB;MD;", "<MDB;MD;@MDA;MDB;MDB;"} << QByteArray("MD2;")
        << QByteArray("MD2;");
    QTest::newRow("the answer before repeated")
        << QByteArray("C;") << QByteArrayList{">L;", "<L;=L3C;"} << QByteArray("L3C;C5F;") << QByteArray("C5F;");
    QTest::newRow("the answer before repeated, alone")
        << QByteArray("F;") << QByteArrayList{">L;", "<L;=L3F;"} << QByteArray("L3F;") << QByteArray();
    QTest::newRow("the answer before repeated, noise in front")
        << QByteArray("F;") << QByteArrayList{">L;", "<L;=L3F;"} << QByteArray("\xFFL3F;") << QByteArray();
    QTest::newRow("a command answered, then another: none still to come")
        << QByteArray("F;") << QByteArrayList{">L;", "<L;=L3F;", ">C;", "<C;=C5F;"} << QByteArray("L3F;")
        << QByteArray("L3F;");
    QTest::newRow("a reply taken: what was sent before it is done with")
        << QByteArray("SIDE;") << QByteArrayList{">MD;", ">AN;", "<AN;=AN1;"} << QByteArray("MDA;")
        << QByteArray("MDA;");
    // A garble that spells the command before, whose reply has come, is the reply: one wrong bit
    // turns "VSWRB" into "VSWRC", a V into an F.
    QTest::newRow("VSWRC 01.00; for VSWRB; after VSWR; was answered")
        << QByteArray("VSWRB;") << QByteArrayList{">VSWR;", "<VSWR;=VSWR 01.50;"} << QByteArray("VSWRC 01.00;")
        << QByteArray("VSWRC 01.00;");
    QTest::newRow("FFWD 0512; for VFWD; after F; was answered")
        << QByteArray("VFWD;") << QByteArrayList{">F;", "<F;=F 14070;"} << QByteArray("FFWD 0512;")
        << QByteArray("FFWD 0512;");
    QTest::newRow("MDA; for MD; sent again: MD; was answered garbled")
        << QByteArray("AN;") << QByteArrayList{">MD;", "<MD;=NDA;", ">MD;", "<MD;=MDA;"} << QByteArray("MDA;AN1;")
        << QByteArray("AN1;");
    QTest::newRow("the answer before, another value")
        << QByteArray("F;") << QByteArrayList{">L;", "<L;=L3F;"} << QByteArray("L3E;") << QByteArray("L3E;");
    QTest::newRow("a garble of a command answered two sends before")
        << QByteArray("SIDE;") << QByteArrayList{">MD;", "<MD;=MDA;", ">AN;", "<AN;=AN1;"} << QByteArray("MDDEA;")
        << QByteArray("MDDEA;");
    // A garble that spells another of the tuner's mnemonics, none of which was sent: the reply,
    // for its reader to refuse and send again.
    QTest::newRow("LDA; for MD;") << QByteArray("MD;") << none << QByteArray("LDA;") << QByteArray("LDA;");
    QTest::newRow("MTA; for MD;") << QByteArray("MD;") << none << QByteArray("MTA;") << QByteArray("MTA;");
    QTest::newRow("FMT0; for FLT;") << QByteArray("FLT;") << none << QByteArray("FMT0;") << QByteArray("FMT0;");
    QTest::newRow("PS IDLE; for TS;") << QByteArray("TS;") << none << QByteArray("PS IDLE;") << QByteArray("PS IDLE;");
    QTest::newRow("CN2; for AN;") << QByteArray("AN;") << none << QByteArray("CN2;") << QByteArray("CN2;");
    QTest::newRow("VSWRC 01.00; for VSWRB;")
        << QByteArray("VSWRB;") << none << QByteArray("VSWRC 01.00;") << QByteArray("VSWRC 01.00;");
    QTest::newRow("CE0011; for AE001;") << QByteArray(";;;AE001;") << none << QByteArray("CE0011;")
                                        << QByteArray("CE0011;");
    QTest::newRow("another block's echo, that block never read") << read << none << otherBlock << otherBlock;
    QTest::newRow("?3C; for L;") << QByteArray("L;") << none << QByteArray("?3C;") << QByteArray("C;");
    // Of the same mnemonic with more glued to it, garbled, or a piece of the echo cut off in front
    // of the whole answer: the reply, which its reader refuses by its form and sends again.
    QTest::newRow("a cut-off answer glued to the whole one")
        << QByteArray("C;") << none << QByteArray("CC5F;") << QByteArray("CC5F;");
    QTest::newRow("a garbled mnemonic") << QByteArray("MD;") << none << QByteArray("NDA;") << QByteArray("NDA;");
    QTest::newRow("a letter in front of the echo")
        << QByteArray("AE001;") << none << QByteArray("XAE0011;") << QByteArray("XAE0011;");
    QTest::newRow("M glued to MDA;") << QByteArray("MD;") << none << QByteArray("MMDA;") << QByteArray("MMDA;");
    QTest::newRow("VS glued to VSWR 01.10;")
        << QByteArray("VSWR;") << none << QByteArray("VSVSWR 01.10;") << QByteArray("VSVSWR 01.10;");
    QTest::newRow("T glued to TS IDLE;") << QByteArray("TS;") << none << QByteArray("TTS IDLE;")
                                         << QByteArray("TTS IDLE;");
    QTest::newRow("PS glued to PSI1;") << QByteArray("PSI;") << none << QByteArray("PSPSI1;") << QByteArray("PSPSI1;");
}

// The reply to a command is told from what else the line may carry in front of it, by what the
// line carried before.
void TestLinkEngine::replyToItsCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArrayList, before);
    QFETCH(QByteArray, buffered);
    QFETCH(QByteArray, reply);
    SerialEngine::LineRecord line;
    for (const QByteArray& event : before) {
        if (event.startsWith('>')) {
            line.sent(event.mid(1));
        } else if (const qsizetype at = event.indexOf('@'); at >= 0) {
            const QByteArray taken = event.sliced(1, at - 1);
            const QByteArray input = event.sliced(at + 1);
            SerialEngine::TakeReply(taken, input, SerialEngine::FindReply(taken, input, line), line);
        } else {
            const qsizetype taken = event.indexOf('=');
            line.replied(event.sliced(1, taken - 1), event.sliced(taken + 1));
        }
    }
    line.sent(command);
    const SerialEngine::ReplySpan span = SerialEngine::FindReply(command, buffered, line);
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
