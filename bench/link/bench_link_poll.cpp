// Operate polling benchmark against the simulated tuner, which takes and sends every byte at
// the line rate (38400 bit/s unless --speed names another).
//
//   bench_link_poll [--rounds R] [--passes N] [--seconds S] [--only link|program] [--speed 38400|4800]
//
// Link only, in this process with no window (R rounds):
// 1. Times N back-to-back passes of the seventeen queries on the poll thread and sets them
//    against the floor that the exchange's own pauses and the bytes on the wire impose.
// 2. Polls like the Operate tab (a pass per 1000 ms timer tick, when the last one has ended) for
//    S seconds and prints the CPU time of the polling thread against the wall time.
// 3. Times the wake-up handshake when nothing answers (a silent tuner, then a closed port).
//
// The whole program (R rounds): the real program with its main window (offscreen unless the
// environment names a display) runs as a child process, finds the simulated tuner on its saved
// port, identifies it and polls on its saved "Operate" tab. After the first pass the CPU time
// of the whole process is read from /proc over S seconds, with its threads' wake-ups; the
// simulator's log stamps time the passes.

#include "StandInWindow.h"
#include "TunerSim.h"
#include "app/Program.h"
#include "bench/BenchSpread.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/Operate.h"
#include "platform/CoopThread.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

int g_bitsPerSecond = 38400;        // the line rate of the simulated tuner and the program
constexpr double kCheckMs = 10.0;   // the exchange's pause before each check of the reply

struct Query {
    const char* mnemonic;
    bool (*run)();
};

