// Full configuration saves and restores against the simulated tuner, at 38400 and at 4800 bit/s.
// The simulator sends and takes every byte at the line rate and takes the tuner's own time: each
// EEPROM write command costs kWriteMs before it is answered (the tuner's documentation gives no
// figure; 5 ms is the usual page write time of an EEPROM, and a block of at most 64 bytes is one
// page write), and the wake-up ";" is answered only once the line has been quiet for
// kWakeQuietUs after it.
//
// For each run it prints the time of the whole operation and its ratio to the floor: the time
// that the prescribed traffic needs when every exchange follows the one before without a gap.
// The floor holds, for every command: its wake-up exchange (";" out, the quiet time, ";" back),
// the command and its reply at 10 bits a byte, and for a write the EEPROM write time; for the
// restore also its prescribed 2 s wait for the tuner's reset. Then where the time over the floor
// went, read from the simulator's stamps: the program's turns between the wake-up answer and the
// command, and between the reply and the next wake-up. Last, per speed, the median ratio and its
// spread over the rounds.
//
//   bench_config [rounds] [--speed 38400|4800] [--keep <file>]
//       rounds: default 3; --speed: that speed alone (default both); --keep: leave the saved
//       file there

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

#include <QThread>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace SR = SaveRestoreWQP640Config;

namespace {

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

double wireSeconds(qint64 bytes, int bitsPerSecond) { return double(bytes) * 10.0 / bitsPerSecond; }

// The reply's length to a command, as the prescribed traffic has it; 0 for the commands nobody
// waits for ("RST0", "PS1").
qint64 replyBytes(const QByteArray& c)
{
    if (c.startsWith("ERP") || c.startsWith("ERS"))
        return 2 * c.mid(7, 2).toInt(nullptr, 16) + 12;
    if (c.startsWith("EWP") || c.startsWith("EWS"))
        return 12;
    if (c == "SN")
        return 8;
    return 0;
}

// The prescribed traffic of a run, from the commands the tuner received, and where the time
// between them went.
struct Floor {
    int bitsPerSecond = 0;
    int commands = 0;
    int handshakes = 0;   // wake-up ";" received (one per command is prescribed)
    int writes = 0;       // EEPROM write commands
    qint64 bytes = 0;     // commands and replies, one wake-up exchange per command included
    bool resetWait = false;
    // The program's turns, over what the wire and the tuner take (stamps of the simulator).
    double afterWakeSeconds = 0;    // from the wake-up answer to the command
    double afterReplySeconds = 0;   // from the reply to the next wake-up ";"
    int turns = 0;

    double seconds() const
    {
        return wireSeconds(bytes, bitsPerSecond) + commands * kWakeQuietUs / 1e6 + writes * kWriteMs / 1e3
               + (resetWait ? kResetWaitS : 0);
    }
};

Floor floorOf(const QList<TunerSim::LogEntry>& log, bool resetWait, int bitsPerSecond)
{
    Floor f;
    f.bitsPerSecond = bitsPerSecond;
    f.resetWait = resetWait;
    const auto wire = [&](qint64 bytes) { return wireSeconds(bytes, bitsPerSecond); };
    for (qsizetype i = 0; i < log.size(); ++i) {
        const QByteArray& c = log[i].data;
        if (c.isEmpty()) {
            ++f.handshakes;
            // The stamps are taken once a command's bytes are in: a wake-up ";" is answered after
            // the quiet time, and the command that follows comes in after its own bytes.
            if (i + 1 < log.size() && !log[i + 1].data.isEmpty()) {
                const QByteArray& next = log[i + 1].data;
                f.afterWakeSeconds += (log[i + 1].atMicroseconds - log[i].atMicroseconds) / 1e6 - kWakeQuietUs / 1e6
                                      - wire(1) - wire(next.size() + 1);
                ++f.turns;
            }
            continue;
        }
        ++f.commands;
        f.bytes += 2 + c.size() + 1 + replyBytes(c);   // ";" and its answer, the command and its ";"
        const bool write = c.startsWith("EWP") || c.startsWith("EWS");
        if (write)
            ++f.writes;
        if (replyBytes(c) > 0 && i + 1 < log.size() && log[i + 1].data.isEmpty())
            f.afterReplySeconds += (log[i + 1].atMicroseconds - log[i].atMicroseconds) / 1e6 - wire(replyBytes(c))
                                   - (write ? kWriteMs / 1e3 : 0) - wire(1);
    }
    return f;
}

struct Run {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    Floor floor;
    QList<QByteArray> commands;   // what the tuner received, handshakes left out
    double clientSeconds = 0;     // the same commands from a plain blocking client
    double ratio() const { return seconds / floor.seconds(); }
    double clientRatio() const { return clientSeconds / floor.seconds(); }
};

// Reads from a raw descriptor until `done` holds for what came, or a second passes without input.
template <typename Done>
bool readUntil(int fd, QByteArray& got, Done done)
{
    while (!done(got)) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0)
            return false;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        got.append(buf, n);
    }
    return true;
}

