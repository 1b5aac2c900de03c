/*
 * Builds the application and main window, then hands control to the event loop, whose result
 * becomes the exit code.
 */
#include "help/RavIdidGlobals.h"
#include "link/App.h"
#include "link/FileTypes1.h"
#include "mainwindow/Window1.h"

#include <QTimer>

int main(int argc, char** argv)
{
    FileTypes1::_Initialize();
    App app(argc, argv);
    Window1::installFactory();
    App::setOpenHandler(RavIdidGlobals::OpenHandler);
    Window1* window = Window1::instance();
    window->show();
    // Queued, so it runs once exec() dispatches events, after show().
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    return app.exec();
}
