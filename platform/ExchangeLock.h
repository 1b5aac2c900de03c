#pragma once
// The serial line carries one exchange at a time.
//
// Every whole exchange with the tuner (discard or flush, write, wait, read) holds the line
// through an ExchangeGuard. The holder may take it again (the steps of one exchange, or one
// operation made of many). Waits inside an exchange let events run, so a click or a timer can
// run its handler while an exchange waits: such a handler must not start an exchange there. It
// asks for the line with whenFree(), and its action runs once the line is free, from the event
// loop, doing what is wanted at that moment.
//
// The cooperative poll thread waits for the line when somebody else holds it, and lets the
// user-interface thread go first: an action waiting in whenFree() or a user-interface wait for
// the line runs before the thread's next exchange.
//
// Taking the line from a handler that runs inside another exchange's wait (or inside the user
// interface's wait for the line) is a programming error: lock() reports it with a warning and
// throws std::logic_error, so the nested exchange never reaches the tuner.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class CoopThread;

class ExchangeLock {
public:
    static ExchangeLock& line();

    // Runs `action` at once when the caller may start an exchange here (mayStartHere()).
    // Otherwise queues it; queued actions run in order from the event loop as soon as the line
    // is free, in the order they were asked for. A later request with the same context and the
    // same non-empty key replaces a queued one and takes the later place, so the action that runs
    // is the last one asked for, after everything asked for before it; requests with an empty
    // key never replace each other. A queued action is dropped when its context is
    // destroyed first (a null context never drops it), and all are dropped when the program
    // quits. Errors escaping a queued action get the unhandled-error report.
    void whenFree(QObject* context, const QString& key, std::function<void()> action);

    // True when code running here may start an exchange now: nothing holds the line, nothing
    // waits for it, and no action is queued; or the line is held by this very context at this
    // event-loop level (the holder itself).
    bool mayStartHere() const;

    // True while an exchange holds the line.
    bool isHeld() const { return m_count > 0; }
    // True when the current context holds the line.
    bool heldByCurrent() const;
    // True when nobody holds the line, waits for it or has an action queued for it.
    bool isFree() const;
    // Queued actions (tests and diagnostics).
    int pendingCount() const { return int(m_pending.size()); }

    void lock();
    void unlock();

    // Drops every queued action (the program quits).
    void dropPending() { m_pending.clear(); }

    // Calls f whenever the line becomes free (isFree()), for as long as context lives.
    void onFree(QObject* context, std::function<void()> f);

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        QString key;
        std::function<void()> action;
    };
    struct Listener {
        QPointer<QObject> context;
        std::function<void()> f;
    };
    bool isNestedUserInterfaceAttempt() const;
    void released();
    void schedulePending();
    void runPending();
    void announceFree();

    QList<Pending> m_pending;
    QList<Listener> m_listeners;
    CoopThread* m_owner = nullptr;   // nullptr: the user-interface thread
    int m_count = 0;
    int m_userInterfaceWaiting = 0;   // waits of the user-interface thread for the line
    int m_userInterfaceLevel = -1;    // event-loop level of the outermost user-interface holder or waiter
    bool m_runScheduled = false;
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
