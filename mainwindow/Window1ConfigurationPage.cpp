// The "Configuration" page's handlers: each opens the window or runs the operation it names.

#include "config/SaveRestoreWQP640Config.h"
#include "mainwindow/SecondaryWindows.h"
#include "mainwindow/Window1.h"
#include "platform/ExchangeLock.h"
#include "platform/SerialPort.h"
#include "platformui/TabPanel.h"
#include "windows/OkCancelMessageBox.h"

// ---- "Configuration" page ---------------------------------------------------------------------
// The tab panel stays disabled while an action runs, so no page change starts or stops the
// Operate polling meanwhile.

void Window1::PerBandConfigButton_Action()
{
    TabPanel1()->setEnabled(false);
    SecondaryWindows::showPerBandConfig();
    TabPanel1()->setEnabled(true);
}

// A save or a restore is one operation on the line: nothing else talks to the tuner between its
// exchanges (a request made meanwhile, from the per-band dialog say, runs after it).
void Window1::SaveConfigButton_Action()
{
    TabPanel1()->setEnabled(false);
    {
        ExchangeGuard line;
        Serial1().Flush();
        SaveRestoreWQP640Config::Save();
    }
    TabPanel1()->setEnabled(true);
}

void Window1::RestoreConfigButton_Action()
{
    TabPanel1()->setEnabled(false);
    {
        ExchangeGuard line;
        Serial1().Flush();
        SaveRestoreWQP640Config::Restore();
    }
    TabPanel1()->setEnabled(true);
}

void Window1::DisplayFaultTableButton_Action()
{
    TabPanel1()->setEnabled(false);
    SecondaryWindows::showFaultTable();
    TabPanel1()->setEnabled(true);
}

void Window1::EraseMemoriesButton_Action()
{
    TabPanel1()->setEnabled(false);
    SecondaryWindows::runEraseMemories();
    TabPanel1()->setEnabled(true);
}

void Window1::ResetButton_Action()
{
    TabPanel1()->setEnabled(false);
    OkCancelMessageBox::instance()->ShowModal();
    TabPanel1()->setEnabled(true);
}