const Query kPass[] = {
    {"MD", Operate::queryMode},          {"AN", Operate::queryAntenna},       {"SIDE", Operate::querySide},
    {"ATTN", Operate::queryAttenuator},  {"AMPI", Operate::queryAmpInterupt}, {"BN", Operate::queryBand},
    {"BYP", Operate::queryBypass},       {"FLT", Operate::queryFault},        {"TS", Operate::queryTuneState},
    {"C", Operate::queryCapacitor},      {"L", Operate::queryInductor},       {"F", Operate::queryFrequency},
    {"VFWD", Operate::queryVfwd},        {"VRFL", Operate::queryVrfl},        {"VSWR", Operate::queryVswr},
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

QString show(const Spread& s, int decimals, const char* unit)
{
    return QStringLiteral("%1%4 (%2-%3%4)")
        .arg(s.median, 0, 'f', decimals)
        .arg(s.low, 0, 'f', decimals)
        .arg(s.high, 0, 'f', decimals)
        .arg(QString::fromLatin1(unit));
}

// ---- The floor ----------------------------------------------------------------------------------

// What one exchange cannot go below: its reply is seen at the first check at which it is
// complete, the checks falling 10 ms after the write and every 10 ms after that. The reply is
// complete once the command and the reply have crossed the wire (10 bits a byte).
struct ExchangeFloor {
    QByteArray mnemonic;
    double commandMs = 0;   // the command on the wire
    double wireMs = 0;      // command and reply on the wire
    int checks = 1;
    double ms() const { return kCheckMs * checks; }
};

QList<ExchangeFloor> passFloor(TunerSim& sim)
{
    const double byteMs = 10.0 * 1000.0 / g_bitsPerSecond;
    TunerState state = sim.snapshot();
    QList<ExchangeFloor> floor;
    for (const Query& q : kPass) {
        ExchangeFloor f;
        f.mnemonic = q.mnemonic;
        const QByteArray command = f.mnemonic + ';';
        const QByteArray reply = simLiveCommand(sim, state, f.mnemonic).value_or(QByteArray());
        f.commandMs = double(command.size()) * byteMs;
        f.wireMs = double(command.size() + reply.size()) * byteMs;
        f.checks = std::max(1, int(std::ceil(f.wireMs / kCheckMs)));
        floor.append(f);
    }
    return floor;
}

double floorOfPass(const QList<ExchangeFloor>& floor)
{
    double ms = 0;
    for (const ExchangeFloor& f : floor)
        ms += f.ms();
    return ms;
}

// The simulator stamps a command once it has crossed the wire. From the first query's stamp to
// the last's: every exchange but the last, and the difference of the two commands' wire times.
double floorOfStampSpan(const QList<ExchangeFloor>& floor)
{
    double ms = 0;
    for (qsizetype i = 0; i + 1 < floor.size(); ++i)
        ms += floor[i].ms();
    return ms + floor.last().commandMs - floor.first().commandMs;
}

void printFloor(QTextStream& out, const QList<ExchangeFloor>& floor)
{
    double shortest = 1e9, longest = 0;
    int checks = 0;
    for (const ExchangeFloor& f : floor) {
        shortest = std::min(shortest, f.wireMs);
        longest = std::max(longest, f.wireMs);
        checks += f.checks;
    }
    out << QStringLiteral(
               "Floor of a pass: %1 ms = %2 checks of the reply, %3 ms apart, the first %3 ms after the write\n")
               .arg(floorOfPass(floor), 0, 'f', 1)
               .arg(checks)
               .arg(kCheckMs, 0, 'f', 0);
    out << QStringLiteral(
               "  (each exchange's command and reply need %1-%2 ms on the wire at %3 bit/s, and its reply is\n"
               "  seen at the first check after that; the simulator charges those wire times in both directions)\n")
               .arg(shortest, 0, 'f', 1)
               .arg(longest, 0, 'f', 1)
               .arg(g_bitsPerSecond);
}

// ---- Link only ------------------------------------------------------------------------------------

struct LinkRound {
    QList<double> passMs;
    int failedPasses = 0;
    double cpuPercent = 0;
    int cpuPasses = 0;
};

LinkRound linkRound(CoopThread& pollThread, int passes, double seconds)
{
    LinkRound round;
    // 1. Back-to-back passes.
    {
        QEventLoop loop;
        QElapsedTimer passTimer;
        std::function<void()> startPass = [&] {
            passTimer.start();
            pollThread.Run();
        };
        pollThread.setRunFunction([&] {
            round.failedPasses += !pollPass();
            round.passMs.append(double(passTimer.nsecsElapsed()) / 1e6);
            QTimer::singleShot(0, &loop, [&] {
                if (round.passMs.size() >= passes)
                    loop.quit();
                else
                    startPass();
            });
        });
        startPass();
        loop.exec();
    }

    // 2. Polling as the Operate tab does.
    pollThread.setRunFunction([&] {
        round.failedPasses += !pollPass();
        ++round.cpuPasses;
    });
    QEventLoop loop;
    QTimer pollTimer;
    pollTimer.setInterval(1000);
    QObject::connect(&pollTimer, &QTimer::timeout, [&] {
        if (!pollThread.isRunning())
            pollThread.Run();
    });
    const double cpu0 = threadCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    pollThread.Run();   // entering the tab starts a pass at once
    pollTimer.start();
    loop.exec();
    pollTimer.stop();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuSeconds() - cpu0;
    round.cpuPercent = wallSeconds > 0 ? 100.0 * cpu / wallSeconds : 0.0;
    while (pollThread.isRunning())
        Platform::DoEvents(10);
    return round;
}

// The handshake when nothing answers: four attempts of more than six ticks each, or, on a
// closed port, nothing to wait for.
void handshake(QTextStream& out, const char* line)
{
    const double cpuStart = threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    LinkServices::Write(QByteArrayLiteral("RV;"));
    const double wallMs = double(timer.nsecsElapsed()) / 1e6;
    const double cpuMs = 1000.0 * (threadCpuSeconds() - cpuStart);
    out << QStringLiteral("Handshake, %1: %2 ms, CPU %3 ms")
               .arg(QString::fromLatin1(line))
               .arg(wallMs, 0, 'f', 1)
               .arg(cpuMs, 0, 'f', 2);
    // A share of a core means something only over a wait of some length.
    if (wallMs >= 50)
        out << QStringLiteral(" = %1 % of one core").arg(100.0 * cpuMs / wallMs, 0, 'f', 2);
    else
        out << " (returns at once: nothing to wait for)";
    out << "\n";
}

struct LinkFigures {
    Spread passMs;
    Spread cpuPercent;
};

LinkFigures runLinkOnly(QTextStream& out, TunerSim& sim, int rounds, int passes, double seconds)
{
    StandInWindow window;
    LinkFigures figures;
    if (!window.openPort(sim.slavePath(), SerialPort::codeForBitsPerSecond(g_bitsPerSecond))) {
        out << "cannot open " << sim.slavePath() << "\n";
        return figures;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwBaudRate = g_bitsPerSecond;
    Operate::m_currentPowerStatus = 1;   // as the simulated tuner reports it
    const QList<ExchangeFloor> floor = passFloor(sim);
    const double floorMs = floorOfPass(floor);

    out << "Link only (no window, this process): " << rounds << " rounds of " << passes << " back-to-back passes and "
        << seconds << " s of polling\n";
    out.flush();
    CoopThread pollThread;
    QList<double> allPasses, roundMedians, cpu;
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
        const LinkRound round = linkRound(pollThread, passes, seconds);
        const Spread s = spreadOf(round.passMs);
        out << QStringLiteral(
                   "  round %1: pass median %2 ms (%3-%4), polling thread CPU %5 % of one core (%6 passes)\n")
                   .arg(r + 1)
                   .arg(s.median, 0, 'f', 1)
                   .arg(s.low, 0, 'f', 1)
                   .arg(s.high, 0, 'f', 1)
                   .arg(round.cpuPercent, 0, 'f', 3)
                   .arg(round.cpuPasses);
        out.flush();
        allPasses += round.passMs;
        roundMedians.append(s.median);
        cpu.append(round.cpuPercent);
        failed += round.failedPasses;
    }
    figures.passMs = spreadOf(roundMedians);
    figures.cpuPercent = spreadOf(cpu);
    const Spread every = spreadOf(allPasses);
    out << QStringLiteral("  pass: median of the rounds %1 = %2 x floor; all %3 passes %4; %5 failed\n")
               .arg(show(figures.passMs, 1, " ms"))
               .arg(figures.passMs.median / floorMs, 0, 'f', 3)
               .arg(every.count)
               .arg(show(every, 1, " ms"))
               .arg(failed);
    out << QStringLiteral("  polling thread CPU: %1 of one core\n").arg(show(figures.cpuPercent, 3, " %"));

    sim.withState([](TunerState& s) { s.poweredOff = true; });
    handshake(out, "silent tuner");
    window.port.Close();
    handshake(out, "closed port");
    sim.withState([](TunerState& s) { s.poweredOff = false; });
    return figures;
}

// ---- The whole program ---------------------------------------------------------------------------

struct ProcessTimes {
    double cpuSeconds = 0;
    qint64 wakeUps = 0;   // voluntary context switches of all its threads
};

// The CPU time of all its threads to the nanosecond (the scheduler's own account), where the
// system keeps it; else in the clock ticks of /proc/<pid>/stat (10 ms each).
ProcessTimes processTimes(qint64 pid)
{
    ProcessTimes t;
    qint64 nanoseconds = 0;
    bool scheduler = true;
    const QStringList tasks =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile schedstat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(task));
        if (schedstat.open(QIODevice::ReadOnly))
            nanoseconds += schedstat.readAll().split(' ').value(0).toLongLong();
        else
            scheduler = false;
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& l : status.readAll().split('\n')) {
            if (l.startsWith("voluntary_ctxt_switches:"))
                t.wakeUps += l.mid(l.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    if (scheduler && !tasks.isEmpty()) {
        t.cpuSeconds = double(nanoseconds) / 1e9;
        return t;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        // The fields after the command name, which is in parentheses and may hold blanks.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            t.cpuSeconds = double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    }
    return t;
}

// Waits, letting events run, until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
        QCoreApplication::processEvents();
    }
    return true;
}

