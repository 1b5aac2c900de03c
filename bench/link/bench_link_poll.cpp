// Poll-pass benchmark: the seventeen live-state queries against the simulated tuner, which
// sends and receives at the line rate of 38400 bit/s.
//
//   bench_link_poll [--passes N] [--seconds S]
//
// 1. Times N back-to-back passes on the poll thread and sets them against the floor that the
//    exchange's own pauses and the bytes on the wire impose: every reply is seen at the first
//    check at which it is complete, the checks falling 10 ms after the write and every 10 ms
//    after that, so a query costs 10 ms times the number of checks its bytes need.
// 2. Polls like the Operate tab (a pass per 1000 ms timer tick, when the last one has ended) for
//    S seconds and prints the CPU time of the program's thread (the user-interface thread, which
//    also runs the poll thread) against the wall time. The simulator's own thread is not counted.
// 3. Times the wake-up handshake when nothing answers (a silent tuner, then a closed port) and
//    prints the CPU time it takes: its read loop waits on the port instead of spinning.

#include "link/Globals.h"
#include "link/Operate.h"
#include "link/Window1Api.h"
#include "platform/CoopThread.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "TunerSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include "StandInWindow.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

using BenchWindow = StandInWindow;

struct Query {
    const char* mnemonic;
    bool (*run)();
};

const Query kPass[] = {
    {"MD", Operate::queryMode}, {"AN", Operate::queryAntenna}, {"SIDE", Operate::querySide},
    {"ATTN", Operate::queryAttenuator}, {"AMPI", Operate::queryAmpInterupt}, {"BN", Operate::queryBand},
    {"BYP", Operate::queryBypass}, {"FLT", Operate::queryFault}, {"TS", Operate::queryTuneState},
    {"C", Operate::queryCapacitor}, {"L", Operate::queryInductor}, {"F", Operate::queryFrequency},
    {"VFWD", Operate::queryVfwd}, {"VRFL", Operate::queryVrfl}, {"VSWR", Operate::queryVswr},
    {"VSWRB", Operate::queryVswrBypass}, {"PS", Operate::queryPowerStatus},
};

