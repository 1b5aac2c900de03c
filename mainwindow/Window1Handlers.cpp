// The window's event handlers, menu handlers and methods.
//
// Handlers marked "TODO(logic)" are bound and reachable but do not yet do their work; the main
// window's logic, the firmware workflow and the help viewer fill them in.

#include "link/Globals.h"
#include "mainwindow/TabPanel.h"
#include "mainwindow/Window1.h"
#include "platform/CoopThread.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

// ---- Window-level controls, "Port" and "Firmware" pages -----------------------------------------

void Window1::DisplayStatus_Open() {}

void Window1::TabPanel1_Change()
{
    // TODO(logic): stop the Operate polling, remember the page in Globals::m_TabPanel, move the
    // focus, start polling on the "Operate" page.
}

void Window1::SerialPortMenu_Open() {}

void Window1::SerialPortMenu_Change()
{
    // TODO(logic): outside the start-up, reopen Serial1 on the chosen port.
}

void Window1::SerialPortMenu_Close() { m_Port = SerialPortMenu()->currentIndex(); }

void Window1::PortCheck_Action()
{
    // TODO(logic): open the port named in PortField, or close the port.
}

void Window1::PortCheck_Open() {}

void Window1::PortField_Open() {}

void Window1::PortField_TextChange() { bPortFieldChange = true; }

void Window1::PortField_LostFocus()
{
    // TODO(logic): apply an edited manual port name.
}

void Window1::DefaultButton_Action()
{
    // TODO(logic): set the default firmware folder and check it.
}

void Window1::BrowseButton_Action()
{
    // TODO(logic): let the user choose the firmware folder.
}

bool Window1::FolderPath_KeyDown(const QString& key)
{
    // TODO(logic): check a typed folder on Return, Enter or Tab.
    Q_UNUSED(key);
    return false;
}

void Window1::GetRevButton_Action()
{
    // TODO(logic): disable the button, check the local files, start WQP640VersionsTimer.
}

void Window1::CopyNewFilesButton_Action()
{
    // TODO(logic): disable the button, check the local files, start FTPTimer.
}

void Window1::SendWQP640Button_Action()
{
    // TODO(logic): disable the button and start SendAllTimer.
}

bool Window1::StatusField_MouseDown(int x, int y)
{
    // TODO(logic): the activity log's contextual menu.
    Q_UNUSED(x);
    Q_UNUSED(y);
    return false;
}

