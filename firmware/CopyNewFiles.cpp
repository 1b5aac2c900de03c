// "Copy New Files from Quorvane": the update run against the maker's FTP server.

#include "firmware/FTP.h"
#include "firmware/FirmwareRuns.h"
#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platform/Dialogs.h"

namespace FirmwareRuns {

namespace {

const QString kRemoteFolder = QStringLiteral("/WQP640/firmware");
const QString kFirmwarePrefix = QStringLiteral("wqp640fw");
const QString kReleaseNotes = QStringLiteral("wqp640fwnotes.rtf");

void log(const QString& text) { Globals::SetStatusText(text, false); }

}   // namespace

void DoMacDownload()
{
    if (!FTP::FTPLogon()) {
        Platform::MsgBox(QStringLiteral("Logon to Quorvane FTP server failed"));
        return;
    }
    if (!FTP::FTPChangeDir(kRemoteFolder)) {
        Platform::MsgBox(QStringLiteral("Could not find ") + kRemoteFolder
                         + QStringLiteral(" directory on Quorvane server"));
        return;
    }
    const QString listing = FTP::FTPGetDirectory();
    if (listing.compare(QLatin1String("ERROR"), Qt::CaseInsensitive) == 0) {
        Platform::MsgBox(QStringLiteral("Error getting directory listing from ftp server."));
        return;
    }
    const QStringList names = listing.split(QLatin1Char('\n'));
    FTP::Session->SetLocalDirectoryPathName(Globals::m_FolderPath);

    // Only a firmware file that arrived and passed its check counts, and only then are its
    // release notes worth fetching.
    qint64 offered = 0;
    if (FTP::FTPGetNewHexVersion(names, kFirmwarePrefix, offered)) {
        qint64 copied = 1;
        if (FTP::FTPGetFile(kReleaseNotes))
            ++copied;
        else
            FTP::ReportFailedFetch(kReleaseNotes);
        log(QStringLiteral("Copied ") + QString::number(copied) + QStringLiteral(" files from Quorvane to \"")
            + Globals::m_FolderPath + QLatin1Char('"'));
    } else if (offered > 0) {
        log(QStringLiteral("No new files were copied from Quorvane."));
    } else {
        log(QStringLiteral("Your folder has the most recent WQP640 firmware files from Quorvane."));
    }

    FTP::FTPLogoff();   // its "Ready" comes whenever the server answers

    Window1Api& window = Window1Api::current();
    window.Checklocalfiles();
    window.CheckWQP640Versions();
}

}   // namespace FirmwareRuns
