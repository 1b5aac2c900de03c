// window_places: where a window of the program opens on a real X server with a window manager.
//
//   window_places <window>      window: main, save, restore, perband, faulttable, help, about
//
// Runs the whole program once, fresh (preferences and data folders of its own), against the
// simulated tuner on a pseudo-terminal (listed as the port "ttySIM0"), opens the one window and,
// once the window manager has framed and shown it, asks the X server (xwininfo) where the
// window's content lies and prints it beside the place the window is designed to open at:
//
//   save at +51+189 wanted +51+189 ok
//
// Whether the window manager frames a new window before or after the program places it is a
// matter of timing; window_places.sh beside this file runs it many times under Xvfb and a window
// manager, on a busy machine if asked, and counts the windows that opened away from their place.
// "restore" restores the file a "save" run left at the path in WINDOW_PLACES_FILE. With
// WINDOW_PLACES_DEBUG set, every move of a window is printed as the program learns of it.

#include "TunerSim.h"
#include "app/Program.h"
#include "dialogs/FaultTableDialog.h"
#include "dialogs/PerBandConfig.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "mainwindow/Window1.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/Dialogs.h"
#include "platformui/TabPanel.h"
#include "shell/EasyPrefs.h"
#include "windows/AboutWindow.h"
#include "windows/ProgressWin.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int kSettledMs = 1500;   // after the first expose, for the window manager to be done
constexpr int kGiveUpMs = 60000;   // for the window to open at all
constexpr int kClickMs = 1000;     // from the end of the start-up to the click that opens the window
// The main window's place for "main": away from the place it takes without preferences.
constexpr QPoint kMainPlace(140, 120);

QString g_mode;
QString g_file;            // the configuration file a save writes and a restore reads
bool g_keepFile = false;   // the save's file is kept for a restore run
bool g_reported = false;
bool g_done = false;

Window1* mainWindow() { return dynamic_cast<Window1*>(Window1Api::existing()); }

// The top-left corner of the X window's inside, as the X server has it.
std::optional<QPoint> serverPosition(const QWidget* window)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window->winId())});
    if (!xwininfo.waitForFinished(5000))
        return std::nullopt;
    const QString out = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto x = QRegularExpression(QStringLiteral("Absolute upper-left X:\\s+(-?\\d+)")).match(out);
    const auto y = QRegularExpression(QStringLiteral("Absolute upper-left Y:\\s+(-?\\d+)")).match(out);
    if (!x.hasMatch() || !y.hasMatch())
        return std::nullopt;
    return QPoint(x.captured(1).toInt(), y.captured(1).toInt());
}

// The main window's content area as the X server has it.
QRect mainContent(Window1* w)
{
    const auto at = serverPosition(w);
    const QPoint offset = w->contentArea()->mapTo(w, QPoint(0, 0));
    return QRect(at.value_or(QPoint()) + offset, w->contentArea()->size());
}

QString place(const QPoint& p)
{
    return QStringLiteral("%1%2%3%4").arg(p.x() < 0 ? "" : "+").arg(p.x()).arg(p.y() < 0 ? "" : "+").arg(p.y());
}

// The window the run opens, once it is open.
QWidget* target()
{
    if (g_mode == QLatin1String("main"))
        return mainWindow();
    if (g_mode == QLatin1String("save") || g_mode == QLatin1String("restore"))
        return ProgressWin::existing();
    if (g_mode == QLatin1String("perband"))
        return PerBandConfig::existing();
    if (g_mode == QLatin1String("faulttable"))
        return FaultTableDialog::existing();
    if (g_mode == QLatin1String("help"))
        return RavIdidViewer::current();
    if (g_mode == QLatin1String("about"))
        return AboutWindow::existing();
    return nullptr;
}

