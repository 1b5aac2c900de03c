#pragma once
// The program's Quit key where the Quit item's shortcut does not reach: during busy waits
// (Platform::BusyWaits, platform/Platform.h) and in our modal windows. The platform's standard
// Quit, and Ctrl+Q or the key given.

#include <QKeySequence>
#include <functional>

namespace Platform {

// The Quit key and what it does during busy waits and in modal windows: quitApplication() unless
// a handler is set (the main window's Quit, which closes its windows first). An empty key keeps
// the key set before (Ctrl+Q at first). The application object (Application) sets Ctrl+Q and no
// handler.
void setQuitKeyHandler(const QKeySequence& key, std::function<void()> handler);

}   // namespace Platform