void Window1::StatusField_Open()
{
    // Designed with both scroll bars; at run time the program scrolls the log itself.
    StatusField()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool Window1::StatusField_KeyDown(const QString& key)
{
    // TODO(logic): menu-shortcut keys of the activity log.
    Q_UNUSED(key);
    return false;
}

void Window1::RefreshPortButton_Action()
{
    // TODO(logic): refill SerialPortMenu from the system's serial ports.
}

void Window1::TestCommunicationsButton_Action()
{
    // TODO(logic): identify the tuner and report the result.
}

// ---- "Configuration" and "Command Tester" pages ----------------------------------------------------

void Window1::StaticText19_Open() {}

bool Window1::TesterTermField_MouseDown(int x, int y)
{
    // TODO(logic): the terminal's contextual menu.
    Q_UNUSED(x);
    Q_UNUSED(y);
    return false;
}

bool Window1::TesterTermField_KeyDown(const QString& key)
{
    // TODO(logic): menu-shortcut keys of the terminal.
    Q_UNUSED(key);
    return false;
}

bool Window1::TesterField_KeyDown(const QString& key)
{
    // TODO(logic): send the command on ";", Return or Enter.
    Q_UNUSED(key);
    return false;
}

void Window1::TesterField_Open() {}

void Window1::SaveConfigButton_Action()
{
    // TODO(logic): save the tuner's configuration to a file.
}

void Window1::RestoreConfigButton_Action()
{
    // TODO(logic): restore the tuner's configuration from a file.
}

void Window1::EditMacrosButton_Action()
{
    // TODO(logic): show the macro editor.
}

void Window1::ClearTextButton_Action() { TesterTermField()->clear(); }

void Window1::DisplayFaultTableButton_Action()
{
    // TODO(logic): show the fault table.
}

void Window1::ResetButton_Action()
{
    // TODO(logic): ask for and run the factory reset.
}

void Window1::CommandMacroButton_Action(::CommandMacroButton* member) { ProcessCommandMacro(member->index()); }

void Window1::PerBandConfigButton_Action()
{
    // TODO(logic): show the per-band configuration window.
}

void Window1::EraseMemoriesButton_Action()
{
    // TODO(logic): show the memory-erase dialog.
}

// ---- "Operate" page ----------------------------------------------------------------------------------

void Window1::RBModeAuto_Action()
{
    // TODO(logic): store mode "A" in Operate and mark it changed.
}

void Window1::RBModeMan_Action()
{
    // TODO(logic): store mode "M" in Operate and mark it changed.
}

void Window1::RBModeBypass_Action()
{
    // TODO(logic): store mode "B" in Operate and mark it changed.
}

void Window1::RBAntenna1_Action()
{
    // TODO(logic): store antenna 1 in Operate and mark it changed.
}

void Window1::RBAntenna2_Action()
{
    // TODO(logic): store antenna 2 in Operate and mark it changed.
}

void Window1::RBAntenna3_Action()
{
    // TODO(logic): store antenna 3 in Operate and mark it changed.
}

void Window1::CBOthersSide_Action()
{
    // TODO(logic): store the capacitor side in Operate.
}

void Window1::CBOthersBypassed_Action()
{
    // TODO(logic): store the bypass state in Operate.
}

void Window1::CBOthersAtt_Action()
{
    // TODO(logic): store the attenuator state in Operate.
}

void Window1::CBOthersAmp_Action()
{
    // TODO(logic): store the amplifier key interrupt in Operate.
}

void Window1::PBTune_Action()
{
    // TODO(logic): ask the poll thread for a tune.
}

void Window1::PBMemorize_Action()
{
    // TODO(logic): ask the poll thread to memorize.
}

void Window1::TFCapacitance_LostFocus()
{
    // TODO(logic): turn the typed capacitance into a relay pattern.
    m_fEditCapacitorHasFocus = false;
}

void Window1::TFCapacitance_GotFocus() { m_fEditCapacitorHasFocus = true; }

bool Window1::TFCapacitance_KeyDown(const QString& key)
{
    // TODO(logic): Return or Enter gives TabPanel1 the focus.
    Q_UNUSED(key);
    return false;
}

void Window1::UDCapacitance_Up()
{
    // TODO(logic): step the capacitor relay pattern up and restart the polling.
}

void Window1::UDCapacitance_Down()
{
    // TODO(logic): step the capacitor relay pattern down and restart the polling.
}

void Window1::CBCapacitor_Action(::CBCapacitor* member)
{
    // TODO(logic): rebuild the capacitor relay pattern from the eight boxes.
    Q_UNUSED(member);
}

bool Window1::TFInductance_KeyDown(const QString& key)
{
    // TODO(logic): Return or Enter gives TabPanel1 the focus.
    Q_UNUSED(key);
    return false;
}

void Window1::TFInductance_LostFocus()
{
    // TODO(logic): turn the typed inductance into a relay pattern.
    m_fEditInductorHasFocus = false;
}

void Window1::TFInductance_GotFocus() { m_fEditInductorHasFocus = true; }

void Window1::UDInductance_Down()
{
    // TODO(logic): step the inductor relay pattern down and restart the polling.
}

void Window1::UDInductance_Up()
{
    // TODO(logic): step the inductor relay pattern up and restart the polling.
}

void Window1::CBInductor_Action(::CBInductor* member)
{
    // TODO(logic): rebuild the inductor relay pattern from the eight boxes.
    Q_UNUSED(member);
}

void Window1::cbPower_Action()
{
    // TODO(logic): store the power state and query it at once.
}

// ---- Non-visual objects ---------------------------------------------------------------------------

void Window1::WQP640VersionsTimer_Action() { CheckWQP640Versions(); }

void Window1::FTPTimer_Action() { DoMacDownload(); }

void Window1::SendAllTimer_Action()
{
    // TODO(logic): the firmware send run.
}

void Window1::Serial1_DataAvailable()
{
    // TODO(logic): echo the tuner's output into the terminal on the "Command Tester" page.
    // Until then the input stays buffered for the program's own exchanges.
}

void Window1::OperatePollTimer_Action()
{
    // TODO(logic): copy the last poll results into the "Operate" page and start the next pass.
}

void Window1::OperatePollThread_Run()
{
    // TODO(logic): one pass of the live-state queries.
}

// ---- Window events ------------------------------------------------------------------------------

void Window1::Event_Open()
{
    mStartup = true;
    // TODO(logic): the start-up: preferences, window bounds, folders, version lines, relay
    // tables, port list and port, firmware folder, identification, saved page.
    mStartup = false;
}

void Window1::Event_Close()
{
    // TODO(logic): stop the polling and write the preferences (not during the start-up).
}

bool Window1::Event_KeyDown(const QString& key)
{
    // TODO(logic): menu-shortcut keys for the log and the terminal.
    Q_UNUSED(key);
    return false;
}

bool Window1::Event_CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    OperatePollThread()->Kill();
    return false;
}

