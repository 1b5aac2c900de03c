#pragma once
// Waiting in tests for what the program does while events run.

#include "platform/Platform.h"

#include <QElapsedTimer>

// Lets events (and cooperative threads) run until pred() holds; false after `ms` real ms.
template <typename Pred>
bool waitUntil(Pred pred, int ms = 8000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > ms)
            return false;
        Platform::DoEvents(1);
    }
    return true;
}