struct ProgramRound {
    bool ok = false;
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
    QList<double> spanMs;   // first to last query's stamp, per pass
    int passes = 0;
};

ProgramRound programRound(QTextStream& out, TunerSim& sim, const QString& self, double seconds)
{
    ProgramRound round;
    QTemporaryDir home;
    {
        QFile prefs(QDir(home.path()).filePath(QStringLiteral("WQP640UtilPrefs")));
        if (!prefs.open(QIODevice::WriteOnly))
            return round;
        prefs.write("PortName\nttySIM0\nTab\n2\n");
    }
    sim.clearLog();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("WQP_BENCH_PORT"), sim.slavePath());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) && !env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(self, {QStringLiteral("--program-child")});
    if (!program.waitForStarted()) {
        out << "  cannot start the program: " << program.errorString() << "\n";
        return round;
    }
    const auto passesSeen = [&] { return sim.commands().count("PS"); };
    // The start-up identifies the tuner and selects the saved "Operate" tab; the first pass
    // follows at once.
    if (!waitFor([&] { return passesSeen() >= 1; }, 30000)) {
        out << "  the program did not poll\n";
        program.kill();
        program.waitForFinished();
        return round;
    }
    // From the start of the next pass.
    const qsizetype firstEntry = sim.log().size();
    const ProcessTimes t0 = processTimes(program.processId());
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(qint64(seconds * 1000));
    const ProcessTimes t1 = processTimes(program.processId());
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    program.kill();
    program.waitForFinished();

    round.cpuPercent = 100.0 * (t1.cpuSeconds - t0.cpuSeconds) / wallSeconds;
    round.wakeUpsPerSecond = double(t1.wakeUps - t0.wakeUps) / wallSeconds;
    const QList<TunerSim::LogEntry> log = sim.log();
    qint64 passStart = -1;
    for (qsizetype i = firstEntry; i < log.size(); ++i) {
        const TunerSim::LogEntry& e = log[i];
        if (!e.understood)
            continue;
        if (e.data == "MD")
            passStart = e.atMicroseconds;
        else if (e.data == "PS" && passStart >= 0) {
            round.spanMs.append(double(e.atMicroseconds - passStart) / 1000.0);
            passStart = -1;
        }
    }
    round.passes = int(round.spanMs.size());
    round.ok = round.passes > 0;
    return round;
}

