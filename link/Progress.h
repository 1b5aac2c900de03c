#pragma once
// How a long run (configuration save and restore, firmware update and send) reports its
// progress: a window of log lines over a bar, implemented by the progress window
// (windows/ProgressWin). Nothing is shown until the program installs one.
//
// Every call but open() and show() acts on the window that is open and does nothing when none is.

#include <QString>

class Progress {
public:
    virtual ~Progress();

    // The window (a new one when none is open) placed over the main window, titled `title`
    // when one is given, and shown.
    virtual void open(const QString& title = QString()) = 0;
    // A new window at its own place when none is open.
    virtual void show() = 0;
    // Appends the text exactly as passed (callers end their own lines) and lets pending events
    // run once.
    virtual void line(const QString& text) = 0;
    // The bar runs from 0 to `maximum` (0: busy, no value shown).
    virtual void range(int maximum) = 0;
    // The bar's maximum; 0 when no window is open.
    virtual int maximum() const = 0;
    // A value outside the range leaves the bar as it is.
    virtual void value(qint64 value) = 0;
    // Paints the window at once.
    virtual void repaint() = 0;
    // Whether the user may close the window ("Close" is held while the run goes).
    virtual void setClosable(bool closable) = 0;
    virtual void close() = 0;
};

// The installed progress report, or one that shows nothing.
Progress& progress();
// nullptr: none. Uninstalling takes away only the report that is installed.
void installProgress(Progress* report);
void uninstallProgress(Progress* report);
