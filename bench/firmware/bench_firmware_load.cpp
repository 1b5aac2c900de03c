// Firmware images of three sizes (a small one, a medium one and one that fills the window)
// loaded at 38400 bit/s into the simulated tuner, which receives and answers at the line rate.
// Prints, for each, the time of the whole load, the time of the block transfer (from the download
// request to the closing block) and its ratio to the time the frames alone need on the wire; then
// each size's median ratio and its spread over the rounds.
//
//   bench_firmware_load [rounds]      (default: 1 round of each size)

#include "TunerSim.h"
#include "bench/BenchSpread.h"
#include "bench/firmware/BenchFirmware.h"
#include "firmware/MCULoader.h"
#include "link/Progress.h"
#include "tests/firmware/FirmwareTestSupport.h"
#include "windows/ProgressWin.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

constexpr double kAim = 1.1;

struct Figures {
    bool ok = false;
    int frames = 0;
    double totalS = 0;
    double transferS = 0;
    double wireS = 0;
};

Figures load(int blocks, const QString& folder, QTextStream& out)
{
    const auto firmware = firmwareOf(blocks);
    const QString name = QStringLiteral("wqp640fw0180.hex");
    writeFile(QDir(folder).filePath(name), hex::fileFor(firmware));

    TunerSim sim;
    sim.withState([](TunerState& s) { s.boot.newVersion = "01.80"; });
    sim.setPacing(true);
    if (!sim.start()) {
        out << "cannot start the simulated tuner\n";
        return {};
    }
    StandInWindow window;
    window.port.setPort(sim.slavePath());
    window.port.setBaud(12);
    if (!window.port.Open()) {
        out << "cannot open " << sim.slavePath() << "\n";
        return {};
    }
    window.available = QStringLiteral("01.80");
    MessageRecorder boxes;
    Globals::m_FolderPath = folder + QLatin1Char('/');
    VersionedFilename::m_mstrPath = name;
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwBaudRate = 38400;

    QElapsedTimer timer;
    timer.start();
    const bool loaded = MCULoader::Load();
    Figures f;
    f.totalS = double(timer.nsecsElapsed()) / 1e9;
    const TunerState tuner = sim.snapshot();
    f.frames = tuner.boot.framesReceived;
    f.transferS = double(tuner.boot.closedUs - tuner.boot.downloadStartedUs) / 1e6;
    f.wireS = double(f.frames) * 132 * 10 / 38400;
    f.ok = loaded && tuner.boot.flash == expectedImage(firmware) && tuner.boot.blocksStored == blocks;
    for (const QString& message : boxes.messages)
        out << "message box: " << message << "\n";
    return f;
}

}   // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    installProgress(&ProgressWin::report());   // as the program shows the run's progress
    QTextStream out(stdout);
    const int rounds = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 1);
    QTemporaryDir dir;

    const struct {
        const char* label;
        int blocks;
    } sizes[] = {{"small (14 KB)", 111}, {"medium (62 KB)", 495}, {"full window", 1002}};

    bool allOk = true;
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("image"), -16)
               .arg(QStringLiteral("frames"), 7)
               .arg(QStringLiteral("load s"), 8)
               .arg(QStringLiteral("transfer s"), 11)
               .arg(QStringLiteral("wire s"), 8)
               .arg(QStringLiteral("ratio"), 7);
    QStringList summary;
    for (const auto& size : sizes) {
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round) {
            const Figures f = load(size.blocks, dir.path(), out);
            ratios.push_back(f.transferS / f.wireS);
            allOk = allOk && f.ok && f.transferS / f.wireS <= kAim;
            out << QStringLiteral("%1 %2 %3 %4 %5 %6%7\n")
                       .arg(QLatin1String(size.label), -16)
                       .arg(f.frames, 7)
                       .arg(f.totalS, 8, 'f', 2)
                       .arg(f.transferS, 11, 'f', 2)
                       .arg(f.wireS, 8, 'f', 2)
                       .arg(f.transferS / f.wireS, 7, 'f', 3)
                       .arg(f.ok ? QString() : QStringLiteral("  LOAD FAILED OR IMAGE DIFFERS"));
            out.flush();
        }
        const Spread spread = spreadOf(ratios);
        summary << QStringLiteral("%1 ratio median %2, spread %3 to %4 (%5 runs)")
                       .arg(QLatin1String(size.label), -16)
                       .arg(spread.median, 0, 'f', 3)
                       .arg(spread.low, 0, 'f', 3)
                       .arg(spread.high, 0, 'f', 3)
                       .arg(spread.count);
    }
    for (const QString& line : std::as_const(summary))
        out << line << "\n";
    out << "transfer: from the download request to the closing block; wire: the frames alone at 38400 bit/s, "
           "10 bits a byte; aim: ratio at most "
        << kAim << " for every size\n";
    return allOk ? 0 : 1;
}
