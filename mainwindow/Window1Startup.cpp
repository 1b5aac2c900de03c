// The main window's start-up and close: preferences, window bounds, default folders, the
// opening lines of the activity log, the port list and the saved port, identification and the
// saved page; at close the preferences are written back.

#include "link/CommandMacros.h"
#include "link/Globals.h"
#include "link/Operate.h"
#include "mainwindow/Window1.h"
#include "platform/CoopThread.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/System.h"
#include "platformui/Dialogs.h"
#include "platformui/TabPanel.h"
#include "shell/App.h"
#include "shell/EasyPrefs.h"
#include "shell/OSXVersionInfo.h"
#include "windows/WindowPlacement.h"
#include "windows/initWin.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString kPrefsFile = QStringLiteral("WQP640UtilPrefs");
const QString kMakerFolder = QStringLiteral("Quorvane");
const QString kFirmwareFolder = QStringLiteral("WQP640 Firmware");
const QString kConfigFolder = QStringLiteral("WQP640 Configuration");

}   // namespace

// An empty folder would come out as the current directory, because QDir takes an empty path as
// ".", so callers test for empty first.
QString Window1::FolderText(const QString& folder) { return QDir::toNativeSeparators(QDir(folder).absolutePath()); }

// The result ends in exactly one separator: absolutePath drops a trailing one except at a root,
// and a root such as "/" is not given a second.
QString Window1::FirmwareFolderText(const QString& folder)
{
    QString text = FolderText(folder);
    if (!text.endsWith(QDir::separator()))
        text += QDir::separator();
    return text;
}

// Only names the folder and creates nothing. Event_Open builds the same path from the same
// constants when it creates the folder, so the two must change together.
QString Window1::DefaultFirmwareFolder()
{
    const QString data = Platform::applicationDataFolder();
    if (data.isEmpty())
        return QString();
    return FirmwareFolderText(QDir(data).filePath(kMakerFolder + QLatin1Char('/') + kFirmwareFolder));
}

QString Window1::PlainTitle() { return QStringLiteral("Quorvane WQP640 Utility Version ") + App::ShortVersion(); }

void Window1::Event_Open()
{
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // While this is set, SerialPortMenu_Change returns at once, so filling the port list and
    // selecting a row below neither reopens the port nor alters m_Port.
    mStartup = true;
    setWindowTitle(PlainTitle());
    EasyPrefs::InitPrefFile(kPrefsFile);
    // -1 stands for no port. The port is found again by its saved name, since an index may mean
    // another port once devices have come or gone.
    m_Port = -1;

    // Preferences.
    m_PortName = EasyPrefs::GetPrefString(QStringLiteral("PortName"), QString());
    Globals::m_FolderPath = EasyPrefs::GetPrefString(QStringLiteral("FolderPath"), QString());
    Globals::m_ConfigFolderPath = EasyPrefs::GetPrefString(QStringLiteral("ConfigFolderPath"), QString());
    Globals::m_Verbose = EasyPrefs::GetPrefBoolean(QStringLiteral("Verbose"), false);
    ViewVerboseLogging()->setChecked(Globals::m_Verbose);
    // A page number the tab panel does not have counts as the "Port" page.
    const qint64 tab = EasyPrefs::GetPrefNumber(QStringLiteral("Tab"), 0);
    // With the five pages 0 to 4, a saved 4 is kept, while 5 or -1 gives 0.
    Globals::m_TabPanel = (tab >= 0 && tab < TabPanel1()->count()) ? tab : 0;
    Globals::m_TraceMode = EasyPrefs::GetPrefBoolean(QStringLiteral("TraceMode"), false);
    Globals::m_FirmwareStatus = QStringLiteral("Unknown");
    ViewTrace()->setChecked(Globals::m_TraceMode);

    CommandMacros& macros = CommandMacros::store();
    macros.load(&EasyPrefs::GetPrefString);
    for (int i = 0; i < CommandMacros::MacroCount; ++i)
        CommandMacroButton(i)->setText(macros.label(i));

    // Window bounds, one value at a time, each defaulting to the present one.
    auto change = [this](auto&& edit) {
        // The bounds are read afresh for every edit, so each default includes what the edits
        // before it have done to the window.
        QRect r = Bounds();
        edit(r);
        setBounds(r);
    };
    // moveLeft and moveTop shift the rectangle and keep its size; setLeft or setTop would stretch
    // it instead.
    change([](QRect& r) { r.moveLeft(int(EasyPrefs::GetPrefNumber(QStringLiteral("winLEFT"), r.left()))); });
    change([](QRect& r) { r.setWidth(int(EasyPrefs::GetPrefNumber(QStringLiteral("winWIDTH"), r.width()))); });
    change([](QRect& r) { r.moveTop(int(EasyPrefs::GetPrefNumber(QStringLiteral("winTOP"), r.top()))); });
    change([](QRect& r) { r.setHeight(int(EasyPrefs::GetPrefNumber(QStringLiteral("winHEIGHT"), r.height()))); });

    // All of the window, frame and menu bar included, on the first screen: a window last placed
    // on a second screen, or with its title bar above the screen.
    keepOnFirstScreen();
    // Taken after the window was brought onto the screen and before it is hidden, so the last step
    // of start-up restores the corrected top, not the saved one.
    const int returnTop = Bounds().top();
    change([](QRect& r) { r.moveTop(10000); });   // out of sight while starting

    initWin* notice = initWin::instance();
    // Only the left edge follows the main window, whose top is at 10000 by now; the notice keeps
    // its own top.
    WindowPlacement::moveContent(notice, QPoint(Bounds().left() + 200, notice->geometry().top()));
    notice->StaticText1()->setText(QStringLiteral("Initializing..."));
    notice->show();
    // Lets the notice be painted before the port work below keeps this thread busy.
    Platform::DoEvents(-1);

    // Default folders; they are created even when the preferences name others.
    const QString dataFolder = Platform::applicationDataFolder();
    if (!dataFolder.isEmpty()) {
        // The outer folder comes first: mkpath creates missing parents too, but the mkdir calls
        // below add a single level and fail without it.
        const QDir maker(QDir(dataFolder).filePath(kMakerFolder));
        if (!maker.exists())
            QDir().mkpath(maker.path());
        const QString firmware = maker.filePath(kFirmwareFolder);
        if (!QFileInfo::exists(firmware))
            QDir().mkdir(firmware);
        // Only an empty preference is replaced; a saved folder stays even if it no longer exists.
        // The firmware path carries a closing separator, the configuration path does not.
        if (Globals::m_FolderPath.isEmpty())
            Globals::m_FolderPath = FirmwareFolderText(firmware);
        const QString config = maker.filePath(kConfigFolder);
        if (!QFileInfo::exists(config))
            QDir().mkdir(config);
        if (Globals::m_ConfigFolderPath.isEmpty())
            Globals::m_ConfigFolderPath = FolderText(config);
    }
    FolderPath()->setText(Globals::m_FolderPath);

    Globals::SetStatusText(QStringLiteral("Quorvane WQP640 Utility for ") + Platform::systemName()
                           + QStringLiteral(" Version ") + App::ShortVersion());
    GetOSVersion();

    Operate::s_rgwCapacitors = {8, 22, 39, 82, 180, 330, 680, 1360};
    Operate::s_rgwInductors = {50, 110, 230, 480, 1000, 2100, 4400, 9000};

    // The port list; the last port carrying the saved name is the one to open.
    const QList<SerialPortInfo> ports = SerialPort::systemPorts();
    Serial1().setRTS(false);
    // Rows are added in the order of ports, so m_Port serves as index to both. There is no break:
    // for ports A, B, A and the saved name "a", m_Port ends as 2.
    for (int i = 0; i < ports.size(); ++i) {
        SerialPortMenu()->addItem(ports[i].name, ports[i].systemLocation);
        if (ports[i].name.compare(m_PortName, Qt::CaseInsensitive) == 0)
            m_Port = i;
    }
    // The range test must come first, as -1 would index outside the list. A port named "modem"
    // stays selected but is not opened.
    if (m_Port >= 0 && ports[m_Port].name.compare(QLatin1String("modem"), Qt::CaseInsensitive) != 0) {
        if (!OpenSerial1(ports[m_Port].systemLocation)) {
            Platform::Beep();
            Platform::MsgBox(QStringLiteral("Error opening serial port"));
        }
    }
    SerialPortMenu()->setCurrentIndex(int(m_Port));

    Checklocalfiles();

    // Without a port there is nothing to identify, so the "Port" page opens instead of the saved
    // one.
    if (m_Port < 0) {
        SelectTab(0);
    } else {
        CheckWQP640Versions();
        SelectTab(int(Globals::m_TabPanel));
    }

    // From here on a change in the port list reopens the port, and closing the window saves the
    // preferences.
    mStartup = false;
    // The notice may be gone already, so it is closed only if one is still found.
    if (initWin* open = initWin::existing())
        open->close();
    change([returnTop](QRect& r) { r.moveTop(returnTop); });
}

