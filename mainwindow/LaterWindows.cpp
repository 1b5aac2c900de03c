#include "mainwindow/LaterWindows.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"

namespace LaterWindows {

void showPerBandConfig() {}

void showFaultTable() {}

void runEraseMemories() {}

void showMacroEditor() {}

void runHelp(const QString& pageName)
{
    if (RavIdidEngine* engine = RavIdidGlobals::RavIdid)
        engine->Run(engine->HelpFolder.filePath(pageName));
}

} // namespace LaterWindows
