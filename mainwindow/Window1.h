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
#include "link/TerminalReplies.h"
#include "link/Window1Api.h"
#include "mainwindow/ControlArrays.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class ControlBuilder;
class ControlEvents;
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
struct ControlRow;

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
    QString hmcuVersion;             // version digits of the newest local firmware file
    qint64 m_Port = 0;               // row of the open port in SerialPortMenu; -1 none
    bool mStartup = true;            // the window is still starting
    bool bPortFieldChange = false;   // the manual port name was edited, not yet applied
    bool mEditingMacros = false;     // while true the terminal shows no tuner output
    bool m_fEditCapacitorHasFocus = false;
    bool m_fEditInductorHasFocus = false;
    QString m_PortName;   // name of the open serial port

    // The tuner's serial line: the one the program installed (link/LinkServices.h). The window
    // takes it closed, at its designed speed, and closes it when it goes away.
    SerialPort& Serial1();

    // ---- ActivityLog -------------------------------------------------------------------------
    void SetStatus() override;

    // ---- Window1Api --------------------------------------------------------------------------
    // The content area (below the menu bar) in screen coordinates.
    QRect Bounds() const override;
    QMargins FrameMargins() const override;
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
    // Virtual are the handlers (here and below) that a test replaces to see that an event reaches
    // them; the others are not.
    void DisplayStatus_Open();
    virtual void TabPanel1_Change();
    void SerialPortMenu_Open();
    void SerialPortMenu_Change();
    virtual void SerialPortMenu_Close();
    void PortCheck_Action();
    void PortCheck_Open();
    void PortField_Open();
    void PortField_TextChange();
    void PortField_LostFocus();
    void DefaultButton_Action();
    void BrowseButton_Action();
    bool FolderPath_KeyDown(const QString& key);
    void GetRevButton_Action();
    void CopyNewFilesButton_Action();
    void SendWQP640Button_Action();
    bool StatusField_MouseDown(int x, int y);
    void StatusField_Open();
    bool StatusField_KeyDown(const QString& key);
    void StaticText19_Open();
    bool TesterTermField_MouseDown(int x, int y);
    bool TesterTermField_KeyDown(const QString& key);
    bool TesterField_KeyDown(const QString& key);
    void TesterField_Open();
    void RefreshPortButton_Action();
    void TestCommunicationsButton_Action();
    void SaveConfigButton_Action();
    void RestoreConfigButton_Action();
    void EditMacrosButton_Action();
    void ClearTextButton_Action();
    void DisplayFaultTableButton_Action();
    void ResetButton_Action();
    virtual void CommandMacroButton_Action(::CommandMacroButton* member);
    void RBModeAuto_Action();
    void RBModeMan_Action();
    void RBModeBypass_Action();
    void RBAntenna1_Action();
    void RBAntenna2_Action();
    void RBAntenna3_Action();
    void CBOthersSide_Action();
    void CBOthersBypassed_Action();
    void CBOthersAtt_Action();
    void CBOthersAmp_Action();
    void PBTune_Action();
    void PBMemorize_Action();
    void TFCapacitance_LostFocus();
    void TFCapacitance_GotFocus();
    bool TFCapacitance_KeyDown(const QString& key);
    virtual void UDCapacitance_Up();
    virtual void UDCapacitance_Down();
    virtual void CBCapacitor_Action(::CBCapacitor* member);
    bool TFInductance_KeyDown(const QString& key);
    void TFInductance_LostFocus();
    void TFInductance_GotFocus();
    void UDInductance_Down();
    void UDInductance_Up();
    virtual void CBInductor_Action(::CBInductor* member);
    void PerBandConfigButton_Action();
    void cbPower_Action();
    void EraseMemoriesButton_Action();
    virtual void WQP640VersionsTimer_Action();
    void FTPTimer_Action();
    void SendAllTimer_Action();
    void Serial1_DataAvailable();
    // The port lost its line (a write or a speed setting failed); the log says so.
    void Serial1_LineLost(const QString& reason);
    void OperatePollTimer_Action();
    void OperatePollThread_Run();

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
    void Checklocalfiles() override;
    bool CheckWQP640Versions() override;
    QString GetNewestVersion(const QString& prefix, const QStringList& fileNames, int& index);
    void ProcessCommandMacro(int index);
    void GetOSVersion() override;
    bool ShowReleaseNotes();
    void MyMsgBox(const QString& message);
    void CheckFolderPath();
    void DoMacDownload();
    void UIElementsEnable(bool enable);
    // From the click on "Copy New Files from Quorvane" or "Send Firmware to WQP640" to the end of
    // its run, the "Firmware" tab's actions stay disabled: no send while a download is half done,
    // no download or folder change during a send.
    bool FirmwareRunGoing() const { return m_firmwareRunGoing; }
    // The device-model test: the tuner on the line is taken to be a WQP640.
    bool isWQP640();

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
    // Writes a text of the terminal to the tuner once the line is free (see the page's file).
    void WriteTerminalText(const QString& text);
    // Shows what of the input is the terminal's (TerminalReplies), in the received text's colour.
    void ShowTerminalInput(const QByteArray& input);
    // The "Firmware" tab's actions held back during a firmware run (see FirmwareRunGoing).
    QList<QWidget*> FirmwareActions() const;
    void BeginFirmwareRun();
    // Ends the hold and gives every action back.
    void EndFirmwareRun();
    // Disables the held actions again after code that enables controls.
    void HoldFirmwareActions();

    void Layout();
    void CreateControls();
    void AddMenuHandlers();

    // The control of a row that has a class of its own, or nullptr for the row's usual kind.
    static QWidget* makeControl(const ControlRow& row, QWidget* parent);
    void createNonVisualObjects();
    void bindEvents();
    QAction* menuItem(const QString& name) const;
    QMenu* menuByName(const QString& name) const;

    // The menu bar and the window frame around the content area.
    QMargins outerMargins() const;

    QWidget* m_content = nullptr;
    bool m_framed = false;   // placed on the screen with the window manager's frame
    std::unique_ptr<ControlBuilder> m_controls;
    ControlEvents* m_events = nullptr;
    QPointer<SerialPort> m_serial1;
    QVector<std::function<void()>> m_openHandlers;    // control open events, in creation order
    QVector<std::function<void()>> m_closeHandlers;   // control close events
    bool m_closed = false;
    bool m_firmwareRunGoing = false;
    TerminalReplies m_terminalReplies;   // what the terminal sent and waits for
};
