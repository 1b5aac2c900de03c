#include "mainwindow/SecondaryWindows.h"
#include "dialogs/CommandMacroWin.h"
#include "dialogs/EraseMemories.h"
#include "dialogs/FaultTableDialog.h"
#include "dialogs/PerBandConfig.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"

namespace SecondaryWindows {

namespace {
// Shown, restored when the user minimised it, and in front.
void bringUp(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

void showPerBandConfig()
{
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
    if (RavIdidEngine* engine = RavIdidGlobals::RavIdid)
        engine->Run(engine->HelpFolder.filePath(pageName));
}

} // namespace SecondaryWindows
