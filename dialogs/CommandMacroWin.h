#pragma once
// The macro editor: names and commands of the sixteen macros of the "Command Tester" page.
//
// Row i shows the label (the caption of macro button i) and the command of macro i + 1. "Save"
// hands every row to the macro store (link/CommandMacros.h), which the button captions follow;
// "Cancel", Escape and the close box drop the edits. The store reaches the preferences file when
// the main window closes. There is at most one editor; asking for it while it is open gives the
// same window with its edits.
//
// The command fields bring their own editing keys (with Ctrl: select all, copy, cut, paste; any
// other key with Ctrl is swallowed) and a contextual menu; the label fields behave as plain
// text fields. The fields keep line ends out as they come in, by the store's rules: in a label
// each line break becomes a blank, in a command it is dropped.

#include "windows/ArrayMember.h"
#include "windows/SingleWindow.h"

#include <QLineEdit>
#include <QMainWindow>

#include <memory>

class ControlEvents;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class ControlBuilder;

// A label field of the editor (row 0 to 15).
class MacroField : public ArrayMember<QLineEdit> {
    Q_OBJECT
public:
    MacroField(int index, QWidget* parent);
};

// A command field of the editor (row 0 to 15).
class MacroCommand : public ArrayMember<QLineEdit> {
    Q_OBJECT
public:
    MacroCommand(int index, QWidget* parent);
};

class CommandMacroWin : public QMainWindow, public SingleWindow<CommandMacroWin> {
    Q_OBJECT
public:
    ~CommandMacroWin() override;

    QLabel* StaticText1() const;
    QLabel* StaticText2() const;
    ::MacroField* MacroField(int index) const;
    ::MacroCommand* MacroCommand(int index) const;
    QPushButton* PushButton1() const;   // "Save"
    QPushButton* PushButton2() const;   // "Cancel"

    // A command field's keys and mouse presses; true when the handler consumed the event.
    bool MacroCommand_KeyDown(QLineEdit* field, const QString& key);
    bool MacroCommand_MouseDown(QLineEdit* field, int x, int y);
    void PushButton1_Action();
    void PushButton2_Action();

    // The entries of this window's menu bar by name; nullptr when the bar has none.
    QMenu* HelpMenu() const;
    QAction* BrowserHelp() const;
    QAction* UntitledSeparator() const;
    QAction* HelpAboutWQP640Util() const;
    QAction* HelpReleaseNotes() const;
    QAction* HelpWQP640UtilHelp() const;
    QMenu* WindowMenu() const;
    QAction* WindowSetToDefaultPosition() const;
    QAction* UntitledItem1() const;
    QAction* WindowZoom() const;
    QAction* WindowMinimize() const;
    QMenu* ViewMenu() const;
    QAction* ViewVerboseLogging() const;
    QAction* ViewTrace() const;
    QMenu* FileMenu() const;
    QAction* FileQuit() const;

    void Event_Open();

protected:
    friend SingleWindow;
    CommandMacroWin();
    // The opening of a new editor: filled from the macro store, placed over the main window, shown.
    static CommandMacroWin* openNew(CommandMacroWin* editor);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void CreateControls0();
    void CreateControls1();
    QAction* menuItem(const QString& name) const;
    QMenu* menuByName(const QString& name) const;

    std::unique_ptr<ControlBuilder> m_controls;
    ControlEvents* m_events = nullptr;
};
