#pragma once
// The designed controls of the main window as data: one row per control (one per member of a
// control array), in creation order. Left and top are in the window's content coordinates,
// also for controls on a tab page or inside a group box; sizes are width by height.

#include "platformui/ControlRows.h"

#include <span>

namespace Window1Layout {

// The window's constants for its controls (members of an array share one) and its non-visual
// objects, in layout order.
enum Control : int {
    DisplayStatus,
    TabPanel1,
    StaticText18,
    SerialPortMenu,
    PortCheck,
    PortField,
    StaticText1,
    GroupBox2,
    DefaultButton,
    BrowseButton,
    FolderPath,
    StaticText21,
    StaticText22,
    Firmwareversionstext,
    CheckNewFilesGroup,
    GetRevButton,
    CopyNewFilesButton,
    DownloadGroup,
    MCUinstalledText,
    StaticText6,
    MCUavailableText,
    SendWQP640Button,
    StaticText5,
    StaticText23,
    GroupBox1,
    StatusField,
    StaticText19,
    TesterTermField,
    TesterField,
    RefreshPortButton,
    TestCommunicationsButton,
    SaveConfigButton,
    RestoreConfigButton,
    EditMacrosButton,
    ClearTextButton,
    DisplayFaultTableButton,
    ResetButton,
    CommandMacroButton,
    ModeGroup,
    RBModeAuto,
    RBModeMan,
    RBModeBypass,
    AntennaGroup,
    RBAntenna1,
    RBAntenna2,
    RBAntenna3,
    OthersGroup,
    CBOthersSide,
    CBOthersBypassed,
    CBOthersAtt,
    CBOthersAmp,
    PBTune,
    PBMemorize,
    CapacitanceGroup,
    TFCapacitance,
    UDCapacitance,
    CBCapacitor,
    InductanceGroup,
    TFInductance,
    UDInductance,
    CBInductor,
    LastObservedGroup,
    Label1,
    Label2,
    Label3,
    Label4,
    Label5,
    Label6,
    Label7,
    LastObservedFreq,
    LastObservedVRFL,
    LastObservedVSWR,
    LastObservedBypassVSWR,
    LastObservedBand,
    LastObservedTuneState,
    LastObservedVFWD,
    PerBandConfigButton,
    FaultLabel,
    cbPower,
    EraseMemoriesButton,
    // The non-visual objects
    WQP640VersionsTimer,
    FTPTimer,
    SendAllTimer,
    Serial1,
    OperatePollTimer,
    OperatePollThread,
};

using ControlRow = ::ControlRow;

// Designed colours.
inline constexpr QRgb HeadingBlue = 0xFF0046D7;
inline constexpr QRgb FaultRed = 0xFFD20000;

// Every designed control, in creation order.
std::span<const ControlRow> rows();

inline constexpr int CommandMacroCount = 16;   // members of CommandMacroButton
inline constexpr int RelayCount = 8;           // members of CBCapacitor and of CBInductor

// The tab captions of the tab panel, in page order.
inline constexpr const char* TabCaptions = "Port\rFirmware\rOperate\rConfiguration\rCommand Tester";

// The designed size of the content area, and its minimum and maximum.
inline constexpr int DesignedWidth = 600;
inline constexpr int DesignedHeight = 570;
inline constexpr int MinimumWidth = 600;
inline constexpr int MinimumHeight = 590;
inline constexpr int MaximumWidth = 32000;
inline constexpr int MaximumHeight = 32000;

}   // namespace Window1Layout
