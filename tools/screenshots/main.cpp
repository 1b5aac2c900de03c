// helpshots: takes the help pages' pictures from the program's real windows.
//
//   helpshots <folder>
//
// Runs the whole program against a simulated tuner on a pseudo-terminal (listed as the port
// "ttySIM0"), with preferences and data folders of its own in a temporary folder, opens each
// tab and window the help shows, and writes one PNG per picture into <folder>. Run it with
// QT_QPA_PLATFORM=offscreen; scripts/make-help-pictures.sh builds and runs it.

#include "FaultLog.h"
#include "TunerSim.h"
#include "app/Program.h"
#include "dialogs/CommandMacroWin.h"
#include "dialogs/FaultTableDialog.h"
#include "dialogs/PerBandConfig.h"
#include "help/RavIdidViewer.h"
#include "mainwindow/Window1.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/System.h"
#include "platformui/Dialogs.h"
#include "platformui/TabPanel.h"
#include "windows/AboutWindow.h"
#include "windows/ProgressWin.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr int kSettleMs = 400;         // for a window to lay out and paint
constexpr int kOperateMs = 3500;       // a few poll passes of the Operate tab
constexpr int kWindowWaitMs = 20000;   // for a window that reads the tuner while it opens
// The help window is pictured smaller than it opens, so that its picture on the welcome page
// is shown near its own size in a help window of the first size.
constexpr QSize kHelpPictureSize(640, 360);
// The home folder of the owner the pictures show: the data folders of this run are shown there.
const char* const kOwnerHome = "/home/owner";

// The main window's tabs, in their order, and the picture of each.
const char* const kTabPictures[] = {"Port", "Firmware", "Operate", "Configuration", "CommandTester"};

// Pictures of the Edit Configuration window's tabs, by the tab's caption.
struct TabPicture {
    const char* caption;
    const char* picture;
};
const TabPicture kEditConfigurationPictures[] = {
    {"Amp Key Interupt Pwr", "EditConfigurationPower"},  {"Antennas", "EditConfigurationAntennas"},
    {"VSWR Thresholds", "EditConfigurationThresholds"},  {"Tune on QSY", "EditConfigurationTuneOnQSY"},
    {"Auto Fine Tune", "EditConfigurationAutoFineTune"}, {"Initial Power", "EditConfigurationInitialPower"},
    {"Idle Sleep", "EditConfigurationIdleSleep"},        {"XCVR Key", "EditConfigurationXCVRKey"},
};

// Macros on the Command Tester's buttons, as an owner might keep them (MacroEditor.htm lists them
// as the example set).
const char* const kMacros[][2] = {
    {"Version", "RV;"},     {"Serial No.", "SN;"},   {"Mode", "MD;"},         {"Antenna", "AN;"},
    {"Band/Freq", "BN;F;"}, {"VSWR", "VSWR;VSWRB;"}, {"Relays", "C;L;SIDE;"}, {"Fault", "FLT;TS;"},
    {"Manual", "MDM;MD;"},  {"Auto", "MDA;MD;"},     {"Tune", "T;"},          {"Pwr Limit", "AKIP;"},
};

QString g_folder;
QString g_dataHome;   // this run's data folder, in place of the owner's
int g_written = 0;
int g_failed = 0;

void settle(int ms = kSettleMs) { Platform::DoEvents(ms); }

template <typename Pred>
bool waitFor(Pred pred, int ms = kWindowWaitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > ms)
            return false;
        Platform::DoEvents(10);
    }
    return true;
}

void save(QWidget* window, const QString& name)
{
    const QString path = QDir(g_folder).filePath(name + QStringLiteral(".png"));
    // A window's few colours fit a palette, which keeps the files small.
    const QImage picture = window ? window->grab().toImage().convertToFormat(QImage::Format_Indexed8,
                                                                             Qt::ThresholdDither | Qt::AvoidDither)
                                  : QImage();
    if (!picture.isNull() && picture.save(path, "PNG", 0)) {
        ++g_written;
        QTextStream(stdout) << path << Qt::endl;
    } else {
        ++g_failed;
        QTextStream(stderr) << "helpshots: no picture " << name << Qt::endl;
    }
}

template <typename T>
T* topLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

Window1* mainWindow() { return dynamic_cast<Window1*>(Window1Api::existing()); }

