#pragma once
// The designed controls of the main window as data: one row per control (one per member of a
// control array), in creation order. Left and top are in the window's content coordinates,
// also for controls on a tab page or inside a group box; sizes are width by height.

#include <QRect>
#include <QRgb>
#include <span>

namespace Window1Layout {

enum class Kind {
    Label,
    TabPanel,
    PopupMenu,
    CheckBox,
    TextField,
    GroupBox,
    PushButton,
    TextArea,
    RadioButton,
    UpDownArrows,
};

enum class Align { Default, Left, Centre, Right };

// Flags of a row.
enum : unsigned {
    Disabled = 1,     // created disabled
    Hidden = 2,       // created hidden
    MultiLine = 4,    // a label that wraps its text
    TakesTab = 8,     // a text control that keeps the Tab key instead of passing the focus on
    ReadOnly = 16,    // a text control the user cannot type into
    NoFocus = 32,     // never takes the keyboard focus
    Bold = 64,
    HScrollBar = 128, // a text area with a horizontal scroll bar (long lines do not wrap)
    VScrollBar = 256, // a text area with a vertical scroll bar
};

// Designed colours (0 means the control's usual black text).
inline constexpr QRgb HeadingBlue = 0xFF0046D7;
inline constexpr QRgb FaultRed = 0xFFD20000;

struct ControlRow {
    int step;              // creation step 0 to 3
    const char* name;      // designed name; members of an array share the array's name
    int index;             // member index for a control array, -1 otherwise
    Kind kind;
    const char* parent;    // nullptr: the window; "page": the tab page; otherwise a group box
    int page;              // 0: on the window; 1 to 5: page of the tab panel
    int left, top, width, height;
    const char* text;      // caption or initial text
    int tabOrder;          // focus order among the controls of the same container
    unsigned locks;        // Lock:: edges
    int fontSize;          // 0: the platform's default control text size; otherwise points
    QRgb textColour;       // 0: black
    Align align;
    unsigned flags;
    const char* tooltip;   // nullptr: none

    QRect designedRect() const { return QRect(left, top, width, height); }
};

// Every designed control, in creation order.
std::span<const ControlRow> rows();
// The row of a control by name (and index for an array member), or nullptr.
const ControlRow* find(const char* name, int index = -1);

// The tab captions of the tab panel, in page order.
inline constexpr const char* TabCaptions = "Port\rFirmware\rOperate\rConfiguration\rCommand Tester";

// The designed size of the content area, and its minimum and maximum.
inline constexpr int DesignedWidth = 600;
inline constexpr int DesignedHeight = 570;
inline constexpr int MinimumWidth = 600;
inline constexpr int MinimumHeight = 590;
inline constexpr int MaximumWidth = 32000;
inline constexpr int MaximumHeight = 32000;

} // namespace Window1Layout
