/*
 * Turns a request for a page or a search into a newly set up help window. Both forms of Run go
 * through newWindow, which closes the open window, copies the engine's settings and gives up on a
 * start error. The page or results are then opened, and placeWindow applies the bounds shared
 * through RavIdidGlobals.
 */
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
    const QRect main = Window1Api::current().Bounds();
    // With the main window's corner at (100, 50), the first help window gets left 180 and top 130.
    RavIdidGlobals::UHelpTop = main.top() + 80;
    RavIdidGlobals::UHelpLeft = main.left() + 80;
    IconCategory = Pictures::bookblue();
    IconCategoryOpen = Pictures::bookblueopen();
    IconPage = Pictures::docwhite();
    // With no folder set, HelpFolder stays a default QDir, which means the current directory.
    if (Globals::appHelpFolder)
        HelpFolder = *Globals::appHelpFolder;
}

RavIdidViewer* RavIdidEngine::newWindow()
{
    if (RavIdidViewer* open = RavIdidViewer::current())
        open->close();
    auto* window = new RavIdidViewer;
    window->UseFullTextSearch = UseFullTextSearch;
    window->ShowSearchHighlights = ShowSearchHighlights;
    window->ShowPrintButton = ShowPrintButton;
    window->IconCategory = IconCategory;
    window->IconCategoryOpen = IconCategoryOpen;
    window->IconPage = IconPage;
    window->FontName = FontName;
    window->AltFont = AltFont;
    window->FontSize = FontSize;
    window->HelpFolder = HelpFolder;
    window->setWindowTitle(HelpTitle);
    window->HomePage = HelpFolder.filePath(HomePage);
    window->CustomizeHelp();
    // Closed without reaching show(); the null result makes Run skip both opening and placing.
    if (window->StartError) {
        window->close();
        return nullptr;
    }
    window->show();
    return window;
}

// The new window goes where the last one was, unless it keeps its designed place.
void RavIdidEngine::placeWindow(RavIdidViewer* window) const
{
    if (!AutoSet)
        window->setGeometry(int(RavIdidGlobals::UHelpLeft), int(RavIdidGlobals::UHelpTop),
                            int(RavIdidGlobals::UHelpWidth), int(RavIdidGlobals::UHelpHeight));
}

void RavIdidEngine::Run(const QString& pageFile)
{
    if (RavIdidViewer* window = newWindow()) {
        window->OpenPage(pageFile);
        placeWindow(window);
    }
}

void RavIdidEngine::Run(const Query& query)
{
    if (RavIdidViewer* window = newWindow()) {
        window->OpenSearch(query.text);
        placeWindow(window);
    }
}

void RavIdidEngine::RunScript(const QString&) { }
