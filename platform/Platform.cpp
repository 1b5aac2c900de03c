#include "platform/Platform.h"
#include "platform/CoopThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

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

qint64 scaledMicroseconds(int ms)
{
    if (ms <= 0)
        return 0;
    return qint64(std::llround(double(ms) * 1000.0 * g_timeScale.load()));
}

// Runs the event loop for up to `us` microseconds (returns early only when the time is up).
void runEventsFor(qint64 us)
{
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    if (us < 1000) {
        // Shorter than the event loop's timers can measure (scaled pauses in tests).
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(int(us / 1000));
    loop.exec();
}

// Waits on the user-interface thread until the deadline, running cooperative threads when they
// are due and, with runEvents, the event loop in between.
void waitOnUserInterfaceThread(qint64 deadline, bool runEvents)
{
    for (;;) {
        CoopThread::runDueThreads();
        const qint64 now = Platform::Microseconds();
        if (now >= deadline)
            break;
        qint64 wakeAt = deadline;
        const qint64 due = CoopThread::nextDueTime();
        if (due >= 0 && due < wakeAt)
            wakeAt = std::max(due, now);
        if (runEvents)
            runEventsFor(wakeAt - now);
        else if (wakeAt > now)
            std::this_thread::sleep_for(std::chrono::microseconds(wakeAt - now));
    }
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

void DoEvents(int ms)
{
    if (CoopThread::current()) {
        CoopThread::suspendCurrentFor(scaledMicroseconds(ms));
        return;
    }
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ms < 0) {
        CoopThread::runDueThreads();
        return;
    }
    waitOnUserInterfaceThread(Microseconds() + scaledMicroseconds(ms), true);
}

void SleepCurrentThread(int ms)
{
    if (CoopThread::current()) {
        CoopThread::suspendCurrentFor(scaledMicroseconds(ms));
        return;
    }
    waitOnUserInterfaceThread(Microseconds() + scaledMicroseconds(ms), false);
}

void YieldToNextThread()
{
    if (CoopThread::current())
        CoopThread::suspendCurrentFor(0);
    else
        CoopThread::runDueThreads();
}

} // namespace Platform
