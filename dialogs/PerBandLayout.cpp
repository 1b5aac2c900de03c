/*
 * Holds the designed controls of the configuration window and of its five option tabs as constant
 * tables, one row per control. PerBandControls::build creates the rows in the order they stand, so
 * a parent's row must come before those of its children. The window has one table of its own; the
 * option tabs' tables are reached through kOptionTabs, indexed by the tab's enumerator. Names and
 * indices are more than labels: controls are looked up by them and array classes are chosen by
 * them, so a change here must be matched in the code that asks for the control. The tables are
 * static, so the spans and pointers handed out stay valid.
 */
#include "dialogs/PerBandLayout.h"
#include "platformui/ControlLayout.h"

namespace PerBandLayout {

namespace {

using enum ControlKind;
using namespace RowTable;

// The note below the power limit field. Its label shows plain text and wraps, so the newlines give
// the paragraph break and the other breaks follow the label's width. The row allows 339 by 78
// pixels, from 140 down to 218, and the text has to fit in that. It refers to the "Help" button by
// its caption, so the two change together. Row texts are read as Latin-1; a character stored as
// several bytes would show as several characters.
constexpr const char* kLabel5 =
    "The amplifier key line will NOT be interupted while transmit power exceeds this value.\n\n"
    "Click \"Help\" for suggested values.";

// The two band selectors share their members' captions and places; both create their members
// in the order 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 4. The status text takes the room left of the
// buttons, which grows as the window widens, and wraps onto a second line where it is narrow.
// clang-format off
const ControlRow kRows[] = {
//   id                     name                     idx  kind          parent        pg  left   top   wid   hgt  text                        tab  locks flags                         sz  cl  align   tooltip
    {TabPanel1,             "TabPanel1",              -1, TabPanel,     nullptr,       0,    8,    8,  406,  306, TabCaptions,                  0, All,  0,                             0,  0, Dflt,   nullptr},
    {GroupBox1,             "GroupBox1",              -1, GroupBox,     Pg,            2,   27,   46,  145,  217, "Band",                       1, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       0, RadioButton,  "GroupBox1",   2,   41,   72,   50,   20, "160",                        0, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       1, RadioButton,  "GroupBox1",   2,   41,  102,   50,   20, "80",                         1, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       2, RadioButton,  "GroupBox1",   2,   41,  132,   50,   20, "60",                         2, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       3, RadioButton,  "GroupBox1",   2,   41,  162,   50,   20, "40",                         3, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       5, RadioButton,  "GroupBox1",   2,   41,  222,   50,   20, "20",                         5, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       6, RadioButton,  "GroupBox1",   2,  109,   72,   50,   20, "17",                         6, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       7, RadioButton,  "GroupBox1",   2,  109,  102,   50,   20, "15",                         7, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       8, RadioButton,  "GroupBox1",   2,  109,  132,   50,   20, "12",                         8, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       9, RadioButton,  "GroupBox1",   2,  109,  162,   50,   20, "10",                         9, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",      10, RadioButton,  "GroupBox1",   2,  109,  192,   50,   20, "6",                         10, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",      11, RadioButton,  "GroupBox1",   2,  109,  222,   50,   20, "All",                       11, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntennaBandButton,     "AntennaBandButton",       4, RadioButton,  "GroupBox1",   2,   41,  192,   50,   20, "30",                         4, LT,   0,                             0,  0, Dflt,   nullptr},
    {GroupBox2,             "GroupBox2",              -1, GroupBox,     Pg,            2,  184,   46,  100,  217, "Enabled",                    2, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntEnabled,            "AntEnabled",              0, CheckBox,     "GroupBox2",   2,  196,  130,   76,   20, "ANT 1",                      0, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntEnabled,            "AntEnabled",              1, CheckBox,     "GroupBox2",   2,  196,  176,   76,   20, "ANT 2",                      1, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntEnabled,            "AntEnabled",              2, CheckBox,     "GroupBox2",   2,  196,  222,   76,   20, "ANT 3",                      2, LT,   0,                             0,  0, Dflt,   nullptr},
    {GroupBox3,             "GroupBox3",              -1, GroupBox,     Pg,            2,  296,   46,  102,  217, "Preferred",                  3, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntPreferred,          "AntPreferred",            0, RadioButton,  "GroupBox3",   2,  304,   84,   92,   20, "Last Used",                  0, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntPreferred,          "AntPreferred",            1, RadioButton,  "GroupBox3",   2,  304,  130,   85,   20, "ANT 1",                      1, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntPreferred,          "AntPreferred",            2, RadioButton,  "GroupBox3",   2,  304,  176,   85,   20, "ANT 2",                      2, LT,   0,                             0,  0, Dflt,   nullptr},
    {AntPreferred,          "AntPreferred",            3, RadioButton,  "GroupBox3",   2,  304,  222,   85,   20, "ANT 3",                      3, LT,   0,                             0,  0, Dflt,   nullptr},
    {GroupBox4,             "GroupBox4",              -1, GroupBox,     Pg,            3,   27,   46,  145,  217, "Band",                       0, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    0, RadioButton,  "GroupBox4",   3,   41,   72,   50,   20, "160",                        0, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    1, RadioButton,  "GroupBox4",   3,   41,  102,   50,   20, "80",                         1, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    2, RadioButton,  "GroupBox4",   3,   41,  132,   50,   20, "60",                         2, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    3, RadioButton,  "GroupBox4",   3,   41,  162,   50,   20, "40",                         3, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    5, RadioButton,  "GroupBox4",   3,   41,  222,   50,   20, "20",                         5, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    6, RadioButton,  "GroupBox4",   3,  109,   72,   50,   20, "17",                         6, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    7, RadioButton,  "GroupBox4",   3,  109,  102,   50,   20, "15",                         7, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    8, RadioButton,  "GroupBox4",   3,  109,  132,   50,   20, "12",                         8, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    9, RadioButton,  "GroupBox4",   3,  109,  162,   50,   20, "10",                         9, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",   10, RadioButton,  "GroupBox4",   3,  109,  192,   50,   20, "6",                         10, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",   11, RadioButton,  "GroupBox4",   3,  109,  222,   50,   20, "All",                       11, LT,   0,                             0,  0, Dflt,   nullptr},
    {ThresholdsBandButton,  "ThresholdsBandButton",    4, RadioButton,  "GroupBox4",   3,   41,  192,   50,   20, "30",                         4, LT,   0,                             0,  0, Dflt,   nullptr},
    {GroupBox6,             "GroupBox6",              -1, GroupBox,     Pg,            3,  198,   46,  198,  257, "VSWR Thresholds",            1, LT,   0,                             0,  0, Dflt,   nullptr},
    {Label1,                "Label1",                 -1, Label,        "GroupBox6",   3,  221,   72,  163,   20, "Amplifier Key Interrupt",    0, LT,   0,                             0,  0, Dflt,   nullptr},
    {AmpKeyInterrupt,       "AmpKeyInterrupt",        -1, TextField,    "GroupBox6",   3,  218,  104,   67,   22, "0",                          1, LT,   PlatformColours,               0,  0, Rght,   nullptr},
    {Autotune,              "Autotune",               -1, TextField,    "GroupBox6",   3,  221,  178,   67,   22, "0",                          2, LT,   PlatformColours,               0,  0, Rght,   nullptr},
    {Label2,                "Label2",                 -1, Label,        "GroupBox6",   3,  221,  150,  163,   20, "Autotune",                   3, LT,   0,                             0,  0, Dflt,   nullptr},
    {Bypass,                "Bypass",                 -1, TextField,    "GroupBox6",   3,  221,  256,   67,   22, "0",                          4, LT,   PlatformColours,               0,  0, Rght,   nullptr},
    {Label3,                "Label3",                 -1, Label,        "GroupBox6",   3,  221,  228,  163,   20, "Bypass",                     5, LT,   0,                             0,  0, Dflt,   nullptr},
    {FocusCatcher,          "FocusCatcher",           -1, Canvas,       Pg,            3,   57,  282,  100,   21, "",                           2, LT,   TakesFocus,                    0,  0, Dflt,   nullptr},
    {Label4,                "Label4",                 -1, Label,        Pg,            1,  152,   72,  168,   20, "Maximum Power (Watts):",     0, LT,   0,                             0,  0, Dflt,   nullptr},
    {MaxPowerText,          "MaxPowerText",           -1, TextField,    Pg,            1,  320,   71,   74,   22, "",                           1, LT,   FourChars | PlatformColours,   0,  0, Rght,   nullptr},
    {Label5,                "Label5",                 -1, Label,        Pg,            1,   30,  140,  339,   78, kLabel5,                      2, LT,   MultiLine,                     0,  0, TopLf,  nullptr},
    {OptimizeHBXButton,     "OptimizeHBXButton",      -1, PushButton,   Pg,            1,   76,  256,  297,   20, "Optimize for HBX850",        3, LT,   0,                             0,  0, Dflt,   nullptr},
    {SaveButton,            "SaveButton",             -1, PushButton,   nullptr,       0,  100,  326,   60,   20, "OK",                         1, RB,   Disabled,                      0,  0, Dflt,   nullptr},
    {CancelButton,          "CancelButton",           -1, PushButton,   nullptr,       0,  172,  326,   60,   20, "Cancel",                     2, RB,   Disabled,                      0,  0, Dflt,   nullptr},
    {ApplyButton,           "ApplyButton",            -1, PushButton,   nullptr,       0,  244,  326,   60,   20, "Apply",                      3, RB,   Disabled,                      0,  0, Dflt,   nullptr},
    {HelpButton,            "HelpButton",             -1, PushButton,   nullptr,       0,  316,  326,   60,   20, "Help",                       4, RB,   Disabled,                      0,  0, Dflt,   nullptr},
    {StatusLabel,           "StatusLabel",            -1, Label,        nullptr,       0,    8,  318,   88,   34, "",                           5, LRB,  MultiLine,                     0,  0, Dflt,   nullptr},
};

// Three newlines end the first sentence's line and leave two empty lines before the second
// paragraph. "The check boxes below" are cbMAN and cbAUTO, so the label must stay above them: it
// ends at 20 + 110 = 130 and the first box starts at 167.
constexpr const char* kTuneOnQsyText =
    "The WQP640 recalls memorized tuner settings as transmit frequency changes within a band.\n\n\n"
    "You may enable or disable memory recall tune on in-band transmit frequency change in the check boxes below.";
// Shown in a narrow label beside the band boxes, not above them: 192 pixels wide and 217 high, so
// it wraps much sooner than the other tabs' texts, which have 382. A longer wording needs a check
// against that height.
constexpr const char* kAutoFineTuneText =
    "Some high-Q antennas require smaller coarse tune steps to find the starting point for lowest SWR.\n\n"
    "Select this option to use a smaller coarse tune step size, at the cost of additional tuning time.";
// The compiler joins these literals without adding anything, so the space before a closing quote
// is what keeps "microcontroller" and "before" apart. This is the longest of the tab texts, and
// its label is the tightest: it ends at 20 + 145 = 165, which leaves 12 pixels above the check box
// at 177.
constexpr const char* kIdleSleepText =
    "Turn off WQP640 crystal oscillator when idle.\n\n"
    "Select this checkbox unless you are using computer software that does not \"wake up\" the microcontroller "
    "before sending commands.\n\n"
    "See Help and the WQP640 Serial Command Reference for more detail.";

// Both boxes stand alone, outside any array, so they are found by name without an index. They are
// created unchecked; PerBandConfig::updateControls then checks a box only when its setting is 1,
// and disables it when the setting could not be read.
const ControlRow kTuneOnQsy[] = {
//   id       name       idx  kind       parent    pg  left   top   wid   hgt  text                                       tab  locksflags       sz  cl  align   tooltip
    {Label1,  "Label1",   -1, Label,     nullptr,   0,  9,   20,  382,  110, kTuneOnQsyText,                             0, LT,  MultiLine,   0,  0, TopLf,  nullptr},
    {cbMAN,   "cbMAN",    -1, CheckBox,  nullptr,   0,  9,  167,  351,   20, "Memory Recall Tune on QSY in Mode MAN",    1, LT,  0,           0,  0, Dflt,   nullptr},
    {cbAUTO,  "cbAUTO",   -1, CheckBox,  nullptr,   0,  9,  199,  351,   20, "Memory Recall Tune on QSY in Mode AUTO",   2, LT,  0,           0,  0, Dflt,   nullptr},
};

// One check box per band and no "All" member, unlike the band selectors of the main table: each
// box holds its own band's setting. updateControls asks for a member for every band below
// BandCount, and a missing one throws, so the indices must run without a gap. The tab number is
// the index plus 12. Indices 0 to 5 fill the left column and 6 to 10 the right, 30 pixels apart:
// index 8 is at 29 + 2 * 30 = 89.
const ControlRow kAutoFineTune[] = {
//   id             name             idx  kind       parent        pg  left   top   wid   hgt  text                tab  locksflags       sz  cl  align   tooltip
    {GroupBox1,     "GroupBox1",      -1, GroupBox,  nullptr,       0,    7,    3,  145,  217, "Band",               0, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    0, CheckBox,  "GroupBox1",   0,   21,   29,   50,   20, "160",               12, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    1, CheckBox,  "GroupBox1",   0,   21,   59,   50,   20, "80",                13, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    2, CheckBox,  "GroupBox1",   0,   21,   89,   50,   20, "60",                14, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    3, CheckBox,  "GroupBox1",   0,   21,  119,   50,   20, "40",                15, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    4, CheckBox,  "GroupBox1",   0,   21,  149,   50,   20, "30",                16, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    5, CheckBox,  "GroupBox1",   0,   21,  179,   50,   20, "20",                17, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    6, CheckBox,  "GroupBox1",   0,   89,   29,   50,   20, "17",                18, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    7, CheckBox,  "GroupBox1",   0,   89,   59,   50,   20, "15",                19, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    8, CheckBox,  "GroupBox1",   0,   89,   89,   50,   20, "12",                20, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",    9, CheckBox,  "GroupBox1",   0,   89,  119,   50,   20, "10",                21, LT,  0,           0,  0, Dflt,   nullptr},
    {AutoFineBand,  "AutoFineBand",   10, CheckBox,  "GroupBox1",   0,   89,  149,   50,   20, "6",                 22, LT,  0,           0,  0, Dflt,   nullptr},
    {Label1,        "Label1",         -1, Label,     nullptr,       0,  188,   15,  192,  217, kAutoFineTuneText,    1, LT,  MultiLine,   0,  0, TopLf,  nullptr},
};

// The label's name also occurs in the other tables. That causes no clash as long as each table is
// built by a PerBandControls of its own, since the lookup by name covers only the controls of one
// such object.
const ControlRow kInitialPower[] = {
//   id          name          idx  kind       parent    pg  left   top   wid  hgt  text                                                              tab  locksflags       sz  cl  align   tooltip
    {Label1,     "Label1",      -1, Label,     nullptr,   0,  9,   20,  382,  55, "Turn front panel power on when DC power is initially applied.",   0, LT,  MultiLine,   0,  0, TopLf,  nullptr},
    {cbPowerOn,  "cbPowerOn",   -1, CheckBox,  nullptr,   0,  9,  177,  245,  20, "Power On when DC power applied",                                  1, LT,  0,           0,  0, Dflt,   nullptr},
};

// The tall label pushes nothing down: the check box has the same place, 9 and 177, as the one in
// the initial power and XCVR key tabs, so a single-option tab looks alike whichever it is. Moving
// one of the three boxes breaks that.
const ControlRow kIdleSleep[] = {
//   id                name                idx  kind       parent    pg  left   top   wid   hgt  text                tab  locksflags       sz  cl  align   tooltip
    {Label1,           "Label1",            -1, Label,     nullptr,   0,  9,   20,  382,  145, kIdleSleepText,      0, LT,  MultiLine,   0,  0, TopLf,  nullptr},
    {cbSleepWhenIdle,  "cbSleepWhenIdle",   -1, CheckBox,  nullptr,   0,  9,  177,  135,   20, "Sleep When Idle",   1, LT,  0,           0,  0, Dflt,   nullptr},
};

// Same geometry as the initial power table: a label 55 pixels high and a box 245 wide. The label's
// text is longer here and relies on MultiLine to wrap instead of running out at the right edge.
const ControlRow kXcvrKey[] = {
//   id          name          idx  kind       parent    pg  left   top   wid  hgt  text                                                                     tab  locksflags       sz  cl  align   tooltip
    {Label1,     "Label1",      -1, Label,     nullptr,   0,  9,   20,  382,  55, "Enable XCVR Key feature for one-button tuning with HBX850 and J9/J9S",   0, LT,  MultiLine,   0,  0, TopLf,  nullptr},
    {cbXCVRKey,  "cbXCVRKey",   -1, CheckBox,  nullptr,   0,  9,  177,  245,  20, "Enable XCVR Key",                                                        1, LT,  0,           0,  0, Dflt,   nullptr},
};
// clang-format on

struct OptionTabDesign {
    // A view of one of the tables above, not a copy. Positions count from the tab's own corner,
    // also for a control inside a box: AutoFineBand 0 at 21, 29 therefore lies 14 right of and 26
    // below the corner of GroupBox1 at 7, 3.
    std::span<const ControlRow> rows;
    // The text on the tab itself, kept short because up to eight captions share one row.
    const char* caption;
    // Where the whole tab goes, in the coordinates of the window's content rather than of the
    // page. The table's positions add to it: the auto fine tune box at 7, 3 in a tab at 12, 35
    // comes out at 19, 38, and the labels at 9, 20 in the tabs at 10, 45 come out at 19, 65.
    QRect rect;
};

// The entries must stand in the order of the OptionTab enumerators, since the lookups below use
// the enumerator as the index; swapping two would give a tab another one's controls, caption and
// place. The array's size is fixed by OptionTabCount, so an entry too many does not compile, but
// one too few does, and leaves a tab with no rows and a null caption.
const OptionTabDesign kOptionTabs[OptionTabCount] = {
    {kTuneOnQsy, "Tune on QSY", QRect(10, 45, 400, 300)},
    {kAutoFineTune, "Auto Fine Tune", QRect(12, 35, 400, 300)},
    {kInitialPower, "Initial Power", QRect(10, 45, 400, 300)},
    {kIdleSleep, "Idle Sleep", QRect(10, 45, 400, 300)},
    {kXcvrKey, "XCVR Key", QRect(10, 45, 400, 300)},
};

}   // namespace

// The window's own table. AntPreferred's index is the stored value itself, 0 for "Last Used" and 3
// for ANT 3, while AntEnabled's is one less than its antenna: index 2 is ANT 3, which on the 40
// band (index 3) is entry 3 * 4 + 3 = 15 of the pending enables. Band index 11 is "All": bandsOf
// turns an index not below BandCount into every band. Index 4 stands last in both selectors, but
// its tab number 4 and its place, 72 + 4 * 30 = 192, keep it between 40 and 20 on the screen.
std::span<const ControlRow> rows() { return std::span<const ControlRow>(kRows); }

// The rows to build inside the option tab's own widget. The tab must be a real one: OptionTabCount
// is the number of entries, not an entry. The main table's rows come from the overload without an
// argument.
std::span<const ControlRow> rows(OptionTab tab) { return kOptionTabs[int(tab)].rows; }

// The rectangle suits PerBandControls::place, which takes designed positions in the content's
// coordinates and works out the page's origin itself; subtracting the page's offset beforehand
// would count it twice.
QRect optionTabRect(OptionTab tab) { return kOptionTabs[int(tab)].rect; }

// Points to a string literal, so the caller neither copies nor frees it. With the three pages the
// main table uses, the five captions here make up the eight that the small tab style has to fit.
const char* optionTabCaption(OptionTab tab) { return kOptionTabs[int(tab)].caption; }

}   // namespace PerBandLayout