// Where the window is designed to open, from the main window's content as the server has it.
QPoint wanted(QWidget* window, const QRect& main, const QPoint& helpPlace)
{
    const QMargins frame = WindowPlacement::ownFrame(window);
    if (g_mode == QLatin1String("main"))
        return kMainPlace;
    if (g_mode == QLatin1String("save") || g_mode == QLatin1String("restore"))
        return main.topLeft() + QPoint(50, 150);
    if (g_mode == QLatin1String("perband"))
        return WindowPlacement::keptOnScreenOf(
                   QRect(PerBandConfig::placementOver(main, window->width()), window->size()), main, frame)
            .topLeft();
    if (g_mode == QLatin1String("faulttable"))
        return WindowPlacement::keptOnScreenOf(QRect(main.topLeft() + QPoint(-50, 60), window->size()), main, frame)
            .topLeft();
    if (g_mode == QLatin1String("about")) {
        // Centred, frame and all, on the main window, frame and all. It is placed before it has a
        // frame of its own, with the frame the main window has (a border below that a box that
        // cannot be resized may not have).
        Window1* w = mainWindow();
        const QPoint content = w->contentArea()->mapTo(w, QPoint(0, 0));
        const QMargins expected = WindowPlacement::ownFrame(w);
        const QRect mainOuter = QRect(main.topLeft() - content, w->size()).marginsAdded(expected);
        QRect outer = QRect(QPoint(), window->size()).marginsAdded(expected);
        outer.moveCenter(mainOuter.center());
        return outer.marginsRemoved(expected).topLeft();
    }
    return helpPlace;
}

QString margins(const QWidget* window)
{
    const QMargins m = WindowPlacement::ownFrame(window);
    return QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom());
}

void report(QWidget* window, const QPoint& helpPlace)
{
    Window1* w = mainWindow();
    auto at = serverPosition(window);
    if (at && window == w)
        *at += w->contentArea()->mapTo(w, QPoint(0, 0));
    const QPoint want = wanted(window, mainContent(w), helpPlace);
    const QPoint believed = window == w ? w->Bounds().topLeft() : window->geometry().topLeft();
    QTextStream(stdout) << g_mode << " at " << (at ? place(*at) : QStringLiteral("?")) << " wanted " << place(want)
                        << " (the program has it at " << place(believed) << ", frame " << margins(window) << ", main's "
                        << margins(w) << ") " << (at == want ? "ok" : "OFF") << Qt::endl;
}

void open(Window1* w)
{
    if (g_mode == QLatin1String("save"))
        w->SaveConfigButton()->click();
    else if (g_mode == QLatin1String("restore"))
        w->RestoreConfigButton()->click();
    else if (g_mode == QLatin1String("perband"))
        w->PerBandConfigButton()->click();
    else if (g_mode == QLatin1String("faulttable"))
        w->DisplayFaultTableButton()->click();
    else if (g_mode == QLatin1String("help"))
        w->HelpWQP640UtilHelp()->trigger();
    else if (g_mode == QLatin1String("about"))
        w->HelpAboutWQP640Util()->trigger();
}

// Watches for the window from the event loop and from the waits of the work that opens it.
void watch()
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    auto* since = new QElapsedTimer;
    auto* exposed = new QElapsedTimer;
    since->start();
    const QPoint helpPlace(int(RavIdidGlobals::UHelpLeft), int(RavIdidGlobals::UHelpTop));
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (g_done)
            return;
        QWidget* window = target();
        if (g_reported) {
            if (!window || !window->isVisible()) {
                g_done = true;
                Platform::quitApplication();
            }
            return;
        }
        if (!window || !window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) {
            if (since->elapsed() > kGiveUpMs) {
                g_done = true;
                QTextStream(stdout) << g_mode << " never opened" << Qt::endl;
                Platform::quitApplication();
            }
            return;
        }
        if (!exposed->isValid())
            exposed->start();
        if (exposed->elapsed() < kSettledMs)
            return;
        g_reported = true;
        report(window, helpPlace);
        // A save that is to leave its file for a restore run goes on to its end.
        if (g_mode == QLatin1String("save") && g_keepFile && ProgressWin::existing())
            return;
        g_done = true;
        timer->stop();
        Platform::quitApplication();
    });
    timer->start();
}

