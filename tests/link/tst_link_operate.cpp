// The live tuner state: the seventeen queries, their set forms, the six-send rule and the
// memorize and tune requests.

#include "LinkFixture.h"
#include "link/Operate.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"

#include <QSocketNotifier>
#include <QTimer>

#include <functional>

namespace {

// A query, and its stored value as text.
struct QueryCase {
    const char* name;
    bool (*query)();
    std::function<QString()> stored;
};

const QList<QueryCase>& queries()
{
    using namespace Operate;
    static const QList<QueryCase> list = {
        {"MD", queryMode, [] { return m_currentMode; }},
        {"AN", queryAntenna, [] { return QString::number(m_currentAntenna); }},
        {"SIDE", querySide, [] { return m_currentSide; }},
        {"ATTN", queryAttenuator, [] { return QString::number(m_currentAttenuator); }},
        {"AMPI", queryAmpInterupt, [] { return QString::number(m_currentAmpI); }},
        {"BN", queryBand, [] { return QString::number(m_currentBand); }},
        {"BYP", queryBypass, [] { return m_currentBypass; }},
        {"FLT", queryFault, [] { return QString::number(m_currentFault); }},
        {"TS", queryTuneState, [] { return m_currentTuneState; }},
        {"C", queryCapacitor, [] { return QString::number(m_currentCapacitor); }},
        {"L", queryInductor, [] { return QString::number(m_currentInductor); }},
        {"F", queryFrequency, [] { return m_currentFrequency; }},
        {"VFWD", queryVfwd, [] { return QString::number(m_currentVfwd); }},
        {"VRFL", queryVrfl, [] { return QString::number(m_currentVrfl); }},
        {"VSWR", queryVswr, [] { return QString::number(m_currentVswr); }},
        {"VSWRB", queryVswrBypass, [] { return QString::number(m_currentVswrBypass); }},
        {"PS", queryPowerStatus, [] { return QString::number(m_currentPowerStatus); }},
    };
    return list;
}

const QueryCase& queryNamed(const QByteArray& name)
{
    for (const QueryCase& q : queries()) {
        if (name == q.name)
            return q;
    }
    qFatal("no query %s", name.constData());
}

// A settable value: how the user chooses it, and where the tuner keeps it.
struct SetCase {
    const char* name;   // the set command as the tuner receives it
    const char* query;
    std::function<void()> choose;   // stores the wanted value and sets the change flag
    std::function<bool()> changed;
    std::function<QString()> stored;
    std::function<QString(const LiveState&)> tuner;
};

const QList<SetCase>& settables()
{
    using namespace Operate;
    static const QList<SetCase> list = {
        {"MDB", "MD",
         [] {
             m_currentMode = "B";
             m_ModeChanged = true;
         },
         [] { return m_ModeChanged; }, [] { return m_currentMode; },
         [](const LiveState& s) { return QString(QChar(s.mode)); }},
        {"AN3", "AN",
         [] {
             m_currentAntenna = 3;
             m_AntennaChanged = true;
         },
         [] { return m_AntennaChanged; }, [] { return QString::number(m_currentAntenna); },
         [](const LiveState& s) { return QString::number(s.antenna); }},
        {"SIDET", "SIDE",
         [] {
             m_currentSide = "T";
             m_SideChanged = true;
         },
         [] { return m_SideChanged; }, [] { return m_currentSide; },
         [](const LiveState& s) { return QString(QChar(s.side)); }},
        {"ATTN0", "ATTN",
         [] {
             m_currentAttenuator = 0;
             m_AttenuatorChanged = true;
         },
         [] { return m_AttenuatorChanged; }, [] { return QString::number(m_currentAttenuator); },
         [](const LiveState& s) { return QString::number(s.attenuator); }},
        {"AMPI0", "AMPI",
         [] {
             m_currentAmpI = 0;
             m_AmpIChanged = true;
         },
         [] { return m_AmpIChanged; }, [] { return QString::number(m_currentAmpI); },
         [](const LiveState& s) { return QString::number(s.ampInterrupt); }},
        {"BYPN", "BYP",
         [] {
             m_currentBypass = "N";
             m_BypassChanged = true;
         },
         [] { return m_BypassChanged; }, [] { return m_currentBypass; },
         [](const LiveState& s) { return QString(QChar(s.bypass)); }},
        {"C0F", "C",
         [] {
             m_currentCapacitor = 0x0F;
             m_CapacitorChanged = true;
         },
         [] { return m_CapacitorChanged; }, [] { return QString::number(m_currentCapacitor); },
         [](const LiveState& s) { return QString::number(s.capacitors); }},
        {"LA0", "L",
         [] {
             m_currentInductor = 0xA0;
             m_InductorChanged = true;
         },
         [] { return m_InductorChanged; }, [] { return QString::number(m_currentInductor); },
         [](const LiveState& s) { return QString::number(s.inductors); }},
        {"PS0", "PS",
         [] {
             m_currentPowerStatus = 0;
             m_PowerStatusChanged = true;
         },
         [] { return m_PowerStatusChanged; }, [] { return QString::number(m_currentPowerStatus); },
         [](const LiveState& s) { return QString::number(s.power); }},
    };
    return list;
}

// A fault of the line for the replies to one query: `count` of them (-1: all), the pieces it
// sends 20 ms apart.
TunerSim::Fault lineFault(const char* mnemonic, TunerSim::Fault::Kind kind, int splitAt = 0,
                          const QByteArray& text = {}, int count = 1)
{
    return {mnemonic, kind, count, 20, splitAt, text};
}

}   // namespace

