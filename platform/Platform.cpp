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
int g_busyWaits = 0;            // BusyWaits alive on the user-interface thread
int g_passLevel = -1;           // event-loop level of the innermost busy pass under way
qint64 g_lastBusyPassUs = 0;    // when a busy yield last ran the events
std::function<bool(const QEvent*)> g_isQuitKey;
std::function<void()> g_quitKeyHandler;
std::function<bool(const QObject*)> g_takesInputWhileBusy;

// A busy yield runs the events at most this often (real time: painting does not speed up with
// the tests' time scale), so that a tight wait loop does not spend its time in the event loop.
constexpr qint64 kBusyPassUs = 10000;

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// Installed on the application while a busy wait runs events: the user's input stays out, but
// the Quit key still ends the program.
class BusyInputFilter : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // A window that a handler run by the pass opens with an event loop of its own (a message
        // box) takes its input as usual.
        if (!isUserInput(type) || Platform::eventLoopLevel() > g_passLevel + 1)
            return QObject::eventFilter(watched, event);
        if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && g_isQuitKey && g_isQuitKey(event)) {
            Platform::quitByKey();
            return true;
        }
        // So does a window whose own work waits: its way out stays within reach.
        if (g_takesInputWhileBusy && g_takesInputWhileBusy(watched))
            return QObject::eventFilter(watched, event);
        return true;
    }
};

// Runs `run` (which runs events) with the user's input kept out.
template <typename Run>
void withInputKeptOut(Run run)
{
    static BusyInputFilter filter;
    static int depth = 0;   // a handler run here may wait busily too
    QCoreApplication* app = QCoreApplication::instance();
    if (depth++ == 0)
        app->installEventFilter(&filter);
    struct Remove {
        QCoreApplication* app;
        int outerLevel;
        ~Remove()
        {
            g_passLevel = outerLevel;
            if (--depth == 0)
                app->removeEventFilter(&filter);
        }
    } remove{app, g_passLevel};
    g_passLevel = Platform::eventLoopLevel();
    run();
}

bool busyOnUserInterfaceThread()
{
    return g_busyWaits > 0 && QCoreApplication::instance() && !CoopThread::current()
           && QThread::currentThread() == QCoreApplication::instance()->thread();
}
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

}   // namespace

namespace Platform {

double timeScale() { return g_timeScale.load(); }

void setTimeScale(double scale) { g_timeScale.store(scale > 0 ? scale : 1.0); }

int scaledMs(int ms) { return int((scaledMicroseconds(ms) + 999) / 1000); }

qint64 Microseconds() { return monotonicClock().nsecsElapsed() / 1000; }

qint64 Ticks() { return qint64(double(Microseconds()) * 60.0 / 1e6 / g_timeScale.load()); }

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
    const qint64 deadline = Microseconds() + scaledMicroseconds(ms);
    if (busyOnUserInterfaceThread()) {
        withInputKeptOut([&] {
            processPendingEvents();
            waitOnUserInterfaceThread(deadline, true);
        });
        g_lastBusyPassUs = Microseconds();
        return;
    }
    waitOnUserInterfaceThread(deadline, false);
}

void YieldToNextThread()
{
    throwIfQuitting();
    if (CoopThread::current()) {
        CoopThread::suspendCurrentFor(0);
    } else {
        CoopThread::runDueThreads();
        if (busyOnUserInterfaceThread() && Microseconds() - g_lastBusyPassUs >= kBusyPassUs) {
            withInputKeptOut([] { processPendingEvents(); });
            g_lastBusyPassUs = Microseconds();
        }
    }
    throwIfQuitting();
}

// A cooperative thread's waits suspend it and never hold up the user interface: only the
// user-interface thread's busy waits count.
BusyWaits::BusyWaits() : m_counted(!CoopThread::current())
{
    if (m_counted)
        ++g_busyWaits;
}

BusyWaits::~BusyWaits()
{
    if (m_counted)
        --g_busyWaits;
}

void setQuitKey(std::function<bool(const QEvent*)> isQuitKey, std::function<void()> handler)
{
    g_isQuitKey = std::move(isQuitKey);
    g_quitKeyHandler = std::move(handler);
}

void setInputWhileBusy(std::function<bool(const QObject* receiver)> takes) { g_takesInputWhileBusy = std::move(takes); }

void quitByKey()
{
    if (g_quitting)
        return;
    if (g_quitKeyHandler)
        g_quitKeyHandler();
    else
        quitApplication();
}

}   // namespace Platform
