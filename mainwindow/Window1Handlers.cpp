// The window's event handlers, menu handlers and methods (the "Operate" page's are in
// Window1Operate.cpp, the start-up and close in Window1Startup.cpp).

#include "config/SaveRestoreWQP640Config.h"
#include "firmware/FirmwareRuns.h"
#include "shell/App.h"
#include "shell/EasyPrefs.h"
#include "link/Globals.h"
#include "link/RadioState.h"
#include "mainwindow/SecondaryWindows.h"
#include "mainwindow/Window1.h"
#include "platform/CoopThread.h"
#include "platformui/Desktop.h"
#include "platformui/Dialogs.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/TabPanel.h"
#include "windows/AboutWindow.h"
#include "windows/MyMsgBoxWin.h"
#include "windows/MyYesWindow.h"
#include "windows/OkCancelMessageBox.h"
#include "windows/TextEditing.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <stdexcept>

namespace {

constexpr int kFirmwarePage = 1;
constexpr int kTesterPage = 4;
// Identification attempts after the first that fails, 500 ms apart.
constexpr qint64 kTestCommunicationsRetries = 1;   // the user is waiting for the answer box
constexpr qint64 kVersionCheckRetries = 2;

// Line speed without leading zeros; nothing for 0.
QString speedText()
{
    const qint64 bps = qint64(Globals::m_dwBaudRate);
    return bps == 0 ? QString() : QString::number(bps);
}

QString serialText() { return QString::number(Globals::m_SerialNumber).rightJustified(5, QLatin1Char('0')); }

// Everything outside printable ASCII shows as "\x" and its value in hex ("\xD", "\xFF").
QString escapedText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126)
            out += QLatin1Char(char(b));
        else
            out += QStringLiteral("\\x") + QString::number(b, 16).toUpper();
    }
    return out;
}

// Switches a timer on to fire once, one period from now.
void startOnce(QTimer* timer)
{
    timer->setSingleShot(true);
    timer->start();
}


// Writes one text to the tuner's port as it stands, in one write, as one exchange of the line,
// once the line is free; texts sent meanwhile follow in their order.
void writeRaw(Window1* window, const QString& text)
{
    if (text.isEmpty())
        return;
    ExchangeLock::line().whenFree(window, QString(), [window, bytes = text.toLatin1()] {
        ExchangeGuard line;
        window->Serial1().Write(bytes);
    });
}

// The port changes between exchanges, never under one; of changes asked for meanwhile the last
// one is made.
void changePort(Window1* window, std::function<void()> change)
{
    ExchangeLock::line().whenFree(window, QStringLiteral("Serial1"), std::move(change));
}

// ---- Edits of the read-only text areas ----------------------------------------------------------

void copySelection(QTextEdit* area)
{
    const QTextCursor c = area->textCursor();
    if (c.hasSelection())
        QGuiApplication::clipboard()->setText(c.selection().toPlainText());
}

void deleteSelection(QTextEdit* area)
{
    QTextCursor c = area->textCursor();
    c.removeSelectedText();
    area->setTextCursor(c);
}

void pasteClipboard(QTextEdit* area)
{
    QTextCursor c = area->textCursor();
    c.insertText(QGuiApplication::clipboard()->text());
    area->setTextCursor(c);
}

// A key typed with the menu-shortcut key: "a" selects all, "c" copies, "x" cuts and, where
// pasting is offered, "v" pastes; letters in either case.
void editByKey(QTextEdit* area, const QString& key, bool paste)
{
    const QString k = key.toLower();
    if (k == QLatin1String("a")) {
        area->selectAll();
    } else if (k == QLatin1String("c")) {
        copySelection(area);
    } else if (k == QLatin1String("x")) {
        copySelection(area);
        deleteSelection(area);
    } else if (k == QLatin1String("v") && paste) {
        pasteClipboard(area);
    }
}

} // namespace

// ---- "Port" page ----------------------------------------------------------------------------------

bool Window1::OpenSerial1(const QString& port)
{
    Serial1().Close();
    Serial1().setPort(port);
    if (!Serial1().Open())
        return false;
    // The request-to-send line stays off (the port object does not keep it across an open).
    Serial1().setRTS(false);
    return true;
}

void Window1::ReopenSerial1(const QString& port, const QString& name)
{
    if (!OpenSerial1(port))
        Platform::MsgBox(QStringLiteral("Unable to open serial port ") + name);
}