class TestLinkOperate : public QObject {
    Q_OBJECT
    LinkFixture f;

private slots:
    void init();
    void cleanup() { f.stop(); }

    void query_data();
    void query();
    void setForm_data();
    void setForm();
    void onlyItsOwnReplyIsRead_data();
    void onlyItsOwnReplyIsRead();
    void aReplyOfAnotherFormIsNotRead();
    void setFormAnsweredTwice_data();
    void setFormAnsweredTwice();
    void emptyTuneState_data();
    void emptyTuneState();
    void switchedOffAfterAnEmptyTuneState();
    void everyAnswerOdd_data();
    void everyAnswerOdd();
    void lateAnswerOfAnExchangeThatTimedOut_data();
    void lateAnswerOfAnExchangeThatTimedOut();
    void sixSends_data();
    void sixSends();
    void powerEchoCarriesWantedValue_data();
    void powerEchoCarriesWantedValue();
    void changeDuringExchange_data();
    void changeDuringExchange();
    void killInExchangeReleasesLine();
    void pollWaitsWithoutListeningToTheLine();
    void memorizeAndTune();
    void passAfterIdleSpellWakesTheTuner();
    void passBehindLateWakeUpAnswers();
};

void TestLinkOperate::init()
{
    QVERIFY(f.start());
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwBaudRate = 38400;
    Operate::m_currentPowerStatus = 1;
    f.sim->withState([](TunerState& s) {
        LiveState& l = s.live;
        l.mode = 'M';
        l.antenna = 2;
        l.side = 'A';
        l.attenuator = 1;
        l.ampInterrupt = 1;
        l.frequencyKHz = 7050;
        l.bypass = 'B';
        l.fault = 4;
        l.tuneState = "TUNED";
        l.capacitors = 0x5A;
        l.inductors = 0xC3;
        l.vfwd = 1234;
        l.vrfl = 56;
        l.vswr = 2.35;
        l.vswrBypass = 12.5;
        l.power = 1;
    });
}

void TestLinkOperate::query_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("reply");   // replaces the tuner's reply when not empty
    QTest::addColumn<QString>("stored");
    const QList<QPair<const char*, const char*>> plain = {
        {"MD", "M"},      {"AN", "2"},    {"SIDE", "A"},    {"ATTN", "1"},     {"AMPI", "1"}, {"BN", "3"},
        {"BYP", "B"},     {"FLT", "4"},   {"TS", "TUNED"},  {"C", "90"},       {"L", "195"},  {"F", "07050"},
        {"VFWD", "1234"}, {"VRFL", "56"}, {"VSWR", "2.35"}, {"VSWRB", "12.5"}, {"PS", "1"}};
    for (const auto& [name, value] : plain)
        QTest::addRow("%s", name) << QByteArray(name) << QByteArray() << QString::fromLatin1(value);

    // The tune state stands behind a filler character, whatever that is.
    QTest::newRow("TS with a letter as filler") << QByteArray("TS") << QByteArray("TSTIDLE;") << "IDLE";
    QTest::newRow("TS with F as filler") << QByteArray("TS") << QByteArray("TSFIDLE;") << "IDLE";
    QTest::newRow("TS FAILED (ends in hex letters)") << QByteArray("TS") << QByteArray("TS FAILED;") << "FAILED";
    // A late answer to an earlier command, or to the wake-up, in front of the reply is skipped.
    QTest::newRow("late MD in front of AN") << QByteArray("AN") << QByteArray("MDM;AN3;") << "3";
    QTest::newRow("late FLT in front of F") << QByteArray("F") << QByteArray("FLT0;F 14070;") << "14070";
    QTest::newRow("late VSWRB in front of VSWR")
        << QByteArray("VSWR") << QByteArray("VSWRB 09.99;VSWR 01.50;") << "1.5";
    QTest::newRow("late FLT in front of TS") << QByteArray("TS") << QByteArray("FLT0;TS IDLE;") << "IDLE";
    QTest::newRow("late wake-up answers in front of MD") << QByteArray("MD") << QByteArray(";;;MDB;") << "B";
    // A value that begins with letters is the value, not a longer mnemonic.
    QTest::newRow("C of hex letters") << QByteArray("C") << QByteArray("CFF;") << "255";
    QTest::newRow("SIDE") << QByteArray("SIDE") << QByteArray("SIDET;") << "T";
}

void TestLinkOperate::query()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, reply);
    QFETCH(QString, stored);
    if (!reply.isEmpty())
        f.sim->addFault({name, TunerSim::Fault::Replace, 1, 0, 0, reply});
    const QueryCase& q = queryNamed(name);
    QVERIFY(q.query());
    QCOMPARE(q.stored(), stored);
    QCOMPARE(f.sim->commands(), QList<QByteArray>{name});   // the query form, sent once
}

