#pragma once
// The program's main window: the tab panel with the "Port", "Firmware", "Operate",
// "Configuration" and "Command Tester" pages, every control on them, the timers and the Operate
// poll thread, and the handling of the program's serial line to the tuner.
//
// There is one main window at a time; Window1::instance() creates it when none is open. What
// the rest of the program may ask of it is Window1Api; it is also the activity log's view
// (link/LinkServices.h). Its controls are reached by name through the accessors below; the
// members of the three control arrays by name and index.

#include "link/LinkServices.h"
#include "link/Window1Api.h"
#include "mainwindow/ControlArrays.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>

class ControlEvents;
class ControlLayout;
class CoopThread;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTimer;
class TabPanel;
class UpDownArrows;
namespace Window1Layout {
struct ControlRow;
}

class Window1 : public QMainWindow, public Window1Api, public ActivityLog {
    Q_OBJECT
public:
    // The main window of this run; creates it (and so runs its start-up) when none exists yet.
    // Once closed, the window stays this run's main window: later requests get the closed
    // window, so that nothing starts the program a second time.
    static Window1* instance();
    // Deletes this run's main window, closed or not, without running its close handlers, so that
    // the next request creates a new one (tests start each case from a fresh window with it).
    static void discardInstance();

    ~Window1() override;

    // ---- Properties -------------------------------------------------------------------------
    QString hmcuVersion;                  // version digits of the newest local firmware file
    qint64 m_Port = 0;                    // row of the open port in SerialPortMenu; -1 none
    bool mStartup = true;                 // the window is still starting
    bool bPortFieldChange = false;        // the manual port name was edited, not yet applied
    bool mEditingMacros = false;          // while true the terminal shows no tuner output
    bool m_fEditCapacitorHasFocus = false;
    bool m_fEditInductorHasFocus = false;
    QString m_PortName;                   // name of the open serial port

    // The tuner's serial line: the one the program installed (link/LinkServices.h). The window
    // takes it closed, at its designed speed, and closes it when it goes away.
    SerialPort& Serial1();

    // ---- ActivityLog -------------------------------------------------------------------------
    void SetStatus() override;

    // ---- Window1Api --------------------------------------------------------------------------
    // The content area (below the menu bar) in screen coordinates.
    QRect Bounds() const override;
    QString MCUavailableText() const override;
    void setMCUinstalledText(const QString& text) override;
    // Sets the caption of macro button i (0 to 15); the macro store (link/CommandMacros.h)
    // tells the window when a label changes.
    void setCommandMacroCaption(int index, const QString& caption);
    QString LocalFirmwareDigits() const override { return hmcuVersion; }
    void ScrollStatusToEnd() override;
    void LinkIdentified(bool identified) override;

    // Moves and sizes the window so that its content area gets the given screen rectangle.
    void setBounds(const QRect& contentBounds);
    // Moves the window, if need be, so that all of it, frame and menu bar included, lies on the
    // first screen. The frame is known once the window manager has framed the window: until
    // then only the menu bar is accounted for, and the window checks again each time it is
    // shown until it has been framed.
    void keepOnFirstScreen();
    // Where the default position puts a window whose content area has the given size, on a
    // main screen with the given available width and top.
    static QPoint DefaultPosition(int availableWidth, int screenTop, const QSize& size);