struct ProgramFigures {
    Spread cpuPercent;
    Spread spanMs;
};

ProgramFigures runProgram(QTextStream& out, TunerSim& sim, int rounds, double seconds)
{
    ProgramFigures figures;
    const QString platform =
        qEnvironmentVariable("QT_QPA_PLATFORM", qEnvironmentVariableIsSet("DISPLAY")
                                                    ? QStringLiteral("the display ") + qEnvironmentVariable("DISPLAY")
                                                    : QStringLiteral("offscreen"));
    out << "Whole program (main window on " << platform << ", child process): " << rounds << " rounds of " << seconds
        << " s after its first pass\n";
    out.flush();
    const QList<ExchangeFloor> floor = passFloor(sim);
    const double spanFloor = floorOfStampSpan(floor);
    QList<double> cpu, spans, medians, wakeUps;
    const QString self = QCoreApplication::applicationFilePath();
    for (int r = 0; r < rounds; ++r) {
        const ProgramRound round = programRound(out, sim, self, seconds);
        if (!round.ok)
            continue;
        const Spread s = spreadOf(round.spanMs);
        out << QStringLiteral(
                   "  round %1: CPU %2 % of one core, %3 wake-ups/s, %4 passes, first to last query %5 ms (%6-%7)\n")
                   .arg(r + 1)
                   .arg(round.cpuPercent, 0, 'f', 3)
                   .arg(round.wakeUpsPerSecond, 0, 'f', 1)
                   .arg(round.passes)
                   .arg(s.median, 0, 'f', 1)
                   .arg(s.low, 0, 'f', 1)
                   .arg(s.high, 0, 'f', 1);
        out.flush();
        cpu.append(round.cpuPercent);
        wakeUps.append(round.wakeUpsPerSecond);
        spans += round.spanMs;
        medians.append(s.median);
    }
    figures.cpuPercent = spreadOf(cpu);
    figures.spanMs = spreadOf(medians);
    out << QStringLiteral("  CPU of the whole process: %1 of one core; wake-ups %2 per second\n")
               .arg(show(figures.cpuPercent, 3, " %"))
               .arg(show(spreadOf(wakeUps), 1, ""));
    out << QStringLiteral(
               "  first to last query of a pass (simulator's stamps): median of the rounds %1 = %2 x its floor of %3 ms"
               "; all %4 passes %5\n")
               .arg(show(figures.spanMs, 1, " ms"))
               .arg(figures.spanMs.median / spanFloor, 0, 'f', 3)
               .arg(spanFloor, 0, 'f', 1)
               .arg(spans.size())
               .arg(show(spreadOf(spans), 1, " ms"));
    return figures;
}

