#include "app/Program.h"
#include "config/FileTypes1.h"
#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "help/RavIdidGlobals.h"
#include "link/LinkServices.h"
#include "link/Progress.h"
#include "mainwindow/Window1.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/Application.h"
#include "shell/App.h"
#include "windows/ProgressWin.h"

#include <QScopeGuard>
#include <QTimer>

int runProgram(int& argc, char** argv, const std::function<void()>& started)
{
    FileTypes1::Initialize();
    FTPEnvironment::Install(&programFtpEnvironment());
    App app(argc, argv);
    // The tuner's line belongs to the run; the main window shows the activity log and the
    // progress window the long runs' progress.
    SerialPort line;
    LinkServices::installSerial(&line);
    installProgress(&ProgressWin::report());
    const auto uninstall = qScopeGuard([&line] {
        LinkServices::uninstallSerial(&line);
        uninstallProgress(&ProgressWin::report());
    });
    App::setOpenHandler(RavIdidGlobals::OpenHandler);
    if (started)
        started();
    // The start-up runs before the event loop; quitting while it waits ends it (and the program)
    // here, as it ends any handler at the event dispatch.
    Platform::guarded([] { Window1::instance()->show(); });
    if (Platform::quitRequested())
        return 0;
    QTimer::singleShot(0, &app, [&app] { app.Event_Open(); });
    return app.exec();
}
