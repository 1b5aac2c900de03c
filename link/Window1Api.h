#pragma once
// What the link, the shared modules and the small windows need of the main window.
//
// The main window (mainwindow/Window1) implements this interface and registers a factory, so
// that asking for the main window when none is open creates one. Tests that exercise the link
// without the whole main window install a light stand-in of their own.

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class SerialPort;

class Window1Api {
public:
    virtual ~Window1Api();

    // The open main window; when none is open, the registered factory creates one.
    static Window1Api& instance();
    // The open main window, or nullptr; never creates one.
    static Window1Api* existing();
    static void setFactory(std::function<Window1Api*()> factory);
    // Called by the implementation when it comes into being and when it goes away.
    static void registerInstance(Window1Api* window);
    static void unregisterInstance(Window1Api* window);

    // The tuner's serial port.
    virtual SerialPort& Serial1() = 0;

    // Activity log: UpdateTimeStamp refreshes Globals::mTIMESTAMP; SetStatus appends
    // Globals::mTIMESTAMP + Globals::m_StatusMsg + line end to the log and scrolls it.
    virtual void UpdateTimeStamp();
    virtual void SetStatus() = 0;

    // Wake-up handshake, then the command; reads no reply.
    void Write(const QByteArray& command);

    // Every identification of the tuner ends here, with whether the main firmware answered;
    // the shared state (Globals) holds what was found. The main window shows it in its title.
    virtual void LinkIdentified(bool identified) { Q_UNUSED(identified); }

    // Screen bounds of the main window (Left, Top, Width, Height).
    virtual QRect Bounds() const { return QRect(0, 0, 600, 570); }

    // "Firmware" tab fields that the firmware loader reads and writes.
    virtual QString MCUavailableText() const { return QString(); }
    virtual void setMCUinstalledText(const QString&) {}

    // "Firmware" tab services that the update and send runs use.
    // Version digits of the newest local firmware file (the text between prefix and ".hex").
    virtual QString LocalFirmwareDigits() const { return QString(); }
    // Examines the firmware folder again: newest local file, "Available", the send button.
    virtual void Checklocalfiles() {}
    // Whether the last examination found a firmware file.
    bool HasRequiredFiles() const;
    // Identifies the tuner again and shows what answered; true when the main firmware did.
    virtual bool CheckWQP640Versions() { return false; }
    // Logs the operating system's version line.
    virtual void GetOSVersion() {}
    // Scrolls the activity log so that its last line is the top line shown.
    virtual void ScrollStatusToEnd() {}

    // Feature tests by firmware version.
    bool SupportsTuneOnQsy() const;
    bool SupportsPowerStatusInitial() const;
    bool SupportsSleep() const;
    bool SupportsAutoFineTune() const;
    bool SupportsXCVRKey() const;

    // Answer of the yes/cancel question box, read by its caller after the box closed.
    bool m_MyYesWindowResponse = false;

    // The macro store of the "Command Tester" page: entry i of each list is the label (the
    // caption of macro button i) and the command of macro i + 1. The start-up fills both with
    // sixteen entries; the close writes them to the preferences.
    QStringList mCommandMacroButtonText;
    QStringList mCommandMacroCommandText;
    // Sets the caption of macro button i (0 to 15).
    virtual void setCommandMacroCaption(int, const QString&) {}
};
