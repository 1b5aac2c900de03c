/*
 * Opens the secondary windows and help pages. Windows are fetched through instance() and handed to
 * SingleWindows::bringUp, while erasing memories goes through its own run().
 */
#include "mainwindow/SecondaryWindows.h"
#include "dialogs/CommandMacroWin.h"
#include "dialogs/EraseMemories.h"
#include "dialogs/FaultTableDialog.h"
#include "dialogs/PerBandConfig.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "windows/SingleWindow.h"

namespace SecondaryWindows {

using SingleWindows::bringUp;

void showPerBandConfig()
{
    // When instance() gives null, nothing opens.
    if (PerBandConfig* dialog = PerBandConfig::instance())
        bringUp(dialog);
}

void showFaultTable()
{
    if (FaultTableDialog* table = FaultTableDialog::instance())
        bringUp(table);
}

void runEraseMemories() { EraseMemories::run(); }

void showMacroEditor() { bringUp(CommandMacroWin::instance()); }

void runHelp(const QString& pageName)
{
    // Without a help engine the request is dropped.
    if (RavIdidEngine* engine = RavIdidGlobals::RavIdid)
        engine->Run(engine->HelpFolder.filePath(pageName));
}

}   // namespace SecondaryWindows
