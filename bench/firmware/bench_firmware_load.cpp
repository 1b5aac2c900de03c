// A full-size firmware image loaded at 38400 bit/s into the simulated tuner, which receives and
// answers at the line rate. Prints the time of the whole load, the time of the block transfer
// (from the download request to the closing block) and its ratio to the time the frames alone
// need on the wire.

#include "TunerSim.h"
#include "firmware/MCULoader.h"
#include "tests/firmware/FirmwareTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTextStream out(stdout);

    // Every address of the window, random bytes, the reconciliation word left to the loader.
    QMap<std::uint32_t, std::uint8_t> firmware;
    QRandomGenerator random(2024);
    for (std::uint32_t a = 0x800; a < 0x1FD80; ++a)
        firmware[a] = std::uint8_t(random.bounded(256));
    firmware[0x800] = 0;
    firmware[0x801] = 0;
    firmware[0x1FD7E] = 0x5A;

    QTemporaryDir dir;
    const QString name = QStringLiteral("wqp640fw0180.hex");
    writeFile(dir.filePath(name), hex::fileFor(firmware));

    TunerSim sim;
    sim.withState([](TunerState& s) { s.boot.newVersion = "01.80"; });
    sim.setPacing(true);
    if (!sim.start()) {
        out << "cannot start the simulated tuner\n";
        return 1;
    }
    StandInWindow window;
    window.port.setPort(sim.slavePath());
    window.port.setBaud(12);
    if (!window.port.Open()) {
        out << "cannot open " << sim.slavePath() << "\n";
        return 1;
    }
    MessageRecorder boxes;
    Globals::m_FolderPath = dir.path() + QLatin1Char('/');
    VersionedFilename::m_mstrPath = name;
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    Globals::m_dwBaudRate = 38400;

    QElapsedTimer timer;
    timer.start();
    const bool loaded = MCULoader::Load();
    const double totalS = double(timer.nsecsElapsed()) / 1e9;

    const TunerState tuner = sim.snapshot();
    const int frames = tuner.boot.framesReceived;
    const double transferS = double(tuner.boot.closedUs - tuner.boot.downloadStartedUs) / 1e6;
    const double wireS = double(frames) * 132 * 10 / 38400;
    const bool same = tuner.boot.flash == expectedImage(firmware);

    out << "load result:        " << (loaded ? "true" : "false") << (same ? ", flashed image equal" : ", FLASHED IMAGE DIFFERS")
        << ", " << tuner.boot.blocksStored << " blocks + closing block, " << MCULoader::m_dwTotalBlockRetries << " retries\n";
    for (const QString& message : boxes.messages)
        out << "message box:        " << message << "\n";
    out << "whole load:         " << QString::number(totalS, 'f', 2) << " s\n";
    out << "block transfer:     " << QString::number(transferS, 'f', 2) << " s (download request to closing block)\n";
    out << "frames on the wire: " << QString::number(wireS, 'f', 2) << " s (" << frames << " x 132 bytes at 38400 bit/s)\n";
    out << "ratio:              " << QString::number(transferS / wireS, 'f', 3) << " (aim: at most 1.2)\n";
    return loaded && same ? 0 : 1;
}