void Window1::SerialPortMenu_Open() {}

void Window1::SerialPortMenu_Change()
{
    if (mStartup)
        return;
    const int row = SerialPortMenu()->currentIndex();
    changePort(this, [this, row] {
        m_Port = row;
        if (row < 0)
            return;
        // The system's port of that index; a row whose port has gone since the list was built
        // keeps the port it was listed with.
        const QList<SerialPortInfo> ports = SerialPort::systemPorts();
        const SerialPortInfo port = row < ports.size() ? ports[row]
                                                       : SerialPortInfo{SerialPortMenu()->itemText(row),
                                                                        SerialPortMenu()->itemData(row).toString()};
        m_PortName = port.name;
        ReopenSerial1(port.systemLocation.isEmpty() ? port.name : port.systemLocation, port.name);
    });
}

void Window1::SerialPortMenu_Close() { m_Port = SerialPortMenu()->currentIndex(); }

void Window1::RefreshPortButton_Action()
{
    mStartup = true;
    SerialPortMenu()->clear();
    // The system's ports are counted anew before every row.
    for (int i = 0;; ++i) {
        const QList<SerialPortInfo> ports = SerialPort::systemPorts();
        if (i > int(ports.size()) - 1)
            break;
        SerialPortMenu()->addItem(ports[i].name, ports[i].systemLocation);
    }
    // The kept index, not looked up again by name; one beyond the list selects no row.
    SerialPortMenu()->setCurrentIndex(m_Port < SerialPortMenu()->count() ? int(m_Port) : -1);
    mStartup = false;
}

// The hidden manual port: a device named in PortField, used while PortCheck is ticked.
// Returns false when the box is ticked but no device is named (nothing changes then).
bool Window1::ApplyManualPort()
{
    if (PortCheck()->isChecked() && !mStartup) {
        const QString name = PortField()->text();
        if (name.isEmpty())
            return false;
        changePort(this, [this, name] { ReopenSerial1(name, name); });
    } else {
        changePort(this, [this] { Serial1().Close(); });
    }
    return true;
}

void Window1::PortCheck_Action() { ApplyManualPort(); }

void Window1::PortCheck_Open() {}

void Window1::PortField_Open() {}

void Window1::PortField_TextChange() { bPortFieldChange = true; }

void Window1::PortField_LostFocus()
{
    if (!bPortFieldChange || !ApplyManualPort())
        return;
    bPortFieldChange = false;
}

// ---- Identification -----------------------------------------------------------------------------

// Every identification, also one the link makes on its own (at another speed, after a
// firmware load), shows what it found in the title.
void Window1::LinkIdentified(bool identified)
{
    if (identified)
        setWindowTitle(QStringLiteral("Quorvane WQP640 Utility v") + App::ShortVersion() + QStringLiteral(" - S/N ")
                       + serialText() + QStringLiteral(" on ") + SerialPortMenu()->currentText().toUpper()
                       + QStringLiteral(" at ") + speedText() + QStringLiteral(" bps"));
    else
        setWindowTitle(PlainTitle());
}

void Window1::ShowIdentification(bool identified)
{
    LinkIdentified(identified);
    if (identified) {
        MCUinstalledText()->setText(Globals::m_strMcuVersion);
        UIElementsEnable(true);
    } else {
        MCUinstalledText()->setText(QStringLiteral("--"));
        UIElementsEnable(false);
        SendWQP640Button()->setEnabled(Globals::FirmwareStatusIs("BootLoader"));
    }
    HoldFirmwareActions();
}

void Window1::TestCommunicationsButton_Action()
{
    const bool identified = RadioState::Refresh(kTestCommunicationsRetries);
    if (Globals::FirmwareStatusIs("Main")) {
        MyMsgBox(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion + QStringLiteral(". \nRS-232 speed ")
                 + speedText() + QStringLiteral(" bps."));
        Globals::SetStatusText(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion
                               + QStringLiteral(". RS-232 speed ") + speedText() + QStringLiteral(" bps."));
    } else if (Globals::FirmwareStatusIs("BootLoader")) {
        const QString text = QStringLiteral("WQP640 waiting for firmware load. RS-232 speed ") + speedText()
                             + QStringLiteral(" bps.");
        MyMsgBox(text);
        Globals::SetStatusText(text);
    } else {
        MyMsgBox(QStringLiteral("WQP640 is not responding."));
    }
    ShowIdentification(identified);
}

