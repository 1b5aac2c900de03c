// An error that escapes an event handler ends in the unhandled-error report, not in a crash,
// and the program goes on running events. Quitting while a handler waits unwinds that handler
// without a report and ends the event loop.

#include "platform/Platform.h"
#include "platformui/Application.h"

#include <QTimer>
#include <QtTest>
#include <stdexcept>

int main(int argc, char** argv)
{
    Platform::Application app(argc, argv);
    QStringList reports;
    Platform::setUnhandledErrorSink([&](const QString& what) { reports << what; });

    bool laterEventRan = false;
    QTimer::singleShot(0, &app, [] { throw std::runtime_error("index out of range"); });
    QTimer::singleShot(10, &app, [&] { laterEventRan = true; });
    QTimer::singleShot(50, &app, &QCoreApplication::quit);
    app.exec();

    const bool reported = reports == QStringList{QStringLiteral("index out of range")} && laterEventRan;
    std::printf("%s: error report\n", reported ? "PASS" : "FAIL");

    // The handler waits far longer than the program lives; the run would end only through the
    // fallback exit (code 7) if the quit did not end the wait and the loop.
    bool handlerResumed = false;
    QTimer::singleShot(0, &app, [&] {
        QTimer::singleShot(10, &app, [] { Platform::quitApplication(); });
        Platform::DoEvents(5000);
        handlerResumed = true;
    });
    QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(7); });
    const int code = app.exec();
    const bool quit = code == 0 && !handlerResumed && reports.size() == 1;
    std::printf("%s: quitting during a wait\n", quit ? "PASS" : "FAIL");
    return reported && quit ? 0 : 1;
}
