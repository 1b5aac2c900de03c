#pragma once
// Events, time and pauses, as the rest of the program uses them.
//
// The program runs on one user-interface thread. Waits are real waits: they keep the event loop
// (or, for sleeps, the cooperative threads) running. A cooperative thread (CoopThread) never runs
// the event loop itself; its waits suspend it and hand control back to the user-interface thread.

#include <QtGlobal>

namespace Platform {

// Lets pending events run. ms < 0: runs what is pending once and returns without waiting.
// ms >= 0: keeps running events (and due cooperative threads) for about ms milliseconds.
// Inside a cooperative thread it suspends the thread for that time instead.
void DoEvents(int ms = -1);

// Pauses the caller for ms milliseconds. On the user-interface thread no events run, but the
// cooperative threads do. Inside a cooperative thread it suspends the thread.
void SleepCurrentThread(int ms);

// Lets other threads run once, without a pause.
void YieldToNextThread();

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

} // namespace Platform
