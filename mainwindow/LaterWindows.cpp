/*
 * Shows and raises the per-band dialog and runs help pages; when the dialog or the help engine is
 * null, the call does nothing.
 */
#include "mainwindow/LaterWindows.h"
#include "dialogs/PerBandConfig.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"

namespace LaterWindows {

void showPerBandConfig()
{
    if (PerBandConfig* dialog = PerBandConfig::instance()) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void showFaultTable() {}

void runEraseMemories() {}

void showMacroEditor() {}

void runHelp(const QString& pageName)
{
    // The page name is resolved inside the engine's help folder.
    if (RavIdidEngine* engine = RavIdidGlobals::RavIdid)
        engine->Run(engine->HelpFolder.filePath(pageName));
}

} // namespace LaterWindows
