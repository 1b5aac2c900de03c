#pragma once
// The designed controls of the "Edit Configuration" window and of its five option tabs as data:
// one row per control (one per member of a control array), in creation order. Left and top are
// in the window's content coordinates (the option tab's own, for an option tab), also for
// controls on a tab page or inside a group box.

#include <QRect>
#include <QSize>
#include <span>

namespace PerBandLayout {

enum class Kind { TabPanel, GroupBox, RadioButton, CheckBox, TextField, Label, Canvas, PushButton };

// Flags of a row.
enum : unsigned {
    Disabled = 1,    // created disabled
    MultiLine = 2,   // a label of several lines
    FourChars = 4,   // a text field that takes at most four characters
};

struct ControlRow {
    const char* name;     // designed name; members of an array share the array's name
    int index;            // member index for a control array, -1 otherwise
    Kind kind;
    const char* parent;   // nullptr: the window (or option tab); "page": a page of the tab panel; otherwise a group box
    int page;             // 1 to 3: page of the tab panel; 0 otherwise
    int left, top, width, height;
    const char* text;     // caption or initial text
    int tabOrder;         // focus order among the controls of the same container
    unsigned locks;       // Lock:: edges
    unsigned flags;

    QRect designedRect() const { return QRect(left, top, width, height); }
};

// The window's 53 controls.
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

} // namespace PerBandLayout
