// "Send Firmware to WQP640": the firmware send run around the loader.

#include "firmware/FirmwareRuns.h"
#include "firmware/MCULoader.h"
#include "shell/App.h"
#include "link/Globals.h"
#include "link/RadioState.h"
#include "link/Window1Api.h"
#include "platformui/Dialogs.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "windows/ProgressWin.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <exception>

namespace FirmwareRuns {

namespace {

constexpr double kLoadSpeed = 38400;   // bit/s

const QString kFilesMissing = QStringLiteral("One or more required firmware files is missing.");
const QString kCopyNewFiles = QStringLiteral("Copy new files from Quorvane server");

// A line in the progress window's log.
void progressLine(const QString& text)
{
    if (ProgressWin* progress = ProgressWin::existing())
        progress->SetActivityLog(text + QLatin1Char('\n'));
}

void repaintProgress()
{
    if (ProgressWin* progress = ProgressWin::existing())
        progress->repaint();
}

// The progress window at its place over the main window, "Close" disabled while the run goes.
void openProgressWindow()
{
    ProgressWin* progress = ProgressWin::instance();
    progress->placeOverMainWindow();
    progress->CloseIt()->setEnabled(false);
    progress->show();
}

// In trace mode the window stays open with its trace lines until the user closes it; its bar
// shows how far the load got (full only after a complete load).
void finishProgressWindow(bool loaded)
{
    ProgressWin* progress = ProgressWin::existing();
    if (!progress)
        return;
    if (!Globals::m_TraceMode) {
        progress->close();
        return;
    }
    progress->CloseIt()->setEnabled(true);
    progressLine(QStringLiteral("Click \"Close\" to close this window"));
    if (loaded)
        progress->ProgressBar1()->setValue(progress->ProgressBar1()->maximum());
    progress->repaint();
}

// The load itself, from the folder check to the line speed asked for again. True after a
// complete load.
bool loadNewestFile(Window1Api& window)
{
    const double savedSpeed = Globals::m_dwBaudRate;
    window.Checklocalfiles();
    if (!window.HasRequiredFiles()) {
        progressLine(kFilesMissing);
        if (ProgressWin* progress = ProgressWin::existing())
            progress->ActivityLog()->repaint();
        Globals::SetStatusText(kFilesMissing);
        Globals::SetStatusText(kCopyNewFiles);
        Platform::MsgBox(kFilesMissing + QStringLiteral("\n\n") + kCopyNewFiles);
        return false;
    }

    window.ScrollStatusToEnd();
    Globals::SetStatusText(QStringLiteral("Loading firmware from ") + Globals::m_FolderPath, true);
    if (ProgressWin* progress = ProgressWin::existing())
        progress->ProgressBar1()->setValue(0);
    RadioState::SetBaudRate(kLoadSpeed);
    bool loaded = false;
    try {
        progressLine(QStringLiteral("Starting firmware load"));
        if (ProgressWin* progress = ProgressWin::existing())
            progress->ActivityLog()->repaint();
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
    return bps == 0 ? QStringLiteral("unknown (tuner not identified).") : QString::number(bps) + QStringLiteral(" bit/s.");
}

} // namespace

void SendAll()
{
    Window1Api& window = Window1Api::instance();
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    // Whatever ends the run, its window can be closed.
    const auto closable = qScopeGuard([] {
        if (ProgressWin* progress = ProgressWin::existing())
            progress->CloseIt()->setEnabled(true);
    });

    openProgressWindow();
    progressLine(QStringLiteral("Quorvane WQP640 Utility for ") + Platform::systemName() + QStringLiteral(" Version ")
                 + App::ShortVersion());
    window.GetOSVersion();
    progressLine(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion + QStringLiteral(". ")
                 + QStringLiteral(" RS232 speed ") + speedText(Globals::m_dwBaudRate));
    repaintProgress();

    bool loaded = false;
    {
        // The whole send is one exchange: nothing else reaches the tuner between the checks, the
        // speed switches and the load.
        ExchangeGuard line;
        if (!Globals::FirmwareStatusIs("Main") || window.CheckWQP640Versions())
            loaded = loadNewestFile(window);
    }

    Globals::SetStatusText(QStringLiteral("Elapsed time: ") + QString::number(QDateTime::currentSecsSinceEpoch() - start)
                               + QStringLiteral(" seconds"),
                           true);
    finishProgressWindow(loaded);
    window.CheckWQP640Versions();
    Globals::SetStatusText(QStringLiteral("Ready"));
}

} // namespace FirmwareRuns
