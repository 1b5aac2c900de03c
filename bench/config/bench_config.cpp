// Full configuration saves and restores at 38400 bit/s against the simulated tuner, which sends
// and takes every byte at the line rate and takes the tuner's own time: each EEPROM write command
// costs kWriteMs before it is answered (the tuner's documentation gives no figure; 5 ms is the
// usual page write time of an EEPROM, and a block of at most 64 bytes is one page write), and the
// wake-up ";" is answered only once the line has been quiet for kWakeQuietUs after it.
//
// For each run it prints the time of the whole operation and its ratio to the floor: the time
// that the prescribed traffic needs when every exchange follows the one before without a gap.
// The floor holds, for every command: its wake-up exchange (";" out, the quiet time, ";" back),
// the command and its reply at 10 bits a byte, and for a write the EEPROM write time; for the
// restore also its prescribed 2 s wait for the tuner's reset. Then the median ratio and its
// spread over the rounds, and the CPU time of the program's thread.
//
//   bench_config [rounds] [--keep <file>]     rounds: default 3; --keep: leave the saved file there

#include "StandInWindow.h"
#include "TunerSim.h"
#include "bench/BenchSpread.h"
#include "config/SaveRestoreWQP640Config.h"
#include "link/Globals.h"
#include "link/Progress.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"
#include "windows/ProgressWin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <vector>

namespace SR = SaveRestoreWQP640Config;

namespace {

constexpr int kBitsPerSecond = 38400;
constexpr int kWriteMs = 5;           // the tuner's time for one EEPROM write command
constexpr int kWakeQuietUs = 2000;    // quiet line before the tuner answers the wake-up
constexpr double kResetWaitS = 2.0;   // the restore's prescribed wait for the tuner's reset
constexpr double kAim = 1.05;

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double wireSeconds(qint64 bytes) { return double(bytes) * 10.0 / kBitsPerSecond; }

// The prescribed traffic of a run, from the commands the tuner received.
struct Floor {
    int commands = 0;
    int handshakes = 0;   // wake-up ";" received (one per command is prescribed)
    int writes = 0;       // EEPROM write commands
    qint64 bytes = 0;     // commands and replies, one wake-up exchange per command included
    bool resetWait = false;

    double seconds() const
    {
        return wireSeconds(bytes) + commands * kWakeQuietUs / 1e6 + writes * kWriteMs / 1e3
               + (resetWait ? kResetWaitS : 0);
    }
};

Floor floorOf(const QList<TunerSim::LogEntry>& log, bool resetWait)
{
    Floor f;
    f.resetWait = resetWait;
    for (const TunerSim::LogEntry& e : log) {
        const QByteArray& c = e.data;
        if (c.isEmpty()) {
            ++f.handshakes;
            continue;
        }
        ++f.commands;
        f.bytes += 2 + c.size() + 1;   // ";" and its answer, the command and its ";"
        if (c.startsWith("ERP") || c.startsWith("ERS"))
            f.bytes += 2 * c.mid(7, 2).toInt(nullptr, 16) + 12;
        else if (c.startsWith("EWP") || c.startsWith("EWS")) {
            f.bytes += 12;
            ++f.writes;
        } else if (c == "SN")
            f.bytes += 8;
        // "RST0" and "PS1": nobody waits for an answer.
    }
    return f;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    Floor floor;
    double ratio() const { return seconds / floor.seconds(); }
};

template <typename Operation>
Run measure(TunerSim& sim, Operation operation, bool resetWait)
{
    sim.clearLog();
    Run r;
    QElapsedTimer wall;
    const double cpu0 = threadCpuSeconds();
    wall.start();
    r.ok = operation();
    r.seconds = double(wall.nsecsElapsed()) / 1e9;
    r.cpuSeconds = threadCpuSeconds() - cpu0;
    // The last command may still be on its way to the tuner.
    Platform::SleepCurrentThread(50);
    r.floor = floorOf(sim.log(), resetWait);
    return r;
}

void printRun(QTextStream& out, const char* what, int round, const Run& r)
{
    out << QStringLiteral("%1 %2: %3 s, floor %4 s, ratio %5, CPU %6%%7\n")
               .arg(QLatin1String(what))
               .arg(round)
               .arg(r.seconds, 0, 'f', 2)
               .arg(r.floor.seconds(), 0, 'f', 2)
               .arg(r.ratio(), 0, 'f', 3)
               .arg(100.0 * r.cpuSeconds / r.seconds, 0, 'f', 1)
               .arg(r.ok ? QString() : QStringLiteral("  FAILED"));
    if (r.floor.handshakes != r.floor.commands)
        out << "  " << r.floor.handshakes << " wake-up exchanges for " << r.floor.commands << " commands\n";
    out.flush();
}

void printSummary(QTextStream& out, const char* what, const std::vector<Run>& runs)
{
    QList<double> ratios;
    for (const Run& r : runs)
        ratios.append(r.ratio());
    const Spread s = spreadOf(ratios);
    const Floor& f = runs.front().floor;
    out << what << ": ratio median " << QString::number(s.median, 'f', 3) << ", spread "
        << QString::number(s.low, 'f', 3) << " to " << QString::number(s.high, 'f', 3) << " (" << s.count
        << " runs; aim: at most " << kAim << ")\n";
    out << "  floor " << QString::number(f.seconds(), 'f', 2) << " s = " << f.commands
        << " commands with their wake-up exchanges, " << f.bytes << " bytes at " << kBitsPerSecond << " bit/s ("
        << QString::number(wireSeconds(f.bytes), 'f', 2) << " s) + " << f.commands << " x " << kWakeQuietUs
        << " us quiet before the wake-up answer (" << QString::number(f.commands * kWakeQuietUs / 1e6, 'f', 2) << " s)";
    if (f.writes > 0)
        out << " + " << f.writes << " EEPROM writes x " << kWriteMs << " ms ("
            << QString::number(f.writes * kWriteMs / 1e3, 'f', 2) << " s)";
    if (f.resetWait)
        out << " + the " << kResetWaitS << " s reset wait";
    out << "\n";
    out.flush();
}

}   // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installProgress(&ProgressWin::report());   // as the program shows the run's progress
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const qsizetype keepAt = args.indexOf(QStringLiteral("--keep"));
    const int rounds = std::max(1, args.size() > 1 && args[1] != QLatin1String("--keep") ? args[1].toInt() : 3);

    QTemporaryDir dir;
    const QString file =
        keepAt > 0 && keepAt + 1 < args.size() ? args[keepAt + 1] : dir.filePath(QStringLiteral("bench.WQP640Config"));

    TunerSim sim;
    sim.withState([](TunerState& s) {
        s.bitsPerSecond = kBitsPerSecond;
        s.wakeQuietUs = kWakeQuietUs;
        s.eeprom.writeMs = kWriteMs;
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

    std::vector<Run> saves;
    std::vector<Run> restores;
    bool allOk = true;
    for (int round = 1; round <= rounds; ++round) {
        saves.push_back(measure(
            sim, [] { return SR::Save(); }, false));
        printRun(out, "save", round, saves.back());
        restores.push_back(measure(
            sim, [] { return SR::Restore(); }, true));
        printRun(out, "restore", round, restores.back());
        allOk = allOk && saves.back().ok && restores.back().ok;
    }
    printSummary(out, "Save", saves);
    printSummary(out, "Restore", restores);
    out << "time: the whole operation as the button starts it (file dialog answered at once), progress window "
           "included, offscreen\n";
    if (keepAt > 0)
        out << "configuration file kept at " << file << "\n";
    sim.stop();
    return allOk ? 0 : 1;
}
