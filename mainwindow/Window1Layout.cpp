/*
 * Describes the main window as one constant table, a row per control, and gives read access to it.
 * A row holds the control's kind, parent, page, bounds, text, locks and look. A control inside a
 * group box is placed from the same origin as the box: RBModeAuto at 36,63 lies in ModeGroup,
 * which starts at 21,37. Order matters, since step numbers never fall and a group box stands above
 * the rows that name it as parent. rows() offers the table for a walk in that order and find()
 * picks one row; both refer to the static table itself, so nothing is copied or freed.
 */
#include "mainwindow/Window1Layout.h"
#include "platformui/ControlLayout.h"

#include <cstring>

namespace Window1Layout {

namespace {

using enum Kind;
// The shorthands from here to Pg fill the columns of the table below, and the unnamed namespace
// keeps such short names out of other sources. The align column is filled in every row, so a
// control with no wish of its own still has to say Dflt. Only rows of kind Label ask for anything
// else. Align is a type of its own, while the lock shorthands further down are plain unsigned
// numbers.
constexpr Align Dflt = Align::Default;
// MCUinstalledText alone uses this. Its box runs from 69 to 135, so text centred in it has its
// middle at 102, close to the middle of the caption above it, StaticText5, which spans 43 to 166
// and so has its middle at 104.5. Centring keeps a short or a long version number under that
// caption. The neighbouring MCUavailableText stays on Dflt and starts at 194, near its own
// caption's left edge of 189.
constexpr Align Cntr = Align::Centre;
// Right alignment makes the two columns of LastObservedGroup end on common edges whatever the
// length of the text. Its captions start at 317 and are 100 wide, so they end at 417; its values
// start at 434 and end at 534, inside the box's right edge of 549. This holds only while the rows
// of a column share the same left and width. FaultLabel uses it too and ends at 317 + 258 = 575,
// level with the Power, Tune and Memorize controls below it.
constexpr Align Rght = Align::Right;
// Every row of steps 1 to 3 has this lock, and so do the push buttons of the Firmware page. It
// names the left and top edges only, so it asks for no fixed distance to the right.
// CopyNewFilesButton shows the difference: it ends at 353 + 210 = 563, 11 short of the right edge
// of CheckNewFilesGroup at 574, but the box carries LR and the button does not, so that gap of 11
// belongs to the designed size alone.
constexpr unsigned LT = Lock::LeftTop;
// Names both side edges but neither top nor bottom. It is used on the Firmware page only, for
// three of its group boxes and for FolderPath. The field and the box around it need the same lock
// to keep their margins alike: GroupBox2 spans 28 to 574 and FolderPath 36 to 561, which leaves 8
// on the left and 13 on the right. With the lock on just one of the two, those margins would no
// longer be tied to each other.
constexpr unsigned LR = Lock::LeftRight;
constexpr unsigned LTR = Lock::LeftTopRight;
// Names all four edges, for the controls that fill the space left over. On the Firmware page it
// has to hold through the whole nesting: TabPanel1, then GroupBox1 on the page, then StatusField
// in that box. An outer level without it would leave the inner ones no moving edge to follow. At
// the designed size StatusField keeps 7 to the left and right of its box, 9 above and 8 below.
// TesterTermField is the other user, placed directly on its page.
constexpr unsigned All = Lock::All;
// Names no edge at all. It occurs on the Port and Firmware pages only, mostly on labels, and it is
// a different value from LT even where the two sit side by side: RefreshPortButton has NoLk and
// TestCommunicationsButton below it has LT, though both start at 297 and are 160 wide. In
// DownloadGroup the labels have NoLk and the button LT. Copying a row from one page to another
// therefore carries a lock that may not suit its new neighbours.
constexpr unsigned NoLk = Lock::None;
// Marks the four section headings of the Firmware page, from "Folder Location" to "Activity Log".
// These rows also share size 12, NoLk and the MultiLine flag, so a new heading has to repeat all
// of them to match. QRgb is itself an unsigned int, as the lock shorthands are, so the type does
// not tell a colour from a lock; only the position in the row does. Rows without a colour of their
// own hold 0 in this column.
constexpr QRgb Blue = HeadingBlue;
// Used by FaultLabel alone, which is also the only row with size 14 and the only one with the Bold
// flag. The row starts with an empty text and the Disabled flag, so the colour has nothing to show
// until some other code gives the label a text. Keeping the colour in the row means that such code
// has to supply the words only.
constexpr QRgb Red = FaultRed;
// Parent of a control that lies directly on a tab page; the number in the next column says which
// page, 1 to 5. Children of a group box name the box instead and still repeat its page number,
// while the two window-level rows have nullptr and page 0. Lying inside a box does not make a
// control its child: StaticText21 at 38,66 is within GroupBox2, which covers 28 to 574 by 46 to
// 124, yet its parent is the page.
constexpr const char* Pg = "page";

// clang-format off
const ControlRow kRows[] = {
//  step name                     idx kind         parent               page left  top  wid  hgt text                                               tab  locks          size colour align flags                         tooltip
    // Window-level controls and the "Port" and "Firmware" pages
    {0, "DisplayStatus",           -1, Label,        nullptr,              0,   8, 549, 549,  18, "Ready",                                               1, Lock::Bottom, 11, 0,    Dflt, Hidden,                         nullptr},
    {0, "TabPanel1",               -1, TabPanel,     nullptr,              0,   9,  -3, 583, 540, TabCaptions,                                           0, All,          12, 0,    Dflt, 0,                              nullptr},
    {0, "StaticText18",            -1, Label,        Pg,                   1,  90,  87, 311,  20, "Choose Serial Port connected to WQP640:",             0, NoLk,          0, 0,    Dflt, 0,                              nullptr},
    {0, "SerialPortMenu",          -1, PopupMenu,    Pg,                   1,  90, 119, 182,  20, "",                                                    1, NoLk,          0, 0,    Dflt, 0,                              nullptr},
    {0, "PortCheck",               -1, CheckBox,     Pg,                   1,  89, 167,  19,  20, "",                                                    3, NoLk,          0, 0,    Dflt, Hidden,                         nullptr},
    {0, "PortField",               -1, TextField,    Pg,                   1, 113, 166, 117,  20, "/dev/ttyUSB0",                                        4, NoLk,          0, 0,    Dflt, Hidden,                         nullptr},
    {0, "StaticText1",             -1, Label,        Pg,                   2,  38,  30, 149,  20, "Folder Location",                                     0, NoLk,         12, Blue, Dflt, MultiLine,                      nullptr},
    {0, "GroupBox2",               -1, GroupBox,     Pg,                   2,  28,  46, 546,  78, "",                                                    2, LR,           12, 0,    Dflt, 0,                              nullptr},
    {0, "DefaultButton",           -1, PushButton,   "GroupBox2",          2, 381,  57,  80,  20, "Default",                                             1, LT,            0, 0,    Dflt, 0,                              nullptr},
    {0, "BrowseButton",            -1, PushButton,   "GroupBox2",          2, 483,  57,  80,  20, "Browse...",                                           2, LT,            0, 0,    Dflt, 0,                              nullptr},
    {0, "FolderPath",              -1, TextField,    "GroupBox2",          2,  36,  89, 525,  22, "",                                                    3, LR,            0, 0,    Dflt, TakesTab,                       "Local folder for firmware files"},
    {0, "StaticText21",            -1, Label,        Pg,                   2,  38,  66, 213,  20, "Local folder for firmware files:",                    4, NoLk,         12, 0,    Dflt, 0,                              nullptr},
    {0, "StaticText22",            -1, Label,        Pg,                   2,  38, 133, 149,  20, "Check for New Files",                                 5, NoLk,         12, Blue, Dflt, MultiLine,                      nullptr},
    {0, "Firmwareversionstext",    -1, Label,        Pg,                   2,  38, 209, 117,  20, "Firmware Versions",                                   8, NoLk,         12, Blue, Dflt, MultiLine,                      nullptr},
    {0, "CheckNewFilesGroup",      -1, GroupBox,     Pg,                   2,  28, 149, 546,  51, "",                                                    6, LR,           12, 0,    Dflt, 0,                              nullptr},
    {0, "GetRevButton",            -1, PushButton,   "CheckNewFilesGroup", 2,  36, 165, 192,  20, "Check Versions Now",                                  2, LT,            0, 0,    Dflt, 0,                              "Check versions now"},
    {0, "CopyNewFilesButton",      -1, PushButton,   "CheckNewFilesGroup", 2, 353, 165, 210,  20, "Copy New Files from Quorvane",                        4, LT,            0, 0,    Dflt, 0,                              nullptr},
    {0, "DownloadGroup",           -1, GroupBox,     Pg,                   2,  28, 225, 546,  59, "",                                                    9, LR,           12, 0,    Dflt, 0,                              nullptr},
    {0, "MCUinstalledText",        -1, Label,        "DownloadGroup",      2,  69, 257,  66,  20, "??.??",                                               3, NoLk,         12, 0,    Cntr, 0,                              nullptr},
    {0, "StaticText6",             -1, Label,        "DownloadGroup",      2, 189, 235,  70,  20, "Available",                                          11, NoLk,         12, 0,    Dflt, 0,                              nullptr},
    {0, "MCUavailableText",        -1, Label,        "DownloadGroup",      2, 194, 257,  55,  20, "missing",                                            13, NoLk,         12, 0,    Dflt, 0,                              nullptr},
    {0, "SendWQP640Button",        -1, PushButton,   "DownloadGroup",      2, 353, 245, 210,  20, "Send Firmware to WQP640",                             4, LT,            0, 0,    Dflt, 0,                              nullptr},
    {0, "StaticText5",             -1, Label,        "DownloadGroup",      2,  43, 235, 123,  20, "Installed in WQP640",                                18, NoLk,         12, 0,    Dflt, 0,                              nullptr},
    {0, "StaticText23",            -1, Label,        Pg,                   2,  38, 289,  82,  20, "Activity Log",                                       35, NoLk,         12, Blue, Dflt, MultiLine,                      nullptr},
    {0, "GroupBox1",               -1, GroupBox,     Pg,                   2,  28, 306, 546, 222, "",                                                   36, All,          12, 0,    Dflt, 0,                              nullptr},
    {0, "StatusField",             -1, TextArea,     "GroupBox1",          2,  35, 315, 532, 205, "",                                                    6, All,          12, 0,    Dflt, ReadOnly | TakesTab | HScrollBar | VScrollBar, nullptr},
    // The "Command Tester" page's label and text controls
    {0, "StaticText19",            -1, Label,        Pg,                   5,  25,  37, 447,  20, "Enter WQP640 Command. RETURN key or \";\" sends:",   20, LT,            0, 0,    Dflt, 0,                              nullptr},
    {0, "TesterTermField",         -1, TextArea,     Pg,                   5,  16, 233, 568, 287, "",                                                   19, All,           0, 0,    Dflt, ReadOnly | VScrollBar,          nullptr},
    {0, "TesterField",             -1, TextField,    Pg,                   5,  16,  61, 568,  25, "",                                                    2, LTR,           0, 0,    Dflt, 0,                              nullptr},
    {0, "RefreshPortButton",       -1, PushButton,   Pg,                   1, 297, 120, 160,  20, "Refresh Port List",                                   6, NoLk,          0, 0,    Dflt, 0,                              nullptr},

    {1, "TestCommunicationsButton",-1, PushButton,   Pg,                   1, 297, 166, 160,  20, "Test Communications",                                 7, LT,            0, 0,    Dflt, 0,                              nullptr},
    // "Configuration" and "Command Tester" buttons
    {1, "SaveConfigButton",        -1, PushButton,   Pg,                   4,  67, 104, 230,  20, "Save Configuration...",                               2, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {1, "RestoreConfigButton",     -1, PushButton,   Pg,                   4,  67, 144, 230,  20, "Restore Configuration...",                            3, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {1, "EditMacrosButton",        -1, PushButton,   Pg,                   5, 392,  32,  90,  20, "Edit Macros",                                         0, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "ClearTextButton",         -1, PushButton,   Pg,                   5, 494,  32,  90,  20, "Clear",                                               1, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "DisplayFaultTableButton", -1, PushButton,   Pg,                   4,  67, 184, 230,  20, "Display Fault Table...",                              4, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {1, "ResetButton",             -1, PushButton,   Pg,                   4,  67, 264, 230,  20, "Reset to Factory Default...",                         8, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    // The macro grid: member i in row i div 4 and column i mod 4, created in this order
    {1, "CommandMacroButton",       0, PushButton,   Pg,                   5,  23,  98, 130,  20, "Macro 1",                                             3, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       4, PushButton,   Pg,                   5,  23, 130, 130,  20, "Macro 5",                                             7, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       1, PushButton,   Pg,                   5, 165,  98, 130,  20, "Macro 2",                                             4, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       5, PushButton,   Pg,                   5, 165, 130, 130,  20, "Macro 6",                                             8, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       2, PushButton,   Pg,                   5, 306,  98, 130,  20, "Macro 3",                                             5, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       6, PushButton,   Pg,                   5, 306, 130, 130,  20, "Macro 7",                                             9, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       3, PushButton,   Pg,                   5, 447,  98, 130,  20, "Macro 4",                                             6, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       7, PushButton,   Pg,                   5, 447, 130, 130,  20, "Macro 8",                                            10, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",      15, PushButton,   Pg,                   5, 447, 194, 130,  20, "Macro 16",                                           18, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",      11, PushButton,   Pg,                   5, 447, 162, 130,  20, "Macro 12",                                           14, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",      14, PushButton,   Pg,                   5, 306, 194, 130,  20, "Macro 15",                                           17, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",      10, PushButton,   Pg,                   5, 306, 162, 130,  20, "Macro 11",                                           13, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       9, PushButton,   Pg,                   5, 165, 162, 130,  20, "Macro 10",                                           12, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",      13, PushButton,   Pg,                   5, 165, 194, 130,  20, "Macro 14",                                           16, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",      12, PushButton,   Pg,                   5,  23, 194, 130,  20, "Macro 13",                                           15, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "CommandMacroButton",       8, PushButton,   Pg,                   5,  23, 162, 130,  20, "Macro 9",                                            11, LT,            0, 0,    Dflt, 0,                              nullptr},
    // "Operate" page
    {1, "ModeGroup",               -1, GroupBox,     Pg,                   3,  21,  37, 122, 122, "Mode",                                                0, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {1, "RBModeAuto",              -1, RadioButton,  "ModeGroup",          3,  36,  63, 100,  20, "Automatic",                                           0, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "RBModeMan",               -1, RadioButton,  "ModeGroup",          3,  36,  93,  90,  20, "Manual",                                              1, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "RBModeBypass",            -1, RadioButton,  "ModeGroup",          3,  36, 123,  90,  20, "Bypass",                                              2, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "AntennaGroup",            -1, GroupBox,     Pg,                   3, 161,  37, 122, 122, "Antenna",                                             1, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {1, "RBAntenna1",              -1, RadioButton,  "AntennaGroup",       3, 202,  63,  40,  20, "1",                                                   0, LT,            0, 0,    Dflt, 0,                              nullptr},
    {1, "RBAntenna2",              -1, RadioButton,  "AntennaGroup",       3, 202,  93,  40,  20, "2",                                                   1, LT,            0, 0,    Dflt, 0,                              nullptr},

    {2, "RBAntenna3",              -1, RadioButton,  "AntennaGroup",       3, 202, 123,  40,  20, "3",                                                   2, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "OthersGroup",             -1, GroupBox,     Pg,                   3, 301,  37, 167, 122, "Others",                                              2, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {2, "CBOthersSide",            -1, CheckBox,     "OthersGroup",        3, 317,  63, 135,  20, "Caps on Ant Side",                                    0, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBOthersBypassed",        -1, CheckBox,     "OthersGroup",        3, 317,  86, 100,  20, "Bypassed",                                            1, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBOthersAtt",             -1, CheckBox,     "OthersGroup",        3, 317, 110, 100,  20, "Attenuator",                                          2, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBOthersAmp",             -1, CheckBox,     "OthersGroup",        3, 317, 133, 140,  20, "Amp Key Interrupt",                                   3, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "PBTune",                  -1, PushButton,   Pg,                   3, 495,  86,  80,  20, "Tune",                                                3, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {2, "PBMemorize",              -1, PushButton,   Pg,                   3, 495, 123,  80,  20, "Memorize",                                            4, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {2, "CapacitanceGroup",        -1, GroupBox,     Pg,                   3,  21, 187, 122, 269, "Capacitance (pF)",                                    5, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {2, "TFCapacitance",           -1, TextField,    "CapacitanceGroup",   3,  42, 214,  80,  22, "0",                                                   0, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "UDCapacitance",           -1, UpDownArrows, "CapacitanceGroup",   3, 123, 214,  13,  23, "",                                                    1, LT,            0, 0,    Dflt, NoFocus,                        nullptr},
    {2, "CBCapacitor",              0, CheckBox,     "CapacitanceGroup",   3,  42, 246,  84,  20, "1360",                                                2, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              1, CheckBox,     "CapacitanceGroup",   3,  42, 271,  84,  20, "680",                                                 3, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              2, CheckBox,     "CapacitanceGroup",   3,  42, 296,  63,  20, "330",                                                 4, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              3, CheckBox,     "CapacitanceGroup",   3,  42, 321,  63,  20, "180",                                                 5, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              4, CheckBox,     "CapacitanceGroup",   3,  42, 346,  63,  20, "82",                                                  6, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              5, CheckBox,     "CapacitanceGroup",   3,  42, 371,  63,  20, "39",                                                  7, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              6, CheckBox,     "CapacitanceGroup",   3,  42, 396,  63,  20, "22",                                                  8, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBCapacitor",              7, CheckBox,     "CapacitanceGroup",   3,  42, 421,  63,  20, "8",                                                   9, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "InductanceGroup",         -1, GroupBox,     Pg,                   3, 161, 187, 122, 269, "Inductance (nH)",                                     6, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {2, "TFInductance",            -1, TextField,    "InductanceGroup",    3, 182, 214,  80,  22, "0",                                                   0, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "UDInductance",            -1, UpDownArrows, "InductanceGroup",    3, 263, 214,  13,  23, "",                                                    1, LT,            0, 0,    Dflt, NoFocus,                        nullptr},
    {2, "CBInductor",               0, CheckBox,     "InductanceGroup",    3, 182, 246,  84,  20, "9000",                                                2, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               1, CheckBox,     "InductanceGroup",    3, 182, 271,  84,  20, "4400",                                                3, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               2, CheckBox,     "InductanceGroup",    3, 182, 296,  63,  20, "2100",                                                4, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               3, CheckBox,     "InductanceGroup",    3, 182, 321,  63,  20, "1000",                                                5, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               4, CheckBox,     "InductanceGroup",    3, 182, 346,  63,  20, "480",                                                 6, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               5, CheckBox,     "InductanceGroup",    3, 182, 371,  63,  20, "230",                                                 7, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               6, CheckBox,     "InductanceGroup",    3, 182, 396,  63,  20, "110",                                                 8, LT,            0, 0,    Dflt, 0,                              nullptr},
    {2, "CBInductor",               7, CheckBox,     "InductanceGroup",    3, 182, 421,  63,  20, "50",                                                  9, LT,            0, 0,    Dflt, 0,                              nullptr},

    {3, "LastObservedGroup",       -1, GroupBox,     Pg,                   3, 301, 187, 248, 269, "Last Observed",                                       7, LT,            0, 0,    Dflt, Disabled,                       nullptr},
    {3, "Label1",                  -1, Label,        "LastObservedGroup",  3, 317, 214, 100,  20, "Frequency:",                                          0, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "Label2",                  -1, Label,        "LastObservedGroup",  3, 317, 246, 100,  20, "VFWD:",                                               1, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "Label3",                  -1, Label,        "LastObservedGroup",  3, 317, 274, 100,  20, "VRFL:",                                               2, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "Label4",                  -1, Label,        "LastObservedGroup",  3, 317, 304, 100,  20, "VSWR:",                                               3, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "Label5",                  -1, Label,        "LastObservedGroup",  3, 317, 334, 100,  20, "Bypass VSWR:",                                        4, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "Label6",                  -1, Label,        "LastObservedGroup",  3, 317, 364, 100,  20, "Band:",                                               5, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "Label7",                  -1, Label,        "LastObservedGroup",  3, 317, 394, 100,  20, "Tune State:",                                         6, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedFreq",        -1, Label,        "LastObservedGroup",  3, 434, 214, 100,  20, "",                                                    7, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedVRFL",        -1, Label,        "LastObservedGroup",  3, 434, 274, 100,  20, "0",                                                   9, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedVSWR",        -1, Label,        "LastObservedGroup",  3, 434, 304, 100,  20, "",                                                   10, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedBypassVSWR",  -1, Label,        "LastObservedGroup",  3, 434, 334, 100,  20, "",                                                   11, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedBand",        -1, Label,        "LastObservedGroup",  3, 434, 364, 100,  20, "160",                                                12, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedTuneState",   -1, Label,        "LastObservedGroup",  3, 434, 394, 100,  20, "",                                                   13, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "LastObservedVFWD",        -1, Label,        "LastObservedGroup",  3, 434, 246, 100,  20, "",                                                   14, LT,            0, 0,    Rght, 0,                              nullptr},
    {3, "PerBandConfigButton",     -1, PushButton,   Pg,                   4,  67,  64, 230,  20, "Edit Configuration...",                               1, LT,            0, 0,    Dflt, Disabled,                       "View or Change WQP640 Configuration Settings"},
    {3, "FaultLabel",              -1, Label,        Pg,                   3, 317,  24, 258,  20, "",                                                    8, LT,           14, Red,  Rght, Disabled | Bold,                nullptr},
    {3, "cbPower",                 -1, CheckBox,     Pg,                   3, 492,  51,  83,  20, "Power",                                               9, LT,            0, 0,    Dflt, 0,                              nullptr},
    {3, "EraseMemoriesButton",     -1, PushButton,   Pg,                   4,  67, 224, 230,  20, "Erase Antenna Tuner Memories",                        9, LT,            0, 0,    Dflt, Disabled,                       nullptr},
};
// clang-format on

} // namespace

// The span takes its length from the array, so a row added to the table needs no count changed
// here. It is a view with const elements over storage that lasts as long as the program, so a
// caller may keep it but cannot alter a row through it. The elements come in table order, and a
// single pass therefore meets GroupBox2 before DefaultButton, whose parent it is. Sorting or
// regrouping the table changes what such a pass meets first.
std::span<const ControlRow> rows() { return std::span<const ControlRow>(kRows); }

// Finds a row by its name and member index together, since the name alone is not unique:
// CommandMacroButton stands for 16 rows, CBCapacitor and CBInductor for 8 each. A control that is
// not a member of a set has index -1 and must be asked for with it. For example,
// "CommandMacroButton" with 15 gives the "Macro 16" row at 447,194. The result points into the
// table, so the caller must not delete it. The name must be a valid, terminated string, as it goes
// to strcmp.
const ControlRow* find(const char* name, int index)
{
    // A plain scan from the top, because neither names nor indexes are sorted. The macro rows run
    // 0, 4, 1, 5 and end with 12, 8, so an index cannot serve as an offset from the first member.
    // No pair of name and index occurs twice, which makes the first match the only one; a repeated
    // pair would leave the later row out of reach here, though rows() would still deliver it.
    for (const ControlRow& row : kRows) {
        // The integer test comes first and spares the string comparison for the other members of a
        // set: a search for index 5 compares names in only three rows, one each of the macro
        // buttons, capacitors and inductors. strcmp looks at the characters, as equal literals in
        // different sources need not share an address and == on the pointers could miss a match.
        // The comparison is case-sensitive, so "cbPower" is found and "CBPower" is not.
        if (row.index == index && std::strcmp(row.name, name) == 0)
            return &row;
    }
    // Reached when no row has both the name and the index, so a caller has to test the result
    // unless it knows the pair is in the table. A right name with a wrong index ends here too:
    // "CommandMacroButton" with -1 or 16, or "ResetButton" with 0. So does a name taken from a
    // handler's accessor where the spelling differs, such as "MCUavailableTextLabel" for the row
    // called "MCUavailableText".
    return nullptr;
}

} // namespace Window1Layout
