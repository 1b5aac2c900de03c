#include "platform/CoopThread.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <boost/context/fiber.hpp>
#include <boost/context/protected_fixedsize_stack.hpp>

namespace ctx = boost::context;

#if defined(BOOST_USE_UCONTEXT)
// The sanitizer build runs the fibers on Boost.Context's ucontext back end, which announces each
// stack switch to AddressSanitizer. The system's Boost.Context library is built for its assembly
// back end only, so the one thing the ucontext back end needs from a library is given here: the
// record of the context that runs on the calling thread, at first the thread's own.
namespace boost::context::detail {
fiber_activation_record*& fiber_activation_record::current() noexcept
{
    thread_local fiber_activation_record threadContext;
    thread_local fiber_activation_record* running = &threadContext;
    return running;
}
}   // namespace boost::context::detail
#endif

struct CoopThread::Fiber {
    ctx::fiber self;     // the thread's own context while it is suspended
    ctx::fiber caller;   // the user-interface thread's context while the thread runs
    qint64 dueAt = 0;
    bool entered = false;
    bool killRequested = false;
};

namespace {

constexpr std::size_t kStackBytes = 512 * 1024;

// The thread's stack, kept from one run to the next: a poll thread runs once a second, and a
// fresh stack would cost the system calls and page faults of mapping it every time.
class ReusedStack {
public:
    ctx::stack_context allocate()
    {
        if (spare().sp) {
            const ctx::stack_context stack = spare();
            spare() = {};
            return stack;
        }
        return ctx::protected_fixedsize_stack(kStackBytes).allocate();
    }
    void deallocate(ctx::stack_context& stack) noexcept
    {
        if (!spare().sp)
            spare() = stack;
        else
            ctx::protected_fixedsize_stack(kStackBytes).deallocate(stack);
    }

private:
    static ctx::stack_context& spare()
    {
        static ctx::stack_context stack;
        return stack;
    }
};

CoopThread* s_current = nullptr;
QList<CoopThread*> s_alive;

// Wakes the event loop when the next cooperative thread is due and runs it there, so that
// threads also run while the user-interface thread simply idles.
QTimer* idleTimer()
{
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, [] { CoopThread::runDueThreads(); });
    }
    return timer;
}

void scheduleIdleRun()
{
    const qint64 due = CoopThread::nextDueTime();
    QTimer* timer = idleTimer();
    if (!timer)
        return;
    if (due < 0) {
        timer->stop();
        return;
    }
    const qint64 waitUs = std::max<qint64>(0, due - Platform::Microseconds());
    timer->start(int((waitUs + 999) / 1000));
}

}   // namespace

CoopThread::CoopThread(QObject* parent) : QObject(parent) { }

CoopThread::~CoopThread()
{
    if (s_current == this)
        qFatal("CoopThread destroyed from inside itself");
    Kill();
    s_alive.removeAll(this);
}

void CoopThread::setRunFunction(std::function<void()> run) { m_run = std::move(run); }

CoopThread* CoopThread::current() { return s_current; }

CoopThread::ThreadState CoopThread::State() const { return m_fiber ? Running : NotRunning; }

void CoopThread::Run()
{
    if (m_fiber)
        return;
    m_fiber = std::make_unique<Fiber>();
    Fiber* f = m_fiber.get();
    f->dueAt = Platform::Microseconds();
    f->self = ctx::fiber(std::allocator_arg, ReusedStack(), [this, f](ctx::fiber&& caller) {
        f->caller = std::move(caller);
        f->entered = true;
        try {
            if (!f->killRequested && m_run)
                m_run();
        } catch (const ctx::detail::forced_unwind&) {
            throw;
        } catch (...) {
            // A killed thread ends here; any other error of the thread is ignored.
        }
        return std::move(f->caller);
    });
    s_alive.append(this);
    scheduleIdleRun();
}

void CoopThread::resume()
{
    Fiber* f = m_fiber.get();
    CoopThread* previous = s_current;
    s_current = this;
    f->self = std::move(f->self).resume();
    s_current = previous;
    if (!f->self) {   // the run function has returned
        s_alive.removeAll(this);
        m_fiber.reset();
    }
}

void CoopThread::Kill()
{
    if (!m_fiber)
        return;
    if (s_current == this)
        throw CoopThreadKilled{};
    Fiber* f = m_fiber.get();
    f->killRequested = true;
    f->dueAt = 0;
    if (s_current) {
        // Another cooperative thread cannot switch into this one: the user-interface thread
        // unwinds it at its next turn.
        scheduleIdleRun();
        return;
    }
    if (!f->entered) {
        s_alive.removeAll(this);
        m_fiber.reset();
        return;
    }
    resume();
    scheduleIdleRun();
}

void CoopThread::suspendCurrentFor(qint64 microseconds)
{
    CoopThread* t = s_current;
    if (!t)
        return;
    Fiber* f = t->m_fiber.get();
    if (f->killRequested)
        throw CoopThreadKilled{};
    f->dueAt = Platform::Microseconds() + std::max<qint64>(0, microseconds);
    f->caller = std::move(f->caller).resume();
    if (f->killRequested)
        throw CoopThreadKilled{};
}

void CoopThread::runDueThreads()
{
    if (s_current || Platform::quitRequested())
        return;   // only the user-interface thread switches into threads, and not while quitting
    const qint64 now = Platform::Microseconds();
    const QList<CoopThread*> due = s_alive;
    for (CoopThread* t : due) {
        if (!s_alive.contains(t) || !t->m_fiber)
            continue;
        if (t->m_fiber->dueAt <= now)
            t->resume();
    }
    scheduleIdleRun();
}

qint64 CoopThread::nextDueTime()
{
    qint64 next = -1;
    for (CoopThread* t : s_alive) {
        if (t->m_fiber && (next < 0 || t->m_fiber->dueAt < next))
            next = t->m_fiber->dueAt;
    }
    return next;
}
