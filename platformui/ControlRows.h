#pragma once
// Designed windows as data. A window lists its controls as rows in creation order: its own
// constant for the control, the designed name, kind, parent, place and size in the window's
// content coordinates (also for a control on a tab page or inside a group box), caption, focus
// order, edge locks, flags and look. ControlBuilder creates each control, places it and keeps it
// placed by its locks (ControlLayout), chains the focus in the designed order and keeps the
// window's registry of its controls, in which the window finds a control by its constant (typed)
// or, for tests and look-ups from outside, by its designed name.

#include "platformui/ControlLayout.h"

#include <QHash>
#include <QPair>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

#include <functional>
#include <span>
#include <stdexcept>
#include <string>

class QObject;
class QWidget;
class TabPanel;

enum class ControlKind {
    Label,
    TabPanel,   // text: the pages' captions, separated by '\r'
    PopupMenu,
    CheckBox,
    TextField,
    GroupBox,
    PushButton,
    TextArea,
    RadioButton,
    ListBox,   // text: the column headings, separated by '\t'
    Canvas,    // a plain area that draws nothing itself
    Custom,    // made by the window's factory; only the common settings apply
};

// How a label's or text field's text sits in its box; Default leaves the control's own.
enum class TextAlign { Default, Left, Centre, Right, TopLeft };

// Flags of a row.
namespace RowFlag {
enum : unsigned {
    Disabled = 1,    // created disabled
    Hidden = 2,      // created hidden
    MultiLine = 4,   // a label that wraps its text
    TakesTab = 8,    // a text area that keeps the Tab key instead of passing the focus on
    ReadOnly = 16,   // a text control the user cannot type into
    NoFocus = 32,    // never takes the keyboard focus
    Bold = 64,
    HScrollBar = 128,         // a text area with a horizontal scroll bar (long lines do not wrap)
    VScrollBar = 256,         // a text area with a vertical scroll bar
    PlatformColours = 512,    // a text control in the platform's colours, not black on white
    FourChars = 1024,         // a text field that takes at most four characters
    PressedByReturn = 2048,   // the push button that Return presses
    TakesFocus = 4096,        // a canvas that takes the keyboard focus (to let it leave a field)
    Points = 8192,            // the font size is in points, not pixels
};
}

struct ControlRow {
    int id;             // the window's constant for the control (members of an array share it)
    const char* name;   // designed name; members of an array share the array's name
    int index;          // member index for a control array, -1 otherwise
    ControlKind kind;
    const char* parent;   // nullptr: the window; "page": a page of the window's tab panel;
                          // otherwise the designed name of the control it lies in (with a
                          // page: of that panel of pages)
    int page;             // 1 to n: the page of the tab panel or panel of pages; 0 otherwise
    int left, top, width, height;
    const char* text;   // caption or initial text
    int tabOrder;       // focus order among the controls of the same container
    unsigned locks;     // Lock:: edges
    unsigned flags;     // RowFlag::
    int fontSize;       // 0: the platform's size for the control; pixels (or points)
    QRgb colour;        // a label's designed text colour; 0: the platform's
    TextAlign align;
    const char* tooltip;   // nullptr: none

    QRect designedRect() const { return QRect(left, top, width, height); }
};

// The short names the windows' row tables are written with. A file that holds a table says
//   using enum ControlKind;
//   using namespace RowTable;
// (the kinds by a using-declaration of its own, so that a kind named like a class, TabPanel,
// is the kind inside that file).
namespace RowTable {
using namespace RowFlag;
inline constexpr TextAlign Dflt = TextAlign::Default;
inline constexpr TextAlign Cntr = TextAlign::Centre;
inline constexpr TextAlign Rght = TextAlign::Right;
inline constexpr TextAlign TopLf = TextAlign::TopLeft;
inline constexpr unsigned NoLk = Lock::None;
inline constexpr unsigned L = Lock::Left;
inline constexpr unsigned LT = Lock::LeftTop;
inline constexpr unsigned LR = Lock::LeftRight;
inline constexpr unsigned LTR = Lock::LeftTopRight;
inline constexpr unsigned LB = Lock::Left | Lock::Bottom;
inline constexpr unsigned LRB = Lock::Left | Lock::Right | Lock::Bottom;
inline constexpr unsigned LTB = Lock::Left | Lock::Top | Lock::Bottom;
inline constexpr unsigned RB = Lock::Right | Lock::Bottom;
inline constexpr unsigned Bottom = Lock::Bottom;
inline constexpr unsigned All = Lock::All;
inline constexpr const char* Pg = "page";   // parent: a page of the window's tab panel
}   // namespace RowTable

