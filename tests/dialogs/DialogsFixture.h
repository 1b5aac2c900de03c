#pragma once
// The fault table and the erase dialog against the simulated tuner, with the stand-in main
// window on its line.

#include "StandInWindow.h"
#include "TunerSim.h"

#include <QList>

#include <memory>

struct SimulatedTuner {
    TunerSim sim;
    std::unique_ptr<StandInWindow> window;

    bool start(const std::function<void(TunerState&)>& configure = {})
    {
        if (configure)
            sim.withState(configure);
        if (!sim.start())
            return false;
        window = std::make_unique<StandInWindow>();
        return window->openPort(sim.slavePath());
    }

    // The commands the tuner understood, wake-up handshakes left out.
    QList<QByteArray> commands()
    {
        QList<QByteArray> out;
        for (const QByteArray& c : sim.commands()) {
            if (!c.isEmpty())
                out << c;
        }
        return out;
    }
    qsizetype count(const QByteArray& mnemonic)
    {
        qsizetype n = 0;
        for (const QByteArray& c : commands())
            n += simMnemonic(c) == mnemonic;
        return n;
    }
};
