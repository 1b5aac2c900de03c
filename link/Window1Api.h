#pragma once
// What the link, the firmware runs and the small windows ask of the main window: where it is and
// its frame, the "Firmware" tab's fields and services, and the news of every identification of
// the tuner.
//
// The main window (mainwindow/Window1) implements this interface and registers itself while it
// lives; tests install a light stand-in of their own. Asking never creates a window: without
// one, current() answers with the defaults below. The serial line and the activity log are not
// asked for here: see link/LinkServices.h.

#include <QMargins>
#include <QRect>
#include <QString>

class Window1Api {
public:
    virtual ~Window1Api();

    // The registered main window, or nullptr.
    static Window1Api* existing();
    // The registered main window, or a stand-in that answers with the defaults.
    static Window1Api& current();
    // Called by the implementation when it comes into being and when it goes away.
    static void registerInstance(Window1Api* window);
    static void unregisterInstance(Window1Api* window);

    // Every identification of the tuner ends here, with whether the main firmware answered;
    // the shared state (Globals) holds what was found. The main window shows it in its title.
    virtual void LinkIdentified(bool identified) { Q_UNUSED(identified); }

    // Screen bounds of the main window (Left, Top, Width, Height).
    virtual QRect Bounds() const { return QRect(0, 0, 600, 570); }
    // The frame the window manager draws around the main window (title bar and borders); none
    // until it has framed the window. Windows that open before their own frame is known expect
    // the same.
    virtual QMargins FrameMargins() const { return QMargins(); }

    // "Firmware" tab fields that the firmware loader reads and writes.
    virtual QString MCUavailableText() const { return QString(); }
    virtual void setMCUinstalledText(const QString&) { }

    // "Firmware" tab services that the update and send runs use.
    // Version digits of the newest local firmware file (the text between prefix and ".hex").
    virtual QString LocalFirmwareDigits() const { return QString(); }
    // Examines the firmware folder again: newest local file, "Available", the send button.
    virtual void Checklocalfiles() { }
    // Identifies the tuner again and shows what answered; true when the main firmware did.
    virtual bool CheckWQP640Versions() { return false; }
    // Logs the operating system's version line.
    virtual void GetOSVersion() { }
    // Scrolls the activity log so that its last line is the top line shown.
    virtual void ScrollStatusToEnd() { }
};