void TestLinkOperate::setForm_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < settables().size(); ++i)
        QTest::addRow("%s", settables()[i].name) << i;
}

void TestLinkOperate::setForm()
{
    QFETCH(int, index);
    const SetCase& c = settables()[index];
    c.choose();
    const QString wanted = c.stored();
    const QByteArray setCommand(c.name);
    const QueryCase& q = queryNamed(c.query);
    QVERIFY(q.query());
    QVERIFY(!c.changed());
    QCOMPARE(c.stored(), wanted);
    QCOMPARE(c.tuner(f.sim->snapshot().live), wanted);
    QVERIFY(waitUntil([&] { return f.sim->commands().size() == 2; }));
    QCOMPARE(f.sim->commands().first(), setCommand);

    // With the flag clear again, the next exchange is a plain query.
    f.sim->clearLog();
    QVERIFY(q.query());
    QCOMPARE(f.sim->commands(), QList<QByteArray>{q.name});
}

void TestLinkOperate::onlyItsOwnReplyIsRead_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("before");   // the queries of the pass in front of it ("MD,AN"); empty: none
    QTest::addColumn<TunerSim::Fault>("fault");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("sends");
    using K = TunerSim::Fault::Kind;
    // Another command's late answer in front of the reply is waited past: one send.
    QTest::newRow("late L3F; during F;") << QByteArray("F") << QByteArray("L") << lineFault("F", K::RepeatEarlier)
                                         << "21074" << 1;
    QTest::newRow("late AN2; during MD;")
        << QByteArray("MD") << QByteArray("AN") << lineFault("MD", K::RepeatEarlier) << "M" << 1;
    // Line noise in front of the reply does not hide it: one send.
    QTest::newRow("NUL in front of MD") << QByteArray("MD") << QByteArray() << lineFault("MD", K::NoiseInFront) << "M"
                                        << 1;
    QTest::newRow("CR LF in front of AN")
        << QByteArray("AN") << QByteArray() << lineFault("AN", K::NoiseInFront, 0, "\r\n") << "2" << 1;
    QTest::newRow("0xFF in front of VSWR")
        << QByteArray("VSWR") << QByteArray() << lineFault("VSWR", K::NoiseInFront, 0, "\xFF") << "2.35" << 1;
    // A reply of another form is none: sent again, and the next reply read.
    QTest::newRow("garbled MD (NDM;)") << QByteArray("MD") << QByteArray() << lineFault("MD", K::GarbleMnemonic) << "M"
                                       << 2;
    QTest::newRow("garbled VSWR (WSWR)") << QByteArray("VSWR") << QByteArray() << lineFault("VSWR", K::GarbleMnemonic)
                                         << "2.35" << 2;
    QTest::newRow("cut-off M glued to MDM;")
        << QByteArray("MD") << QByteArray() << lineFault("MD", K::CutOffFirst, 1) << "M" << 2;
    QTest::newRow("cut-off VS glued to VSWR 02.35;")
        << QByteArray("VSWR") << QByteArray() << lineFault("VSWR", K::CutOffFirst, 2) << "2.35" << 2;
    QTest::newRow("cut-off BY glued to BYPB;")
        << QByteArray("BYP") << QByteArray() << lineFault("BYP", K::CutOffFirst, 2) << "B" << 2;
    QTest::newRow("cut-off C glued to C5F;")
        << QByteArray("C") << QByteArray() << lineFault("C", K::CutOffFirst, 1) << "95" << 2;
    QTest::newRow("cut-off F glued to F 21074;")
        << QByteArray("F") << QByteArray() << lineFault("F", K::CutOffFirst, 5) << "21074" << 2;
    QTest::newRow("cut-off VSWRB glued to VSWRB 03.45;")
        << QByteArray("VSWRB") << QByteArray() << lineFault("VSWRB", K::CutOffFirst, 10) << "3.45" << 2;
    // A garble that spells another mnemonic, none of which was sent, is a reply of another form:
    // sent again at once.
    QTest::newRow("LDM; for MD;") << QByteArray("MD") << QByteArray() << lineFault("MD", K::GarbleMnemonic, 0, "L")
                                  << "M" << 2;
    QTest::newRow("FMT4; for FLT;") << QByteArray("FLT") << QByteArray() << lineFault("FLT", K::GarbleMnemonic, 0, "FM")
                                    << "4" << 2;
    QTest::newRow("PS TUNED; for TS;") << QByteArray("TS") << QByteArray() << lineFault("TS", K::GarbleMnemonic, 0, "P")
                                       << "TUNED" << 2;
    QTest::newRow("CN2; for AN;") << QByteArray("AN") << QByteArray() << lineFault("AN", K::GarbleMnemonic, 0, "C")
                                  << "2" << 2;
    QTest::newRow("VSWRC 03.45; for VSWRB;")
        << QByteArray("VSWRB") << QByteArray() << lineFault("VSWRB", K::GarbleMnemonic, 0, "VSWRC") << "3.45" << 2;
    // A garble that spells a command sent before, whose reply has come, is a reply of another form
    // too: one wrong bit turns "VSWRB" into "VSWRC", a V into an F.
    QTest::newRow("VSWRC 03.45; for VSWRB; after VSWR;")
        << QByteArray("VSWRB") << QByteArray("VSWR") << lineFault("VSWRB", K::GarbleMnemonic, 0, "VSWRC") << "3.45"
        << 2;
    QTest::newRow("FFWD 1234; for VFWD; after F;")
        << QByteArray("VFWD") << QByteArray("F") << lineFault("VFWD", K::GarbleMnemonic, 0, "FF") << "1234" << 2;
    QTest::newRow("MD2; for AN; after MD;")
        << QByteArray("AN") << QByteArray("MD") << lineFault("AN", K::GarbleMnemonic, 0, "MD") << "2" << 2;
    QTest::newRow("MDDEA; for SIDE; after MD; and AN;")
        << QByteArray("SIDE") << QByteArray("MD,AN") << lineFault("SIDE", K::GarbleMnemonic, 0, "MD") << "A" << 2;
    QTest::newRow("an answer of bytes beyond ASCII")
        << QByteArray("MD") << QByteArray() << lineFault("MD", K::Replace, 0, "\xF0\xF0;") << "M" << 2;
    // The tune state: a text behind the filler that is empty, or ends with another answer (a
    // second "TS" or another command's answer glued in), is never read.
    QTest::newRow("TS of four characters")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::Replace, 0, "TSX;") << "TUNED" << 2;
    QTest::newRow("TS of three characters")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::Replace, 0, "TS;") << "TUNED" << 2;
    QTest::newRow("TS cut off, then the wake-up's ;")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::Replace, 0, "TS ;") << "TUNED" << 2;
    QTest::newRow("TS TUN glued to VSWR 01.10;")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::Replace, 0, "TS TUNVSWR 01.10;") << "TUNED" << 2;
    QTest::newRow("cut-off T glued to TS TUNED;")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::CutOffFirst, 1) << "TUNED" << 2;
    QTest::newRow("cut-off TS glued to TS TUNED;")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::CutOffFirst, 2) << "TUNED" << 2;
    QTest::newRow("cut-off TS T glued to TS TUNED;")
        << QByteArray("TS") << QByteArray() << lineFault("TS", K::CutOffFirst, 4) << "TUNED" << 2;
    QTest::newRow("TS glued to AN2;") << QByteArray("TS") << QByteArray() << lineFault("TS", K::Replace, 0, "TSAN2;")
                                      << "TUNED" << 2;
    QTest::newRow("TS glued to FLT0;") << QByteArray("TS") << QByteArray() << lineFault("TS", K::Replace, 0, "TSFLT0;")
                                       << "TUNED" << 2;
    // Mode, side and bypass are letters of their own.
    QTest::newRow("MD?;") << QByteArray("MD") << QByteArray() << lineFault("MD", K::Replace, 0, "MD?;") << "M" << 2;
    QTest::newRow("SIDE+;") << QByteArray("SIDE") << QByteArray() << lineFault("SIDE", K::Replace, 0, "SIDE+;") << "A"
                            << 2;
    QTest::newRow("BYPX;") << QByteArray("BYP") << QByteArray() << lineFault("BYP", K::Replace, 0, "BYPX;") << "B" << 2;
    QTest::newRow("AN without a number") << QByteArray("AN") << QByteArray() << lineFault("AN", K::Replace, 0, "ANx;")
                                         << "2" << 2;
    QTest::newRow("C without a number") << QByteArray("C") << QByteArray() << lineFault("C", K::Replace, 0, "CXY;")
                                        << "95" << 2;
    QTest::newRow("F of noise") << QByteArray("F") << QByteArray()
                                << lineFault("F", K::Replace, 0, "F \xF0\xF0\xF0\xF0\xF0;") << "21074" << 2;
    QTest::newRow("VSWR of two points") << QByteArray("VSWR") << QByteArray()
                                        << lineFault("VSWR", K::Replace, 0, "VSWR 1.5.0;") << "2.35" << 2;
    // Two answers of the same command that come together: the later is the reply.
    QTest::newRow("a stale C00; in front of CFF;")
        << QByteArray("C") << QByteArray() << lineFault("C", K::Replace, 0, "C00;CFF;") << "255" << 1;
}

