#pragma once
// The program's one menu bar: "File", "View", "Window" and "Help".
//
// The menus and their items are built once and shared: every window that shows the bar gets a
// menu bar widget of its own holding the same menus, so a check mark set in one shows in all.
// Items are found by name; a window binds its handlers to item names.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

class MenuBar1 : public QObject {
    Q_OBJECT
public:
    enum ItemKind { Ordinary, QuitItem, ApplicationMenuItem };

    // The shared bar, built on first use.
    static MenuBar1* instance();
    ~MenuBar1() override;

    // The menus in bar order.
    QList<QMenu*> menus() const { return m_menus; }
    QMenu* menu(const QString& name) const;
    // An item by name anywhere in the bar, or nullptr.
    QAction* item(const QString& name) const;
    // The names of every menu's items in order, separators included.
    QStringList itemNames(const QString& menuName) const;
    ItemKind kind(const QString& itemName) const { return m_kinds.value(itemName, Ordinary); }

    // Gives the window a menu bar holding the shared menus.
    QMenuBar* attachTo(QMainWindow* window);
    // Binds a handler to an item for as long as context lives; the handler's result says
    // whether it handled the item.
    void bind(QObject* context, const QString& itemName, std::function<bool()> handler);

    // A window's menu by name, or an item by name anywhere in its menus, as the window's bar
    // holds them now; nullptr when there is none (or no bar).
    static QMenu* menuIn(const QMenuBar* bar, const QString& name);
    static QAction* itemIn(const QMenuBar* bar, const QString& name);

    // The platform's form of a shortcut text such as "Cmd+Q".
    static QString platformShortcut(const QString& shortcutText);

private:
    MenuBar1();
    void Constructor();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    QMenu* addMenu(const QString& name, const QString& caption);
    void addItem(const QString& menuName, const QString& name, const QString& caption, const QString& shortcut,
                 ItemKind kind = Ordinary, bool checkable = false);

    QList<QMenu*> m_menus;
    QHash<QString, QAction*> m_items;
    QHash<QString, ItemKind> m_kinds;
};
