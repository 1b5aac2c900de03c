#pragma once
// The application base: delivers events and turns an error that escapes an event handler into
// the unhandled-error report instead of a crash. A handler unwound because the program quits
// (ApplicationQuitting, platform/Platform.h) ends there silently.

#include <QApplication>
#include <exception>
#include <functional>

namespace Platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Shows the report of an error that escaped an event handler. Tests may capture reports.
void reportUnhandledError(const QString& what);
void setUnhandledErrorSink(std::function<void(const QString&)> sink);

// Runs f and reports any error escaping it; returns false when one did.
bool guarded(const std::function<void()>& f);

} // namespace Platform
