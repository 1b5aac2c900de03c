// A full configuration save and a full restore at 38400 bit/s against the simulated tuner, which
// sends and takes every byte at the line rate. Prints for each the time it took, its ratio to
// the time that the bytes of all its exchanges need on the wire (10 bits a byte, both directions,
// one exchange after another), and the CPU time of the program's thread during it.
//
//   bench_config [--keep <file>]     --keep: leave the saved configuration file there

#include "config/SaveRestoreWQP640Config.h"
#include "link/Globals.h"
#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "StandInWindow.h"
#include "TunerSim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>

namespace SR = SaveRestoreWQP640Config;

namespace {

constexpr int kBitsPerSecond = 38400;
constexpr int kResetPauseMs = 2000;   // the restore's fixed wait for the tuner's restart

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int hexValue(const QByteArray& two) { return two.toInt(nullptr, 16); }

// Bytes on the wire, both ways, for the commands the tuner received: each command with its
// ";" and the tuner's reply (";" for a handshake, 2n + 12 for a read of n bytes, 10 for a
// write, "SN" + 5 digits + ";" for the serial number; nothing for the reset and power commands,
// whose replies nobody waits for).
qint64 wireBytes(const QList<TunerSim::LogEntry>& log)
{
    qint64 bytes = 0;
    for (const TunerSim::LogEntry& e : log) {
        const QByteArray& c = e.data;
        bytes += c.size() + 1;
        if (c.isEmpty())
            bytes += 1;
        else if (c.startsWith("ERP") || c.startsWith("ERS"))
            bytes += 2 * hexValue(c.mid(7, 2)) + 12;
        else if (c.startsWith("EWP") || c.startsWith("EWS"))
            bytes += 10;
        else if (c == "SN")
            bytes += 8;
    }
    return bytes;
}

struct Figures {
    double seconds = 0;
    double cpuSeconds = 0;
    qint64 bytes = 0;
    int commands = 0;
};

void print(QTextStream& out, const char* what, const Figures& f, double fixedPauseSeconds)
{
    const double wire = double(f.bytes) * 10.0 / kBitsPerSecond;
    const double talking = f.seconds - fixedPauseSeconds;
    out << what << ": " << f.commands << " commands, " << f.bytes << " bytes on the wire\n";
    out << "  time " << QString::number(f.seconds, 'f', 2) << " s";
    if (fixedPauseSeconds > 0)
        out << " (" << QString::number(talking, 'f', 2) << " s without the fixed " << QString::number(fixedPauseSeconds, 'f', 1)
            << " s reset wait)";
    out << ", wire time " << QString::number(wire, 'f', 2) << " s, ratio " << QString::number(talking / wire, 'f', 3)
        << " (aim: at most 1.15)\n";
    if (f.commands > 0)
        out << "  per command " << QString::number(1000.0 * talking / f.commands, 'f', 2) << " ms, its bytes on the wire "
            << QString::number(1000.0 * wire / f.commands, 'f', 2) << " ms\n";
    out << "  CPU " << QString::number(f.cpuSeconds, 'f', 3) << " s = " << QString::number(100.0 * f.cpuSeconds / f.seconds, 'f', 1)
        << "% of the wall time (aim: under 10%)\n";
    out.flush();
}

template <typename Run>
Figures measure(TunerSim& sim, Run run, bool& ok)
{
    sim.clearLog();
    Figures f;
    QElapsedTimer wall;
    const double cpu0 = threadCpuSeconds();
    wall.start();
    ok = run();
    f.seconds = double(wall.nsecsElapsed()) / 1e9;
    f.cpuSeconds = threadCpuSeconds() - cpu0;
    // The last command may still be on its way to the tuner.
    Platform::SleepCurrentThread(50);
    const QList<TunerSim::LogEntry> log = sim.log();
    f.bytes = wireBytes(log);
    for (const TunerSim::LogEntry& e : log)
        f.commands += e.data.isEmpty() ? 0 : 1;
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const qsizetype keepAt = args.indexOf(QStringLiteral("--keep"));

    QTemporaryDir dir;
    const QString file = keepAt > 0 && keepAt + 1 < args.size() ? args[keepAt + 1] : dir.filePath(QStringLiteral("bench.WQP640Config"));

    TunerSim sim;
    sim.withState([](TunerState& s) {
        s.bitsPerSecond = kBitsPerSecond;
        QRandomGenerator random(640);
        for (auto& b : s.eeprom.banks)
            b = std::uint8_t(random.bounded(256));
        for (auto& b : s.eeprom.linear)
            b = std::uint8_t(random.bounded(256));
    });
    sim.setPacing(true);
    if (!sim.start()) {
        out << "cannot start the simulated tuner\n";
        return 1;
    }
    StandInWindow window;
    if (!window.openPort(sim.slavePath(), SerialPort::codeForBitsPerSecond(kBitsPerSecond))) {
        out << "cannot open " << sim.slavePath() << "\n";
        return 1;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_strMcuVersion = QStringLiteral("01.78");
    Globals::m_dwBaudRate = kBitsPerSecond;

    Platform::Responder responder;
    responder.file = [&](const Platform::FileRequest&) { return file; };
    responder.message = [&](const Platform::MessageRequest& r) {
        out << "message box: " << r.message << "\n";
        return 0;
    };
    Platform::setResponder(responder);

    bool ok = false;
    const Figures save = measure(sim, [] { return SR::Save(); }, ok);
    print(out, ok ? "Save" : "Save (FAILED)", save, 0);
    const Figures restore = measure(sim, [] { return SR::Restore(); }, ok);
    print(out, ok ? "Restore" : "Restore (FAILED)", restore, kResetPauseMs / 1000.0);
    if (keepAt > 0)
        out << "configuration file kept at " << file << "\n";
    sim.stop();
    return 0;
}
