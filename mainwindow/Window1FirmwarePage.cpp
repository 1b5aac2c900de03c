// The "Firmware" page's handlers: the firmware folder, the update from the server and the
// firmware send.

#include "firmware/FirmwareRuns.h"
#include "link/Globals.h"
#include "mainwindow/Window1.h"
#include "platform/Platform.h"
#include "platform/System.h"
#include "platformui/Desktop.h"
#include "platformui/Dialogs.h"
#include "platformui/TabPanel.h"
#include "shell/EasyPrefs.h"
#include "windows/MyYesWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

// Switches a timer on to fire once, one period from now.
void startOnce(QTimer* timer)
{
    timer->setSingleShot(true);
    timer->start();
}

}   // namespace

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

    const bool create = MyYesWindow::Ask(
        QStringLiteral("The folder path entered does not exist\nDo you want to create this folder?"), typed);
    if (!create || typed.isEmpty()) {
        FolderPath()->setText(Globals::m_FolderPath);
        return;
    }

    const QStringList parts = QString(typed).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // An absolute path starts with an empty part: the root.
    if (!parts.first().isEmpty()) {
        MyMsgBox(QStringLiteral("Volume \"") + parts.first()
                 + QStringLiteral("\" does not exist. Cannot create folder.."));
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

    const QStringList names =
        QDir(Globals::m_FolderPath)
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
