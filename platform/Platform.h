#pragma once
// Events, time and pauses, as the rest of the program uses them.
//
// The program runs on one user-interface thread. Waits are real waits: they keep the event loop
// (or, for sleeps, the cooperative threads) running. A cooperative thread (CoopThread) never runs
// the event loop itself; its waits suspend it and hand control back to the user-interface thread.

#include <QtGlobal>

#include <functional>

class QEvent;
class QObject;

namespace Platform {

// Lets pending events run. ms < 0: runs what is pending once and returns without waiting.
// ms >= 0: keeps running events (and due cooperative threads) for about ms milliseconds.
// Inside a cooperative thread it suspends the thread for that time instead.
void DoEvents(int ms = -1);

// DoEvents(ms) that is over as soon as `done` holds: the condition is tested before every turn
// of the wait and whenever an event handler calls wakeWait(). Inside a cooperative thread it
// waits the whole time.
void DoEventsUntil(int ms, const std::function<bool()>& done);
// Has the innermost DoEventsUntil under way test its condition at once. Does nothing when no
// such wait is running (its next turn tests the condition anyway).
void wakeWait();

// How deeply the user-interface thread is nested in event processing: 0 outside any event loop,
// 1 in the application's loop, one more for every wait, modal window or menu that runs events
// inside it. Code at a deeper level runs inside the wait of code at a shallower one.
int eventLoopLevel();

// Pauses the caller for ms milliseconds. On the user-interface thread no events run (unless a
// BusyWaits lives, below), but the cooperative threads do. Inside a cooperative thread it suspends the thread.
void SleepCurrentThread(int ms);

// Lets other threads run once, without a pause.
void YieldToNextThread();

// A long exchange whose waits hold up the user interface (the link identification). While one
// lives, the sleeps and yields of the user-interface thread still run the pending events (a
// yield at most every few milliseconds), with the user's input kept out: windows are drawn, a
// window's close request is delivered as usual, and the Quit key (set below) calls the quit-key
// handler; every other key, click or wheel turn is dropped (a window that a handler opens
// meanwhile with an event loop of its own, a message box, takes its input as usual, and so does
// a window that setInputWhileBusy names). Nests. Inside a cooperative thread it changes nothing.
class BusyWaits {
public:
    BusyWaits();
    ~BusyWaits();
    BusyWaits(const BusyWaits&) = delete;
    BusyWaits& operator=(const BusyWaits&) = delete;

private:
    bool m_counted;
};
// The windows whose input busy waits still deliver: `takes` tells whether an input event for
// `receiver` belongs to one. A window whose own work waits on the identification keeps its way
// out ("Cancel", Escape) within reach. Which windows those are belongs to the widget part
// (platformui/BusyInput.h), which sets it.
void setInputWhileBusy(std::function<bool(const QObject* receiver)> takes);
// The program's Quit key and what it does during busy waits. isQuitKey tells whether a key event
// (a key press or a shortcut override) is the Quit key; handler runs then, or quitApplication()
// when it is empty (the main window's Quit closes its windows first). Key events belong to the
// windows: platformui/QuitKey sets both from a key sequence. Until then no key quits.
void setQuitKey(std::function<bool(const QEvent*)> isQuitKey, std::function<void()> handler);
// What the Quit key does wherever it is pressed: the handler set above, or quitApplication().
// Nothing once the program is quitting.
void quitByKey();

// Ending the program. quitApplication() marks the program as quitting and tells every event
// loop to exit. From then on every wait above (DoEvents, SleepCurrentThread, YieldToNextThread,
// also one already under way) throws ApplicationQuitting, which unwinds its caller up to the
// handler that Qt called (Platform::guardedSlot, platform/ErrorReport.h), the event dispatch
// (Application::notify) or the top of a cooperative thread, where it ends silently; actions
// waiting for the serial line are dropped and the serial ports write nothing more. Safe to call
// more than once.
struct ApplicationQuitting { };
void quitApplication();
bool quitRequested();
// Throws ApplicationQuitting once the program is quitting.
void throwIfQuitting();
// Whether quitApplication() tells the event loops to exit. The program's application object
// (Application) turns it on; test programs leave it off, since an exit request stays with the
// thread for good, and call resetQuitForTests() after a case that quit.
void setQuitEndsEventLoops(bool on);
void resetQuitForTests();

// A counter of 60 ticks per second (scaled by the time scale).
qint64 Ticks();

// A microsecond clock (real time, never scaled).
qint64 Microseconds();

// Time scale for tests: every pause and every tick limit runs this many times as long
// (0.1 makes them ten times shorter). Default 1.
double timeScale();
void setTimeScale(double scale);

// A pause of ms milliseconds as the time scale makes it.
int scaledMs(int ms);

}   // namespace Platform
