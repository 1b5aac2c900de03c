/*
 * Registers the platform's hooks when the application is constructed, then runs each event
 * delivery under a guard. Unhandled errors go to the presenter registered here, which shows them
 * in a stop message.
 */
#include "platformui/Application.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"
#include "platformui/QuitKey.h"

namespace {

bool g_reporting = false;

void showReport(const QString& what)
{
    if (g_reporting || Platform::quitRequested())
        return;   // one report at a time, and none once the program is ending
    // Set before the message is shown, so an error reported meanwhile is dropped.
    g_reporting = true;
    Platform::MessageRequest request;
    request.kind = Platform::MessageRequest::Stop;
    request.message = QStringLiteral("An unhandled error has occurred.");
    request.explanation = what;
    Platform::showMessage(request);
    g_reporting = false;
}

}   // namespace

namespace Platform {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitEndsEventLoops(true);
    installDialogPresenter();
    setUnhandledErrorPresenter(showReport);
    setQuitKeyHandler(QKeySequence(), {});
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Stays false when the handler is unwound before it returns, so the event then counts as not
    // handled.
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}   // namespace Platform