// A query reads its value from its own reply only, and only from a reply of the form it reads;
// another command's late answer is waited past, a reply of another form goes like no reply, and
// the next send, at once, reads the tuner's value.
void TestLinkOperate::onlyItsOwnReplyIsRead()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, before);
    QFETCH(TunerSim::Fault, fault);
    QFETCH(QString, stored);
    QFETCH(int, sends);
    f.sim->withState([](TunerState& s) {
        s.live.capacitors = 0x5F;
        s.live.inductors = 0x3F;
        s.live.frequencyKHz = 21074;
        s.live.vswrBypass = 3.45;
    });
    for (const QByteArray& query : before.split(',')) {
        if (!query.isEmpty())
            QVERIFY(queryNamed(query).query());
    }
    f.sim->clearLog();
    f.sim->addFault(fault);
    const QueryCase& q = queryNamed(name);
    QVERIFY(q.query());
    QCOMPARE(q.stored(), stored);
    QCOMPARE(f.received(name), sends);
    // A refused reply is sent again at once: no wait ran out, so no wake-up went first.
    QCOMPARE(f.received(""), 0);
}

// A tuner whose every reply comes cut off and glued to the whole one: the value and a change
// the user asked for stay as they were; the tuner answers, so the line is not looked for.
void TestLinkOperate::aReplyOfAnotherFormIsNotRead()
{
    TunerSim::Fault cutOff;
    cutOff.mnemonic = "C";
    cutOff.kind = TunerSim::Fault::CutOffFirst;
    cutOff.splitAt = 2;
    cutOff.count = -1;
    f.sim->addFault(cutOff);
    Operate::m_currentCapacitor = 0x21;
    QVERIFY(Operate::queryCapacitor());
    QCOMPARE(Operate::m_currentCapacitor, quint8(0x21));

    Operate::m_currentCapacitor = 0x0F;
    Operate::m_CapacitorChanged = true;
    QVERIFY(Operate::queryCapacitor());
    QVERIFY(Operate::m_CapacitorChanged);   // the set form goes out again with the next pass
    QCOMPARE(Operate::m_currentCapacitor, quint8(0x0F));
    QCOMPARE(f.received("RV"), 0);
}

