/*
 * Shows and edits the stored macros, one row of label and command for each slot. The constructor
 * builds the window and its controls from two tables, openNew fills the fields from the
 * CommandMacros store before showing them, and edits live only in the fields until "Save" writes
 * every slot back. "Cancel", Escape and the title bar's close button leave the store alone. The
 * command fields also route their keys and mouse presses through handlers here, while a shared
 * validator cleans text as it enters any field.
 */
#include "dialogs/CommandMacroWin.h"
#include "link/CommandMacros.h"
#include "link/Window1Api.h"
#include "platformui/ControlEvents.h"
#include "platformui/ControlRows.h"
#include "shell/MenuBar1.h"
#include "windows/TextEditing.h"
#include "windows/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QValidator>

#include <limits>

namespace {

using enum ControlKind;
using namespace RowTable;

// The controls' constants (members of an array share one).
namespace Id {
// The enumerators sit in their own namespace because the global classes MacroField and
// MacroCommand carry the same names.
enum : int { StaticText1, StaticText2, MacroField, MacroCommand, PushButton1, PushButton2 };
}
constexpr unsigned NoLk = 0;

// The right edge of the command fields and of "Cancel" is 574 (129 + 445, and 484 + 90), which
// leaves 20 on the right to match the left margin of 20.
constexpr int kDesignedWidth = 594;
constexpr int kUnlimited = std::numeric_limits<int>::max();   // a label or command of any length
constexpr int kDesignedHeight = 525;

// The designed controls in creation order, coordinates in the content area. The focus runs
// row by row through the label and the command field, then "Save" and "Cancel".
// clang-format off
const ControlRow kControls0[] = {
//   id,                name,            idx,  kind,       parent,   page,  left,  top,  width,  height,  text,              tab,  locks, flags,  size,  colour,     align, tooltip
    {Id::StaticText1,   "StaticText1",    -1, Label,      nullptr,   0,   20,   14,  100,  20, "Macro Label",       0, NoLk,   0,  0, BlackText,  Dflt,  nullptr},
    {Id::StaticText2,   "StaticText2",    -1, Label,      nullptr,   0,  129,   14,  193,  20, "Macro Commands",    1, NoLk,   0,  0, BlackText,  Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      0, TextField,  nullptr,   0,   20,   39,   97,  22, "",                  2, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    0, TextField,  nullptr,   0,  129,   39,  445,  22, "",                  3, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      1, TextField,  nullptr,   0,   20,   67,   97,  22, "",                  4, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    1, TextField,  nullptr,   0,  129,   67,  445,  22, "",                  5, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      2, TextField,  nullptr,   0,   20,   95,   97,  22, "",                  6, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    2, TextField,  nullptr,   0,  129,   95,  445,  22, "",                  7, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      3, TextField,  nullptr,   0,   20,  123,   97,  22, "",                  8, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    3, TextField,  nullptr,   0,  129,  123,  445,  22, "",                  9, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      4, TextField,  nullptr,   0,   20,  151,   97,  22, "",                 10, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    4, TextField,  nullptr,   0,  129,  151,  445,  22, "",                 11, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      5, TextField,  nullptr,   0,   20,  179,   97,  22, "",                 12, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    5, TextField,  nullptr,   0,  129,  179,  445,  22, "",                 13, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      6, TextField,  nullptr,   0,   20,  207,   97,  22, "",                 14, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    6, TextField,  nullptr,   0,  129,  207,  445,  22, "",                 15, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      7, TextField,  nullptr,   0,   20,  235,   97,  22, "",                 16, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    7, TextField,  nullptr,   0,  129,  235,  445,  22, "",                 17, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      8, TextField,  nullptr,   0,   20,  263,   97,  22, "",                 18, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    8, TextField,  nullptr,   0,  129,  263,  445,  22, "",                 19, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",      9, TextField,  nullptr,   0,   20,  291,   97,  22, "",                 20, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",    9, TextField,  nullptr,   0,  129,  291,  445,  22, "",                 21, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",     10, TextField,  nullptr,   0,   20,  318,   97,  22, "",                 22, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",   10, TextField,  nullptr,   0,  129,  318,  445,  22, "",                 23, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",     11, TextField,  nullptr,   0,   20,  346,   97,  22, "",                 24, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",   11, TextField,  nullptr,   0,  129,  346,  445,  22, "",                 25, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",     12, TextField,  nullptr,   0,   20,  374,   97,  22, "",                 26, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",   12, TextField,  nullptr,   0,  129,  374,  445,  22, "",                 27, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroField,    "MacroField",     13, TextField,  nullptr,   0,   20,  402,   97,  22, "",                 28, NoLk,   0,  0, 0,          Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",   13, TextField,  nullptr,   0,  129,  402,  445,  22, "",                 29, NoLk,   0,  0, 0,          Dflt,  nullptr},
};
// Continues the first table: slots 14 and 15 and the two buttons. In the last slot the command is
// created before its label, but the tab column still puts the label first (32, then 33), so the
// focus order holds. Tab numbers run from 0 to 35 across both tables, so a new row has to fit into
// that one sequence.
const ControlRow kControls1[] = {
//   id,                name,            idx,  kind,        parent,   page,  left,  top,  width,  height,  text,      tab,  locks, flags,  size,  colour,  align, tooltip
    {Id::MacroField,    "MacroField",     14, TextField,   nullptr,   0,   20,  430,   97,  22, "",         30, NoLk,   0,  0,  0, Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",   14, TextField,   nullptr,   0,  129,  430,  445,  22, "",         31, NoLk,   0,  0,  0, Dflt,  nullptr},
    {Id::PushButton1,   "PushButton1",    -1, PushButton,  nullptr,   0,  382,  492,   90,  20, "Save",     34, NoLk,   0,  0,  0, Dflt,  nullptr},
    {Id::PushButton2,   "PushButton2",    -1, PushButton,  nullptr,   0,  484,  492,   90,  20, "Cancel",   35, NoLk,   0,  0,  0, Dflt,  nullptr},
    {Id::MacroCommand,  "MacroCommand",   15, TextField,   nullptr,   0,  129,  458,  445,  22, "",         33, NoLk,   0,  0,  0, Dflt,  nullptr},
    {Id::MacroField,    "MacroField",     15, TextField,   nullptr,   0,   20,  458,   97,  22, "",         32, NoLk,   0,  0,  0, Dflt,  nullptr},
};
// clang-format on

// Keeps line ends out of a field as they come in (typed, pasted or set), by one of the macro
// store's rules.
class LineEndFilter : public QValidator {
public:
    using Rule = QString (*)(const QString&);
    // The rule is a plain function pointer, so it can't carry state. It must return its own output
    // unchanged when applied again, because the field validates the text once more after a
    // rewrite.
    LineEndFilter(Rule clean, QObject* parent) : QValidator(parent), m_clean(clean) { }
    State validate(QString& input, int& pos) const override
    {
        // The part before the caret is saved first, since the next step overwrites the input.
        // Cleaning that part alone gives the caret's new place: if the rule drops line ends, "ab",
        // a line end and "cd" with the caret at 3 becomes "abcd" with the caret at 2. This relies
        // on the rule treating the start of a text the same way whether or not more follows.
        const QString before = input.left(pos);
        input = m_clean(input);
        pos = int(m_clean(before).size());
        // An edit is rewritten but never refused; any other state could make the field reject a
        // whole paste because of one line end.
        return Acceptable;
    }

private:
    // Called on every validation without a test, so it must not be null.
    Rule m_clean;
};

// With nothing selected this would replace the clipboard's content with empty text, so the key
// handler checks for a selection first.
void copySelection(QLineEdit* field) { QGuiApplication::clipboard()->setText(field->selectedText()); }

// Replaces the selection (or inserts at the caret) with the clipboard's text; with no text on
// the clipboard the selection goes.
void pasteClipboard(QLineEdit* field) { field->insert(QGuiApplication::clipboard()->text()); }

bool clipboardHoldsText()
{
    // Qt may return null here when the clipboard offers no data, hence the test before asking for
    // text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

}   // namespace

// The control of a row that has a class of its own, or nullptr for the row's usual kind.
static QWidget* makeControl(const ControlRow& row, QWidget* parent)
{
    // Handed to the ControlBuilder as a hook. Labels and buttons take the nullptr path, and the
    // row's index goes to the new field so that members sharing one id can be told apart.
    switch (row.id) {
    case Id::MacroField: return new ::MacroField(row.index, parent);
    case Id::MacroCommand: return new ::MacroCommand(row.index, parent);
    default: return nullptr;
    }
}

MacroField::MacroField(int index, QWidget* parent) : ArrayMember(index, parent)
{
    // Without this, QLineEdit cuts text at its default limit of 32767 characters.
    setMaxLength(kUnlimited);
    // The field is the validator's parent, so the validator is deleted along with it.
    setValidator(new LineEndFilter(&CommandMacros::labelText, this));
}

// Differs from the label field in giving up QLineEdit's built-in menu. The replacement comes from
// MacroCommand_MouseDown, so a command field that CreateControls1 doesn't hook up has no
// contextual menu.
MacroCommand::MacroCommand(int index, QWidget* parent) : ArrayMember(index, parent)
{
    setMaxLength(kUnlimited);
    setValidator(new LineEndFilter(&CommandMacros::commandText, this));
    // The field's own contextual menu gives way to the editor's.
    setContextMenuPolicy(Qt::NoContextMenu);
}

// Expects a constructed, non-null editor and returns the same pointer. Filling and placing come
// before show() so that the window appears complete and in position. The pointer stays valid only
// until the window closes, because closing deletes it.
CommandMacroWin* CommandMacroWin::openNew(CommandMacroWin* editor)
{
    editor->Event_Open();
    WindowPlacement::overParent(editor);
    editor->show();
    return editor;
}

// CustomizeWindowHint turns off the default title bar buttons, leaving just the ones listed; there
// is no maximize button, in keeping with the fixed size.
CommandMacroWin::CommandMacroWin()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                               | Qt::CustomizeWindowHint)
{
    // Closing deletes the window, so it must be created with new and never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    // Layout has to run first: it creates m_controls and m_events, which CreateControls uses
    // without a check.
    Layout();
    CreateControls();
}

CommandMacroWin::~CommandMacroWin() = default;

void CommandMacroWin::Layout()
{
    MenuBar1::instance()->attachTo(this);
    setWindowTitle(QStringLiteral("Edit Macros"));
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("CommandMacroWinContent"));
    content->setFixedSize(kDesignedWidth, kDesignedHeight);
    setCentralWidget(content);
    // Ties the window to its layout's size hint. With the content fixed at 594 by 525, the user
    // can't resize the window.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The content widget must exist by now, since the builder places the controls in it.
    m_controls = std::make_unique<ControlBuilder>(content, QSize(kDesignedWidth, kDesignedHeight), makeControl);
    m_events = new ControlEvents(this);
}

// Both tables are built before finish(), as their tab numbers form one sequence.
void CommandMacroWin::CreateControls()
{
    CreateControls0();
    CreateControls1();
    m_controls->finish();
}

void CommandMacroWin::CreateControls0() { m_controls->build(kControls0); }

void CommandMacroWin::CreateControls1()
{
    m_controls->build(kControls1);
    // Runs after the second table is built because the command fields of slots 14 and 15 come from
    // it. Every index below MacroCount needs a row in the tables for both label and command, as
    // opening and saving use the same range. Label fields get no handlers and keep QLineEdit's own
    // keys and menu.
    for (int i = 0; i < CommandMacros::MacroCount; ++i) {
        ::MacroCommand* field = MacroCommand(i);
        // The handler's result decides what happens next: true means the key has been dealt with,
        // false lets the field process it as usual.
        m_events->onKeyDown(field, [this, field](const QString& key) { return MacroCommand_KeyDown(field, key); });
        m_events->onMouseDown(field, [this, field](int x, int y) { return MacroCommand_MouseDown(field, x, y); });
    }
    connect(PushButton1(), &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(PushButton2(), &QPushButton::clicked, this, [this] { PushButton2_Action(); });
}

// ---- Controls -----------------------------------------------------------------------------------

QLabel* CommandMacroWin::StaticText1() const { return m_controls->get<QLabel>(Id::StaticText1); }
QLabel* CommandMacroWin::StaticText2() const { return m_controls->get<QLabel>(Id::StaticText2); }
::MacroField* CommandMacroWin::MacroField(int index) const
{
    // Inside this class the bare name MacroField means this accessor, so the leading :: is needed
    // to name the control's type.
    return m_controls->get<::MacroField>(Id::MacroField, index);
}
::MacroCommand* CommandMacroWin::MacroCommand(int index) const
{
    return m_controls->get<::MacroCommand>(Id::MacroCommand, index);
}
QPushButton* CommandMacroWin::PushButton1() const { return m_controls->get<QPushButton>(Id::PushButton1); }
QPushButton* CommandMacroWin::PushButton2() const { return m_controls->get<QPushButton>(Id::PushButton2); }

// ---- Opening, Save and Cancel ------------------------------------------------------------------

void CommandMacroWin::Event_Open()
{
    const CommandMacros& macros = CommandMacros::store();
    for (int i = 0; i < CommandMacros::MacroCount; ++i) {
        // Text set here passes through the field's validator too, so a stored value containing
        // line ends is shown in its cleaned form.
        MacroField(i)->setText(macros.label(i));
        MacroCommand(i)->setText(macros.command(i));
    }
    // Selects the first label so that typing replaces it; this doesn't move the focus by itself.
    MacroField(0)->selectAll();
}

// Writes every slot, changed or not, so a cleared field overwrites the stored text with an empty
// one.
void CommandMacroWin::PushButton1_Action()
{
    CommandMacros& macros = CommandMacros::store();
    for (int i = 0; i < CommandMacros::MacroCount; ++i)
        macros.set(i, MacroField(i)->text(), MacroCommand(i)->text());
    // Qt defers the deletion that closing triggers, so the button whose click is being handled
    // outlives this call.
    close();
}

// Nothing has been written to the store yet, so closing is enough to discard the edits.
void CommandMacroWin::PushButton2_Action() { close(); }

// Accepts every close without asking about unsaved edits. forgetOpen runs while the object still
// exists, before the deferred deletion.
void CommandMacroWin::closeEvent(QCloseEvent* event)
{
    event->accept();
    forgetOpen(this);
}

void CommandMacroWin::keyPressEvent(QKeyEvent* event)
{
    // "Cancel" is the window's cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through the button keeps Escape and a mouse click on one path. Escape with a
        // modifier held falls through to QMainWindow.
        PushButton2()->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// ---- Command fields ------------------------------------------------------------------------------

bool CommandMacroWin::MacroCommand_KeyDown(QLineEdit* field, const QString& key)
{
    // Plain typing returns false and goes to the field. With the command key down, this method
    // replaces the field's built-in shortcuts altogether, so one that isn't handled below, such as
    // undo, does nothing.
    if (!ControlEvents::commandKeyDown())
        return false;
    // Upper case makes the match independent of Shift and Caps Lock.
    const QString k = key.toUpper();
    if (k == QLatin1String("A")) {
        field->selectAll();
    } else if (k == QLatin1String("C")) {
        // Without a selection the clipboard keeps what it had.
        if (field->hasSelectedText())
            copySelection(field);
    } else if (k == QLatin1String("X")) {
        if (field->hasSelectedText()) {
            // The copy has to come first, because inserting an empty string deletes the selection.
            copySelection(field);
            field->insert(QString());
        }
    } else if (k == QLatin1String("V")) {
        pasteClipboard(field);
    }
    // Every other key with Ctrl held is swallowed.
    return true;
}

bool CommandMacroWin::MacroCommand_MouseDown(QLineEdit* field, int x, int y)
{
    // Ordinary clicks go on to the field, which places the caret and selects text.
    if (!ControlEvents::contextualClick())
        return false;
    // The field takes the focus before the menu opens, so the chosen command acts on the field
    // that was clicked and not on the one focused before.
    field->setFocus(Qt::MouseFocusReason);
    // The coordinates are relative to the field and the menu needs a screen position. The
    // selection and clipboard states are read at the moment of the click, and the choice is
    // carried out only once the menu has returned it.
    switch (TextEditing::runContextMenu(field, field->mapToGlobal(QPoint(x, y)), field->hasSelectedText(),
                                        clipboardHoldsText(), true)) {
    case TextEditing::Choice::Cut:
        copySelection(field);
        field->insert(QString());
        break;
    case TextEditing::Choice::Copy: copySelection(field); break;
    case TextEditing::Choice::Paste: pasteClipboard(field); break;
    // Same removal as Cut, but the clipboard is left untouched.
    case TextEditing::Choice::Delete: field->insert(QString()); break;
    case TextEditing::Choice::SelectAll: field->selectAll(); break;
    case TextEditing::Choice::None: break;
    }
    // The click counts as handled even when the menu is dismissed without a choice.
    return true;
}

// ---- Menu bar entries ------------------------------------------------------------------------------

QMenu* CommandMacroWin::menuByName(const QString& name) const { return MenuBar1::menuIn(menuBar(), name); }

// Searches this window's own menu bar, which Layout sets up through attachTo, so the lookups below
// make sense only after that. They go by name, so renaming an entry in the menu means changing the
// string here as well.
QAction* CommandMacroWin::menuItem(const QString& name) const { return MenuBar1::itemIn(menuBar(), name); }

// This accessor and those after it search again on each call and keep no pointer.
QMenu* CommandMacroWin::HelpMenu() const { return menuByName(QStringLiteral("HelpMenu")); }
QAction* CommandMacroWin::BrowserHelp() const { return menuItem(QStringLiteral("BrowserHelp")); }
// Qt represents a separator as a QAction, so it is found in the same way as a menu item.
QAction* CommandMacroWin::UntitledSeparator() const { return menuItem(QStringLiteral("UntitledSeparator")); }
QAction* CommandMacroWin::HelpAboutWQP640Util() const { return menuItem(QStringLiteral("HelpAboutWQP640Util")); }
QAction* CommandMacroWin::HelpReleaseNotes() const { return menuItem(QStringLiteral("HelpReleaseNotes")); }
QAction* CommandMacroWin::HelpWQP640UtilHelp() const { return menuItem(QStringLiteral("HelpWQP640UtilHelp")); }
QMenu* CommandMacroWin::WindowMenu() const { return menuByName(QStringLiteral("WindowMenu")); }
QAction* CommandMacroWin::WindowSetToDefaultPosition() const
{
    return menuItem(QStringLiteral("WindowSetToDefaultPosition"));
}
QAction* CommandMacroWin::UntitledItem1() const { return menuItem(QStringLiteral("UntitledItem1")); }
QAction* CommandMacroWin::WindowZoom() const { return menuItem(QStringLiteral("WindowZoom")); }
QAction* CommandMacroWin::WindowMinimize() const { return menuItem(QStringLiteral("WindowMinimize")); }
QMenu* CommandMacroWin::ViewMenu() const { return menuByName(QStringLiteral("ViewMenu")); }
QAction* CommandMacroWin::ViewVerboseLogging() const { return menuItem(QStringLiteral("ViewVerboseLogging")); }
QAction* CommandMacroWin::ViewTrace() const { return menuItem(QStringLiteral("ViewTrace")); }
QMenu* CommandMacroWin::FileMenu() const { return menuByName(QStringLiteral("FileMenu")); }
QAction* CommandMacroWin::FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }
