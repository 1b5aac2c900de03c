// "Send Firmware to WQP640" as the user starts it: the program's main window (offscreen) on the
// simulated tuner at 38400 bit/s, which receives and answers at the line rate; a click on the
// button, the progress window, and the run to its end, with trace mode off and on. Images of three
// sizes (a small one of 47 frames, a medium one and one that fills the window).
//
// Prints, for each run, the time from the click to the button's return, the block transfer (from
// the download request to the closing frame, as the tuner saw it) and its ratio to the floor: the
// time the frames alone need on the wire (132 bytes each at 10 bits a byte, one after another).
// Then each size's and mode's median ratio and its spread over the rounds.
//
//   bench_firmware_send [rounds]      (default: 3 rounds of each size and mode)

#include "TunerSim.h"
#include "bench/BenchSpread.h"
#include "bench/firmware/BenchFirmware.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/Progress.h"
#include "mainwindow/Window1.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/System.h"
#include "tests/firmware/FirmwareTestSupport.h"
#include "windows/ProgressWin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr double kAim = 1.1;
constexpr int kBitsPerSecond = 38400;

struct Figures {
    bool ok = false;
    int frames = 0;
    double runS = 0;
    double transferS = 0;
    double firstGapMs = 0;   // from the download request to the first frame's first byte
    double gapsMs = 0;       // the line idle between frames, all together
    double largestGapMs = 0;
    double wireS() const { return double(frames) * 132 * 10 / kBitsPerSecond; }
    double ratio() const { return transferS / wireS(); }
};

void writePrefs(const QString& folder)
{
    QFile f(QDir(Platform::preferencesFolder()).filePath(QStringLiteral("WQP640UtilPrefs")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QStringLiteral("PortName\nttySIM0\nTab\n1\nFolderPath\n%1\n").arg(folder).toUtf8());
}

Figures send(Window1* w, TunerSim& sim, const QMap<std::uint32_t, std::uint8_t>& firmware, int blocks, bool trace)
{
    Globals::m_TraceMode = trace;
    sim.clearLog();
    Figures f;
    QElapsedTimer timer;
    timer.start();
    w->SendWQP640Button()->click();
    while (!w->SendWQP640Button()->isEnabled() && timer.elapsed() < 600000)
        Platform::DoEvents(1);
    f.runS = double(timer.nsecsElapsed()) / 1e9;
    if (ProgressWin* progress = ProgressWin::existing()) {
        progress->CloseIt()->click();
        Platform::DoEvents(50);
    }
    // Where the line stood idle: the tuner logs each piece it receives once its bytes are in.
    const TunerState tuner = sim.snapshot();
    const QList<TunerSim::LogEntry> log = sim.log();
    qsizetype at = log.size();
    while (at > 0 && log[at - 1].data != "D")
        --at;
    qint64 lineFreeUs = at > 0 ? log[at - 1].atMicroseconds : 0;
    qint64 frameBytes = qint64(tuner.boot.framesReceived) * 132;   // up to the closing frame
    for (qsizetype i = at; i < log.size() && at > 0 && frameBytes > 0; ++i) {
        frameBytes -= log[i].data.size();
        const qint64 startUs = log[i].atMicroseconds - qint64(log[i].data.size()) * 10 * 1000000 / kBitsPerSecond;
        const double gapMs = double(std::max<qint64>(0, startUs - lineFreeUs)) / 1000;
        if (i == at)
            f.firstGapMs = gapMs;
        else {
            f.gapsMs += gapMs;
            f.largestGapMs = std::max(f.largestGapMs, gapMs);
        }
        lineFreeUs = log[i].atMicroseconds;
    }
    sim.clearLog();
    f.frames = tuner.boot.framesReceived;
    f.transferS = double(tuner.boot.closedUs - tuner.boot.downloadStartedUs) / 1e6;
    f.ok = tuner.boot.imageGood && tuner.boot.flash == expectedImage(firmware) && tuner.boot.blocksStored == blocks
           && tuner.program == TunerState::MainFirmware;
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    // The program's preferences and data go to a folder of the benchmark's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int rounds = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 3);

    QTemporaryDir folder;
    const QString name = QStringLiteral("wqp640fw0180.hex");
    TunerSim sim;
    sim.withState([](TunerState& s) {
        s.bitsPerSecond = kBitsPerSecond;
        s.boot.newVersion = "01.80";
    });
    sim.setPacing(true);
    if (!sim.start()) {
        out << "cannot start the simulated tuner\n";
        return 1;
    }
    SerialPort::setPortListProvider([&] {
        return QList<SerialPortInfo>{{QStringLiteral("ttySIM0"), sim.slavePath()}};
    });
    writePrefs(folder.path() + QLatin1Char('/'));
    // What the program's run installs: the tuner's line and the progress report.
    SerialPort line;
    LinkServices::installSerial(&line);
    installProgress(&ProgressWin::report());
    Window1* w = Window1::instance();

    const struct {
        const char* label;
        int blocks;
    } sizes[] = {{"small (47 frames)", 46}, {"medium (62 KB)", 495}, {"full window", 1002}};

    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
               .arg(QStringLiteral("image"), -18)
               .arg(QStringLiteral("trace"), 5)
               .arg(QStringLiteral("frames"), 7)
               .arg(QStringLiteral("run s"), 7)
               .arg(QStringLiteral("transfer s"), 11)
               .arg(QStringLiteral("wire s"), 8)
               .arg(QStringLiteral("ratio"), 7);
    bool allOk = true;
    QStringList summary;
    for (const auto& size : sizes) {
        const auto firmware = firmwareOf(size.blocks);
        writeFile(QDir(folder.path()).filePath(name), hex::fileFor(firmware));
        for (const bool trace : {false, true}) {
            QList<double> ratios;
            for (int round = 0; round < rounds; ++round) {
                const Figures f = send(w, sim, firmware, size.blocks, trace);
                ratios.push_back(f.ratio());
                allOk = allOk && f.ok && f.ratio() <= kAim;
                out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7   idle: %9 ms before the first frame, %10 ms between "
                                      "frames, largest %11 ms%8\n")
                           .arg(QLatin1String(size.label), -18)
                           .arg(trace ? QStringLiteral("on") : QStringLiteral("off"), 5)
                           .arg(f.frames, 7)
                           .arg(f.runS, 7, 'f', 2)
                           .arg(f.transferS, 11, 'f', 2)
                           .arg(f.wireS(), 8, 'f', 2)
                           .arg(f.ratio(), 7, 'f', 3)
                           .arg(f.ok ? QString() : QStringLiteral("  LOAD FAILED OR IMAGE DIFFERS"))
                           .arg(f.firstGapMs, 0, 'f', 1)
                           .arg(f.gapsMs, 0, 'f', 0)
                           .arg(f.largestGapMs, 0, 'f', 1);
                out.flush();
            }
            const Spread spread = spreadOf(ratios);
            summary << QStringLiteral("%1 trace %2: ratio median %3, spread %4 to %5 (%6 runs)")
                           .arg(QLatin1String(size.label), -18)
                           .arg(trace ? QStringLiteral("on ") : QStringLiteral("off"))
                           .arg(spread.median, 0, 'f', 3)
                           .arg(spread.low, 0, 'f', 3)
                           .arg(spread.high, 0, 'f', 3)
                           .arg(spread.count);
        }
    }
    for (const QString& line : std::as_const(summary))
        out << line << "\n";
    out << "run: from the click to the button's return; transfer: from the download request to the closing frame; "
           "floor (wire): the frames alone at 38400 bit/s, 10 bits a byte; idle between frames includes the tuner's "
           "one-byte answers (0.26 ms each); aim: ratio at most "
        << kAim << " for every size and mode\n";
    w->close();
    delete w;
    sim.stop();
    return allOk ? 0 : 1;
}