// The designed colour of a label's text that is black whatever the platform's theme.
inline constexpr QRgb BlackText = 0xFF000000;

// Black text on white for a text control, whatever the platform's theme; a disabled control
// keeps the platform's disabled look.
void setFieldColours(QWidget* control);

class ControlBuilder {
public:
    // Makes the control of a row when it needs a class of its own (a control-array member, a
    // custom control); returns nullptr to let the builder make the row's usual kind.
    using Factory = std::function<QWidget*(const ControlRow& row, QWidget* parent)>;

    // The factory of a window whose one custom class is T: every Custom row's control is a T.
    template <class T>
    static Factory customRowsAs()
    {
        return [](const ControlRow& row, QWidget* parent) -> QWidget* {
            return row.kind == ControlKind::Custom ? new T(parent) : nullptr;
        };
    }

    // content: the window's content area, designed at designedSize.
    ControlBuilder(QWidget* content, const QSize& designedSize, Factory factory = {});

    // Creates one row's control in its parent, sets it up, registers and places it.
    QWidget* build(const ControlRow& row);
    // Creates the rows' controls in order.
    void build(std::span<const ControlRow> rows);
    // Chains the focus through every control built, in the designed order, and places them.
    void finish();
    // Puts the keyboard focus on the first control of the designed order that can take it.
    void focusFirst() const;
    // After work that disabled the window's controls, which moved the focus onto the one left
    // enabled (the way out, which Space would then press): the focus goes back to `had`, the
    // control that held it before, when it can take it again, else to the designed order's first.
    void focusBack(QWidget* had) const;

    // Adds a control that is not in the rows (an embedded panel) to the layout and places it.
    void place(QWidget* control, const QRect& designed, unsigned locks);
    // Gives a control a new designed rectangle (a box that grows to its text) and places it.
    void redesign(QWidget* control, const QRect& designed);
    // Registers an object that has no place (a timer, a port) under its constant and name.
    void add(int id, const char* name, QObject* object);

    // A control by its constant (and index for an array member), or nullptr.
    QObject* find(int id, int index = -1) const { return m_byId.value({id, index}); }
    // The same, of the expected class; a missing control or one of another class is an error.
    template <typename T>
    T* get(int id, int index = -1) const
    {
        if (auto* t = dynamic_cast<T*>(find(id, index)))
            return t;
        throw std::out_of_range("no control " + std::to_string(id) + "(" + std::to_string(index)
                                + ") of the expected kind");
    }
    // A control by its designed name (and index), or nullptr.
    QObject* find(const QString& name, int index = -1) const { return m_byName.value(key(name, index)); }

    ControlLayout& layout() { return *m_layout; }
    const ControlLayout& layout() const { return *m_layout; }
    // The window's tab panel (the first one built), or nullptr.
    TabPanel* tabPanel() const { return m_panel; }

private:
    QWidget* create(const ControlRow& row, QWidget* parent);
    QWidget* parentOf(const ControlRow& row) const;
    void registerObject(int id, const QString& name, int index, QObject* object);
    static QString key(const QString& name, int index);

    QWidget* m_content;
    ControlLayout* m_layout;
    Factory m_factory;
    TabPanel* m_panel = nullptr;
    QHash<QPair<int, int>, QObject*> m_byId;
    QHash<QString, QObject*> m_byName;
    QList<QPair<QWidget*, int>> m_focusOrder;   // every control built, with its designed order
};