// The preferences of an owner who used the simulated port last, on the "Configuration" tab.
void writePreferences()
{
    EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
    EasyPrefs::SetPrefString(QStringLiteral("PortName"), QStringLiteral("ttySIM0"));
    EasyPrefs::SetPrefNumber(QStringLiteral("Tab"), 3);
    if (g_mode == QLatin1String("main")) {
        EasyPrefs::SetPrefNumber(QStringLiteral("winLEFT"), kMainPlace.x());
        EasyPrefs::SetPrefNumber(QStringLiteral("winTOP"), kMainPlace.y());
    }
    EasyPrefs::WritePrefsFile();
}

// Every move of a window, as the program learns of it.
class MoveLog : public QObject {
public:
    MoveLog() { m_clock.start(); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            auto* w = static_cast<QWidget*>(watched);
            QTextStream(stdout) << "  " << m_clock.elapsed() << " ms move " << w->metaObject()->className() << " "
                                << place(w->geometry().topLeft()) << " visible " << w->isVisible() << Qt::endl;
        }
        return false;
    }

private:
    QElapsedTimer m_clock;
};

void installResponder()
{
    Platform::Responder responder;
    responder.message = [](const Platform::MessageRequest& r) {
        QTextStream(stderr) << "window_places: message: " << r.message << Qt::endl;
        return 0;
    };
    responder.file = [](const Platform::FileRequest&) { return g_file; };
    Platform::setResponder(responder);
}

}   // namespace

int main(int argc, char** argv)
{
    const QStringList modes = {QStringLiteral("main"),    QStringLiteral("save"),       QStringLiteral("restore"),
                               QStringLiteral("perband"), QStringLiteral("faulttable"), QStringLiteral("help"),
                               QStringLiteral("about")};
    if (argc != 2 || !modes.contains(QString::fromLocal8Bit(argv[1]))) {
        std::fputs("usage: window_places main|save|restore|perband|faulttable|help|about\n", stderr);
        return 2;
    }
    g_mode = QString::fromLocal8Bit(argv[1]);

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    ::setenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral(".config")).toLocal8Bit().constData(), 1);
    ::setenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral(".local/share")).toLocal8Bit().constData(), 1);
    const QString kept = qEnvironmentVariable("WINDOW_PLACES_FILE");
    g_keepFile = !kept.isEmpty();
    g_file = g_keepFile ? kept : scratch.filePath(QStringLiteral("places.WQP640Config"));

    std::unique_ptr<TunerSim> sim;
    int argcCopy = argc;
    const int code = runProgram(argcCopy, argv, [&] {
        writePreferences();
        sim = std::make_unique<TunerSim>();
        sim->withState(simTunedOn20m);
        sim->setPacing(true);   // the line at its real rate: a save takes long enough to look at
        if (!sim->start()) {
            std::fputs("window_places: cannot open a pseudo-terminal\n", stderr);
            std::exit(1);
        }
        const QString port = sim->slavePath();
        SerialPort::setPortListProvider([port] { return QList<SerialPortInfo>{{QStringLiteral("ttySIM0"), port}}; });
        installResponder();
        if (qEnvironmentVariableIsSet("WINDOW_PLACES_DEBUG"))
            qApp->installEventFilter(new MoveLog);
        auto* ready = new QTimer(qApp);
        ready->setInterval(20);
        QObject::connect(ready, &QTimer::timeout, [ready] {
            Window1* w = mainWindow();
            if (!w || w->mStartup || Platform::eventLoopLevel() > 1 || !w->TabPanel1()->isEnabled())
                return;
            ready->stop();
            watch();
            // The owner clicks once the main window has come up in its place.
            if (g_mode != QLatin1String("main"))
                QTimer::singleShot(kClickMs, qApp, [w] { open(w); });
        });
        ready->start();
    });
    return g_done ? 0 : (code ? code : 1);
}
