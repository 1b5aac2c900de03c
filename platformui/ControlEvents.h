#pragma once
// Delivers the key, mouse and focus events of designed controls to the window's handlers.
//
// A key handler receives the key as text (Return "\r", Enter "\x03", Tab "\t", a letter typed
// with the menu-shortcut key as the plain letter) and returns true when it consumed the key;
// otherwise the control handles the key as usual. A mouse-down handler receives the click's
// position in the control and returns true when it handled the click itself.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QKeyEvent;
class QWidget;

class ControlEvents : public QObject {
    Q_OBJECT
public:
    explicit ControlEvents(QObject* parent = nullptr);

    using KeyHandler = std::function<bool(const QString& key)>;
    using MouseHandler = std::function<bool(int x, int y)>;
    using Handler = std::function<void()>;

    // takesTab: a Tab that the handler leaves alone stays in the control instead of moving
    // the focus on.
    void onKeyDown(QWidget* control, KeyHandler handler, bool takesTab = false);
    // For a scroll area, pass its viewport: that is where clicks arrive.
    void onMouseDown(QWidget* target, MouseHandler handler);
    void onGotFocus(QWidget* control, Handler handler);
    void onLostFocus(QWidget* control, Handler handler);

    // The key of a key event as the handlers see it.
    static QString keyText(const QKeyEvent* event);

    // Notes the modifiers of a key event delivered outside the bound controls.
    static void noteKeyEvent(const QKeyEvent* event);

    // State of the event being delivered (also after it, until the next one).
    static Qt::KeyboardModifiers keyModifiers() { return s_modifiers; }
    // True when the menu-shortcut key (Ctrl on this platform) was held.
    static bool commandKeyDown() { return s_modifiers & Qt::ControlModifier; }
    // True when the last mouse press was a contextual click (the secondary button).
    static bool contextualClick() { return s_contextual; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Bindings {
        KeyHandler keyDown;
        bool takesTab = false;
        MouseHandler mouseDown;
        Handler gotFocus;
        Handler lostFocus;
    };
    Bindings& bindingsFor(QWidget* w);
    QHash<QObject*, Bindings> m_bindings;

    static Qt::KeyboardModifiers s_modifiers;
    static bool s_contextual;
};