    // ---- Control accessors (layout order) -----------------------------------------------------
    QLabel* DisplayStatus() const;
    TabPanel* TabPanel1() const;
    QLabel* StaticText18() const;
    QComboBox* SerialPortMenu() const;
    QCheckBox* PortCheck() const;
    QLineEdit* PortField() const;
    QLabel* StaticText1() const;
    QGroupBox* GroupBox2() const;
    QPushButton* DefaultButton() const;
    QPushButton* BrowseButton() const;
    QLineEdit* FolderPath() const;
    QLabel* StaticText21() const;
    QLabel* StaticText22() const;
    QLabel* Firmwareversionstext() const;
    QGroupBox* CheckNewFilesGroup() const;
    QPushButton* GetRevButton() const;
    QPushButton* CopyNewFilesButton() const;
    QGroupBox* DownloadGroup() const;
    QLabel* MCUinstalledText() const;
    QLabel* StaticText6() const;
    // The label "MCUavailableText" (MCUavailableText() itself gives its text).
    QLabel* MCUavailableTextLabel() const;
    QPushButton* SendWQP640Button() const;
    QLabel* StaticText5() const;
    QLabel* StaticText23() const;
    QGroupBox* GroupBox1() const;
    QTextEdit* StatusField() const;
    QLabel* StaticText19() const;
    QTextEdit* TesterTermField() const;
    QLineEdit* TesterField() const;
    QPushButton* RefreshPortButton() const;
    QPushButton* TestCommunicationsButton() const;
    QPushButton* SaveConfigButton() const;
    QPushButton* RestoreConfigButton() const;
    QPushButton* EditMacrosButton() const;
    QPushButton* ClearTextButton() const;
    QPushButton* DisplayFaultTableButton() const;
    QPushButton* ResetButton() const;
    ::CommandMacroButton* CommandMacroButton(int index) const;
    QGroupBox* ModeGroup() const;
    QRadioButton* RBModeAuto() const;
    QRadioButton* RBModeMan() const;
    QRadioButton* RBModeBypass() const;
    QGroupBox* AntennaGroup() const;
    QRadioButton* RBAntenna1() const;
    QRadioButton* RBAntenna2() const;
    QRadioButton* RBAntenna3() const;
    QGroupBox* OthersGroup() const;
    QCheckBox* CBOthersSide() const;
    QCheckBox* CBOthersBypassed() const;
    QCheckBox* CBOthersAtt() const;
    QCheckBox* CBOthersAmp() const;
    QPushButton* PBTune() const;
    QPushButton* PBMemorize() const;
    QGroupBox* CapacitanceGroup() const;
    QLineEdit* TFCapacitance() const;
    UpDownArrows* UDCapacitance() const;
    ::CBCapacitor* CBCapacitor(int index) const;
    QGroupBox* InductanceGroup() const;
    QLineEdit* TFInductance() const;
    UpDownArrows* UDInductance() const;
    ::CBInductor* CBInductor(int index) const;
    QGroupBox* LastObservedGroup() const;
    QLabel* Label1() const;
    QLabel* Label2() const;
    QLabel* Label3() const;
    QLabel* Label4() const;
    QLabel* Label5() const;
    QLabel* Label6() const;
    QLabel* Label7() const;
    QLabel* LastObservedFreq() const;
    QLabel* LastObservedVRFL() const;
    QLabel* LastObservedVSWR() const;
    QLabel* LastObservedBypassVSWR() const;
    QLabel* LastObservedBand() const;
    QLabel* LastObservedTuneState() const;
    QLabel* LastObservedVFWD() const;
    QPushButton* PerBandConfigButton() const;
    QLabel* FaultLabel() const;
    QCheckBox* cbPower() const;
    QPushButton* EraseMemoriesButton() const;
    // The timers are off at creation with their designed period; "single shot" is
    // setSingleShot(true) + start(), "repeating" setSingleShot(false) + start(), "off" stop().
    QTimer* WQP640VersionsTimer() const;
    QTimer* FTPTimer() const;
    QTimer* SendAllTimer() const;
    QTimer* OperatePollTimer() const;
    CoopThread* OperatePollThread() const;

    // A control by its designed name (and index for an array member). Throws
    // std::out_of_range when no control has that name and index.
    QObject* control(const QString& name, int index = -1) const;
    // The page of TabPanel1 with the given page number (1 "Port" to 5 "Command Tester").
    QWidget* page(int pageNumber) const;
    // Where the layout puts a control now, in content coordinates.
    QRect layoutRect(const QWidget* control) const;
    // The content area: the window below its menu bar, in which all designed places lie.
    QWidget* contentArea() const;

    // State of the event being handled: the menu-shortcut key (Ctrl here) held, and whether
    // the mouse press was a contextual click.
    static bool CommandKeyDown();
    static bool IsContextualClick();