bool Window1::CheckWQP640Versions()
{
    const bool identified = RadioState::Refresh(kVersionCheckRetries);
    if (Globals::FirmwareStatusIs("Main"))
        Globals::SetStatusText(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion
                               + QStringLiteral(". RS-232 speed ") + speedText() + QStringLiteral(" bps."));
    else if (Globals::FirmwareStatusIs("BootLoader"))
        Globals::SetStatusText(QStringLiteral("WQP640 waiting for firmware load."));
    else
        Globals::SetStatusText(QStringLiteral("WQP640 is not responding."));
    ShowIdentification(identified);
    GetRevButton()->setEnabled(true);
    HoldFirmwareActions();
    return identified;
}

void Window1::UIElementsEnable(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             SaveConfigButton(), RestoreConfigButton(), DisplayFaultTableButton(), PerBandConfigButton(),
             ModeGroup(), AntennaGroup(), OthersGroup(), CapacitanceGroup(), InductanceGroup(),
             LastObservedGroup(), PBTune(), FaultLabel(), EraseMemoriesButton(), ResetButton(),
             SendWQP640Button()})
        w->setEnabled(enable);
    HoldFirmwareActions();
}

void Window1::MyMsgBox(const QString& message) { MyMsgBoxWin::showMessage(message); }

bool Window1::isWQP640() { return true; }

// ---- "Firmware" page --------------------------------------------------------------------------------

void Window1::DefaultButton_Action()
{
    const QString folder = DefaultFirmwareFolder();
    if (!folder.isEmpty()) {
        Globals::m_FolderPath = folder;
        FolderPath()->setText(folder);
    }
    Checklocalfiles();
    startOnce(WQP640VersionsTimer());
}

void Window1::BrowseButton_Action()
{
    Platform::FileRequest request;
    request.kind = Platform::FileRequest::Folder;
    request.startFolder = Globals::m_FolderPath;
    request.actionCaption = QStringLiteral("Select");
    const QString chosen = Platform::chooseFile(request);
    if (!chosen.isEmpty()) {
        Globals::m_FolderPath = FirmwareFolderText(chosen);
        FolderPath()->setText(Globals::m_FolderPath);
    }
    Checklocalfiles();
}

// Return, Enter and Tab check a typed folder. The field and the stored path are compared as
// they stand; file names differ by case on this platform, so the comparison does too.
bool Window1::FolderPath_KeyDown(const QString& key)
{
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code != 13 && code != 3 && code != 9)
        return false;
    if (FolderPath()->text() != Globals::m_FolderPath)
        CheckFolderPath();
    if (code == 9)
        return false;
    TabPanel1()->setFocus(Qt::OtherFocusReason);
    return true;
}

// A typed folder that exists becomes the firmware folder as it is (not examined until the next
// check). Otherwise the user may have it created: the path must start at the root, and every
// missing level is made.
void Window1::CheckFolderPath()
{
    const QString typed = FolderPath()->text();
    if (QDir::isAbsolutePath(typed) && QFileInfo(typed).isDir()) {
        Globals::m_FolderPath = FirmwareFolderText(typed);
        return;
    }

    const bool create = MyYesWindow::Ask(QStringLiteral("The folder path entered does not exist\nDo you want to create this folder?"), typed);
    if (!create || typed.isEmpty()) {
        FolderPath()->setText(Globals::m_FolderPath);
        return;
    }

    const QStringList parts = QString(typed).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // An absolute path starts with an empty part: the root.
    if (!parts.first().isEmpty()) {
        MyMsgBox(QStringLiteral("Volume \"") + parts.first() + QStringLiteral("\" does not exist. Cannot create folder.."));
        FolderPath()->setText(Globals::m_FolderPath);
        return;
    }
    QDir current = QDir::root();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.isEmpty())
            continue;   // a doubled or closing separator names the same folder
        if (!QFileInfo::exists(current.filePath(part)))
            current.mkdir(part);
        // A level that is a file, or that could not be made, ends the walk; the levels made so
        // far stay and the field keeps the typed text.
        if (!QFileInfo(current.filePath(part)).isDir() || !current.cd(part)) {
            MyMsgBox(QStringLiteral("Cannot create folder!\nInvalid Path!"));
            return;
        }
    }
    Globals::m_FolderPath = FirmwareFolderText(current.absolutePath());
    Checklocalfiles();
}

