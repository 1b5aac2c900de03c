/*
 * Turns exceptions that escape a callback into a logged report. guarded() runs the callback and
 * sorts what escapes: thread-kill and quit unwinding end without a report, anything else goes to
 * reportUnhandledError(), which hands the text to one of two process-wide callbacks.
 */
#include "platform/ErrorReport.h"
#include "platform/CoopThread.h"
#include "platform/Platform.h"

#include <QDebug>

#include <exception>

namespace {
std::function<void(const QString&)> g_errorSink;
std::function<void(const QString&)> g_presenter;
}   // namespace

namespace Platform {

void setUnhandledErrorSink(std::function<void(const QString&)> sink) { g_errorSink = std::move(sink); }

void setUnhandledErrorPresenter(std::function<void(const QString&)> presenter) { g_presenter = std::move(presenter); }

void reportUnhandledError(const QString& what)
{
    qWarning().noquote() << "Unhandled error:" << what;
    // A set sink hides the presenter; with neither set, the warning above is the whole report.
    if (g_errorSink)
        g_errorSink(what);
    else if (g_presenter)
        g_presenter(what);
}

bool guarded(const std::function<void()>& f)
{
    try {
        // An empty f throws std::bad_function_call here, so it is reported and gives false.
        f();
        return true;
    } catch (const CoopThreadKilled&) {
        // Caught ahead of catch (...), which would report this unwinding as an unknown error and
        // stop it.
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

}   // namespace Platform
