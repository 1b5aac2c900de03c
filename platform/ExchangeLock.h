#pragma once
// The serial line carries one exchange at a time.
//
// Every whole exchange with the tuner (discard or flush, write, wait, read) holds the line's lock
// through an ExchangeGuard. A second context that wants the line waits: the user-interface thread
// keeps running events (so a cooperative thread holding the line can finish), a cooperative
// thread yields. The holder may take the lock again (nested exchanges of one context). A
// cooperative thread that finds the line free while the user-interface thread waits for it
// lets that wait go first, so a click never waits behind a whole run of exchanges.

#include <QList>
#include <QPointer>
#include <QObject>
#include <functional>

class CoopThread;

class ExchangeLock {
public:
    static ExchangeLock& line();

    void lock();
    void unlock();
    bool isHeld() const { return m_count > 0; }
    // True when the current context holds the lock.
    bool heldByCurrent() const;

    // Calls f whenever the line becomes free, for as long as context lives.
    void onRelease(QObject* context, std::function<void()> f);

private:
    struct Listener {
        QPointer<QObject> context;
        std::function<void()> f;
    };
    QList<Listener> m_listeners;
    CoopThread* m_owner = nullptr;   // nullptr: the user-interface thread
    int m_count = 0;
    int m_userInterfaceWaiting = 0;  // waits of the user-interface thread for the line
};

class ExchangeGuard {
public:
    explicit ExchangeGuard(ExchangeLock& lock = ExchangeLock::line()) : m_lock(lock) { m_lock.lock(); }
    ~ExchangeGuard() { m_lock.unlock(); }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    ExchangeLock& m_lock;
};
