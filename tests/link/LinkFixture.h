#pragma once
// The link's tests run against the simulated tuner on a pseudo-terminal, with a light stand-in
// for the main window that owns the serial port.

#include "StandInWindow.h"
#include "TunerSim.h"
#include "WaitUntil.h"
#include "link/Globals.h"
#include "link/Operate.h"
#include "link/Window1Api.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QStringList>
#include <QTest>

#include <memory>

struct LinkFixture {
    std::unique_ptr<TunerSim> sim;
    std::unique_ptr<StandInWindow> window;

    // A tuner running its main firmware at tunerBps, the port opened at portBps.
    bool start(int tunerBps = 38400, int portBps = 38400)
    {
        Platform::setTimeScale(1);
        Globals::ResetToDefaults();
        Operate::ResetToDefaults();
        sim = std::make_unique<TunerSim>();
        sim->withState([&](TunerState& s) { s.bitsPerSecond = tunerBps; });
        if (!sim->start())
            return false;
        window = std::make_unique<StandInWindow>();
        window->port.setPort(sim->slavePath());
        window->port.setBaud(SerialPort::codeForBitsPerSecond(portBps));
        return window->port.Open() && speak();
    }

    // As after the program's identification, the line has just carried a command: the tuner is
    // awake. What it answered, and what it heard, are cleared.
    bool speak()
    {
        if (!port().Write(";") || !waitUntil([&] { return !sim->log().isEmpty(); }, 2000))
            return false;
        if (sim->log().first().understood)
            port().waitForData(500);
        port().Flush();
        sim->clearLog();
        return true;
    }

    void stop()
    {
        window.reset();
        sim.reset();
        Platform::setTimeScale(1);
    }

    SerialPort& port() { return window->port; }

    // What reached the tuner, as it read it: commands it parsed get their ";" back, raw
    // input it could not read (powered off, wrong speed) stands as it came.
    QByteArray wire()
    {
        QByteArray out;
        for (const TunerSim::LogEntry& e : sim->log())
            out += e.data + (e.data.contains(';') ? QByteArray() : QByteArrayLiteral(";"));
        return out;
    }

    // How many times the tuner received `command` (the text before its ";").
    int received(const QByteArray& command)
    {
        int n = 0;
        for (const TunerSim::LogEntry& e : sim->log())
            n += e.data == command;
        return n;
    }
};
