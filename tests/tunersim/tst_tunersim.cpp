// The simulated tuner answers the commands the program sends as the tuner does: a query and a
// setting with the mnemonic and the value, the four commands that act without a word (tune,
// memorize, erase, factory reset) and the restart and the boot loader's start with nothing.

#include "SimTerminal.h"
#include "TunerSim.h"
#include "TuningMemories.h"

#include <QtTest>

class TestTunerSim : public QObject {
    Q_OBJECT

private slots:
    void replies_data();
    void replies();
    void actsWithoutAReply_data();
    void actsWithoutAReply();
    void bootLoaderStartsSilently();
    void lineFaults_data();
    void lineFaults();
};

void TestTunerSim::replies_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");   // empty: none at all
    // The link and its wake-up.
    QTest::newRow("empty command, the wake-up") << QByteArray(";") << QByteArray(";");
    QTest::newRow("version") << QByteArray("RV;") << QByteArray("RV01.78;");
    QTest::newRow("serial number") << QByteArray("SN;") << QByteArray("SN12345;");
    // The live state: a query, and a setting answered like its query.
    QTest::newRow("mode") << QByteArray("MD;") << QByteArray("MDA;");
    QTest::newRow("mode set") << QByteArray("MDM;") << QByteArray("MDM;");
    QTest::newRow("antenna set") << QByteArray("AN2;") << QByteArray("AN2;");
    QTest::newRow("side") << QByteArray("SIDE;") << QByteArray("SIDET;");
    QTest::newRow("attenuator") << QByteArray("ATTN;") << QByteArray("ATTN0;");
    QTest::newRow("amplifier key interrupt") << QByteArray("AMPI;") << QByteArray("AMPI0;");
    QTest::newRow("band") << QByteArray("BN;") << QByteArray("BN05;");
    QTest::newRow("bypass") << QByteArray("BYP;") << QByteArray("BYPN;");
    QTest::newRow("fault") << QByteArray("FLT;") << QByteArray("FLT0;");
    QTest::newRow("tune state") << QByteArray("TS;") << QByteArray("TS IDLE;");
    QTest::newRow("capacitors set") << QByteArray("C5A;") << QByteArray("C5A;");
    QTest::newRow("inductors") << QByteArray("L;") << QByteArray("L00;");
    QTest::newRow("frequency") << QByteArray("F;") << QByteArray("F 14070;");
    QTest::newRow("forward reading") << QByteArray("VFWD;") << QByteArray("VFWD 0000;");
    QTest::newRow("VSWR in bypass") << QByteArray("VSWRB;") << QByteArray("VSWRB 01.00;");
    QTest::newRow("power set") << QByteArray("PS1;") << QByteArray("PS1;");
    // A setting and its query in one line: both answered, in order.
    QTest::newRow("setting and query") << QByteArray("AN3;AN;") << QByteArray("AN3;AN3;");
    // EEPROM access: the echo of the address and count fields, then data or checksum.
    QTest::newRow("EEPROM read") << QByteArray("ERP000201FD;") << QByteArray("ERP000201FFFE;");
    QTest::newRow("EEPROM write") << QByteArray("EWP011002ABCD75;") << QByteArray("EWP01100275;");
    QTest::newRow("EEPROM read, wrong checksum") << QByteArray("ERP000201FE;") << QByteArray();
    // The per-band settings and the options.
    QTest::newRow("antenna enabled") << QByteArray("AE051;") << QByteArray("AE0511;");
    QTest::newRow("antenna enabled set") << QByteArray("AE0521;") << QByteArray("AE0521;");
    QTest::newRow("preferred antenna") << QByteArray("AP05;") << QByteArray("AP050;");
    QTest::newRow("threshold") << QByteArray("ST05A;") << QByteArray("ST05A 2.00;");
    QTest::newRow("power limit") << QByteArray("AKIP;") << QByteArray("AKIP 1000;");
    QTest::newRow("sleep when idle") << QByteArray("SL;") << QByteArray("SL1;");
    // Acting without a reply.
    QTest::newRow("tune") << QByteArray("T;") << QByteArray();
    QTest::newRow("memorize") << QByteArray("SM;") << QByteArray();
    QTest::newRow("erase memories") << QByteArray("EM032;") << QByteArray();
    QTest::newRow("erase, then the version") << QByteArray("EM032;RV;") << QByteArray("RV01.78;");
    QTest::newRow("factory reset") << QByteArray("EEINIT;") << QByteArray();
    QTest::newRow("restart") << QByteArray("RST0;") << QByteArray();
    // Nothing the tuner does not know, nor a value it cannot take, is answered.
    QTest::newRow("unknown command") << QByteArray("XYZ;") << QByteArray();
    QTest::newRow("value out of range") << QByteArray("AN7;") << QByteArray();
    QTest::newRow("option of a later firmware") << QByteArray("XK;") << QByteArray();
}

// Each command on a tuner of its own, followed by the serial-number query: what comes back in
// front of that answer is the command's reply.
void TestTunerSim::replies()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    TunerSim sim;
    sim.withState([](TunerState& s) { s.version = "01.78"; });
    if (command == "XK;")
        sim.withState([](TunerState& s) { s.version = "01.77"; });   // XCVR Key came with 01.78
    QVERIFY(sim.start());
    SimTerminal line(sim.slavePath());
    QVERIFY(line.isOpen());
    const std::optional<QByteArray> got = line.replyTo(command, "SN;", "SN12345;");
    QVERIFY2(got, "the tuner no longer answers");
    QCOMPARE(*got, reply);
}

