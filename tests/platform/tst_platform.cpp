// The platform layer against the real thing: waits, the cooperative thread, the exchange lock,
// and the serial port talking to the simulated tuner over a pseudo-terminal.

#include "PtyPeer.h"
#include "TunerSim.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/QuitKey.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <stdexcept>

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

}   // namespace

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    // The Quit key of busy waits, as the program's application object sets it.
    void initTestCase() { Platform::setQuitKeyHandler(QKeySequence(), {}); }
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

    // Actions asked for while an exchange waits run after it, in order; a later request of the
    // same kind replaces the queued one (the last click wins); a closed window's request goes.
    void actionsAskedForDuringAnExchangeRunAfterIt()
    {
        ExchangeLock& line = ExchangeLock::line();
        QStringList done;
        QObject window;
        line.whenFree(&window, QStringLiteral("power"), [&] { done << QStringLiteral("at once"); });
        QCOMPARE(done, QStringList{QStringLiteral("at once")});
        done.clear();

        auto* closedWindow = new QObject;
        QTimer::singleShot(0, [&] {   // clicks handled inside the exchange's wait
            for (int click = 1; click <= 3; ++click)
                line.whenFree(&window, QStringLiteral("power"),
                              [&done, click] { done << QStringLiteral("power %1").arg(click); });
            line.whenFree(&window, QString(), [&] { done << QStringLiteral("line 1"); });
            line.whenFree(closedWindow, QStringLiteral("apply"), [&] { done << QStringLiteral("closed window"); });
            line.whenFree(&window, QString(), [&] { done << QStringLiteral("line 2"); });
            delete closedWindow;
        });
        {
            ExchangeGuard exchange;
            Platform::DoEvents(30);
            QCOMPARE(line.pendingCount(), 4);
            done << QStringLiteral("exchange ends");
        }
        QTRY_VERIFY(line.isFree());
        QCOMPARE(done, (QStringList{QStringLiteral("exchange ends"), QStringLiteral("power 3"),
                                    QStringLiteral("line 1"), QStringLiteral("line 2")}));
    }

    // Requests made while an exchange holds the line, as "context:key" ("a:" has no key), and
    // the order their actions run in afterwards: the order of the requests, a repeated request
    // counting at its latest place.
    void queuedActionsRunInTheOrderTheyWereAskedFor_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("ran");
        const auto list = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
        QTest::newRow("distinct keys") << list("a:mode a:antenna a:power") << list("a:mode a:antenna a:power");
        QTest::newRow("a repeat goes after what came between")
            << list("a:power a:mode a:power") << list("a:mode a:power");
        QTest::newRow("repeats in a row count once") << list("a:power a:power a:mode") << list("a:power a:mode");
        QTest::newRow("two keys repeated in turn") << list("a:power a:mode a:power a:mode") << list("a:power a:mode");
        QTest::newRow("the same key of another context keeps its place")
            << list("a:power b:power a:mode a:power") << list("b:power a:mode a:power");
        QTest::newRow("no key never replaces") << list("a: a:power a:") << list("a: a:power a:");
    }

    void queuedActionsRunInTheOrderTheyWereAskedFor()
    {
        QFETCH(QStringList, requests);
        QFETCH(QStringList, ran);
        QObject a;
        QObject b;
        QStringList done;
        QTimer::singleShot(0, [&] {   // clicks handled inside the exchange's wait
            for (const QString& request : requests) {
                const QString context = request.section(QLatin1Char(':'), 0, 0);
                ExchangeLock::line().whenFree(context == QLatin1String("a") ? &a : &b,
                                              request.section(QLatin1Char(':'), 1),
                                              [&done, request] { done << request; });
            }
        });
        {
            ExchangeGuard exchange;
            Platform::DoEvents(30);
        }
        QTRY_VERIFY(ExchangeLock::line().isFree());
        QCOMPARE(done, ran);
    }

    // A handler that takes the line itself inside another exchange's wait is refused, loudly,
    // whoever holds the line: the user interface, or the thread the user interface waits for.
    void aNestedExchangeIsRefused()
    {
        CoopThread thread;
        thread.setRunFunction([] {
            ExchangeGuard line;
            Platform::DoEvents(40);
        });
        const auto nestedAttempt = [](QStringList& outcome) {
            QTimer::singleShot(0, [&outcome] {
                try {
                    ExchangeGuard nested;
                    outcome << QStringLiteral("nested exchange");
                } catch (const std::logic_error&) {
                    outcome << QStringLiteral("refused");
                }
            });
        };
        QStringList outcome;

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("inside another exchange's wait")));
        nestedAttempt(outcome);
        {
            ExchangeGuard exchange;
            Platform::DoEvents(20);
        }
        QCOMPARE(outcome, QStringList{QStringLiteral("refused")});

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("inside another exchange's wait")));
        thread.Run();
        Platform::DoEvents(5);
        QVERIFY(ExchangeLock::line().isHeld());
        nestedAttempt(outcome);
        {
            ExchangeGuard exchange;   // waits for the thread, running events
        }
        QCOMPARE(outcome, (QStringList{QStringLiteral("refused"), QStringLiteral("refused")}));
        QVERIFY(ExchangeLock::line().isFree());
    }

    // The poll thread lets a click queued during one of its exchanges go first, before its next
    // exchange, whichever exchange the click falls into (a busy machine may run the thread on
    // before the click's handler).
    void aQueuedActionGoesBeforeTheThreadsNextExchange()
    {
        QStringList order;
        qsizetype exchangesBeforeClick = -1;
        bool lineHeldAtClick = false;
        const auto click = [&] {   // a click handled inside the thread's exchange wait
            exchangesBeforeClick = order.size();
            lineHeldAtClick = ExchangeLock::line().isHeld();
            ExchangeLock::line().whenFree(nullptr, QStringLiteral("click"), [&] { order << QStringLiteral("click"); });
        };
        CoopThread thread;
        thread.setRunFunction([&] {
            for (int i = 0; i < 3; ++i) {
                ExchangeGuard line;
                order << QStringLiteral("thread");
                if (i == 0)
                    QTimer::singleShot(0, click);
                Platform::DoEvents(10);
            }
        });
        thread.Run();
        QTRY_COMPARE(thread.State(), CoopThread::NotRunning);
        QTRY_COMPARE(order.size(), 4);
        QVERIFY(lineHeldAtClick);
        QStringList expected(3, QStringLiteral("thread"));
        expected.insert(exchangesBeforeClick, QStringLiteral("click"));
        QCOMPARE(order, expected);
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

    void aWatchedWaitEndsWithItsInput_data()
    {
        QTest::addColumn<bool>("lengthKnown");
        QTest::newRow("a reply of unknown length") << false;
        QTest::newRow("a reply of known length, the port resting while it comes") << true;
    }

    // An exchange that watches its input is woken the moment the input is what it waits for,
    // not at the end of its pause; events still run meanwhile, and once the line is free the
    // port raises its event for later input as before. The reply comes byte by byte at the
    // line rate.
    void aWatchedWaitEndsWithItsInput()
    {
        QFETCH(bool, lengthKnown);
        TunerSim sim;
        sim.withState([](TunerState& s) { s.bitsPerSecond = 4800; });
        sim.setPacing(true);
        QVERIFY(sim.start());
        SerialPort port;
        port.setPort(sim.slavePath());
        port.setBaud(SerialPort::codeForBitsPerSecond(4800));
        QVERIFY(port.Open());
        bool dataAvailable = false;
        connect(&port, &SerialPort::DataAvailable, this, [&] { dataAvailable = true; });
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        QTimer late;   // comes due only if the wait sits out its pause
        late.setSingleShot(true);
        late.start(20000);

        {
            ExchangeGuard line;
            const QByteArray reply = "RV01.78;";
            const auto complete = [](const QByteArray& buffered) { return buffered.endsWith(';'); };
            port.setInputWatch([&](const QByteArray& buffered) -> qsizetype {
                if (complete(buffered))
                    return 0;
                return lengthKnown ? reply.size() - buffered.size() : -1;
            });
            port.Write("RV;");
            Platform::DoEventsUntil(40000, [&] { return complete(port.LookAhead()); });
            port.setInputWatch({});
            QVERIFY(late.isActive());
            QVERIFY(fired);
            QCOMPARE(port.ReadAll(), reply);
            QVERIFY(!dataAvailable);
        }
        sim.send(";");
        QTRY_VERIFY_WITH_TIMEOUT(dataAvailable, 2000);
        QCOMPARE(port.ReadAll(), QByteArray(";"));
    }

    void whatWasWrittenLeavesWhole_data()
    {
        QTest::addColumn<bool>("flush");
        QTest::addColumn<int>("speedCode");   // a speed set afterwards; 0: none
        QTest::addColumn<bool>("reset");
        QTest::newRow("flush") << true << 0 << false;
        QTest::newRow("another speed") << false << 8 << false;
        QTest::newRow("reset") << false << 0 << true;
        QTest::newRow("an identification's first probe: flush, speed, reset") << true << 12 << true;
    }

    // Nothing the program wrote is discarded by what follows it at once: a speed setting and a
    // reset wait until it has left, a flush discards input only. The far end reads nothing for a
    // while, as a busy tuner: what it has not taken (past the first 4 KB, which the far end's
    // side of the pseudo-terminal holds) waits in the line, where a discard of the output would
    // take it.
    void whatWasWrittenLeavesWhole()
    {
        QFETCH(bool, flush);
        QFETCH(int, speedCode);
        QFETCH(bool, reset);
        PtyPeer peer;
        SerialPort port;
        port.setPort(peer.slavePath());
        QVERIFY(port.Open());
        const QByteArray unread(4096, '.');
        QVERIFY(port.Write(unread));
        QVERIFY(port.Write("PS1;"));
        if (flush)
            port.Flush();
        if (speedCode)
            port.setBaud(speedCode);
        if (reset)
            port.Reset();
        QCOMPARE(peer.received(), unread + "PS1;");
        QVERIFY(port.isOpen());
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

    // A port that one program holds does not open a second time; once closed it opens again.
    void thePortOpensForOneProgramOnly()
    {
        TunerSim sim;
        QVERIFY(sim.start());
        SerialPort first;
        first.setPort(sim.slavePath());
        QVERIFY(first.Open());
        SerialPort second;
        second.setPort(sim.slavePath());
        QVERIFY(!second.Open());
        QVERIFY(!second.errorText().isEmpty());
        first.Close();
        QVERIFY(second.Open());
    }

    // A write the system refuses loses the line: the port closes and says so once, takes nothing
    // more in that exchange, and opens the port again for the next one.
    void aFailedWriteLosesTheLineUntilTheNextExchange()
    {
        // The port is reached through a link that is moved to a new tuner, as a re-plugged
        // adapter comes back under its old name.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tuner"));
        auto first = std::make_unique<TunerSim>();
        QVERIFY(first->start());
        QVERIFY(QFile::link(first->slavePath(), path));
        SerialPort port;
        port.setPort(path);
        QVERIFY(port.Open());
        QStringList lost;
        connect(&port, &SerialPort::LineLost, this, [&](const QString& reason) { lost << reason; });

        first.reset();   // the adapter is pulled out
        {
            ExchangeGuard exchange;
            QVERIFY(!port.Write(";"));
            QVERIFY(!port.isOpen());
            QVERIFY(port.isLost());
            QVERIFY(!port.Write(";"));   // nothing more in this exchange
        }
        QCOMPARE(lost.size(), 1);

        TunerSim second;
        QVERIFY(second.start());
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(second.slavePath(), path));
        {
            ExchangeGuard exchange;
            QVERIFY(port.Write(";"));
            QCOMPARE(readReply(port, 2000), QByteArray(";"));
        }
        QVERIFY(!port.isLost());
        QCOMPARE(lost.size(), 1);
    }

    void busyWaitsDrawButKeepInputOut_data()
    {
        QTest::addColumn<QString>("during");   // what happens while the wait runs
        QTest::addColumn<bool>("yields");      // a loop of yields rather than one sleep
        QTest::newRow("repaint, sleep") << "repaint" << false;
        QTest::newRow("repaint, yields") << "repaint" << true;
        QTest::newRow("click and key, sleep") << "input" << false;
        QTest::newRow("click in a window with its own loop, sleep") << "modal" << false;
        QTest::newRow("Quit key, sleep") << "quit" << false;
        QTest::newRow("Quit key, yields") << "quit" << true;
    }

    // A busy wait (one that holds up the user interface) still draws the windows and ends on the
    // Quit key, but the user's clicks and other keys stay out: they reach nothing, then or later.
    void busyWaitsDrawButKeepInputOut()
    {
        QFETCH(QString, during);
        QFETCH(bool, yields);
        struct Counted : QWidget {
            int paints = 0, presses = 0, keys = 0;
            void paintEvent(QPaintEvent*) override { ++paints; }
            void mousePressEvent(QMouseEvent*) override { ++presses; }
            void keyPressEvent(QKeyEvent*) override { ++keys; }
        } widget;
        widget.resize(100, 60);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTest::qWait(20);
        const int paintsBefore = widget.paints;
        if (during == QLatin1String("repaint")) {
            widget.update();
        } else if (during == QLatin1String("input")) {
            QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        } else if (during == QLatin1String("modal")) {
            // A handler run by the wait opens a window with an event loop of its own (a message
            // box), which the user clicks.
            QTimer::singleShot(10, &widget, [&widget] {
                QEventLoop own;
                QTimer::singleShot(0, &own, [&] {
                    QCoreApplication::postEvent(&widget,
                                                new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                    QTimer::singleShot(20, &own, &QEventLoop::quit);
                });
                own.exec();
            });
        } else {
            QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
        }

        bool quitting = false;
        try {
            const Platform::BusyWaits busy;
            if (yields) {
                for (QElapsedTimer t; !t.isValid() || t.elapsed() < 100;) {
                    if (!t.isValid())
                        t.start();
                    Platform::YieldToNextThread();
                }
            } else {
                Platform::SleepCurrentThread(100);
            }
        } catch (const Platform::ApplicationQuitting&) {
            quitting = true;
        }
        const int paintsDuring = widget.paints - paintsBefore;
        Platform::resetQuitForTests();
        Platform::DoEvents(20);   // what was kept out does not arrive later either

        QCOMPARE(quitting, during == QLatin1String("quit"));
        if (during == QLatin1String("repaint"))
            QVERIFY(paintsDuring > 0);
        QCOMPARE(widget.presses, during == QLatin1String("modal") ? 1 : 0);
        QCOMPARE(widget.keys, 0);
    }

    // Quitting ends every wait at once, also one under way: the waiting code unwinds and
    // releases the line, queued actions are dropped, and the port sends nothing more.
    // (Runs last: the flag is process-wide.)
    void quittingEndsEveryWait()
    {
        TunerSim sim;
        QVERIFY(sim.start());
        SerialPort port;
        port.setPort(sim.slavePath());
        QVERIFY(port.Open());

        bool queuedRan = false;
        bool waitReturned = false;
        QTimer::singleShot(20, [&] {
            ExchangeLock::line().whenFree(nullptr, QStringLiteral("late"), [&] { queuedRan = true; });
            Platform::quitApplication();
        });
        try {
            ExchangeGuard exchange;
            Platform::DoEvents(5000);
            waitReturned = true;
        } catch (const Platform::ApplicationQuitting&) {
        }
        QVERIFY(!waitReturned);
        QVERIFY(!ExchangeLock::line().isHeld());
        QVERIFY_THROWS_EXCEPTION(Platform::ApplicationQuitting, Platform::SleepCurrentThread(10));
        QVERIFY_THROWS_EXCEPTION(Platform::ApplicationQuitting, Platform::YieldToNextThread());
        QVERIFY(!port.Write(";"));

        Platform::resetQuitForTests();
        Platform::DoEvents(50);
        QVERIFY(!queuedRan);
        QVERIFY(sim.log().isEmpty());
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