void TestLinkOperate::setFormAnsweredTwice_data()
{
    QTest::addColumn<bool>("together");        // the set form's two answers come in one piece
    QTest::addColumn<QByteArray>("antenna");   // the first reply to "AN;"; empty: the tuner's
    QTest::addColumn<int>("sends");            // of "AN;"
    QTest::newRow("together, then MD2; for AN;") << true << QByteArray("MD2;") << 2;
    QTest::newRow("together, then MDA; for AN;") << true << QByteArray("MDA;") << 2;
    QTest::newRow("together, then AN2;") << true << QByteArray() << 1;
    // The second answer comes in the next exchange: another command's late answer, waited past,
    // never the antenna.
    QTest::newRow("the second late, then AN2;") << false << QByteArray() << 1;
}

// "MDB;MD;" is answered twice; the tuner's two answers answer both commands. A garble of the next
// query's reply into the mode's letters is that query's reply, refused and sent again at once;
// the second answer, when it comes late, is the mode's and is waited past.
void TestLinkOperate::setFormAnsweredTwice()
{
    QFETCH(bool, together);
    QFETCH(QByteArray, antenna);
    QFETCH(int, sends);
    using K = TunerSim::Fault::Kind;
    if (together) {
        f.sim->addFault(lineFault("MD", K::Replace, 0, "MDB;MDB;"));
        f.sim->addFault(lineFault("MD", K::Drop));
    } else {
        f.sim->addFault(lineFault("MD", K::Replace, 0, "MDB;"));
        f.sim->addFault({"MD", K::Delay, 1, 40, 0, {}});
    }
    if (!antenna.isEmpty())
        f.sim->addFault(lineFault("AN", K::Replace, 0, antenna));
    Operate::m_currentMode = "B";
    Operate::m_ModeChanged = true;
    QVERIFY(Operate::queryMode());
    QCOMPARE(Operate::m_currentMode, QStringLiteral("B"));
    QVERIFY(Operate::queryAntenna());
    QCOMPARE(Operate::m_currentAntenna, 2);
    QCOMPARE(f.received("AN"), sends);
    QCOMPARE(f.received(""), 0);   // no wait ran out: no wake-up went first
}

void TestLinkOperate::emptyTuneState_data()
{
    QTest::addColumn<QByteArray>("tuner");         // the tuner's tune state
    QTest::addColumn<QByteArrayList>("replies");   // the first replies, as the line brings them
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("sends");
    QTest::newRow("the tuner reports none") << QByteArray() << QByteArrayList{} << "" << 2;
    QTest::newRow("TS; then TS ;") << QByteArray() << QByteArrayList{"TS;"} << "" << 2;
    QTest::newRow("empty, garbled, empty") << QByteArray() << QByteArrayList{"TS ;", "PS ;"} << "" << 3;
    QTest::newRow("one empty answer, then the tuner's text")
        << QByteArray("TUNED") << QByteArrayList{"TS ;"} << "TUNED" << 2;
}

// An empty tune state is the tuner's when it says so again: the row then shows none. One empty
// answer over a bad line does not blank it.
void TestLinkOperate::emptyTuneState()
{
    QFETCH(QByteArray, tuner);
    QFETCH(QByteArrayList, replies);
    QFETCH(QString, stored);
    QFETCH(int, sends);
    f.sim->withState([&](TunerState& s) { s.live.tuneState = tuner; });
    for (const QByteArray& reply : replies)
        f.sim->addFault(lineFault("TS", TunerSim::Fault::Replace, 0, reply));
    Operate::m_currentTuneState = QStringLiteral("TUNING");
    QVERIFY(Operate::queryTuneState());
    QCOMPARE(Operate::m_currentTuneState, stored);
    QCOMPARE(f.received("TS"), sends);
    QCOMPARE(f.received(""), 0);   // asked again at once
}

