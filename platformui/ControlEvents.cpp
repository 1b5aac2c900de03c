#include "platformui/ControlEvents.h"
#include "platform/ErrorReport.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

Qt::KeyboardModifiers ControlEvents::s_modifiers;
bool ControlEvents::s_contextual = false;

namespace {
// The focus stays with its control while another window or a pop-up is in front; only a move
// of the focus inside the window counts as gaining or losing it.
bool isWindowSwitch(const QFocusEvent* event)
{
    return event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
}

// Runs a handler that Qt's event delivery called, ending its own unwinding there (see
// Platform::guardedSlot). One that ended in an error or in the program's quitting has had the
// event.
template <typename Handler, typename... Args>
bool call(const Handler& handler, Args... args)
{
    bool handled = true;
    Platform::guarded([&] { handled = handler(args...); });
    return handled;
}
}   // namespace

ControlEvents::ControlEvents(QObject* parent) : QObject(parent) { }

ControlEvents::Bindings& ControlEvents::bindingsFor(QWidget* w)
{
    if (!m_bindings.contains(w)) {
        w->installEventFilter(this);
        connect(w, &QObject::destroyed, this, [this, w] { m_bindings.remove(w); });
    }
    return m_bindings[w];
}

void ControlEvents::onKeyDown(QWidget* control, KeyHandler handler, bool takesTab)
{
    Bindings& b = bindingsFor(control);
    b.keyDown = std::move(handler);
    b.takesTab = takesTab;
}

void ControlEvents::onMouseDown(QWidget* target, MouseHandler handler)
{
    bindingsFor(target).mouseDown = std::move(handler);
}

void ControlEvents::onGotFocus(QWidget* control, Handler handler)
{
    bindingsFor(control).gotFocus = std::move(handler);
}

void ControlEvents::onLostFocus(QWidget* control, Handler handler)
{
    bindingsFor(control).lostFocus = std::move(handler);
}

void ControlEvents::noteKeyEvent(const QKeyEvent* event) { s_modifiers = event->modifiers(); }

QString ControlEvents::keyText(const QKeyEvent* event)
{
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Enter: return QString(QChar(3));
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Left: return QString(QChar(28));
    case Qt::Key_Right: return QString(QChar(29));
    case Qt::Key_Up: return QString(QChar(30));
    case Qt::Key_Down: return QString(QChar(31));
    case Qt::Key_Delete: return QString(QChar(127));
    default: break;
    }
    // With the menu-shortcut key the event's text is a control character; the handlers want
    // the letter or digit itself.
    if ((event->modifiers() & Qt::ControlModifier)
        && ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))) {
        QChar c(key);
        return (event->modifiers() & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
    }
    return event->text();
}

bool ControlEvents::eventFilter(QObject* watched, QEvent* event)
{
    auto it = m_bindings.find(watched);
    if (it == m_bindings.end())
        return QObject::eventFilter(watched, event);
    const Bindings& b = it.value();

    switch (event->type()) {
    case QEvent::KeyPress: {
        if (!b.keyDown)
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        s_modifiers = key->modifiers();
        const bool isTab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        const KeyHandler handler = b.keyDown;   // the handler may rebind or destroy
        if (call(handler, keyText(key)))
            return true;
        if (isTab && m_bindings.value(watched).takesTab)
            return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        s_modifiers = mouse->modifiers();
        s_contextual = mouse->button() == Qt::RightButton;
        if (!b.mouseDown)
            break;
        const MouseHandler handler = b.mouseDown;
        const QPoint p = mouse->position().toPoint();
        if (call(handler, p.x(), p.y()))
            return true;
        break;
    }
    case QEvent::FocusIn:
        if (isWindowSwitch(static_cast<QFocusEvent*>(event)))
            break;
        if (b.gotFocus) {
            const Handler handler = b.gotFocus;
            Platform::guarded(handler);
        }
        break;
    case QEvent::FocusOut:
        if (isWindowSwitch(static_cast<QFocusEvent*>(event)))
            break;
        if (b.lostFocus) {
            const Handler handler = b.lostFocus;
            Platform::guarded(handler);
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
