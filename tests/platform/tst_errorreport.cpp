// An error that escapes an event handler ends in the unhandled-error report, not in a crash,
// and the program goes on running events.

#include "platform/Application.h"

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

    const bool ok = reports == QStringList{QStringLiteral("index out of range")} && laterEventRan;
    std::printf("%s: error report\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
