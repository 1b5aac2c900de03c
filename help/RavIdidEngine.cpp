#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "windows/Pictures.h"

RavIdidEngine::RavIdidEngine()
{
    AutoSet = false;
    RavIdidGlobals::UHelpWidth = 800;
    RavIdidGlobals::UHelpHeight = 400;
    const QRect main = Window1Api::instance().Bounds();   // creates the main window when needed
    RavIdidGlobals::UHelpTop = main.top() + 80;
    RavIdidGlobals::UHelpLeft = main.left() + 80;
    IconCategory = Pictures::bookblue();
    IconCategoryOpen = Pictures::bookblueopen();
    IconPage = Pictures::docwhite();
    if (Globals::appHelpFolder)
        HelpFolder = *Globals::appHelpFolder;
}

void RavIdidEngine::Run(const QString& pageFile)
{
    if (RavIdidViewer* open = RavIdidViewer::current())
        open->close();
    auto* window = new RavIdidViewer;
    window->setWindowTitle(HelpTitle);
    window->show();
    window->OpenPage(pageFile);
    if (!AutoSet)
        window->setGeometry(int(RavIdidGlobals::UHelpLeft), int(RavIdidGlobals::UHelpTop),
                            int(RavIdidGlobals::UHelpWidth), int(RavIdidGlobals::UHelpHeight));
}

void RavIdidEngine::RunScript(const QString&) {}
