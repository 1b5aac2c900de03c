#pragma once
// Windows of which the program keeps at most one open: the message boxes, the about box, the
// document viewer, the progress window, the start-up notice and the dialogs the main window
// opens.
//
//   class AboutWindow : public QDialog, public SingleWindow<AboutWindow> {
//       friend SingleWindow;   // creates the window through its private constructor
//       ...
//
// instance() gives the open window; when none is open it creates one, makes it the open one
// and runs T::openNew on it. openNew shows the new window unless T declares its own (an opening
// that reads the tuner first, say); what it returns is what instance() returns, nullptr when the
// new window was closed while it opened. existing() gives the open window and never creates one.
//
// A window stops being the open one when it is destroyed, and when it calls forgetOpen(this) on
// closing: a closed window may stay in memory for a while (deleted later, or until work inside
// it has returned) and is no longer the one asked for.
//
// The help window keeps one open window by a rule of its own (help/RavIdidEngine): every help
// request closes the open one and opens a new one, where instance() gives the open window back.

#include <QPointer>
#include <QWidget>

template <typename T>
class SingleWindow {
public:
    // The open window; creates and opens one when none is open.
    static T* instance()
    {
        if (s_open)
            return s_open;
        T* window = new T();
        s_open = window;
        return T::openNew(window);
    }
    // The open window, or nullptr.
    static T* existing() { return s_open; }

protected:
    // What instance() does with the window it has just created: shows it without waiting.
    static T* openNew(T* window)
    {
        window->show();
        return window;
    }
    // The window is no longer the open one (when it is); the next instance() creates a new one.
    static void forgetOpen(const T* window)
    {
        if (s_open == window)
            s_open = nullptr;
    }

private:
    static inline QPointer<T> s_open;
};

namespace SingleWindows {

// Shown, in front and active.
inline void bringToFront(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// The same, restored first when the user minimised it.
inline void bringUp(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    bringToFront(window);
}

}   // namespace SingleWindows