// The program itself, as the bench's child: the simulated tuner is the system's port "ttySIM0".
int programChild(int argc, char** argv)
{
    const QString port = qEnvironmentVariable("WQP_BENCH_PORT");
    SerialPort::setPortListProvider([port] { return QList<SerialPortInfo>{{QStringLiteral("ttySIM0"), port}}; });
    return ::runProgram(argc, argv);
}

}   // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--program-child") == 0)
            return programChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Operate polling benchmark against the simulated tuner"));
    parser.addHelpOption();
    QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("Rounds of each measurement."),
                                    QStringLiteral("n"), QStringLiteral("3"));
    QCommandLineOption passesOption(QStringLiteral("passes"), QStringLiteral("Timed back-to-back passes per round."),
                                    QStringLiteral("n"), QStringLiteral("20"));
    QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Duration of each CPU measurement."),
                                     QStringLiteral("s"), QStringLiteral("60"));
    QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("Measure only the link or only the program."),
                                  QStringLiteral("link|program"));
    QCommandLineOption speedOption(QStringLiteral("speed"), QStringLiteral("Line speed in bit/s (38400 or 4800)."),
                                   QStringLiteral("bps"), QStringLiteral("38400"));
    parser.addOptions({roundsOption, passesOption, secondsOption, onlyOption, speedOption});
    parser.process(app);
    const int rounds = std::max(1, parser.value(roundsOption).toInt());
    const int passes = std::max(1, parser.value(passesOption).toInt());
    const double seconds = std::max(1.0, parser.value(secondsOption).toDouble());
    const QString only = parser.value(onlyOption);
    g_bitsPerSecond = parser.value(speedOption).toInt();
    if (SerialPort::codeForBitsPerSecond(g_bitsPerSecond) < 0) {
        QTextStream(stderr) << "unknown speed " << parser.value(speedOption) << "\n";
        return 1;
    }
    QTextStream out(stdout);

    TunerSim sim;
    sim.withState([](TunerState& s) { s.bitsPerSecond = g_bitsPerSecond; });
    sim.setPacing(true);
    if (!sim.start()) {
        out << "cannot open a pseudo-terminal\n";
        return 1;
    }
    printFloor(out, passFloor(sim));
    out.flush();

    LinkFigures link;
    ProgramFigures program;
    if (only != QLatin1String("program"))
        link = runLinkOnly(out, sim, rounds, passes, seconds);
    if (only != QLatin1String("link"))
        program = runProgram(out, sim, rounds, seconds);

    out << "\nCPU while polling, % of one core, median (spread) of the rounds:\n";
    if (link.cpuPercent.count)
        out << "  link only (polling thread, no window)  " << show(link.cpuPercent, 3, "") << "\n";
    if (program.cpuPercent.count)
        out << "  whole program with its window           " << show(program.cpuPercent, 3, "") << "   aim: under 1\n";
    const QList<ExchangeFloor> floor = passFloor(sim);
    if (link.passMs.count)
        out << QStringLiteral("Pass of 17 queries (link only): %1 = %2 x floor (%3 ms)   aim: at most 1.1\n")
                   .arg(show(link.passMs, 1, " ms"))
                   .arg(link.passMs.median / floorOfPass(floor), 0, 'f', 3)
                   .arg(floorOfPass(floor), 0, 'f', 1);
    if (program.spanMs.count)
        out << QStringLiteral(
                   "First to last query of a pass (whole program): %1 = %2 x floor (%3 ms)   aim: at most 1.1\n")
                   .arg(show(program.spanMs, 1, " ms"))
                   .arg(program.spanMs.median / floorOfStampSpan(floor), 0, 'f', 3)
                   .arg(floorOfStampSpan(floor), 0, 'f', 1);
    return 0;
}