    // ---- Control event handlers ---------------------------------------------------------------
    virtual void DisplayStatus_Open();
    virtual void TabPanel1_Change();
    virtual void SerialPortMenu_Open();
    virtual void SerialPortMenu_Change();
    virtual void SerialPortMenu_Close();
    virtual void PortCheck_Action();
    virtual void PortCheck_Open();
    virtual void PortField_Open();
    virtual void PortField_TextChange();
    virtual void PortField_LostFocus();
    virtual void DefaultButton_Action();
    virtual void BrowseButton_Action();
    virtual bool FolderPath_KeyDown(const QString& key);
    virtual void GetRevButton_Action();
    virtual void CopyNewFilesButton_Action();
    virtual void SendWQP640Button_Action();
    virtual bool StatusField_MouseDown(int x, int y);
    virtual void StatusField_Open();
    virtual bool StatusField_KeyDown(const QString& key);
    virtual void StaticText19_Open();
    virtual bool TesterTermField_MouseDown(int x, int y);
    virtual bool TesterTermField_KeyDown(const QString& key);
    virtual bool TesterField_KeyDown(const QString& key);
    virtual void TesterField_Open();
    virtual void RefreshPortButton_Action();
    virtual void TestCommunicationsButton_Action();
    virtual void SaveConfigButton_Action();
    virtual void RestoreConfigButton_Action();
    virtual void EditMacrosButton_Action();
    virtual void ClearTextButton_Action();
    virtual void DisplayFaultTableButton_Action();
    virtual void ResetButton_Action();
    virtual void CommandMacroButton_Action(::CommandMacroButton* member);
    virtual void RBModeAuto_Action();
    virtual void RBModeMan_Action();
    virtual void RBModeBypass_Action();
    virtual void RBAntenna1_Action();
    virtual void RBAntenna2_Action();
    virtual void RBAntenna3_Action();
    virtual void CBOthersSide_Action();
    virtual void CBOthersBypassed_Action();
    virtual void CBOthersAtt_Action();
    virtual void CBOthersAmp_Action();
    virtual void PBTune_Action();
    virtual void PBMemorize_Action();
    virtual void TFCapacitance_LostFocus();
    virtual void TFCapacitance_GotFocus();
    virtual bool TFCapacitance_KeyDown(const QString& key);
    virtual void UDCapacitance_Up();
    virtual void UDCapacitance_Down();
    virtual void CBCapacitor_Action(::CBCapacitor* member);
    virtual bool TFInductance_KeyDown(const QString& key);
    virtual void TFInductance_LostFocus();
    virtual void TFInductance_GotFocus();
    virtual void UDInductance_Down();
    virtual void UDInductance_Up();
    virtual void CBInductor_Action(::CBInductor* member);
    virtual void PerBandConfigButton_Action();
    virtual void cbPower_Action();
    virtual void EraseMemoriesButton_Action();
    virtual void WQP640VersionsTimer_Action();
    virtual void FTPTimer_Action();
    virtual void SendAllTimer_Action();
    virtual void Serial1_DataAvailable();
    // The port lost its line (a write or a speed setting failed); the log says so.
    virtual void Serial1_LineLost(const QString& reason);
    virtual void OperatePollTimer_Action();
    virtual void OperatePollThread_Run();

    // ---- Menu items -----------------------------------------------------------------------------
    // The items of this window's menu bar by name; nullptr when the bar has none of that name.
    QMenu* FileMenu() const;
    QAction* FileQuit() const;
    QMenu* ViewMenu() const;
    QAction* ViewTrace() const;
    QAction* ViewVerboseLogging() const;
    QMenu* WindowMenu() const;
    QAction* WindowMinimize() const;
    QAction* WindowZoom() const;
    QAction* UntitledItem1() const;
    QAction* WindowSetToDefaultPosition() const;
    QMenu* HelpMenu() const;
    QAction* HelpWQP640UtilHelp() const;
    QAction* HelpReleaseNotes() const;
    QAction* HelpAboutWQP640Util() const;
    QAction* UntitledSeparator() const;
    QAction* BrowserHelp() const;

    // ---- Window events --------------------------------------------------------------------------
    virtual void Event_Open();
    virtual void Event_Close();
    virtual bool Event_KeyDown(const QString& key);
    virtual bool Event_CancelClose(bool appQuitting);

    // ---- Menu handlers (the result tells whether the item was handled) ------------------------
    virtual bool HelpAboutWQP640Util_Action();
    virtual bool HelpReleaseNotes_Action();
    virtual bool HelpWQP640UtilHelp_Action();
    virtual bool ViewVerboseLogging_Action();
    virtual bool ViewTrace_Action();
    virtual bool BrowserHelp_Action();
    virtual bool WindowMinimize_Action();
    virtual bool WindowZoom_Action();
    virtual bool WindowSetToDefaultPosition_Action();

