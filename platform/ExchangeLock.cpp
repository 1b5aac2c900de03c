#include "platform/ExchangeLock.h"
#include "platform/CoopThread.h"
#include "platform/ErrorReport.h"
#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDebug>

#include <stdexcept>

ExchangeLock& ExchangeLock::line()
{
    static ExchangeLock lock;
    return lock;
}

bool ExchangeLock::heldByCurrent() const { return m_count > 0 && m_owner == CoopThread::current(); }

bool ExchangeLock::isFree() const { return m_count == 0 && m_userInterfaceWaiting == 0 && m_pending.isEmpty(); }

bool ExchangeLock::mayStartHere() const
{
    if (m_count == 0)
        return isFree();
    if (CoopThread* me = CoopThread::current())
        return m_owner == me;
    return m_owner == nullptr && Platform::eventLoopLevel() == m_userInterfaceLevel;
}

// The user-interface thread holds the line, or waits for it, further out: the caller is a
// handler that runs inside that exchange's wait.
bool ExchangeLock::isNestedUserInterfaceAttempt() const
{
    return !CoopThread::current() && m_userInterfaceLevel >= 0 && Platform::eventLoopLevel() > m_userInterfaceLevel;
}

void ExchangeLock::lock()
{
    if (CoopThread* me = CoopThread::current()) {
        // The user interface goes first: its waits and its queued actions come before this
        // thread's next exchange.
        while ((m_count > 0 && m_owner != me) || (m_count == 0 && (m_userInterfaceWaiting > 0 || !m_pending.isEmpty())))
            CoopThread::suspendCurrentFor(1000);
        m_owner = me;
        ++m_count;
        return;
    }

    if (isNestedUserInterfaceAttempt()) {
        static const char* const what =
            "An exchange with the tuner was started inside another exchange's wait; it must ask for the line with "
            "ExchangeLock::whenFree";
        qWarning().noquote() << what;
        throw std::logic_error(what);
    }

    if (m_count > 0 && m_owner != nullptr) {
        // A cooperative thread holds the line: wait for the end of its exchange, letting events
        // (and the thread) run.
        if (m_userInterfaceWaiting == 0)
            m_userInterfaceLevel = Platform::eventLoopLevel();
        ++m_userInterfaceWaiting;
        try {
            while (m_count > 0)
                Platform::DoEvents(1);
        } catch (...) {
            if (--m_userInterfaceWaiting == 0) {
                if (m_count == 0)
                    released();
                else
                    m_userInterfaceLevel = -1;   // the thread's unlock() frees the line
            }
            throw;
        }
        --m_userInterfaceWaiting;
    }
    if (m_count == 0)
        m_userInterfaceLevel = Platform::eventLoopLevel();
    m_owner = nullptr;
    ++m_count;
}

void ExchangeLock::unlock()
{
    if (m_count <= 0 || --m_count > 0)
        return;
    m_owner = nullptr;
    if (m_userInterfaceWaiting > 0)
        return;   // the waiting user interface takes the line next
    released();
}

// Nobody holds the line or waits for it any more: the queued actions run next, or the line is
// free.
void ExchangeLock::released()
{
    m_userInterfaceLevel = -1;
    if (!m_pending.isEmpty())
        schedulePending();
    else
        announceFree();
}

void ExchangeLock::whenFree(QObject* context, const QString& key, std::function<void()> action)
{
    if (Platform::quitRequested() || !action)
        return;
    if (mayStartHere()) {
        action();
        return;
    }
    // A repeated request takes the place of the latest one: the older request leaves the queue,
    // so actions asked for in between run before it, as they were asked for before it.
    if (!key.isEmpty()) {
        m_pending.removeIf([&](const Pending& p) {
            return p.key == key && p.hasContext == (context != nullptr) && p.context == context;
        });
    }
    m_pending.append({context, context != nullptr, key, std::move(action)});
    schedulePending();
}

void ExchangeLock::schedulePending()
{
    if (m_runScheduled || !QCoreApplication::instance())
        return;
    m_runScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { runPending(); }, Qt::QueuedConnection);
}

void ExchangeLock::runPending()
{
    m_runScheduled = false;
    while (!m_pending.isEmpty()) {
        if (Platform::quitRequested()) {
            m_pending.clear();
            return;
        }
        if (m_count > 0 || m_userInterfaceWaiting > 0)
            return;   // the end of that exchange schedules the rest
        const Pending next = m_pending.takeFirst();
        if (next.hasContext && !next.context)
            continue;
        Platform::guarded(next.action);
    }
    if (isFree())
        announceFree();
}

void ExchangeLock::announceFree()
{
    m_listeners.removeIf([](const Listener& l) { return l.context.isNull(); });
    const QList<Listener> listeners = m_listeners;
    for (const Listener& l : listeners) {
        if (l.context)
            l.f();
    }
}

void ExchangeLock::onFree(QObject* context, std::function<void()> f) { m_listeners.append({context, std::move(f)}); }