// The tuner says its tune state is empty and goes silent: nothing is stored, and the link is
// looked for.
void TestLinkOperate::switchedOffAfterAnEmptyTuneState()
{
    Platform::setTimeScale(0.05);
    f.sim->switchOffAfter("TS", "TS ;");
    Operate::m_currentTuneState = QStringLiteral("TUNING");
    QVERIFY(!Operate::queryTuneState());
    QCOMPARE(Operate::m_currentTuneState, QStringLiteral("TUNING"));
    QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Unknown"));
}

void TestLinkOperate::everyAnswerOdd_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<TunerSim::Fault>("fault");   // on every send
    const auto fault = [](const char* mnemonic, TunerSim::Fault::Kind kind, int splitAt = 0,
                          const QByteArray& text = {}) { return lineFault(mnemonic, kind, splitAt, text, -1); };
    using K = TunerSim::Fault::Kind;
    QTest::newRow("garbled MD") << QByteArray("MD") << fault("MD", K::GarbleMnemonic);
    QTest::newRow("LN2; for AN;") << QByteArray("AN") << fault("AN", K::GarbleMnemonic, 0, "L");
    QTest::newRow("M cut off in front of MD") << QByteArray("MD") << fault("MD", K::CutOffFirst, 1);
    QTest::newRow("BY cut off in front of BYP") << QByteArray("BYP") << fault("BYP", K::CutOffFirst, 2);
    QTest::newRow("VS cut off in front of VSWR") << QByteArray("VSWR") << fault("VSWR", K::CutOffFirst, 2);
    QTest::newRow("T cut off in front of TS") << QByteArray("TS") << fault("TS", K::CutOffFirst, 1);
    QTest::newRow("TS cut off in front of TS") << QByteArray("TS") << fault("TS", K::CutOffFirst, 2);
    QTest::newRow("another command's answer for MD, that command never sent")
        << QByteArray("MD") << fault("MD", K::Replace, 0, "AN2;");
    QTest::newRow("another command's answer for TS, that command never sent")
        << QByteArray("TS") << fault("TS", K::Replace, 0, "FLT0;");
}

// Six sends, every answer odd. A garbled or cut-off reply, whatever letters it begins with, is the
// tuner's answer, there at once: the query ends with nothing read, and the line is not looked
// for.
void TestLinkOperate::everyAnswerOdd()
{
    QFETCH(QByteArray, name);
    QFETCH(TunerSim::Fault, fault);
    f.sim->addFault(fault);
    const QueryCase& q = queryNamed(name);
    const QString before = q.stored();
    QVERIFY(q.query());
    QCOMPARE(q.stored(), before);
    QCOMPARE(f.received(name), 6);
    QCOMPARE(f.received("RV"), 0);
}

void TestLinkOperate::lateAnswerOfAnExchangeThatTimedOut_data()
{
    QTest::addColumn<QByteArray>("late");   // the command whose answer comes during the next exchange
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("MDM; then AN2; for AN;") << QByteArray("MD") << QByteArray("AN") << "2";
    QTest::newRow("L3F; then C5F; for C;") << QByteArray("L") << QByteArray("C") << "95";
    QTest::newRow("VSWRB 03.45; then VSWR 02.35; for VSWR;") << QByteArray("VSWRB") << QByteArray("VSWR") << "2.35";
}

// A command whose wait ended before its answer came: that answer, when it comes during the next
// exchange, is waited past, and the next query reads its own reply with one send.
void TestLinkOperate::lateAnswerOfAnExchangeThatTimedOut()
{
    QFETCH(QByteArray, late);
    QFETCH(QByteArray, name);
    QFETCH(QString, stored);
    f.sim->withState([](TunerState& s) {
        s.live.capacitors = 0x5F;
        s.live.inductors = 0x3F;
        s.live.vswrBypass = 3.45;
    });
    f.sim->addFault({late, TunerSim::Fault::Delay, 1, 500, 0, {}});
    QVERIFY(Operate::sendCommandResponse(late + ';', 0).isEmpty());   // one look, 10 ms after the write
    const QueryCase& q = queryNamed(name);
    QVERIFY(q.query());
    QCOMPARE(q.stored(), stored);
    QCOMPARE(f.received(name), 1);
    QVERIFY(waitUntil([&] { return f.port().LookAhead().isEmpty(); }, 100));   // the late answer taken with it
}

void TestLinkOperate::sixSends_data()
{
    QTest::addColumn<int>("dropped");
    QTest::addColumn<int>("garbled");
    QTest::addColumn<bool>("result");
    QTest::addColumn<qint64>("antenna");
    QTest::newRow("five empty, then the reply") << 5 << 0 << true << qint64(2);
    QTest::newRow("six empty: link re-established, nothing stored") << 6 << 0 << false << qint64(9);
    QTest::newRow("six garbled: the tuner answers, nothing is read") << 0 << 6 << true << qint64(9);
    QTest::newRow("empty and garbled count together") << 3 << 2 << true << qint64(2);
    QTest::newRow("three empty, three garbled") << 3 << 3 << true << qint64(9);
}

