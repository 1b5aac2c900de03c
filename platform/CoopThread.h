#pragma once
// A cooperative thread: runs on the user-interface thread as a fiber of its own.
//
// It runs only while the user-interface thread waits (DoEvents, SleepCurrentThread) or idles in
// its event loop. Its own waits (Platform::DoEvents, SleepCurrentThread, YieldToNextThread) suspend
// it and resume it after their time. Kill unwinds its stack wherever it stands: destructors run
// and locks held through guards are released. An error escaping its run function is caught and
// ignored there.

#include <QObject>
#include <functional>
#include <memory>

class CoopThread : public QObject {
    Q_OBJECT
public:
    enum ThreadState { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

    explicit CoopThread(QObject* parent = nullptr);
    ~CoopThread() override;

    // The thread's body, run by Run() (the thread's Run event).
    void setRunFunction(std::function<void()> run);

    void setPriority(int priority) { m_priority = priority; }
    int priority() const { return m_priority; }

    // Starts the thread; it first runs at the next wait or idle moment of the user-interface
    // thread. Does nothing while it is already running.
    void Run();
    // Stops the thread, unwinding its stack. From inside the thread itself it unwinds at once.
    void Kill();
    // NotRunning, or Running (started and not finished).
    ThreadState State() const;
    bool isRunning() const { return State() != NotRunning; }

    // The cooperative thread whose code is running now, or nullptr on the user-interface thread.
    static CoopThread* current();

    // Internal: called by the platform's waits.
    static void suspendCurrentFor(qint64 microseconds);
    // Runs every thread that is due; user-interface thread only.
    static void runDueThreads();
    // Microsecond time at which the next thread is due, or -1 when none is alive.
    static qint64 nextDueTime();

private:
    struct Fiber;
    void resume();
    std::unique_ptr<Fiber> m_fiber;
    std::function<void()> m_run;
    int m_priority = 5;
};

// Thrown inside a cooperative thread to unwind it when it is killed. Code that catches every
// exception should let this one pass; if it is swallowed, the next wait throws it again.
struct CoopThreadKilled { };