// The same commands from a plain blocking client on the same line: for each, ";" and a read
// until its answer, then the command and a read until its reply has come whole, and the restore's
// prescribed 2 s wait after the reset. No events, no windows, no checks: what the program's run
// would take with nothing of its own between the bytes. Seconds, or -1 when the line failed.
double replayBlocking(const QString& path, int bitsPerSecond, const QList<QByteArray>& commands)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    const speed_t speed = bitsPerSecond == 4800    ? B4800
                          : bitsPerSecond == 9600  ? B9600
                          : bitsPerSecond == 19200 ? B19200
                                                   : B38400;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ::tcsetattr(fd, TCSANOW, &tio);
    ::tcflush(fd, TCIOFLUSH);
    const auto send = [&](const QByteArray& text) {
        return ::write(fd, text.constData(), size_t(text.size())) == text.size();
    };
    QElapsedTimer wall;
    wall.start();
    bool ok = true;
    for (const QByteArray& c : commands) {
        QByteArray got;
        ok = ok && send(";") && readUntil(fd, got, [](const QByteArray& g) { return g.contains(';'); });
        got.clear();
        ok = ok && send(c + ';');
        const qint64 length = replyBytes(c);
        if (length > 0)
            ok = ok && readUntil(fd, got, [&](const QByteArray& g) { return g.size() >= length && g.endsWith(';'); });
        if (c == "RST0")
            QThread::msleep(qint64(kResetWaitS * 1000));
        if (!ok)
            break;
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    ::close(fd);
    return ok ? seconds : -1;
}

template <typename Operation>
Run measure(TunerSim& sim, Operation operation, bool resetWait, int bitsPerSecond)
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
    r.floor = floorOf(sim.log(), resetWait, bitsPerSecond);
    for (const TunerSim::LogEntry& e : sim.log()) {
        if (!e.data.isEmpty())
            r.commands << e.data;
    }
    return r;
}

void printRun(QTextStream& out, const char* what, int round, const Run& r)
{
    const Floor& f = r.floor;
    const double over = r.seconds - f.seconds();
    out << QStringLiteral("%1 %2: %3 s, floor %4 s, ratio %5, CPU %6%%7\n")
               .arg(QLatin1String(what))
               .arg(round)
               .arg(r.seconds, 0, 'f', 2)
               .arg(f.seconds(), 0, 'f', 2)
               .arg(r.ratio(), 0, 'f', 3)
               .arg(100.0 * r.cpuSeconds / r.seconds, 0, 'f', 1)
               .arg(r.ok ? QString() : QStringLiteral("  FAILED"));
    out << QStringLiteral("  a plain blocking client, the same commands: %1 s, ratio %2\n")
               .arg(r.clientSeconds, 0, 'f', 2)
               .arg(r.clientRatio(), 0, 'f', 3);
    out << QStringLiteral("  over the floor %1 s: wake-up answer to command %2 s (%3 ms each), reply to next "
                          "wake-up %4 s (%5 ms each), the rest %6 s\n")
               .arg(over, 0, 'f', 3)
               .arg(f.afterWakeSeconds, 0, 'f', 3)
               .arg(f.turns ? 1000 * f.afterWakeSeconds / f.turns : 0, 0, 'f', 3)
               .arg(f.afterReplySeconds, 0, 'f', 3)
               .arg(f.turns ? 1000 * f.afterReplySeconds / f.turns : 0, 0, 'f', 3)
               .arg(over - f.afterWakeSeconds - f.afterReplySeconds, 0, 'f', 3);
    if (f.handshakes != f.commands)
        out << "  " << f.handshakes << " wake-up exchanges for " << f.commands << " commands\n";
    out.flush();
}

