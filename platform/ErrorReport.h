#pragma once
// The unhandled-error report: an error that escapes an event handler or an action run for the
// serial line ends here instead of in a crash. A handler unwound because the program quits
// (ApplicationQuitting, platform/Platform.h) ends silently.
//
// The report is logged as a warning and handed to a sink: the one a test installs, else the
// program's (platformui/Application shows the report in a message box).

#include <QString>
#include <functional>

namespace Platform {

void reportUnhandledError(const QString& what);
// Tests capture reports here; an empty sink removes it.
void setUnhandledErrorSink(std::function<void(const QString&)> sink);
// How the program shows a report when no test sink is installed.
void setUnhandledErrorPresenter(std::function<void(const QString&)> presenter);

// Runs f and reports any error escaping it; returns false when one did.
bool guarded(const std::function<void()>& f);

// A handler for Qt to call (a signal's slot) that ends its own errors as guarded() does. Qt's
// widget and GUI libraries are built without exception support: an exception passing through
// them skips their clean-up (a button's guard on itself stays allocated, a state set for the
// call stays set), so a handler that can wait, and so unwind when the program quits, stops the
// unwinding before it returns to Qt. Args: the signal's arguments the handler takes.
//   connect(button, &QAbstractButton::clicked, this, Platform::guardedSlot([this] { Save(); }));
template <typename... Args, typename F>
auto guardedSlot(F f)
{
    return [f = std::move(f)](Args... args) { guarded([&] { f(args...); }); };
}

}   // namespace Platform
