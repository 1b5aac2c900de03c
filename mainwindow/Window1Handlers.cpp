// The window-level handlers: the editing keys and contextual menu of the two read-only text
// areas, the window's own keys and the menu items. The pages' handlers are in Window1PortPage.cpp,
// Window1FirmwarePage.cpp, Window1Operate.cpp, Window1ConfigurationPage.cpp and
// Window1CommandTesterPage.cpp; the start-up and close in Window1Startup.cpp.

#include "config/SaveRestoreWQP640Config.h"
#include "firmware/FirmwareRuns.h"
#include "link/Globals.h"
#include "mainwindow/SecondaryWindows.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Pages.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/Desktop.h"
#include "platformui/Dialogs.h"
#include "platformui/TabPanel.h"
#include "shell/App.h"
#include "shell/EasyPrefs.h"
#include "windows/AboutWindow.h"
#include "windows/TextEditing.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QUrl>

#include <stdexcept>

namespace {

// ---- Edits of the read-only text areas ----------------------------------------------------------

void copySelection(QTextEdit* area)
{
    const QTextCursor c = area->textCursor();
    if (c.hasSelection())
        QGuiApplication::clipboard()->setText(c.selection().toPlainText());
}

void deleteSelection(QTextEdit* area)
{
    QTextCursor c = area->textCursor();
    c.removeSelectedText();
    area->setTextCursor(c);
}

void pasteClipboard(QTextEdit* area)
{
    QTextCursor c = area->textCursor();
    c.insertText(QGuiApplication::clipboard()->text());
    area->setTextCursor(c);
}

// A key typed with the menu-shortcut key: "a" selects all, "c" copies, "x" cuts and, where
// pasting is offered, "v" pastes; letters in either case.
void editByKey(QTextEdit* area, const QString& key, bool paste)
{
    const QString k = key.toLower();
    if (k == QLatin1String("a")) {
        area->selectAll();
    } else if (k == QLatin1String("c")) {
        copySelection(area);
    } else if (k == QLatin1String("x")) {
        copySelection(area);
        deleteSelection(area);
    } else if (k == QLatin1String("v") && paste) {
        pasteClipboard(area);
    }
}

}   // namespace

// ---- Activity log and terminal ----------------------------------------------------------------

bool Window1::TextAreaMouseDown(QTextEdit* area, int x, int y)
{
    if (!IsContextualClick())
        return false;
    area->setFocus(Qt::MouseFocusReason);
    switch (TextEditing::runContextMenu(
        area, area->viewport()->mapToGlobal(QPoint(x, y)), area->textCursor().hasSelection(),
        !QGuiApplication::clipboard()->text().isEmpty(), !area->document()->isEmpty())) {
    case TextEditing::Choice::Cut:
        copySelection(area);
        deleteSelection(area);
        break;
    case TextEditing::Choice::Copy: copySelection(area); break;
    case TextEditing::Choice::Paste: pasteClipboard(area); break;
    case TextEditing::Choice::Delete: deleteSelection(area); break;
    case TextEditing::Choice::SelectAll: area->selectAll(); break;
    case TextEditing::Choice::None: break;
    }
    return true;
}

bool Window1::TextAreaKeyDown(QTextEdit* area, const QString& key)
{
    if (!CommandKeyDown())
        return false;
    editByKey(area, key, /*paste=*/true);
    return true;
}

bool Window1::StatusField_MouseDown(int x, int y) { return TextAreaMouseDown(StatusField(), x, y); }

void Window1::StatusField_Open()
{
    // Designed with both scroll bars; the program scrolls the log itself.
    StatusField()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool Window1::StatusField_KeyDown(const QString& key) { return TextAreaKeyDown(StatusField(), key); }

bool Window1::TesterTermField_MouseDown(int x, int y) { return TextAreaMouseDown(TesterTermField(), x, y); }

bool Window1::TesterTermField_KeyDown(const QString& key) { return TextAreaKeyDown(TesterTermField(), key); }

// The window's own keys: with the menu-shortcut key, select all, copy and cut in the text area of
// the page last selected. Keys that a text area has taken do not arrive here.
bool Window1::Event_KeyDown(const QString& key)
{
    if (!CommandKeyDown())
        return false;
    QTextEdit* target = nullptr;
    if (Globals::m_TabPanel == Window1Pages::Firmware)
        target = StatusField();
    else if (Globals::m_TabPanel == Window1Pages::Tester)
        target = TesterTermField();
    if (target)
        editByKey(target, key, /*paste=*/false);
    return false;
}

// ---- Menu handlers ----------------------------------------------------------------------------------

bool Window1::HelpAboutWQP640Util_Action()
{
    AboutWindow* about = AboutWindow::instance();
    about->show();
    about->raise();
    return false;
}

bool Window1::HelpReleaseNotes_Action() { return ShowReleaseNotes(); }

bool Window1::HelpWQP640UtilHelp_Action()
{
    SecondaryWindows::runHelp(QStringLiteral("WQP640Utility.htm"));
    return false;
}

// The View options follow their items' check marks.
namespace {
void toggleOption(QAction* item, bool& option)
{
    option = !item->isChecked();
    item->setChecked(option);
}
}   // namespace

bool Window1::ViewVerboseLogging_Action()
{
    toggleOption(ViewVerboseLogging(), Globals::m_Verbose);
    return false;
}

bool Window1::ViewTrace_Action()
{
    toggleOption(ViewTrace(), Globals::m_TraceMode);
    return false;
}

bool Window1::BrowserHelp_Action()
{
    if (!Globals::appHelpFolder)
        throw std::logic_error("The help folder is not set");
    const QString page = Globals::appHelpFolder->filePath(QStringLiteral("WQP640Utility.htm"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    return false;
}

bool Window1::WindowMinimize_Action()
{
    showMinimized();
    return false;
}

bool Window1::WindowZoom_Action()
{
    showMaximized();
    return false;
}

bool Window1::WindowSetToDefaultPosition_Action()
{
    QScreen* screen = QGuiApplication::screens().value(0);
    if (!screen)
        return false;
    const QSize size = contentArea()->size();
    const QPoint at = DefaultPosition(screen->availableGeometry().width(), screen->geometry().top(), size);
    setBounds(QRect(at, size));
    keepOnFirstScreen();
    return false;
}