// ---- Menu handlers ----------------------------------------------------------------------------------

bool Window1::_HelpAboutWQP640Util_Action()
{
    // TODO(logic): show the about box.
    return false;
}

bool Window1::_HelpReleaseNotes_Action() { return ShowReleaseNotes(); }

bool Window1::_HelpWQP640UtilHelp_Action()
{
    // TODO(logic): open the help start page in the help viewer.
    return false;
}

// The View options follow their items' check marks.
bool Window1::_ViewVerboseLogging_Action()
{
    QAction* item = ViewVerboseLogging();
    const bool on = !item->isChecked();
    item->setChecked(on);
    Globals::m_Verbose = on;
    return false;
}

bool Window1::_ViewTrace_Action()
{
    QAction* item = ViewTrace();
    const bool on = !item->isChecked();
    item->setChecked(on);
    Globals::m_TraceMode = on;
    return false;
}

bool Window1::_BrowserHelp_Action()
{
    // TODO(logic): open the help start page in the system's browser.
    return false;
}

bool Window1::_WindowMinimize_Action()
{
    showMinimized();
    return false;
}

bool Window1::_WindowZoom_Action()
{
    showMaximized();
    return false;
}

bool Window1::_WindowSetToDefaultPosition_Action()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = contentArea()->size();
    const QPoint at = DefaultPosition(screen->availableGeometry().width(), screen->geometry().top(), size);
    setBounds(QRect(at, size));
    return false;
}

// ---- Methods -----------------------------------------------------------------------------------------

void Window1::Checklocalfiles()
{
    // TODO(logic): examine the firmware folder.
}

bool Window1::CheckWQP640Versions()
{
    // TODO(logic): identify the tuner and update the version texts and enabling.
    return false;
}

bool Window1::HasRequiredFiles() { return VersionedFilename::m_mstrPath != QLatin1String("-"); }

QString Window1::GetNewestVersion(const QString& prefix, const QStringList& fileNames, int& index)
{
    // TODO(logic): the newest version among the firmware file names.
    Q_UNUSED(prefix);
    Q_UNUSED(fileNames);
    Q_UNUSED(index);
    return QString();
}

void Window1::ProcessCommandMacro(int index)
{
    // TODO(logic): echo and send macro `index`.
    Q_UNUSED(index);
}

void Window1::GetOSVersion()
{
    // TODO(logic): log the system's version line.
}

bool Window1::ShowReleaseNotes()
{
    // TODO(logic): open the firmware release notes.
    return false;
}

void Window1::MyMsgBox(const QString& message)
{
    // TODO(logic): show the program's message window.
    Q_UNUSED(message);
}

void Window1::CheckFolderPath()
{
    // TODO(logic): check the typed firmware folder.
}

void Window1::DoMacDownload()
{
    // TODO(logic): the update run from the maker's server.
}

void Window1::UIElementsEnable(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             SaveConfigButton(), RestoreConfigButton(), DisplayFaultTableButton(), PerBandConfigButton(),
             ModeGroup(), AntennaGroup(), OthersGroup(), CapacitanceGroup(), InductanceGroup(),
             LastObservedGroup(), PBTune(), FaultLabel(), EraseMemoriesButton(), ResetButton(),
             SendWQP640Button()})
        w->setEnabled(enable);
}
