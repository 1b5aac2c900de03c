#include "platform/Platform.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace {

QElapsedTimer& monotonicClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

std::atomic<double> g_timeScale{1.0};
bool g_quitting = false;
bool g_quitEndsEventLoops = false;
int g_processEventsDepth = 0;   // processEvents calls of ours under way (no event loop of their own)
QEventLoop* g_wakeableLoop = nullptr;   // the event loop of the innermost DoEventsUntil turn

// Runs what is pending once, counted as one level of event processing.
void processPendingEvents()
{
    ++g_processEventsDepth;
    struct Leave {
        ~Leave() { --g_processEventsDepth; }
    } leave;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

qint64 scaledMicroseconds(int ms)
{
    if (ms <= 0)
        return 0;
    return qint64(std::llround(double(ms) * 1000.0 * g_timeScale.load()));
}

// Runs the event loop for up to `us` microseconds (returns early only when the time is up or,
// with `wakeable`, on wakeWait()).
void runEventsFor(qint64 us, bool wakeable)
{
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    if (us < 1000) {
        // Shorter than the event loop's timers can measure (scaled pauses in tests).
        processPendingEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(us / 1000));
    QEventLoop* const outer = std::exchange(g_wakeableLoop, wakeable ? &loop : nullptr);
    loop.exec();
    g_wakeableLoop = outer;
}

// Waits on the user-interface thread until the deadline (or until `done` holds), running
// cooperative threads when they are due and, with runEvents, the event loop in between.
void waitOnUserInterfaceThread(qint64 deadline, bool runEvents, const std::function<bool()>& done = {})
{
    for (;;) {
        Platform::throwIfQuitting();
        CoopThread::runDueThreads();
        if (done && done())
            break;
        const qint64 now = Platform::Microseconds();
        if (now >= deadline)
            break;
        qint64 wakeAt = deadline;
        const qint64 due = CoopThread::nextDueTime();
        if (due >= 0 && due < wakeAt)
            wakeAt = std::max(due, now);
        if (runEvents)
            runEventsFor(wakeAt - now, bool(done));
        else if (wakeAt > now)
            std::this_thread::sleep_for(std::chrono::microseconds(wakeAt - now));
    }
    Platform::throwIfQuitting();
}

} // namespace

namespace Platform {

double timeScale() { return g_timeScale.load(); }

void setTimeScale(double scale) { g_timeScale.store(scale > 0 ? scale : 1.0); }

int scaledMs(int ms) { return int((scaledMicroseconds(ms) + 999) / 1000); }

qint64 Microseconds() { return monotonicClock().nsecsElapsed() / 1000; }

qint64 Ticks()
{
    return qint64(double(Microseconds()) * 60.0 / 1e6 / g_timeScale.load());
}

int eventLoopLevel()
{
    const QThread* thread = QThread::currentThread();
    return (thread ? thread->loopLevel() : 0) + g_processEventsDepth;
}

void quitApplication()
{
    g_quitting = true;
    ExchangeLock::line().dropPending();
    if (g_quitEndsEventLoops && QCoreApplication::instance())
        QCoreApplication::exit(0);   // every loop: the application's, a modal window's, a wait's
}

void setQuitEndsEventLoops(bool on) { g_quitEndsEventLoops = on; }

bool quitRequested() { return g_quitting; }

void throwIfQuitting()
{
    if (g_quitting)
        throw ApplicationQuitting{};
}

void resetQuitForTests() { g_quitting = false; }

void DoEvents(int ms)
{
    throwIfQuitting();
    if (CoopThread::current()) {
        CoopThread::suspendCurrentFor(scaledMicroseconds(ms));
        throwIfQuitting();
        return;
    }
    if (QCoreApplication::instance())
        processPendingEvents();
    throwIfQuitting();
    if (ms < 0) {
        CoopThread::runDueThreads();
        throwIfQuitting();
        return;
    }
    waitOnUserInterfaceThread(Microseconds() + scaledMicroseconds(ms), true);
}

void DoEventsUntil(int ms, const std::function<bool()>& done)
{
    throwIfQuitting();
    if (CoopThread::current()) {
        DoEvents(ms);
        return;
    }
    if (QCoreApplication::instance())
        processPendingEvents();
    waitOnUserInterfaceThread(Microseconds() + scaledMicroseconds(ms), true, done);
}

void wakeWait()
{
    if (g_wakeableLoop)
        g_wakeableLoop->quit();
}

void SleepCurrentThread(int ms)
{
    throwIfQuitting();
    if (CoopThread::current()) {
        CoopThread::suspendCurrentFor(scaledMicroseconds(ms));
        throwIfQuitting();
        return;
    }
    waitOnUserInterfaceThread(Microseconds() + scaledMicroseconds(ms), false);
}

void YieldToNextThread()
{
    throwIfQuitting();
    if (CoopThread::current())
        CoopThread::suspendCurrentFor(0);
    else
        CoopThread::runDueThreads();
    throwIfQuitting();
}

} // namespace Platform