// Kill unwinds the poll thread's stack, which releases locks held through guards, and does nothing
// if the thread is not running. Called from inside that thread, it throws and the return is not
// reached.
bool Window1::Event_CancelClose(bool appQuitting)
{
    Q_UNUSED(appQuitting);
    OperatePollThread()->Kill();
    return false;
}

void Window1::Event_Close()
{
    // A close during start-up must save nothing: the window top may still be 10000 and the
    // preferences only partly loaded.
    if (mStartup)
        return;
    if (OperatePollThread()->isRunning())
        OperatePollThread()->Kill();
    if (OperatePollTimer()->isActive())
        OperatePollTimer()->stop();

    const QRect bounds = Bounds();
    EasyPrefs::SetPrefNumber(QStringLiteral("winLEFT"), bounds.left());
    EasyPrefs::SetPrefNumber(QStringLiteral("winWIDTH"), bounds.width());
    EasyPrefs::SetPrefNumber(QStringLiteral("winTOP"), bounds.top());
    EasyPrefs::SetPrefNumber(QStringLiteral("winHEIGHT"), bounds.height());
    EasyPrefs::SetPrefBoolean(QStringLiteral("Verbose"), Globals::m_Verbose);
    EasyPrefs::SetPrefNumber(QStringLiteral("Tab"), Globals::m_TabPanel);
    EasyPrefs::SetPrefString(QStringLiteral("FolderPath"), Globals::m_FolderPath);
    EasyPrefs::SetPrefString(QStringLiteral("ConfigFolderPath"), Globals::m_ConfigFolderPath);
    EasyPrefs::SetPrefNumber(QStringLiteral("Port"), m_Port);
    EasyPrefs::SetPrefString(QStringLiteral("PortName"), m_PortName);
    EasyPrefs::SetPrefBoolean(QStringLiteral("TraceMode"), Globals::m_TraceMode);
    CommandMacros::store().save(&EasyPrefs::SetPrefString);
    // Comes last so that the file takes in every value set above, the macros included.
    EasyPrefs::WritePrefsFile();
}

void Window1::GetOSVersion() { Globals::SetStatusText(OSXVersionInfo::VersionLine()); }

void Window1::DisplayStatus_Open() { }