// The preferences of an owner who used the simulated port last, with macros on the buttons.
void writePreferences()
{
    QDir().mkpath(Platform::preferencesFolder());
    QFile f(QDir(Platform::preferencesFolder()).filePath(QStringLiteral("WQP640UtilPrefs")));
    if (!f.open(QIODevice::WriteOnly))
        return;
    QList<QPair<QString, QString>> pairs = {{QStringLiteral("PortName"), QStringLiteral("ttySIM0")},
                                            {QStringLiteral("Tab"), QStringLiteral("0")}};
    for (int n = 0; n < int(std::size(kMacros)); ++n) {
        pairs.append({QStringLiteral("Macro%1Button").arg(n + 1), QString::fromLatin1(kMacros[n][0])});
        pairs.append({QStringLiteral("Macro%1Command").arg(n + 1), QString::fromLatin1(kMacros[n][1])});
    }
    for (const auto& [name, value] : pairs)
        f.write((name + QLatin1Char('\n') + value + QLatin1Char('\n')).toUtf8());
}

// A tuner in use on 20 m, with a fault log to show.
void configureTuner(TunerState& s)
{
    simTunedOn20m(s);
    s.serialNumber = 1234;
    s.live.vswrBypass = 2.35;
    simWriteSampleFaultLog(s.eeprom);
}

void shootMainTabs(Window1* w)
{
    for (int i = 0; i < int(std::size(kTabPictures)); ++i) {
        w->SelectTab(i);
        settle(i == 2 ? kOperateMs : kSettleMs);
        // The firmware folder as the owner sees it: in their home, not in this run's folder.
        // Only the field's text changes, for the picture; its handlers do not run.
        QLineEdit* folder = w->FolderPath();
        const QString realFolder = folder->text();
        if (i == 1) {
            const QSignalBlocker quiet(folder);
            folder->setText(
                QString(realFolder)
                    .replace(g_dataHome, QDir(QLatin1String(kOwnerHome)).filePath(QStringLiteral(".local/share"))));
            folder->setCursorPosition(0);
        }
        if (i == 4) {
            // A few exchanges in the tester's area: version, band and frequency, VSWR.
            for (int macro : {0, 4, 5}) {
                w->CommandMacroButton(macro)->click();
                settle();
            }
        }
        save(w, QString::fromLatin1(kTabPictures[i]));
        if (i == 1) {
            const QSignalBlocker quiet(folder);
            folder->setText(realFolder);
        }
    }
    w->SelectTab(3);
    settle();
}

void shootEditConfiguration(Window1* w)
{
    w->PerBandConfigButton()->click();
    PerBandConfig* dialog = nullptr;
    waitFor([&] {
        return (dialog = PerBandConfig::existing()) && dialog->isVisible() && !dialog->m_startup
               && w->TabPanel1()->isEnabled();
    });
    if (!dialog) {
        ++g_failed;
        return;
    }
    settle();
    TabPanel* tabs = dialog->TabPanel1();
    for (const TabPicture& p : kEditConfigurationPictures) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QLatin1String(p.caption)) {
                tabs->setCurrentIndex(i);
                settle();
                save(dialog, QString::fromLatin1(p.picture));
            }
        }
    }
    dialog->close();
    settle();
}

void shootFaultTable(Window1* w)
{
    w->DisplayFaultTableButton()->click();
    FaultTableDialog* table = nullptr;
    waitFor([&] { return (table = topLevel<FaultTableDialog>()) && w->TabPanel1()->isEnabled(); });
    settle();
    save(table, QStringLiteral("FaultTable"));
    if (table)
        table->close();
    settle();
}

void shootMacroEditor(Window1* w)
{
    w->SelectTab(4);
    settle();
    w->EditMacrosButton()->click();
    settle();
    CommandMacroWin* editor = topLevel<CommandMacroWin>();
    save(editor, QStringLiteral("MacroEditor"));
    if (editor)
        editor->close();
    settle();
    w->SelectTab(3);
    settle();
}

void shootHelpAndAbout(Window1* w)
{
    w->HelpWQP640UtilHelp_Action();
    settle(800);
    RavIdidViewer* help = topLevel<RavIdidViewer>();
    if (help) {
        help->resize(kHelpPictureSize);
        settle();
    }
    save(help, QStringLiteral("HelpWindow"));
    if (help)
        help->close();
    w->HelpAboutWQP640Util_Action();
    settle();
    AboutWindow* about = topLevel<AboutWindow>();
    save(about, QStringLiteral("About"));
    if (about)
        about->close();
    settle();
}

