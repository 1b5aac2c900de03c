/*
 * Sets the application's name and version, fetches the menu bar and forwards waits and version
 * queries to the platform and global services. The open event sets the help folder before it runs
 * the installed handler.
 */
#include "shell/App.h"
#include "link/Globals.h"
#include "platform/Platform.h"
#include "shell/MenuBar1.h"

#include <QDir>

#ifndef WQP_VERSION
// Used only when the build does not define a version.
#define WQP_VERSION "1.0.0"
#endif

namespace {
// One handler for the whole process; setting another replaces it.
std::function<void()> g_openHandler;
}

App::App(int& argc, char** argv) : Platform::Application(argc, argv)
{
    setApplicationName(QStringLiteral("WQP640 Utility"));
    setApplicationVersion(QStringLiteral(WQP_VERSION));
    m_menuBar = MenuBar1::instance();
}

App::~App() = default;

App* App::instance() { return qobject_cast<App*>(QCoreApplication::instance()); }

void App::DoEvents(int ms) { Platform::DoEvents(ms); }

void App::SleepCurrentThread(int ms) { Platform::SleepCurrentThread(ms); }

QString App::ShortVersion() { return Globals::ShortVersion(); }

QFileInfo App::ExecutableFile() { return QFileInfo(QCoreApplication::applicationFilePath()); }

void App::setAutoQuit(bool on) { setQuitOnLastWindowClosed(on); }

bool App::AutoQuit() const { return quitOnLastWindowClosed(); }

void App::setOpenHandler(std::function<void()> handler) { g_openHandler = std::move(handler); }

// For /opt/tool/bin/app this gives /opt/tool/Resources/Help, whatever the current directory.
QString App::helpFolderPath()
{
    QDir contents = ExecutableFile().dir();   // bin
    contents.cdUp();                          // the program's root
    return contents.filePath(QStringLiteral("Resources/Help"));
}

void App::Event_Open()
{
    Globals::appHelpFolder = QDir(helpFolderPath());
    if (g_openHandler)
        g_openHandler();
}