// One pass as the poll thread runs it: the queries in order, ending at the first failure, then
// the pending requests.
bool pollPass()
{
    for (const Query& q : kPass) {
        if (!q.run())
            return false;
    }
    Operate::memorize();
    Operate::setTune();
    return true;
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Operate poll-pass benchmark against the simulated tuner"));
    parser.addHelpOption();
    QCommandLineOption passesOption(QStringLiteral("passes"), QStringLiteral("Timed back-to-back passes."),
        QStringLiteral("n"), QStringLiteral("20"));
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Duration of the CPU measurement."),
        QStringLiteral("s"), QStringLiteral("60"));
    parser.addOptions({passesOption, secondsOption});
    parser.process(app);
    const int passes = std::max(1, parser.value(passesOption).toInt());
    const double seconds = std::max(0.0, parser.value(secondsOption).toDouble());
    QTextStream out(stdout);

    constexpr int kBitsPerSecond = 38400;
    TunerSim sim;
    sim.withState([](TunerState& s) { s.bitsPerSecond = kBitsPerSecond; });
    sim.setPacing(true);
    if (!sim.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    BenchWindow window;
    window.port.setPort(sim.slavePath());
    window.port.setBaud(SerialPort::codeForBitsPerSecond(kBitsPerSecond));
    if (!window.port.Open()) {
        out << "cannot open " << sim.slavePath() << "\n";
        return 1;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwBaudRate = kBitsPerSecond;
    Operate::m_currentPowerStatus = 1;   // as the simulated tuner reports it

    // The floor: per query, the checks its bytes on the wire need, 10 ms each.
    const double byteMs = 10.0 * 1000.0 / kBitsPerSecond;
    double floorMs = 0;
    double wireMs = 0;
    {
        TunerState state = sim.snapshot();
        for (const Query& q : kPass) {
            const QByteArray command = QByteArray(q.mnemonic) + ';';
            const QByteArray reply = simLiveCommand(sim, state, q.mnemonic).value_or(QByteArray());
            const double ms = double(command.size() + reply.size()) * byteMs;
            wireMs += ms;
            floorMs += 10.0 * std::max(1.0, std::ceil(ms / 10.0));
        }
    }

    CoopThread pollThread;
    bool lastPassOk = true;
    int passesRun = 0;
    int failedPasses = 0;

    // 1. Back-to-back passes.
    QList<double> times;
    {
        QEventLoop loop;
        QElapsedTimer passTimer;
        std::function<void()> startPass = [&] {
            passTimer.start();
            pollThread.Run();
        };
        pollThread.setRunFunction([&] {
            lastPassOk = pollPass();
            ++passesRun;
            failedPasses += !lastPassOk;
            times.append(double(passTimer.nsecsElapsed()) / 1e6);
            QTimer::singleShot(0, &loop, [&] {
                if (times.size() >= passes)
                    loop.quit();
                else
                    startPass();
            });
        });
        startPass();
        loop.exec();
    }
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    const double mean = sum / double(times.size());
    const double median = times[times.size() / 2];
    out << "Poll pass of 17 queries at " << kBitsPerSecond << " bit/s, " << times.size() << " passes ("
        << failedPasses << " failed)\n";
    out << QStringLiteral("  floor   %1 ms  (pauses and checks; bytes on the wire alone %2 ms)\n")
               .arg(floorMs, 0, 'f', 1).arg(wireMs, 0, 'f', 1);
    out << QStringLiteral("  median  %1 ms  = %2 x floor\n").arg(median, 0, 'f', 1).arg(median / floorMs, 0, 'f', 3);
    out << QStringLiteral("  mean    %1 ms  = %2 x floor   (min %3, max %4)  aim: within 1.2 x floor\n")
               .arg(mean, 0, 'f', 1)
               .arg(mean / floorMs, 0, 'f', 3)
               .arg(times.first(), 0, 'f', 1)
               .arg(times.last(), 0, 'f', 1);
    out.flush();

    // 2. Polling as the Operate tab does, for the given time.
    pollThread.setRunFunction([&] {
        lastPassOk = pollPass();
        ++passesRun;
        failedPasses += !lastPassOk;
    });
    passesRun = 0;
    failedPasses = 0;
    QEventLoop loop;
    QTimer pollTimer;
    pollTimer.setInterval(1000);
    QObject::connect(&pollTimer, &QTimer::timeout, [&] {
        if (!pollThread.isRunning())
            pollThread.Run();
    });
    const double cpu0 = threadCpuSeconds();
    const double proc0 = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    pollThread.Run();   // entering the tab starts a pass at once
    pollTimer.start();
    loop.exec();
    pollTimer.stop();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    const double proc = processCpuSeconds() - proc0;
    while (pollThread.isRunning())
        Platform::DoEvents(10);
    out << QStringLiteral("Polling for %1 s: %2 passes (%3 failed)\n")
               .arg(wallSeconds, 0, 'f', 1)
               .arg(passesRun)
               .arg(failedPasses);
    out << QStringLiteral("  program CPU  %1 s = %2 % of one core   aim: under 3 %\n")
               .arg(cpu, 0, 'f', 3)
               .arg(wallSeconds > 0 ? 100.0 * cpu / wallSeconds : 0.0, 0, 'f', 2);
    out << QStringLiteral("  with the simulator's thread  %1 s = %2 %\n")
               .arg(proc, 0, 'f', 3)
               .arg(wallSeconds > 0 ? 100.0 * proc / wallSeconds : 0.0, 0, 'f', 2);

    // 3. The handshake with no answer: four attempts of more than six ticks each.
    const auto handshake = [&](const char* line) {
        const double cpuStart = threadCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        Window1Api::instance().Write(QByteArrayLiteral("RV;"));
        const double handshakeWall = double(timer.nsecsElapsed()) / 1e9;
        const double handshakeCpu = threadCpuSeconds() - cpuStart;
        out << QStringLiteral("Handshake, %1: %2 s, CPU %3 s = %4 % of one core\n")
                   .arg(QString::fromLatin1(line))
                   .arg(handshakeWall, 0, 'f', 3)
                   .arg(handshakeCpu, 0, 'f', 3)
                   .arg(handshakeWall > 0 ? 100.0 * handshakeCpu / handshakeWall : 0.0, 0, 'f', 1);
    };
    sim.withState([](TunerState& s) { s.poweredOff = true; });
    handshake("silent tuner");
    window.port.Close();
    handshake("closed port");
    return 0;
}