void Window1::GetRevButton_Action()
{
    GetRevButton()->setEnabled(false);
    Checklocalfiles();
    startOnce(WQP640VersionsTimer());   // the version check gives the button back
}

void Window1::CopyNewFilesButton_Action()
{
    BeginFirmwareRun();
    Checklocalfiles();
    Globals::mRETR = false;
    startOnce(FTPTimer());   // the update run gives the buttons back
}

void Window1::SendWQP640Button_Action()
{
    BeginFirmwareRun();
    startOnce(SendAllTimer());   // the send run gives the buttons back
}

void Window1::SendAllTimer_Action()
{
    {
        const auto end = qScopeGuard([this] { EndFirmwareRun(); });
        FirmwareRuns::SendAll();
    }
    SendWQP640Button()->repaint();
    Platform::DoEvents();
}

void Window1::WQP640VersionsTimer_Action() { CheckWQP640Versions(); }

void Window1::FTPTimer_Action() { DoMacDownload(); }

void Window1::DoMacDownload()
{
    const auto end = qScopeGuard([this] { EndFirmwareRun(); });
    FirmwareRuns::DoMacDownload();
}

QList<QWidget*> Window1::FirmwareActions() const
{
    return {CopyNewFilesButton(), SendWQP640Button(), GetRevButton(), DefaultButton(), BrowseButton(), FolderPath()};
}

void Window1::BeginFirmwareRun()
{
    m_firmwareRunGoing = true;
    HoldFirmwareActions();
}

void Window1::EndFirmwareRun()
{
    m_firmwareRunGoing = false;
    for (QWidget* w : FirmwareActions())
        w->setEnabled(true);
}

void Window1::HoldFirmwareActions()
{
    if (!m_firmwareRunGoing)
        return;
    for (QWidget* w : FirmwareActions())
        w->setEnabled(false);
}

// The firmware folder: falls back to the default folder when the stored one is gone, shows the
// path and picks the newest local firmware file.
void Window1::Checklocalfiles()
{
    const auto unableToCreate = [] {
        Platform::Beep();
        Platform::MsgBox(QStringLiteral("Unable to create default folder.. Something appears to wrong with your "
                                        "hard drive!! You may be out of disk space."));
    };
    const auto isFolder = [](const QString& path) { return QDir::isAbsolutePath(path) && QFileInfo(path).isDir(); };
    if (!isFolder(Globals::m_FolderPath)) {
        Platform::Beep();
        Platform::MsgBox(QStringLiteral("The firmware folder path is invalid.  It will be set to the default."));
        const QString folder = DefaultFirmwareFolder();
        if (folder.isEmpty()) {
            unableToCreate();
            return;
        }
        QDir().mkpath(folder);
        Globals::m_FolderPath = folder;
        if (!isFolder(folder)) {
            unableToCreate();
            return;
        }
    }
    FolderPath()->setText(Globals::m_FolderPath);

    const QStringList names = QDir(Globals::m_FolderPath)
                                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int index = -1;
    hmcuVersion = GetNewestVersion(QStringLiteral("wqp640fw"), names, index);
    if (!hmcuVersion.isEmpty()) {
        MCUavailableTextLabel()->setText(Globals::VersionText(EasyPrefs::LeadingValue(hmcuVersion)));
        VersionedFilename::m_mstrPath = names.value(index);
    } else {
        MCUavailableTextLabel()->setText(QStringLiteral("missing"));
        VersionedFilename::m_mstrPath = QStringLiteral("-");
        SendWQP640Button()->setEnabled(false);
    }
}

QString Window1::GetNewestVersion(const QString& prefix, const QStringList& fileNames, int& index)
{
    QString best;
    double bestValue = 0;
    for (int i = 0; i < fileNames.size(); ++i) {
        const QString& name = fileNames[i];
        if (name.size() < prefix.size() + 4 || name.left(prefix.size()).toLower() != prefix
            || name.right(4).toLower() != QLatin1String(".hex"))
            continue;
        const QString version = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        const double value = EasyPrefs::LeadingValue(version);
        if (value > bestValue) {
            best = version;
            bestValue = value;
            index = i;
        }
    }
    return best;
}

// The release notes open in the desktop's application for them, handed over as a file URL: no
// shell sees the path.
bool Window1::ShowReleaseNotes()
{
    const QString notes = Globals::m_FolderPath + QStringLiteral("wqp640fwnotes.rtf");
    if (!QDir::isAbsolutePath(notes) || !QFileInfo(notes).isFile()) {
        Platform::MsgBox(QStringLiteral("ERROR: File not found! (wqp640fwnotes.rtf)"));
        return false;
    }
    Platform::openWithDefaultApplication(notes);
    return true;
}

