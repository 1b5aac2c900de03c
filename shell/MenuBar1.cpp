/*
 * Builds four menus of named actions when the single instance is constructed and lends them to
 * each window that asks for a bar. The constructor runs Constructor, which calls the Untitled
 * methods in turn; each adds its menu first and its items after, because addItem finds the menu by
 * name. Items are also indexed by name in hashes, through which bind reaches an action to connect
 * a handler. menuIn and itemIn use no shared state and walk the bar they are given.
 */
#include "shell/MenuBar1.h"
#include "platform/ErrorReport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {
// Turns null by itself when the bar is destroyed, so the next instance() call builds a new one
// instead of returning a dangling pointer.
QPointer<MenuBar1> g_bar;
}

// The menus are widgets, so the first call must come after the QApplication exists.
MenuBar1* MenuBar1::instance()
{
    if (!g_bar)
        g_bar = new MenuBar1;
    return g_bar;
}

MenuBar1::MenuBar1() { Constructor(); }

// The menus have no parent and QMenuBar does not own menus added to it, so they are deleted here;
// their actions are their children and go with them.
MenuBar1::~MenuBar1() { qDeleteAll(m_menus); }

void MenuBar1::Constructor()
{
    // The call order is the order of m_menus, and so of the menus in each bar.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

void MenuBar1::Untitled0()
{
    addMenu(QStringLiteral("FileMenu"), QStringLiteral("File"));
    addItem(QStringLiteral("FileMenu"), QStringLiteral("FileQuit"), QStringLiteral("Quit"), QStringLiteral("Cmd+Q"),
            QuitItem);
}

void MenuBar1::Untitled1()
{
    addMenu(QStringLiteral("ViewMenu"), QStringLiteral("View"));
    addItem(QStringLiteral("ViewMenu"), QStringLiteral("ViewTrace"), QStringLiteral("Trace"), QString(), Ordinary,
            true);
    addItem(QStringLiteral("ViewMenu"), QStringLiteral("ViewVerboseLogging"), QStringLiteral("Verbose Logging"),
            QString(), Ordinary, true);
}

void MenuBar1::Untitled2()
{
    addMenu(QStringLiteral("WindowMenu"), QStringLiteral("Window"));
    addItem(QStringLiteral("WindowMenu"), QStringLiteral("WindowMinimize"), QStringLiteral("Minimize"),
            QStringLiteral("Cmd+M"));
    addItem(QStringLiteral("WindowMenu"), QStringLiteral("WindowZoom"), QStringLiteral("Zoom"), QString());
    // The caption "-" makes a separator, which still gets a name and is found like other items.
    addItem(QStringLiteral("WindowMenu"), QStringLiteral("UntitledItem1"), QStringLiteral("-"), QString());
    addItem(QStringLiteral("WindowMenu"), QStringLiteral("WindowSetToDefaultPosition"),
            QStringLiteral("Set To Default Position"), QString());
}

void MenuBar1::Untitled3()
{
    addMenu(QStringLiteral("HelpMenu"), QStringLiteral("Help"));
    addItem(QStringLiteral("HelpMenu"), QStringLiteral("HelpWQP640UtilHelp"), QStringLiteral("WQP640Utility Help"),
            QStringLiteral("Cmd+?"));
    addItem(QStringLiteral("HelpMenu"), QStringLiteral("HelpReleaseNotes"),
            QStringLiteral("WQP640 Firmware Release Notes"), QString());
    addItem(QStringLiteral("HelpMenu"), QStringLiteral("HelpAboutWQP640Util"), QStringLiteral("About WQP640 Utility"),
            QString(), ApplicationMenuItem);
    addItem(QStringLiteral("HelpMenu"), QStringLiteral("UntitledSeparator"), QStringLiteral("-"), QString());
    addItem(QStringLiteral("HelpMenu"), QStringLiteral("BrowserHelp"), QStringLiteral("Open Help In Browser"),
            QString());
}

QMenu* MenuBar1::addMenu(const QString& name, const QString& caption)
{
    auto* menu = new QMenu(caption);
    menu->setObjectName(name);
    m_menus.append(menu);
    return menu;
}

// Item names must be unique across all menus, since the hashes are keyed by item name alone. The
// menu must already exist, as the pointer found is used without a null test.
void MenuBar1::addItem(const QString& menuName, const QString& name, const QString& caption, const QString& shortcut,
                       ItemKind kind, bool checkable)
{
    QMenu* target = menu(menuName);
    auto* action = new QAction(target);
    action->setObjectName(name);
    if (caption == QStringLiteral("-")) {
        action->setSeparator(true);
    } else {
        action->setText(caption);
        if (!shortcut.isEmpty())
            action->setShortcut(QKeySequence(platformShortcut(shortcut)));
        action->setCheckable(checkable);
        action->setChecked(false);
    }
    // Roles matter on macOS, where Qt moves Quit and About items into the application menu. NoRole
    // stops Qt from guessing a role from the item's text, which is its default.
    if (kind == QuitItem) {
        action->setMenuRole(QAction::QuitRole);
        // Quit ends the program from whichever of its windows is in front, not only from the one
        // that carries the menu bar.
        action->setShortcutContext(Qt::ApplicationShortcut);
    } else if (kind == ApplicationMenuItem)
        action->setMenuRole(QAction::AboutRole);
    else
        action->setMenuRole(QAction::NoRole);
    // Being the action's parent does not put it in the menu; this call does.
    target->addAction(action);
    m_items.insert(name, action);
    m_kinds.insert(name, kind);
}

QMenu* MenuBar1::menu(const QString& name) const
{
    for (QMenu* m : m_menus) {
        if (m->objectName() == name)
            return m;
    }
    return nullptr;
}

QAction* MenuBar1::item(const QString& name) const { return m_items.value(name, nullptr); }

QStringList MenuBar1::itemNames(const QString& menuName) const
{
    QStringList names;
    if (QMenu* m = menu(menuName)) {
        for (QAction* a : m->actions())
            names.append(a->objectName());
    }
    return names;
}

QMenuBar* MenuBar1::attachTo(QMainWindow* window)
{
    // The window owns the bar but not the menus, so closing one window leaves them intact for the
    // others.
    auto* bar = new QMenuBar(window);
    for (QMenu* m : m_menus)
        bar->addMenu(m);
    window->setMenuBar(bar);
    return bar;
}

// An unknown item name connects nothing. Binding twice to one item keeps both handlers, and both
// run on a trigger.
void MenuBar1::bind(QObject* context, const QString& itemName, std::function<bool()> handler)
{
    if (QAction* action = item(itemName))
        connect(action, &QAction::triggered, context, Platform::guardedSlot([handler] { handler(); }));
}

QMenu* MenuBar1::menuIn(const QMenuBar* bar, const QString& name)
{
    if (!bar)
        return nullptr;
    for (QAction* a : bar->actions()) {
        if (QMenu* m = a->menu(); m && m->objectName() == name)
            return m;
    }
    return nullptr;
}

QAction* MenuBar1::itemIn(const QMenuBar* bar, const QString& name)
{
    if (!bar)
        return nullptr;
    // Looks one level deep, in bar order, and returns the first match.
    for (QAction* a : bar->actions()) {
        if (QMenu* m = a->menu()) {
            for (QAction* item : m->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return nullptr;
}

// "Cmd+M" becomes "Ctrl+M". On macOS Qt reads Ctrl as the Command key, so one text serves every
// platform.
QString MenuBar1::platformShortcut(const QString& shortcutText)
{
    QString text = shortcutText;
    text.replace(QStringLiteral("Cmd+"), QStringLiteral("Ctrl+"));
    return text;
}