void TestLinkOperate::sixSends()
{
    QFETCH(int, dropped);
    QFETCH(int, garbled);
    QFETCH(bool, result);
    QFETCH(qint64, antenna);
    Platform::setTimeScale(0.05);   // the tuner drops replies or answers at once
    if (dropped)
        f.sim->addFault({"AN", TunerSim::Fault::Drop, dropped, 0, 0, {}});
    if (garbled)   // "###;": no echo, and no number where the antenna should stand
        f.sim->addFault({"AN", TunerSim::Fault::Garble, garbled, 0, 0, {}});
    Operate::m_currentAntenna = 9;

    QCOMPARE(Operate::queryAntenna(), result);
    QCOMPARE(Operate::m_currentAntenna, antenna);
    QCOMPARE(f.received("AN"), 6);
    // Only a query without any reply re-establishes the link.
    QCOMPARE(f.received("RV"), result ? 0 : 1);
}

void TestLinkOperate::powerEchoCarriesWantedValue_data()
{
    QTest::addColumn<QByteArray>("reply");   // replaces every reply when not empty
    QTest::newRow("tuner reports power off") << QByteArray();
    // The echo "PS1" never comes; the value is still read after the mnemonic, not from the
    // late answer in front of it.
    QTest::newRow("late answer in front of every reply") << QByteArray("AN1;PS0;");
}

void TestLinkOperate::powerEchoCarriesWantedValue()
{
    QFETCH(QByteArray, reply);
    Operate::m_currentPowerStatus = 1;
    f.sim->withState([](TunerState& s) { s.live.power = 0; });
    if (!reply.isEmpty())
        f.sim->addFault({"PS", TunerSim::Fault::Replace, -1, 0, 0, reply});
    QVERIFY(Operate::queryPowerStatus());
    QCOMPARE(f.received("PS"), 6);
    QCOMPARE(Operate::m_currentPowerStatus, quint8(0));

    f.sim->clearFaults();
    f.sim->clearLog();
    QVERIFY(Operate::queryPowerStatus());
    QCOMPARE(f.received("PS"), 1);
}

void TestLinkOperate::changeDuringExchange_data()
{
    QTest::addColumn<QString>("before");   // the wanted mode when the exchange starts; empty: none
    QTest::addColumn<bool>("flagAfter");
    QTest::newRow("change during a plain query") << QString() << true;
    QTest::newRow("change during the set form of another value") << "A" << true;
    QTest::newRow("same value chosen again") << "B" << false;
}

void TestLinkOperate::changeDuringExchange()
{
    QFETCH(QString, before);
    QFETCH(bool, flagAfter);
    if (!before.isEmpty()) {
        Operate::m_currentMode = before;
        Operate::m_ModeChanged = true;
    }
    f.sim->addFault({QByteArray(), TunerSim::Fault::Delay, 1, 200, 0, {}});   // the first command's reply

    CoopThread poll;
    bool result = false;
    poll.setRunFunction([&] { result = Operate::queryMode(); });
    poll.Run();
    QVERIFY(waitUntil([&] { return f.received("MD") > 0 || f.received("MD" + before.toLatin1()) > 0; }));
    QVERIFY(poll.isRunning());
    Operate::m_currentMode = "B";   // the user's click, while the exchange waits
    Operate::m_ModeChanged = true;
    QVERIFY(waitUntil([&] { return !poll.isRunning(); }));
    QVERIFY(result);
    QCOMPARE(Operate::m_currentMode, QStringLiteral("B"));
    QCOMPARE(Operate::m_ModeChanged, flagAfter);

    // The next pass carries the change to the tuner.
    QVERIFY(Operate::queryMode());
    QVERIFY(!Operate::m_ModeChanged);
    QCOMPARE(f.sim->snapshot().live.mode, 'B');
}

void TestLinkOperate::killInExchangeReleasesLine()
{
    Operate::m_currentMode = "B";
    Operate::m_ModeChanged = true;
    f.sim->addFault({QByteArray(), TunerSim::Fault::Delay, 1, 300, 0, {}});   // the first command's reply

    CoopThread poll;
    poll.setRunFunction([] { Operate::queryMode(); });
    poll.Run();
    QVERIFY(waitUntil([&] { return f.received("MDB") > 0; }));
    QVERIFY(ExchangeLock::line().isHeld());
    poll.Kill();
    QCOMPARE(poll.State(), CoopThread::NotRunning);
    QVERIFY(!ExchangeLock::line().isHeld());
    QVERIFY(Operate::m_ModeChanged);   // the set form goes out again later

    // The line serves the next exchange, the killed one's late reply notwithstanding.
    QVERIFY(Operate::queryAntenna());
    QCOMPARE(Operate::m_currentAntenna, qint64(2));
    QVERIFY(Operate::queryMode());
    QVERIFY(!Operate::m_ModeChanged);
}

