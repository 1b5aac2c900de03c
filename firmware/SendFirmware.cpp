// "Send Firmware to WQP640": the firmware send run around the loader.

#include "firmware/FirmwareRuns.h"
#include "firmware/MCULoader.h"
#include "link/Globals.h"
#include "link/Progress.h"
#include "link/RadioState.h"
#include "link/Window1Api.h"
#include "platform/Dialogs.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/System.h"

#include <QDateTime>
#include <QScopeGuard>

#include <exception>

namespace FirmwareRuns {

namespace {

constexpr double kLoadSpeed = 38400;   // bit/s

const QString kFilesMissing = QStringLiteral("One or more required firmware files is missing.");
const QString kCopyNewFiles = QStringLiteral("Copy new files from Quorvane server");

// A line in the progress window's log.
void progressLine(const QString& text) { progress().line(text + QLatin1Char('\n')); }

// The progress window at its place over the main window, "Close" disabled while the run goes.
void openProgressWindow()
{
    progress().show();
    progress().setClosable(false);
    progress().open();
}

// In trace mode the window stays open with its trace lines until the user closes it; its bar
// shows how far the load got (full only after a complete load).
void finishProgressWindow(bool loaded)
{
    if (!Globals::m_TraceMode) {
        progress().close();
        return;
    }
    progress().setClosable(true);
    progressLine(QStringLiteral("Click \"Close\" to close this window"));
    if (loaded)
        progress().value(progress().maximum());
    progress().repaint();
}

// The load itself, from the folder check to the line speed asked for again. True after a
// complete load.
bool loadNewestFile(Window1Api& window)
{
    const double savedSpeed = Globals::m_dwBaudRate;
    window.Checklocalfiles();
    if (!VersionedFilename::HasRequiredFiles()) {
        progressLine(kFilesMissing);
        progress().repaint();
        Globals::SetStatusText(kFilesMissing);
        Globals::SetStatusText(kCopyNewFiles);
        Platform::MsgBox(kFilesMissing + QStringLiteral("\n\n") + kCopyNewFiles);
        return false;
    }

    window.ScrollStatusToEnd();
    Globals::SetStatusText(QStringLiteral("Loading firmware from ") + Globals::m_FolderPath, true);
    progress().value(0);
    RadioState::SetBaudRate(kLoadSpeed);
    bool loaded = false;
    try {
        progressLine(QStringLiteral("Starting firmware load"));
        progress().repaint();
        loaded = MCULoader::Load();
    } catch (...) {
        // Whatever breaks off the load, the line is asked for its previous speed again (unless
        // the program is quitting: then nothing more goes to the tuner).
        if (!Platform::quitRequested()) {
            try {
                RadioState::SetBaudRate(savedSpeed);
            } catch (const std::exception&) {
            }
        }
        throw;
    }
    // The loader reports its own failures; the run adds its line only when it did not.
    if (!loaded && !MCULoader::m_fFailureReported)
        Globals::SetStatusText(QStringLiteral("Firmware load failed"));
    RadioState::SetBaudRate(savedSpeed);
    return loaded;
}

// The header's line speed: a number, or words when no speed was found.
QString speedText(double bitsPerSecond)
{
    const qint64 bps = qint64(bitsPerSecond);
    return bps == 0 ? QStringLiteral("unknown (tuner not identified).")
                    : QString::number(bps) + QStringLiteral(" bit/s.");
}

}   // namespace

void SendAll()
{
    Window1Api& window = Window1Api::current();
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    // Whatever ends the run, its window can be closed.
    const auto closable = qScopeGuard([] { progress().setClosable(true); });

    openProgressWindow();
    progressLine(QStringLiteral("Quorvane WQP640 Utility for ") + Platform::systemName() + QStringLiteral(" Version ")
                 + Globals::ShortVersion());
    window.GetOSVersion();
    progressLine(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion + QStringLiteral(". ")
                 + QStringLiteral(" RS232 speed ") + speedText(Globals::m_dwBaudRate));
    progress().repaint();

    bool loaded = false;
    {
        // The whole send is one exchange: nothing else reaches the tuner between the checks, the
        // speed switches and the load.
        ExchangeGuard line;
        if (!Globals::FirmwareStatusIs("Main") || window.CheckWQP640Versions())
            loaded = loadNewestFile(window);
    }

    Globals::SetStatusText(QStringLiteral("Elapsed time: ")
                               + QString::number(QDateTime::currentSecsSinceEpoch() - start)
                               + QStringLiteral(" seconds"),
                           true);
    finishProgressWindow(loaded);
    window.CheckWQP640Versions();
    Globals::SetStatusText(QStringLiteral("Ready"));
}

}   // namespace FirmwareRuns
