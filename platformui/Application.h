#pragma once
// The application base: delivers events and turns an error that escapes an event handler into
// the unhandled-error report (platform/ErrorReport.h), which it shows in a message box, instead
// of a crash. A handler unwound because the program quits (ApplicationQuitting,
// platform/Platform.h) ends there silently.

#include "platform/ErrorReport.h"

#include <QApplication>

namespace Platform {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}   // namespace Platform