// The poll thread's exchange takes its reply at its checks: while it waits, nothing on the line
// wakes the event loop (the port does not listen), however the reply's bytes come in.
void TestLinkOperate::pollWaitsWithoutListeningToTheLine()
{
    f.sim->setPacing(true);   // the reply comes byte by byte at the line rate
    const auto* listener = f.port().findChild<QSocketNotifier*>();
    QVERIFY(listener);
    int looks = 0;
    bool listened = false;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    connect(&look, &QTimer::timeout, this, [&] {
        if (!ExchangeLock::line().isHeld())
            return;
        ++looks;
        listened = listened || listener->isEnabled();
    });
    look.start(1);
    CoopThread poll;
    bool result = false;
    poll.setRunFunction([&] { result = Operate::queryVswrBypass() && Operate::queryFrequency(); });
    poll.Run();
    QVERIFY(waitUntil([&] { return !poll.isRunning(); }));
    QVERIFY(result);
    QVERIFY(looks > 0);
    QVERIFY(!listened);
}

void TestLinkOperate::memorizeAndTune()
{
    QVERIFY(Operate::memorize());
    QVERIFY(Operate::setTune());
    QTest::qWait(20);
    QVERIFY(f.sim->log().isEmpty());

    Operate::m_MemorizeChanged = true;
    Operate::m_SetTuneChanged = true;
    QVERIFY(Operate::memorize());
    QVERIFY(Operate::setTune());
    QVERIFY(!Operate::m_MemorizeChanged);
    QVERIFY(!Operate::m_SetTuneChanged);
    QVERIFY(waitUntil([&] { return f.sim->snapshot().live.tunes == 1; }));
    QCOMPARE(f.sim->snapshot().live.memorized, 1);

    // The tune moved the relays and the VSWR; a frequency change shows in the next queries.
    f.sim->withState([](TunerState& s) { s.live.frequencyKHz = 21200; });
    for (auto query : {Operate::queryCapacitor, Operate::queryInductor, Operate::queryVswr, Operate::queryTuneState,
                       Operate::queryFrequency, Operate::queryBand})
        QVERIFY(query());
    QCOMPARE(Operate::m_currentCapacitor, quint8(0x5A));
    QCOMPARE(Operate::m_currentInductor, quint8(0x21));
    QCOMPARE(Operate::m_currentVswr, 1.1);
    QCOMPARE(Operate::m_currentTuneState, QStringLiteral("TUNED"));
    QCOMPARE(Operate::m_currentFrequency, QStringLiteral("21200"));
    QCOMPARE(Operate::m_currentBand, qint64(7));
}

// A tuner that sleeps when idle misses the first command after a quiet spell: the first query of
// the pass that follows goes out after the wake-up handshake, and every query reads its fresh
// value with its first send. Passes back to back need no wake-up.
void TestLinkOperate::passAfterIdleSpellWakesTheTuner()
{
    Platform::setTimeScale(0.5);   // the link counts the quiet spell at half length
    f.sim->withState([](TunerState& s) {
        s.idleSleepMs = 1000;   // real time: past the link's spell, as the tuner's few seconds are
        s.live.frequencyKHz = 21200;
    });
    QTest::qWait(1200);
    const auto pass = [] {
        for (const QueryCase& q : queries()) {
            if (!q.query())
                return false;
        }
        return true;
    };
    QVERIFY(pass());
    QCOMPARE(f.sim->snapshot().wakeUps, 1);
    QCOMPARE(f.received(""), 1);   // the handshake's ";" that the awake tuner answered
    for (const QueryCase& q : queries())
        QVERIFY2(f.received(q.name) == 1, q.name);
    QCOMPARE(Operate::m_currentFrequency, QStringLiteral("21200"));
    QCOMPARE(Operate::m_currentBand, qint64(7));

    f.sim->clearLog();
    QVERIFY(pass());
    QCOMPARE(f.sim->commands().size(), queries().size());
    QVERIFY(!f.sim->commands().contains(QByteArray()));
}

// A tuner that answers the wake-up late, as one does that takes 100 to 300 ms to wake: the pass
// after a quiet spell reads every value as the tuner reports it, the late ";"s in front of the
// first reply taken for none.
void TestLinkOperate::passBehindLateWakeUpAnswers()
{
    Platform::setTimeScale(0.5);   // the link counts the quiet spell at half length
    f.sim->withState([](TunerState& s) {
        s.wakeLateMs = 300;   // real time, as the tuner's
        s.live.frequencyKHz = 21200;
    });
    QVERIFY(Operate::queryBand());   // the last pass before the quiet spell
    QTest::qWait(1000);
    for (const QueryCase& q : queries())
        QVERIFY2(q.query(), q.name);
    QCOMPARE(f.sim->snapshot().lateWakeAnswers, 1);
    QCOMPARE(Operate::m_currentMode, QStringLiteral("M"));
    QCOMPARE(Operate::m_currentFrequency, QStringLiteral("21200"));
    QCOMPARE(Operate::m_currentPowerStatus, quint8(1));
}

QTEST_GUILESS_MAIN(TestLinkOperate)
#include "tst_link_operate.moc"