// What the commands without a reply do all the same.
void TestTunerSim::actsWithoutAReply_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("tune") << QByteArray("T;");
    QTest::newRow("memorize") << QByteArray("SM;");
    QTest::newRow("erase memories") << QByteArray("EM051;");
    QTest::newRow("factory reset") << QByteArray("EEINIT;");
}
void TestTunerSim::actsWithoutAReply()
{
    QFETCH(QByteArray, command);
    TunerSim sim;
    sim.withState([](TunerState& s) {
        s.live.tuneState = "IDLE";
        s.eeprom.linear.assign(s.eeprom.linear.size(), 0x00);   // memories stored everywhere
    });
    QVERIFY(sim.start());
    SimTerminal line(sim.slavePath());
    QCOMPARE(line.replyTo(command, "SN;", "SN12345;"), std::optional<QByteArray>(QByteArray()));
    const TunerState s = sim.snapshot();
    if (command == "T;")
        QCOMPARE(s.live.tuneState, QByteArray("TUNED"));
    if (command == "SM;")
        QCOMPARE(s.live.memorized, 1);
    if (command == "EEINIT;")
        QCOMPARE(s.factoryResets, 1);
    // 20 m, antenna 1: only that block of memories is erased.
    QCOMPARE(simMemories(s.eeprom, 5, 1).isEmpty(), command == "EM051;" || command == "EEINIT;");
    QCOMPARE(simMemories(s.eeprom, 5, 2).isEmpty(), command == "EEINIT;");
}

// "LPF;" hands the line to the boot loader without a word; the boot loader then echoes the
// probe "." as it does for the firmware loader, which probes until it answers.
void TestTunerSim::bootLoaderStartsSilently()
{
    TunerSim sim;
    QVERIFY(sim.start());
    SimTerminal line(sim.slavePath());
    QCOMPARE(line.replyToProbing("LPF;", ".", ".", 50), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(sim.snapshot().program, TunerState::BootLoader);
}

void TestTunerSim::lineFaults_data()
{
    QTest::addColumn<TunerSim::Fault::Kind>("kind");
    QTest::addColumn<int>("splitAt");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("reply");   // what comes back to "L;F;"
    using K = TunerSim::Fault::Kind;
    QTest::newRow("the reply to the command before, once more")
        << K::RepeatEarlier << 0 << QByteArray() << QByteArray("L3F;L3F;F 21074;");
    QTest::newRow("a cut-off reply, then the whole one")
        << K::CutOffFirst << 5 << QByteArray() << QByteArray("L3F;F 210F 21074;");
    QTest::newRow("a piece shorter than the mnemonic, then the whole reply")
        << K::CutOffFirst << 1 << QByteArray() << QByteArray("L3F;FF 21074;");
    QTest::newRow("a garbled mnemonic") << K::GarbleMnemonic << 0 << QByteArray() << QByteArray("L3F;G 21074;");
    QTest::newRow("a garble that spells another mnemonic")
        << K::GarbleMnemonic << 0 << QByteArray("C") << QByteArray("L3F;C 21074;");
    QTest::newRow("a garble behind the mnemonic")
        << K::GarbleBehind << 4 << QByteArray("XY") << QByteArray("L3F;F 21XY4;");
    QTest::newRow("a bit flipped behind the mnemonic") << K::GarbleBehind << 3 << QByteArray()
                                                       << QByteArray("L3F;F 2\xB1"
                                                                     "074;");
    QTest::newRow("a noise byte in front") << K::NoiseInFront << 0 << QByteArray() << QByteArray("L3F;\0F 21074;", 13);
    QTest::newRow("line noise in front") << K::NoiseInFront << 0 << QByteArray("\r\n\xFF")
                                         << QByteArray("L3F;\r\n\xFF"
                                                       "F 21074;");
}

// What a line that carries more than the reply brings: a tuner's late or repeated answer to the
// query before, a reply cut off and sent again whole, a garbled reply, noise in front of a reply.
// The tuner's own state is untouched.
void TestTunerSim::lineFaults()
{
    QFETCH(TunerSim::Fault::Kind, kind);
    QFETCH(int, splitAt);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, reply);
    TunerSim sim;
    sim.withState([](TunerState& s) {
        s.live.inductors = 0x3F;
        s.live.frequencyKHz = 21074;
    });
    TunerSim::Fault fault;
    fault.mnemonic = "F";
    fault.kind = kind;
    fault.splitAt = splitAt;
    fault.delayMs = 20;
    fault.text = text;
    sim.addFault(fault);
    QVERIFY(sim.start());
    SimTerminal line(sim.slavePath());
    QCOMPARE(line.replyTo("L;F;", "SN;", "SN12345;"), std::optional<QByteArray>(reply));
    QCOMPARE(line.replyTo("F;", "SN;", "SN12345;"), std::optional<QByteArray>("F 21074;"));
}

QTEST_MAIN(TestTunerSim)
#include "tst_tunersim.moc"