// ---- Activity log and terminal ----------------------------------------------------------------

bool Window1::TextAreaMouseDown(QTextEdit* area, int x, int y)
{
    if (!IsContextualClick())
        return false;
    area->setFocus(Qt::MouseFocusReason);
    switch (TextEditing::runContextMenu(area, area->viewport()->mapToGlobal(QPoint(x, y)), area->textCursor().hasSelection(),
                                        !QGuiApplication::clipboard()->text().isEmpty(), !area->document()->isEmpty())) {
    case TextEditing::Choice::Cut:
        copySelection(area);
        deleteSelection(area);
        break;
    case TextEditing::Choice::Copy:
        copySelection(area);
        break;
    case TextEditing::Choice::Paste:
        pasteClipboard(area);
        break;
    case TextEditing::Choice::Delete:
        deleteSelection(area);
        break;
    case TextEditing::Choice::SelectAll:
        area->selectAll();
        break;
    case TextEditing::Choice::None:
        break;
    }
    return true;
}

bool Window1::TextAreaKeyDown(QTextEdit* area, const QString& key)
{
    if (!CommandKeyDown())
        return false;
    editByKey(area, key, /*paste=*/true);
    return true;
}

bool Window1::StatusField_MouseDown(int x, int y) { return TextAreaMouseDown(StatusField(), x, y); }

