#pragma once
// The designed controls of the "Edit Configuration" window and of its five option tabs as data:
// one row per control (one per member of a control array), in creation order. Left and top are
// in the window's content coordinates (the option tab's own, for an option tab), also for
// controls on a tab page or inside a group box.

#include "platformui/ControlRows.h"

#include <QRect>
#include <QSize>
#include <span>

namespace PerBandLayout {

// The window's and the option tabs' constants for their controls (members of an array share one).
enum Control : int {
    TabPanel1,
    GroupBox1,
    AntennaBandButton,
    GroupBox2,
    AntEnabled,
    GroupBox3,
    AntPreferred,
    GroupBox4,
    ThresholdsBandButton,
    GroupBox6,
    Label1,
    AmpKeyInterrupt,
    Autotune,
    Label2,
    Bypass,
    Label3,
    FocusCatcher,
    Label4,
    MaxPowerText,
    Label5,
    OptimizeHBXButton,
    SaveButton,
    CancelButton,
    ApplyButton,
    HelpButton,
    StatusLabel,
    // The option tabs' own
    cbMAN,
    cbAUTO,
    AutoFineBand,
    cbPowerOn,
    cbSleepWhenIdle,
    cbXCVRKey,
};

using ControlRow = ::ControlRow;

// The window's controls.
std::span<const ControlRow> rows();

// The option tabs, in the order the window appends them.
enum class OptionTab { TuneOnQsy, AutoFineTune, InitialPower, IdleSleep, XcvrKey };
constexpr int OptionTabCount = 5;
// The controls of one option tab.
std::span<const ControlRow> rows(OptionTab tab);
// Where the window embeds an option tab, in its content coordinates, and the tab's caption.
QRect optionTabRect(OptionTab tab);
const char* optionTabCaption(OptionTab tab);

// The tab panel's designed tabs, in page order.
inline constexpr const char* TabCaptions = "Amp Key Interupt Pwr\rAntennas\rVSWR Thresholds";

inline constexpr QSize DesignedSize{423, 355};
inline constexpr QSize OptionTabSize{400, 300};
// Every option tab after the first widens the window by this much.
inline constexpr int OptionTabWidening = 80;

}   // namespace PerBandLayout
