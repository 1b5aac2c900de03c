#pragma once
// What the program and its main window give everything below them, without the main window's
// controls: the tuner's serial line (installed as the program installs its own), the activity
// log as a list, and the main window's place and "Firmware" tab fields. Tests of everything
// below the main window install one of these.

#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/Window1Api.h"
#include "platform/SerialPort.h"

#include <QRect>
#include <QStringList>

#include <functional>

class StandInWindow : public Window1Api, public ActivityLog {
public:
    StandInWindow()
    {
        registerInstance(this);
        LinkServices::installSerial(&port);
        LinkServices::installLog(this);
    }
    ~StandInWindow() override
    {
        LinkServices::uninstallLog(this);
        LinkServices::uninstallSerial(&port);
        port.Close();
    }

    // Opens the port on a device (a simulator's terminal) at a speed code; true on success.
    bool openPort(const QString& path, int speedCode = 12)
    {
        port.setPort(path);
        port.setBaud(speedCode);
        return port.Open();
    }

    void SetStatus() override
    {
        log.append(Globals::m_StatusMsg);
        lines.append(Globals::mTIMESTAMP + Globals::m_StatusMsg);
        if (onLog)
            onLog(Globals::m_StatusMsg);
    }
    QRect Bounds() const override { return bounds; }
    QMargins FrameMargins() const override { return frame; }
    QString MCUavailableText() const override { return available; }
    void setMCUinstalledText(const QString& text) override { installed = text; }

    SerialPort port;
    QStringList log;                             // activity-log messages, without their time stamps
    QStringList lines;                           // the same with their time stamps, as the log shows them
    std::function<void(const QString&)> onLog;   // called for every new line
    QRect bounds{120, 80, 600, 570};
    QMargins frame;   // none: the stand-in is not framed
    QString available = QStringLiteral("01.80");
    QString installed = QStringLiteral("??.??");
};
