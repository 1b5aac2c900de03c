// The serial command engine: the wake-up handshake and the two command/response calls.

#include "LinkFixture.h"
#include "link/Operate.h"
#include "link/SaveRestoreLink.h"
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
enum class Line { Healthy, ReplyInTwoPieces, StaleInputPending, Silent };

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
    }
    const QByteArray got = call == Call::WithHandshake ? SaveRestoreWQP640Config::SendCommandGetResponse("RV;")
                                                       : Operate::sendCommandResponse("RV;", pollCount);
    QCOMPARE(got, reply);
    QVERIFY(!ExchangeLock::line().isHeld());
    QCOMPARE(f.received("RV"), 1);
}

QTEST_GUILESS_MAIN(TestLinkEngine)
#include "tst_link_engine.moc"
