// The platform layer against the real thing: waits, the cooperative thread, the exchange lock,
// and the serial port talking to the simulated tuner over a pseudo-terminal.

#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "TunerSim.h"

#include <QTimer>
#include <QtTest>

namespace {

struct Sentinel {
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

QByteArray readReply(SerialPort& port, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs && !got.endsWith(';')) {
        port.waitForData(10);
        got += port.ReadAll();
    }
    return got;
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Platform::setTimeScale(1.0); }

    void doEventsIsARealWaitThatRunsEvents()
    {
        bool fired = false;
        QTimer::singleShot(10, this, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        Platform::DoEvents(60);
        QVERIFY(t.elapsed() >= 55);
        QVERIFY(fired);
    }

    void sleepRunsCooperativeThreadsButNoEvents()
    {
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        int turns = 0;
        CoopThread thread;
        thread.setRunFunction([&] {
            for (int i = 0; i < 3; ++i) {
                ++turns;
                Platform::DoEvents(5);
            }
        });
        thread.Run();
        Platform::SleepCurrentThread(60);
        QCOMPARE(turns, 3);
        QVERIFY(!fired);
        QCOMPARE(thread.State(), CoopThread::NotRunning);
        Platform::DoEvents(-1);
        QVERIFY(fired);
    }

    void threadRunsWhileTheEventLoopIdles()
    {
        int turns = 0;
        CoopThread thread;
        thread.setRunFunction([&] {
            for (;;) {
                ++turns;
                Platform::DoEvents(5);
            }
        });
        thread.Run();
        QTRY_VERIFY_WITH_TIMEOUT(turns >= 5, 2000);
        thread.Kill();
        QCOMPARE(thread.State(), CoopThread::NotRunning);
    }

    void killUnwindsAThreadInsideAWaitAndReleasesTheLine()
    {
        bool destroyed = false;
        bool afterWait = false;
        CoopThread thread;
        thread.setRunFunction([&] {
            Sentinel sentinel{&destroyed};
            ExchangeGuard line;
            for (;;)
                Platform::DoEvents(10);
            afterWait = true;
        });
        thread.Run();
        Platform::DoEvents(30);
        QVERIFY(ExchangeLock::line().isHeld());
        QVERIFY(thread.isRunning());

        thread.Kill();
        QVERIFY(destroyed);
        QVERIFY(!afterWait);
        QVERIFY(!ExchangeLock::line().isHeld());
        QCOMPARE(thread.State(), CoopThread::NotRunning);

        // The thread can run again after a kill.
        bool ranAgain = false;
        thread.setRunFunction([&] { ranAgain = true; });
        thread.Run();
        Platform::DoEvents(20);
        QVERIFY(ranAgain);
    }

    void userInterfaceWaitsForTheLineHeldByAThread()
    {
        QList<QString> order;
        CoopThread thread;
        thread.setRunFunction([&] {
            ExchangeGuard line;
            order << QStringLiteral("thread has line");
            Platform::DoEvents(30);
            order << QStringLiteral("thread releases");
        });
        thread.Run();
        Platform::DoEvents(5);
        {
            ExchangeGuard line;   // waits, running events, until the thread is done
            order << QStringLiteral("ui has line");
        }
        QCOMPARE(order, (QList<QString>{QStringLiteral("thread has line"), QStringLiteral("thread releases"),
                                        QStringLiteral("ui has line")}));
    }

    void userInterfaceGetsTheLineBetweenAThreadsExchanges()
    {
        // A thread that runs exchange after exchange, as the poll pass does.
        int exchanges = 0;
        CoopThread thread;
        thread.setRunFunction([&] {
            for (;;) {
                ExchangeGuard line;
                ++exchanges;
                Platform::DoEvents(10);
            }
        });
        thread.Run();
        Platform::DoEvents(5);
        QVERIFY(ExchangeLock::line().isHeld());
        const int before = exchanges;
        {
            ExchangeGuard line;   // comes in after the thread's current exchange
            QVERIFY(exchanges - before <= 1);
        }
        thread.Kill();
        QVERIFY(!ExchangeLock::line().isHeld());
    }

    void timeScaleShortensPausesAndTicks()
    {
        Platform::setTimeScale(0.1);
        const qint64 ticks = Platform::Ticks();
        QElapsedTimer t;
        t.start();
        Platform::SleepCurrentThread(500);
        const qint64 elapsed = t.elapsed();
        QVERIFY(elapsed >= 45);
        QVERIFY(elapsed < 400);
        QVERIFY(Platform::Ticks() - ticks >= 29);   // 500 ms of program time is 30 ticks
    }

    void roundTripToTheSimulatedTuner()
    {
        TunerSim sim;
        QVERIFY(sim.start());
        SerialPort port;
        port.setPort(sim.slavePath());
        QVERIFY(port.Open());
        bool dataAvailable = false;
        connect(&port, &SerialPort::DataAvailable, this, [&] { dataAvailable = true; });

        port.Write(";");
        QCOMPARE(readReply(port, 2000), QByteArray(";"));
        port.Write("RV;SN;");
        QByteArray both = readReply(port, 2000);
        while (both.count(';') < 2)
            both += readReply(port, 500);
        QCOMPARE(both, QByteArray("RV01.78;SN12345;"));

        // Input waits in the port until it is read, and raises the data-available event.
        port.Write(";");
        QTRY_VERIFY_WITH_TIMEOUT(dataAvailable, 2000);
        QCOMPARE(port.LookAhead(), QByteArray(";"));
        QCOMPARE(port.ReadAll(), QByteArray(";"));
        QVERIFY(port.ReadAll().isEmpty());

        // While an exchange holds the line the event waits; it comes once the line is free.
        dataAvailable = false;
        {
            ExchangeGuard line;
            port.Write(";");
            Platform::DoEvents(50);
            QVERIFY(!dataAvailable);
        }
        QTRY_VERIFY_WITH_TIMEOUT(dataAvailable, 2000);
        QCOMPARE(port.ReadAll(), QByteArray(";"));
    }

    void trafficAtTheWrongSpeedIsNotUnderstood()
    {
        TunerSim sim;
        sim.withState([](TunerState& s) { s.bitsPerSecond = 9600; });
        QVERIFY(sim.start());
        SerialPort port;
        port.setPort(sim.slavePath());
        QVERIFY(port.Open());   // 38400 bit/s by design

        port.Write("RV;");
        const QByteArray noise = readReply(port, 300);
        QVERIFY(!noise.contains(';'));
        QVERIFY(sim.commands().isEmpty());

        port.setBaud(8);   // 9600
        port.Reset();
        port.Write("RV;");
        QCOMPARE(readReply(port, 2000), QByteArray("RV01.78;"));
        QCOMPARE(sim.commands(), QList<QByteArray>{"RV"});

        // The tuner switches speed after its echo of a speed command.
        port.Write("BR3;");
        QCOMPARE(readReply(port, 2000), QByteArray("BR3;"));
        QTRY_COMPARE_WITH_TIMEOUT(sim.snapshot().bitsPerSecond, 38400, 1000);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
