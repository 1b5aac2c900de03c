#pragma once
// The main window as the configuration save and restore see it: the tuner's serial port,
// opened on the simulator's terminal, and an activity log that collects its lines.

#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platform/SerialPort.h"

#include <QStringList>

#include <functional>

class StandInWindow : public Window1Api {
public:
    explicit StandInWindow(const QString& portPath)
    {
        port.setPort(portPath);
        opened = port.Open();
        registerInstance(this);
    }
    ~StandInWindow() override { port.Close(); }

    SerialPort& Serial1() override { return port; }
    void SetStatus() override
    {
        log.append(Globals::m_StatusMsg);
        if (onLog)
            onLog(Globals::m_StatusMsg);
    }
    QRect Bounds() const override { return QRect(120, 80, 600, 570); }

    SerialPort port;
    bool opened = false;
    QStringList log;   // activity-log messages, without their time stamps
    std::function<void(const QString&)> onLog;   // called for every new line
};