void Window1::StatusField_Open()
{
    // Designed with both scroll bars; the program scrolls the log itself.
    StatusField()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool Window1::StatusField_KeyDown(const QString& key) { return TextAreaKeyDown(StatusField(), key); }

bool Window1::TesterTermField_MouseDown(int x, int y) { return TextAreaMouseDown(TesterTermField(), x, y); }

bool Window1::TesterTermField_KeyDown(const QString& key) { return TextAreaKeyDown(TesterTermField(), key); }

// The window's own keys: with the menu-shortcut key, select all, copy and cut in the text area of
// the page last selected. Keys that a text area has taken do not arrive here.
bool Window1::Event_KeyDown(const QString& key)
{
    if (!CommandKeyDown())
        return false;
    QTextEdit* target = nullptr;
    if (Globals::m_TabPanel == kFirmwarePage)
        target = StatusField();
    else if (Globals::m_TabPanel == kTesterPage)
        target = TesterTermField();
    if (target)
        editByKey(target, key, /*paste=*/false);
    return false;
}

// ---- "Command Tester" page ----------------------------------------------------------------------

QColor Window1::EchoColour() { return QColor(8, 0, 0, 247); }

void Window1::ScrollTerminalToEnd()
{
    QScrollBar* bar = TesterTermField()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void Window1::StaticText19_Open() {}

void Window1::TesterField_Open() {}

bool Window1::TesterField_KeyDown(const QString& key)
{
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code != 59 && code != 13 && code != 3)
        return false;
    const QString text = TesterField()->text();
    QTextEdit* term = TesterTermField();

    QTextCharFormat echo;
    echo.setForeground(EchoColour());
    QTextCursor cursor = term->textCursor();
    cursor.insertText(QStringLiteral("\n") + text + key.at(0), echo);
    term->setTextCursor(cursor);

    writeRaw(this, (text + key.at(0)).trimmed());
    ScrollTerminalToEnd();
    TesterField()->clear();
    return true;
}

void Window1::ProcessCommandMacro(int index)
{
    const QString command = mCommandMacroCommandText.value(index);
    QTextEdit* term = TesterTermField();
    QTextCursor cursor = term->textCursor();
    cursor.insertText(QStringLiteral("\n"));
    QTextCharFormat echo;
    echo.setForeground(EchoColour());
    cursor.insertText(command, echo);
    term->setTextCursor(cursor);
    ScrollTerminalToEnd();
    writeRaw(this, command);
}

void Window1::CommandMacroButton_Action(::CommandMacroButton* member) { ProcessCommandMacro(member->index()); }

void Window1::setCommandMacroCaption(int index, const QString& caption) { CommandMacroButton(index)->setText(caption); }

void Window1::EditMacrosButton_Action() { SecondaryWindows::showMacroEditor(); }

void Window1::ClearTextButton_Action() { TesterTermField()->clear(); }

// The tuner's output, shown only on the "Command Tester" page. While another part of the program
// holds the line for an exchange, the input is left to that exchange.
void Window1::Serial1_DataAvailable()
{
    if (Globals::m_TabPanel != kTesterPage || mStartup || mEditingMacros || !ExchangeLock::line().isFree())
        return;
    QTextEdit* term = TesterTermField();
    const QString text = escapedText(Serial1().ReadAll());
    QTextCharFormat received;
    received.setForeground(QColor(Qt::black));
    QTextCursor end(term->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text, received);
    // The next echo follows the reply.
    term->setTextCursor(end);
    ScrollTerminalToEnd();
}

void Window1::Serial1_LineLost(const QString& reason)
{
    Globals::SetStatusText(QStringLiteral("Serial port ") + Serial1().port() + QStringLiteral(" failed: ") + reason
                           + QStringLiteral(". It is opened again for the next exchange with the WQP640."));
}

// ---- "Configuration" page ---------------------------------------------------------------------
// The tab panel stays disabled while an action runs, so no page change starts or stops the
// Operate polling meanwhile.

void Window1::PerBandConfigButton_Action()
{
    TabPanel1()->setEnabled(false);
    SecondaryWindows::showPerBandConfig();
    TabPanel1()->setEnabled(true);
}

// A save or a restore is one operation on the line: nothing else talks to the tuner between its
// exchanges (a request made meanwhile, from the per-band dialog say, runs after it).
void Window1::SaveConfigButton_Action()
{
    TabPanel1()->setEnabled(false);
    {
        ExchangeGuard line;
        Serial1().Flush();
        SaveRestoreWQP640Config::Save();
    }
    TabPanel1()->setEnabled(true);
}

void Window1::RestoreConfigButton_Action()
{
    TabPanel1()->setEnabled(false);
    {
        ExchangeGuard line;
        Serial1().Flush();
        SaveRestoreWQP640Config::Restore();
    }
    TabPanel1()->setEnabled(true);
}

void Window1::DisplayFaultTableButton_Action()
{
    TabPanel1()->setEnabled(false);
    SecondaryWindows::showFaultTable();
    TabPanel1()->setEnabled(true);
}

void Window1::EraseMemoriesButton_Action()
{
    TabPanel1()->setEnabled(false);
    SecondaryWindows::runEraseMemories();
    TabPanel1()->setEnabled(true);
}

void Window1::ResetButton_Action()
{
    TabPanel1()->setEnabled(false);
    OkCancelMessageBox::instance()->ShowModal();
    TabPanel1()->setEnabled(true);
}

// ---- Menu handlers ----------------------------------------------------------------------------------

bool Window1::HelpAboutWQP640Util_Action()
{
    AboutWindow* about = AboutWindow::instance();
    about->show();
    about->raise();
    return false;
}

bool Window1::HelpReleaseNotes_Action() { return ShowReleaseNotes(); }

bool Window1::HelpWQP640UtilHelp_Action()
{
    SecondaryWindows::runHelp(QStringLiteral("WQP640Utility.htm"));
    return false;
}

// The View options follow their items' check marks.
namespace {
void toggleOption(QAction* item, bool& option)
{
    option = !item->isChecked();
    item->setChecked(option);
}
} // namespace

bool Window1::ViewVerboseLogging_Action()
{
    toggleOption(ViewVerboseLogging(), Globals::m_Verbose);
    return false;
}

bool Window1::ViewTrace_Action()
{
    toggleOption(ViewTrace(), Globals::m_TraceMode);
    return false;
}

bool Window1::BrowserHelp_Action()
{
    if (!Globals::appHelpFolder)
        throw std::logic_error("The help folder is not set");
    const QString page = Globals::appHelpFolder->filePath(QStringLiteral("WQP640Utility.htm"));
    QDesktopServices::openUrl(QUrl::fromLocalFile(page));
    return false;
}

bool Window1::WindowMinimize_Action()
{
    showMinimized();
    return false;
}

bool Window1::WindowZoom_Action()
{
    showMaximized();
    return false;
}

bool Window1::WindowSetToDefaultPosition_Action()
{
    QScreen* screen = QGuiApplication::screens().value(0);
    if (!screen)
        return false;
    const QSize size = contentArea()->size();
    const QPoint at = DefaultPosition(screen->availableGeometry().width(), screen->geometry().top(), size);
    setBounds(QRect(at, size));
    keepOnFirstScreen();
    return false;
}
