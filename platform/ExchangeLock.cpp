#include "platform/ExchangeLock.h"
#include "platform/CoopThread.h"
#include "platform/Platform.h"

ExchangeLock& ExchangeLock::line()
{
    static ExchangeLock lock;
    return lock;
}

bool ExchangeLock::heldByCurrent() const
{
    return m_count > 0 && m_owner == CoopThread::current();
}

void ExchangeLock::lock()
{
    CoopThread* me = CoopThread::current();
    if (me) {
        while ((m_count > 0 && m_owner != me) || (m_count == 0 && m_userInterfaceWaiting > 0))
            CoopThread::suspendCurrentFor(1000);
    } else if (m_count > 0 && m_owner != me) {
        ++m_userInterfaceWaiting;
        try {
            while (m_count > 0 && m_owner != me)
                Platform::DoEvents(1);
        } catch (...) {
            --m_userInterfaceWaiting;
            throw;
        }
        --m_userInterfaceWaiting;
    }
    m_owner = me;
    ++m_count;
}

void ExchangeLock::unlock()
{
    if (m_count > 0 && --m_count == 0) {
        m_owner = nullptr;
        m_listeners.removeIf([](const Listener& l) { return l.context.isNull(); });
        const QList<Listener> listeners = m_listeners;
        for (const Listener& l : listeners) {
            if (l.context)
                l.f();
        }
    }
}

void ExchangeLock::onRelease(QObject* context, std::function<void()> f)
{
    m_listeners.append({context, std::move(f)});
}
