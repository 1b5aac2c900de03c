#pragma once
// The "Edit Configuration" window's tests run it against the simulated tuner on a
// pseudo-terminal, with a light stand-in for the main window that owns the serial port.

#include "StandInWindow.h"
#include "TunerSim.h"
#include "dialogs/PerBandConfig.h"
#include "link/Globals.h"
#include "link/Operate.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>

struct PerBandTuner {
    std::unique_ptr<TunerSim> sim;
    std::unique_ptr<StandInWindow> window;
    QStringList messages;   // message boxes shown, in order
    QString chosenFile;     // what file dialogs answer

    // A tuner running the main firmware of this version ("01.78"), its per-band settings
    // changed by these set commands first. Pauses run at their real length: the tests count the
    // commands sent, and a shortened wait would let a busy machine cost a re-send.
    bool start(const QByteArray& version = "01.78", const QList<QByteArray>& settings = {})
    {
        Platform::setTimeScale(1);
        Globals::ResetToDefaults();
        Operate::ResetToDefaults();
        messages.clear();
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwBaudRate = 38400;
        Globals::m_strMcuVersion = QString::fromLatin1(version);
        bool numeric = false;
        const double number = QString::fromLatin1(version).toDouble(&numeric);
        Globals::m_dwMcuVersion = numeric ? qRound(number * 100) : 9999;
        sim = std::make_unique<TunerSim>();
        sim->withState([&](TunerState& s) {
            s.version = version;
            for (const QByteArray& command : settings)
                QTEST_ASSERT(simPerBandCommand(*sim, s, command).has_value());
        });
        if (!sim->start())
            return false;
        window = std::make_unique<StandInWindow>();
        Platform::Responder responder;
        responder.message = [this](const Platform::MessageRequest& r) {
            messages << r.message;
            return 0;
        };
        responder.file = [this](const Platform::FileRequest&) { return chosenFile; };
        Platform::setResponder(responder);
        return window->openPort(sim->slavePath());
    }

    void stop()
    {
        closeDialog();
        window.reset();
        sim.reset();
        Platform::setResponder({});
        Platform::setTimeScale(1);
    }

    static void closeDialog()
    {
        QPointer<PerBandConfig> dialog = PerBandConfig::existing();
        if (dialog)
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // What the tuner answers to a command now (asked of its state directly, not over the line).
    QByteArray ask(const QByteArray& command)
    {
        return sim->withState([&](TunerState& s) { return simPerBandCommand(*sim, s, command).value_or("?;"); });
    }

    // The commands the tuner understood, the empty wake-up commands left out.
    QList<QByteArray> commands()
    {
        QList<QByteArray> out;
        for (const QByteArray& c : sim->commands()) {
            if (!c.isEmpty())
                out << c;
        }
        return out;
    }

    // How many times the tuner received this command, understood or not.
    int received(const QByteArray& command)
    {
        int n = 0;
        for (const TunerSim::LogEntry& e : sim->log())
            n += e.data == command || e.data.split(';').contains(command);
        return n;
    }

    void addFault(const QByteArray& mnemonic, TunerSim::Fault::Kind kind, int count = -1, const QByteArray& text = {})
    {
        TunerSim::Fault f;
        f.mnemonic = mnemonic;
        f.kind = kind;
        f.count = count;
        f.text = text;
        sim->addFault(f);
    }
};
