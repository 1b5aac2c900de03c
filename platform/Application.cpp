#include "platform/Application.h"
#include "platform/CoopThread.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <QDebug>

namespace {
std::function<void(const QString&)> g_errorSink;
bool g_reporting = false;
}

namespace Platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) { setQuitEndsEventLoops(true); }

bool Application::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void setUnhandledErrorSink(std::function<void(const QString&)> sink) { g_errorSink = std::move(sink); }

void reportUnhandledError(const QString& what)
{
    qWarning().noquote() << "Unhandled error:" << what;
    if (g_errorSink) {
        g_errorSink(what);
        return;
    }
    if (g_reporting || quitRequested())
        return;   // one report at a time, and none once the program is ending
    g_reporting = true;
    MessageRequest request;
    request.kind = MessageRequest::Stop;
    request.message = QStringLiteral("An unhandled error has occurred.");
    request.explanation = what;
    showMessage(request);
    g_reporting = false;
}

bool guarded(const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (const CoopThreadKilled&) {
        if (CoopThread::current())
            throw;   // unwinding a cooperative thread: let it reach the thread's top
        return true;
    } catch (const ApplicationQuitting&) {
        if (CoopThread::current())
            throw;
        return true;   // the program is ending: the handler's waits have unwound it
    } catch (const std::exception& e) {
        reportUnhandledError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUnhandledError(QStringLiteral("Unknown error"));
    }
    return false;
}

} // namespace Platform