void printSummary(QTextStream& out, const QString& what, const std::vector<Run>& runs)
{
    QList<double> ratios;
    QList<double> clientRatios;
    for (const Run& r : runs) {
        ratios.append(r.ratio());
        clientRatios.append(r.clientRatio());
    }
    const Spread s = spreadOf(ratios);
    const Spread c = spreadOf(clientRatios);
    const Floor& f = runs.front().floor;
    out << what << ": ratio median " << QString::number(s.median, 'f', 3) << ", spread "
        << QString::number(s.low, 'f', 3) << " to " << QString::number(s.high, 'f', 3) << " (" << s.count
        << " runs; aim: at most " << kAim << "); a plain blocking client " << QString::number(c.median, 'f', 3) << " ("
        << QString::number(c.low, 'f', 3) << " to " << QString::number(c.high, 'f', 3) << ")\n";
    out << "  floor " << QString::number(f.seconds(), 'f', 2) << " s = " << f.commands
        << " commands with their wake-up exchanges, " << f.bytes << " bytes at " << f.bitsPerSecond << " bit/s ("
        << QString::number(wireSeconds(f.bytes, f.bitsPerSecond), 'f', 2) << " s) + " << f.commands << " x "
        << kWakeQuietUs << " us quiet before the wake-up answer ("
        << QString::number(f.commands * kWakeQuietUs / 1e6, 'f', 2) << " s)";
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
    QStringList args = app.arguments().mid(1);
    QString keep;
    QList<int> speeds;
    for (qsizetype i = 0; i + 1 < args.size();) {
        if (args[i] == QLatin1String("--keep")) {
            keep = args[i + 1];
        } else if (args[i] == QLatin1String("--speed")) {
            speeds.append(args[i + 1].toInt());
        } else {
            ++i;
            continue;
        }
        args.remove(i, 2);
    }
    const int rounds = std::max(1, args.isEmpty() ? 3 : args.first().toInt());
    if (speeds.isEmpty())
        speeds = {38400, 4800};

    QTemporaryDir dir;
    const QString file = !keep.isEmpty() ? keep : dir.filePath(QStringLiteral("bench.WQP640Config"));
    Platform::Responder responder;
    responder.file = [&](const Platform::FileRequest&) { return file; };
    responder.message = [&](const Platform::MessageRequest& r) {
        out << "message box: " << r.message << "\n";
        return 0;
    };
    Platform::setResponder(responder);

    bool allOk = true;
    QStringList summaries;
    for (int bitsPerSecond : speeds) {
        if (SerialPort::codeForBitsPerSecond(bitsPerSecond) < 0) {
            out << "no such line speed: " << bitsPerSecond << "\n";
            return 1;
        }
        TunerSim sim;
        sim.withState([&](TunerState& s) {
            s.bitsPerSecond = bitsPerSecond;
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
        if (!window.openPort(sim.slavePath(), SerialPort::codeForBitsPerSecond(bitsPerSecond))) {
            out << "cannot open " << sim.slavePath() << "\n";
            return 1;
        }
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_strMcuVersion = QStringLiteral("01.78");
        Globals::m_dwBaudRate = bitsPerSecond;

        out << "At " << bitsPerSecond << " bit/s:\n";
        std::vector<Run> saves;
        std::vector<Run> restores;
        // The client takes the line while the program's port is closed.
        const auto replay = [&](Run& r) {
            window.port.Close();
            r.clientSeconds = replayBlocking(sim.slavePath(), bitsPerSecond, r.commands);
            QThread::msleep(100);   // the client's last command reaches the tuner before its log is cleared
            allOk = allOk && r.clientSeconds > 0
                    && window.openPort(sim.slavePath(), SerialPort::codeForBitsPerSecond(bitsPerSecond));
        };
        for (int round = 1; round <= rounds; ++round) {
            saves.push_back(measure(
                sim, [] { return SR::Save(); }, false, bitsPerSecond));
            replay(saves.back());
            printRun(out, "save", round, saves.back());
            restores.push_back(measure(
                sim, [] { return SR::Restore(); }, true, bitsPerSecond));
            replay(restores.back());
            printRun(out, "restore", round, restores.back());
            allOk = allOk && saves.back().ok && restores.back().ok;
        }
        QString summary;
        QTextStream text(&summary);
        printSummary(text, QStringLiteral("Save at %1 bit/s").arg(bitsPerSecond), saves);
        printSummary(text, QStringLiteral("Restore at %1 bit/s").arg(bitsPerSecond), restores);
        out << summary;
        summaries << summary;
        sim.stop();
    }
    if (speeds.size() > 1)
        out << "\nAll speeds:\n" << summaries.join(QString());
    out << "time: the whole operation as the button starts it (file dialog answered at once), progress window "
           "included, offscreen\n";
    if (!keep.isEmpty())
        out << "configuration file kept at " << file << "\n";
    return allOk ? 0 : 1;
}
