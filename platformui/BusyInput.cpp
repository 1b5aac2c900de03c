/*
 * Keeps a list of the windows that may take input during a busy wait. Each guard object adds its
 * window on construction and takes it out on destruction; in between, a filter function finds the
 * window behind an event's receiver and looks it up in that list.
 */
#include "platformui/BusyInput.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

QList<QPointer<QWidget>>& windows()
{
    static QList<QPointer<QWidget>> list;
    return list;
}

// The window an input event is for: a widget's window, or the widget window behind the window
// system's window (which gets the event first).
const QWidget* windowOf(const QObject* receiver)
{
    if (const auto* widget = qobject_cast<const QWidget*>(receiver))
        return widget->window();
    if (const auto* window = qobject_cast<const QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window)
                return top;
        }
    }
    return nullptr;
}

bool takesInput(const QObject* receiver)
{
    const QWidget* window = windowOf(receiver);
    if (!window)
        return false;
    for (const QPointer<QWidget>& w : windows()) {
        if (w == window)
            return true;
    }
    return false;
}

}   // namespace

namespace Platform {

InputWhileBusy::InputWhileBusy(QWidget* window) : m_window(window)
{
    // The filter reads the list at each call, so later windows need no new installation.
    if (windows().isEmpty())
        setInputWhileBusy(takesInput);
    windows().append(window);
}

InputWhileBusy::~InputWhileBusy()
{
    // At most one entry goes per guard: a window registered twice still takes input until its
    // second guard ends.
    for (qsizetype i = windows().size() - 1; i >= 0; --i) {
        if (windows().at(i) == m_window || windows().at(i).isNull()) {
            windows().removeAt(i);
            break;
        }
    }
    if (windows().isEmpty())
        setInputWhileBusy({});
}

}   // namespace Platform