    // ---- Methods --------------------------------------------------------------------------------
    virtual void Checklocalfiles();
    virtual bool CheckWQP640Versions();
    virtual QString GetNewestVersion(const QString& prefix, const QStringList& fileNames, int& index);
    virtual void ProcessCommandMacro(int index);
    virtual void GetOSVersion();
    virtual bool ShowReleaseNotes();
    virtual void MyMsgBox(const QString& message);
    virtual void CheckFolderPath();
    virtual void DoMacDownload();
    virtual void UIElementsEnable(bool enable);
    // From the click on "Copy New Files from Quorvane" or "Send Firmware to WQP640" to the end of
    // its run, the "Firmware" tab's actions stay disabled: no send while a download is half done,
    // no download or folder change during a send.
    bool FirmwareRunGoing() const { return m_firmwareRunGoing; }
    // The device-model test: the tuner on the line is taken to be a WQP640.
    virtual bool isWQP640();

    // Selects a page of TabPanel1 from code. The tab-change handler runs also when the page is
    // already selected (the tab widget reports no change then).
    void SelectTab(int index);
    // Stops the running poll pass and starts a new one at once (while the main firmware
    // answers): selects the "Firmware" page and then the "Operate" page again.
    void RestartPolling();
    // The title while no tuner is identified.
    static QString PlainTitle();
    // True while a mouse button is held down.
    static bool MouseButtonDown();
    // The colour of the command tester's echo: near-black, slightly transparent.
    static QColor EchoColour();

    // The platform's Quit: asks every window to close, the main window included (so its close
    // handlers run), and quits when all have closed.
    static void QuitApplication();

    // A folder's absolute path in the platform's form, as the folder paths are kept and shown.
    static QString FolderText(const QString& folder);
    // The same for the firmware folder: it ends with the separator, so that a file name can be
    // appended directly.
    static QString FirmwareFolderText(const QString& folder);
    // The default firmware folder, "WQP640 Firmware" inside "Quorvane" inside the user's
    // application-data folder (not created here); empty when the platform reports no
    // application-data folder.
    static QString DefaultFirmwareFolder();

protected:
    // Builds the window: properties, frame, controls, non-visual objects and menu handlers.
    // Does not run the open events; RunOpenEvents does.
    Window1();

    // The window's opening: the controls' open events, then Event_Open.
    void RunOpenEvents();

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens Serial1 on the given system port (a name from the port list or a device path);
    // false when it does not open.
    bool OpenSerial1(const QString& port);
    // The same, showing "Unable to open serial port " and the port's name when it does not open.
    void ReopenSerial1(const QString& port, const QString& name);
    // The hidden manual port applied; false when it is ticked but names no device.
    bool ApplyManualPort();
    // The identified or the not-identified display after a link check (title, installed
    // version, enabling of the tuner-dependent controls).
    void ShowIdentification(bool identified);
    // The contextual menu and the menu-shortcut keys of the two read-only text areas.
    bool TextAreaMouseDown(QTextEdit* area, int x, int y);
    bool TextAreaKeyDown(QTextEdit* area, const QString& key);
    // Scrolls the terminal as far towards its end as it goes.
    void ScrollTerminalToEnd();
    // The "Firmware" tab's actions held back during a firmware run (see FirmwareRunGoing).
    QList<QWidget*> FirmwareActions() const;
    void BeginFirmwareRun();
    // Ends the hold and gives every action back.
    void EndFirmwareRun();
    // Disables the held actions again after code that enables controls.
    void HoldFirmwareActions();

    void Layout();
    void CreateControls();
    void CreateControls0();
    void CreateControls1();
    void CreateControls2();
    void CreateControls3();
    void AddMenuHandlers();

    void createRows(int step);
    QWidget* createControl(const Window1Layout::ControlRow& row);
    void bindEvents(const QString& name, QObject* control);
    void createNonVisualObjects();
    void setUpTabOrder();
    void addControl(const QString& name, int index, QObject* control);
    template <typename T>
    T* typed(const char* name) const;
    QAction* menuItem(const QString& name) const;
    QMenu* menuByName(const QString& name) const;

    // The menu bar and the window frame around the content area.
    QMargins outerMargins() const;

    QWidget* m_content = nullptr;
    bool m_framed = false;   // placed on the screen with the window manager's frame
    ControlLayout* m_layout = nullptr;
    ControlEvents* m_events = nullptr;
    QPointer<SerialPort> m_serial1;
    QHash<QString, QObject*> m_controls;
    QVector<::CommandMacroButton*> m_commandMacroButtons;
    QVector<::CBCapacitor*> m_capacitors;
    QVector<::CBInductor*> m_inductors;
    QVector<std::function<void()>> m_openHandlers;   // control open events, in creation order
    QVector<std::function<void()>> m_closeHandlers;  // control close events
    bool m_closed = false;
    bool m_firmwareRunGoing = false;
};