// The progress window while the configuration is saved: the line runs at its real rate for
// the picture, then fast again for the rest of the save.
void shootSaveProgress(Window1* w, TunerSim& sim)
{
    sim.setPacing(true);
    QTimer::singleShot(6000, [&sim] {
        save(ProgressWin::existing(), QStringLiteral("SaveProgress"));
        sim.setPacing(false);
    });
    w->SaveConfigButton()->click();
    settle();
}

void run(TunerSim& sim)
{
    Window1* w = mainWindow();
    if (!w || !waitFor([w] { return !w->mStartup && w->TabPanel1()->isEnabled(); })) {
        ++g_failed;
        Platform::quitApplication();
        return;
    }
    settle(1000);
    shootMainTabs(w);
    shootEditConfiguration(w);
    shootFaultTable(w);
    w->EraseMemoriesButton()->click();   // modal: pictured by the responder
    settle();
    w->ResetButton()->click();   // modal: pictured by the responder, answered Cancel
    settle();
    shootMacroEditor(w);
    shootSaveProgress(w, sim);
    shootHelpAndAbout(w);
    w->close();
}

// Modal windows are pictured and closed unanswered; message boxes answered with their first
// button; the save dialog gets a file in the temporary folder.
void installResponder(const QString& scratch)
{
    Platform::Responder responder;
    responder.message = [](const Platform::MessageRequest& r) {
        QTextStream(stderr) << "helpshots: message: " << r.message << Qt::endl;
        return 0;
    };
    responder.file = [scratch](const Platform::FileRequest& r) {
        return r.kind == Platform::FileRequest::Save ? QDir(scratch).filePath(QStringLiteral("shot.WQP640Config"))
                                                     : QString();
    };
    responder.modal = [](QDialog* dialog) {
        dialog->show();
        settle(1000);
        const QString title = dialog->windowTitle();
        save(dialog, title.startsWith(QLatin1String("Reset")) ? QStringLiteral("FactoryReset")
                                                              : QStringLiteral("EraseMemories"));
        dialog->hide();
        return int(QDialog::Rejected);
    };
    Platform::setResponder(responder);
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: helpshots <folder for the pictures>\n", stderr);
        return 2;
    }
    g_folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_folder);

    // Preferences and data of this run only, never the user's own, in a folder of a fixed name
    // so that the paths the windows show stay the same from one run to the next.
    QDir scratch(QDir::temp().filePath(QStringLiteral("wqp640-help-pictures")));
    scratch.removeRecursively();
    const QString config = scratch.filePath(QStringLiteral(".config"));
    const QString data = scratch.filePath(QStringLiteral(".local/share"));
    g_dataHome = data;
    ::setenv("XDG_CONFIG_HOME", config.toLocal8Bit().constData(), 1);
    ::setenv("XDG_DATA_HOME", data.toLocal8Bit().constData(), 1);
    // A firmware file of the tuner's version in the default firmware folder.
    const QString firmwareFolder = QDir(data).filePath(QStringLiteral("Quorvane/WQP640 Firmware"));
    QDir().mkpath(firmwareFolder);
    if (QFile file(QDir(firmwareFolder).filePath(QStringLiteral("wqp640fw0180.hex"))); !file.open(QIODevice::WriteOnly))
        return 1;

    std::unique_ptr<TunerSim> sim;
    int argcCopy = argc;
    const int code = runProgram(argcCopy, argv, [&] {
        writePreferences();
        sim = std::make_unique<TunerSim>();
        sim->withState(configureTuner);
        if (!sim->start()) {
            std::fputs("helpshots: cannot open a pseudo-terminal\n", stderr);
            std::exit(1);
        }
        const QString port = sim->slavePath();
        SerialPort::setPortListProvider([port] { return QList<SerialPortInfo>{{QStringLiteral("ttySIM0"), port}}; });
        installResponder(scratch.path());
        // The pictures are taken once the start-up is over, from the event loop itself rather
        // than from inside a wait of the start-up.
        auto* ready = new QTimer(qApp);
        ready->setInterval(50);
        QObject::connect(ready, &QTimer::timeout, [ready, &sim] {
            Window1* w = mainWindow();
            if (!w || w->mStartup || Platform::eventLoopLevel() > 1)
                return;
            ready->stop();
            run(*sim);
        });
        ready->start();
    });
    scratch.removeRecursively();
    QTextStream(stdout) << g_written << " pictures written, " << g_failed << " missing" << Qt::endl;
    return code == 0 && g_failed == 0 ? 0 : 1;
}
