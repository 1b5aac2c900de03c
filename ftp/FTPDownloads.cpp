// Starters and step machines: the status and system queries, the restarted download, the full
// sessions that list a directory or fetch queued files, and the two tree downloads with their
// walk over the remote directories.

#include "ftp/FTPSessionClass.h"

#include "ftp/FTPDataSocket.h"
#include "ftp/FTPEnvironment.h"

#include <QDir>

// ---- Status and system queries -------------------------------------------------------------------

void FTPSessionClass::GetStatus()
{
    StartLoggedOnOperation(FTPSessionTypeName::GetStatus, FTPStepName::Start, FTPStepCommand::LocalReply,
                           QStringLiteral("Send Get Status Command"));
}

void FTPSessionClass::GetSystemInfo()
{
    StartLoggedOnOperation(FTPSessionTypeName::GetSystemInfo, FTPStepName::Start, FTPStepCommand::LocalReply,
                           QStringLiteral("Send Get System Info Command"));
}

void FTPSessionClass::ExecuteStatusSteps(const QString& line, qint64 code)
{
    ServerQuerySteps(line, code, FTPStepName::Status, "STAT", QStringLiteral("Get System Status"), 211);
}

void FTPSessionClass::ExecuteSystemInfoSteps(const QString& line, qint64 code)
{
    ServerQuerySteps(line, code, FTPStepName::System, "SYST", QStringLiteral("Get system information."), 215);
}

void FTPSessionClass::ServerQuerySteps(const QString& line, qint64 code, const char* step, const char* command,
                                       const QString& statusText, qint64 acceptedCode)
{
    if (!PassesDashTest(line))
        return;
    // The queries open a data connection like a listing, although their answer comes on the
    // control connection.
    if (SameStep(FTPStepName::Start)) {
        OpenDataConnection();
        return;
    }
    if (DataConnectionSteps(line, code, [this] { NextFTPStep(FTPStepName::Next, FTPStepCommand::LocalReply, QString()); }))
        return;
    if (SameStep(FTPStepName::Next)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            NextFTPStep(QLatin1String(step), QLatin1String(command), statusText);
    } else if (SameStep(step)) {
        if (code == 150 || code == 125)
            return;   // nothing travels on the data connection; the final reply follows
        if (code != acceptedCode)
            ErrorEnding(line, code);
        else
            SucceedOperation(QStringLiteral("System information received."));
    } else {
        StrayStepEnding();
    }
}

// ---- Restarted download --------------------------------------------------------------------------

void FTPSessionClass::RestartGetSingleFile()
{
    StartLoggedOnOperation(FTPSessionTypeName::RestartGetSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply,
                           QStringLiteral("Send Restart Get Single File Command"));
}

void FTPSessionClass::ExecuteRestartGetSingleFileSteps(const QString& line, qint64 code)
{
    // The steps of the single-file download; the data connection appends to the local file and
    // "GETFILE" asks the server to resume at its length.
    ExecuteGetSingleFileSteps(line, code);
}

// ---- Full sessions: listing and queued files -----------------------------------------------------

void FTPSessionClass::StartGetDirList()
{
    DirectoryFileList.clear();
    CurrentDirectoryIndex = 0;
    OpenControlConnection(FTPSessionTypeName::GetDirList, QStringLiteral("Start Get Directory List Sequence"), false);
}

void FTPSessionClass::ExecuteGetDirListSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (LogonAndAsciiSteps(line, code, true))
        return;
    if (DataConnectionSteps(line, code, [this] { NextFTPStep(FTPStepName::Next, FTPStepCommand::LocalReply, QString()); }))
        return;
    if (ListingSteps(line, code, [this] { EnterQuit(); }))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(QStringLiteral("The file list has been transferred."));
    else
        StrayStepEnding();
}

bool FTPSessionClass::LogonAndAsciiSteps(const QString& line, qint64 code, bool changeDirectory)
{
    if (LogonSteps(line, code, changeDirectory, [this] {
            NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE A"), QStringLiteral("Change transfer type to ASCII."));
        }))
        return true;
    if (!SameStep(FTPStepName::Type))
        return false;
    if (code != 200)
        ErrorEnding(line, code);
    else
        OpenDataConnection();
    return true;
}

void FTPSessionClass::StartGetFile()
{
    OpenControlConnection(FTPSessionTypeName::GetFile, QStringLiteral("Start Get File Sequence"), false);
}

void FTPSessionClass::ExecuteGetFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    const auto nextFile = [this] { NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString()); };
    if (LogonSteps(line, code, true, nextFile))
        return;
    if (SameStep(FTPStepName::Loop)) {
        if (code != 200)
            ErrorEnding(line, code);
        else if (Files.isEmpty() || !RefuseUnsendable(QStringLiteral("RETR ") + Files.last()))
            OpenDataConnection();   // a name that cannot be asked for is refused before that
        return;
    }
    if (DataConnectionSteps(line, code, [this] {
            NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + FTPTransferType, QStringLiteral("Change transfer type."));
        }))
        return;
    // Names leave the queue last-queued first, one data connection each.
    if (FileDownloadSteps(line, code, [this, nextFile] {
            if (GetFileCount() < 0) {
                EnterQuit();
                return;
            }
            if (!PassiveMode)
                NextDataPort();
            nextFile();
        }))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(QStringLiteral("File Transfer Complete."));
    else
        StrayStepEnding();
}

// ---- Tree downloads ------------------------------------------------------------------------------

namespace {

const char kSkippingEnding[] = "Directory Transfer Complete. Skipped ";

// The folder a walk starts in, as the absolute path that the walk's own folder paths begin with.
QString walkTarget(const QString& localDirectory)
{
    if (localDirectory.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(QFileInfo(localDirectory).absoluteFilePath());
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString FTPSessionClass::TreeDownloadEnding() const
{
    if (m_SkippedEntries == 0)
        return QStringLiteral("Directory Transfer Complete.");
    return QLatin1String(kSkippingEnding) + QString::number(m_SkippedEntries)
        + (m_SkippedEntries == 1 ? QStringLiteral(" entry.") : QStringLiteral(" entries."));
}

bool FTPSessionClass::IsSkippingEnding(const QString& text)
{
    return text.startsWith(QLatin1String(kSkippingEnding), Qt::CaseInsensitive);
}

void FTPSessionClass::StartWalk()
{
    DirList.clear();
    DirList.append(FTPDirectoryClass(GetServerDirectoryPathName(), QString()));
    CurrentDirectoryIndex = 0;
    m_UnusableNames.clear();
    m_WalkLinks.clear();
    m_SkippedEntries = 0;
    m_WalkTarget = walkTarget(GetLocalDirectoryPathName());
}

bool FTPSessionClass::SetTreeDownloadTop(const char* type)
{
    QString refusal;
    const QString top = TreeTop(GetServerDirectoryPathName(), QStringLiteral("download"), &refusal);
    if (!refusal.isEmpty()) {
        RefuseOperation(type, refusal);
        return false;
    }
    SetServerDirectoryPathName(top);
    return true;
}

void FTPSessionClass::GetDir()
{
    if (!SetTreeDownloadTop(FTPSessionTypeName::GetDirImmediate) || !SocketsActive())
        return;
    StartWalk();
    StartLoggedOnOperation(FTPSessionTypeName::GetDirImmediate, FTPStepName::TreeStart, FTPStepCommand::LocalReply,
                           QStringLiteral("Start Get Directory Sequence"));
}

void FTPSessionClass::StartGetDir()
{
    if (!SetTreeDownloadTop(FTPSessionTypeName::GetDir))
        return;
    StartWalk();
    OpenControlConnection(FTPSessionTypeName::GetDir, QStringLiteral("Start Get Directory Sequence"), false);
}

void FTPSessionClass::ExecuteGetDirImmediateSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        OpenDataConnection();
        return;
    }
    if (!TreeWalkSteps(line, code, false))
        StrayStepEnding();
}

void FTPSessionClass::ExecuteGetDirSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    // No "CWD" after the log-on: the walk enters the top directory itself.
    if (LogonAndAsciiSteps(line, code, false))
        return;
    if (TreeWalkSteps(line, code, true))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(TreeDownloadEnding());
    else
        StrayStepEnding();
}

bool FTPSessionClass::EnterLocalFolder(const QString& serverPath)
{
    const QString name = GetFileFromPath(serverPath);
    if (name.isEmpty())
        return true;   // no folder can be named after it (a path ending with "/"): the files stay where they are
    const QString failure = QStringLiteral("Error creating local folder: ") + ShownName(name);
    const QFileInfo parent(GetLocalDirectoryPathName());
    if (!IsPlainFileName(name) || GetLocalDirectoryPathName().isEmpty() || !parent.isDir()) {
        EndFTPSession(failure);
        return false;
    }
    // An existing folder of that name is used as it is, with what it holds.
    const QDir folder(parent.absoluteFilePath());
    if (!QFileInfo(folder.filePath(name)).isDir() && !folder.mkdir(name)) {
        EndFTPSession(failure);
        return false;
    }
    SetLocalDirectoryPathName(QDir(folder.filePath(name)).absolutePath() + FileDelimiter);
    return true;
}

qint64 FTPSessionClass::WalkNode(const char* step, bool session)
{
    const qint64 index = GetCurrentDirectoryIndex(CurrentWorkingDirectory);
    if (index >= 0)
        return index;
    // The server names a directory the walk did not build (the top written with a trailing "/",
    // a "257" reply without quotes, a path spelt otherwise): going on could only loop.
    if (session)
        FTPEnvironment::Current().ShowMessage(QLatin1String(step) + QStringLiteral(" oops ") + CurrentWorkingDirectory);
    EndFTPSession(QStringLiteral("Error: The server reported the directory \"") + ShownName(CurrentWorkingDirectory)
                  + QStringLiteral("\", which is not part of the directory tree being downloaded."));
    return -1;
}

void FTPSessionClass::ReportUnusableNames()
{
    const auto names = std::exchange(m_UnusableNames, {});
    for (const auto& [name, undecodable] : names) {
        ReportSkipped(name, undecodable ? QStringLiteral("the name is no text in the server's encoding")
                                        : QStringLiteral("the name cannot be a local file or folder name"));
    }
}

void FTPSessionClass::ReportSkipped(const QString& shown, const QString& reason)
{
    ++m_SkippedEntries;
    if (FTPStatusInstance)
        FTPStatusInstance->Notice_FTP(QStringLiteral("Skipped \"") + ShownName(shown) + QStringLiteral("\": ") + reason
                                      + QLatin1Char('.'));
}

bool FTPSessionClass::SkipUndeliveredLink(qint64 code)
{
    if (code < 400 || code > 599 || !DataSocket)
        return false;
    const QString path = CurrentWorkingDirectory + QLatin1Char('/') + DataSocket->GetFileName();
    if (!m_WalkLinks.remove(path))
        return false;
    // The transfer never started or was refused: its data connection and target go.
    DataSocket->Close();
    ReportSkipped(path, QStringLiteral("a link that the server does not deliver as a file"));
    const bool filesLeft = CurrentDirectoryIndex >= 0 && CurrentDirectoryIndex < DirList.size()
        && DirList[CurrentDirectoryIndex].GetFileCount() >= 0;
    if (filesLeft && !PassiveMode)
        NextDataPort();
    NextInDirectory(filesLeft);
    return true;
}

void FTPSessionClass::NextInDirectory(bool filesLeft)
{
    if (filesLeft) {
        NextFTPStep(FTPStepName::NextType, QStringLiteral("TYPE ") + FTPTransferType,
                    QStringLiteral("Handle File Loop Change transfer type."));
    } else {
        NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
    }
}

bool FTPSessionClass::TreeWalkSteps(const QString& line, qint64 code, bool session)
{
    const QString subdirectory = QStringLiteral("Handle Subdirectory ");
    const auto changeDirectory = [this](const QString& path, const QString& statusPrefix) {
        NextFTPStep(FTPStepName::Cwd, QStringLiteral("CWD ") + path, statusPrefix + QStringLiteral("Change directory to: ") + path);
    };

    // The top directory: data connection, local folder, "CWD".
    if (DataConnectionSteps(line, code, [this, &changeDirectory] {
            if (EnterLocalFolder(GetServerDirectoryPathName()))
                changeDirectory(GetServerDirectoryPathName(), QString());
        }))
        return true;
    // A file of the directory in hand, over a data connection of its own.
    if (DataConnectionSteps(
            line, code,
            [this, session] {
                const qint64 index = WalkNode(FTPStepName::NextPort, session);
                if (index < 0)
                    return;
                CurrentDirectoryIndex = index;
                const QString name = DirList[index].GetNextFileName();
                if (name.isEmpty()) {
                    NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
                    return;
                }
                if (!DataSocket || !DataSocket->PutFileName(name))
                    return;
                DirList[index].DeleteFile(name);
                const QString path = CurrentWorkingDirectory + QLatin1Char('/') + name;
                NextFTPStep(FTPStepName::GetFile, QStringLiteral("RETR ") + path, QStringLiteral("Get file ") + path);
            },
            FTPStepName::NextData))
        return true;
    // A subdirectory: its data connection is up, "CWD" into it.
    if (DataConnectionSteps(line, code, [this, &changeDirectory, &subdirectory] { changeDirectory(CurrentWorkingDirectory, subdirectory); },
                            FTPStepName::NextSubData, subdirectory))
        return true;

    if (SameStep(FTPStepName::Cwd)) {
        if (code != 250)
            ErrorEnding(line, code);
        else
            NextFTPStep(FTPStepName::Pwd, QStringLiteral("PWD"), QStringLiteral("Get working directory for "));
    } else if (SameStep(FTPStepName::Pwd)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        if (DataSocket)
            DataSocket->SetFileList();
        CurrentWorkingDirectory = QuotedPath(line);
        NextFTPStep(FTPStepName::List, QStringLiteral("LIST -a"),
                    QStringLiteral("Get full directory list for ") + CurrentWorkingDirectory);
    } else if (SameStep(FTPStepName::List)) {
        if (code == 150 || code == 125) {
            if (DataSocket)
                DataSocket->TransferAnnounced();
        } else if (code == 226) {
            if (!PassiveMode)
                NextDataPort();
            NextFTPStep(FTPStepName::GetFileLoop, FTPStepCommand::LocalReply, QString());
        } else {
            ErrorEnding(line, code);
        }
    } else if (SameStep(FTPStepName::GetFileLoop)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        // The directory's files are known only once its whole listing has arrived.
        if (!TransferEndReached())
            return true;   // the end of the data connection comes back here
        ReportUnusableNames();
        NextInDirectory(true);
    } else if (SameStep(FTPStepName::NextType)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            OpenDataConnection(FTPStepName::NextData);
    } else if (SameStep(FTPStepName::GetFile)) {
        if (!SkipUndeliveredLink(code))
            TransferStep(line, code, QStringLiteral("FILEEND"), QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::FileEnd)) {
        if (!DownloadCompleted(line, code))
            return true;
        const bool filesLeft = CurrentDirectoryIndex >= 0 && CurrentDirectoryIndex < DirList.size()
            && DirList[CurrentDirectoryIndex].GetFileCount() >= 0;
        if (filesLeft) {
            if (!PassiveMode)
                NextDataPort();
            NextFTPStep(FTPStepName::GetFileLoop, FTPStepCommand::LocalReply, QString());
        } else {
            NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
        }
    } else if (SameStep(FTPStepName::NextSubDir)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        const qint64 index = WalkNode(FTPStepName::NextSubDir, session);
        if (index < 0)
            return true;
        CurrentDirectoryIndex = index;
        const QString sub = DirList[index].GetNextSubDirectoryName();
        if (sub.isEmpty()) {
            NextFTPStep(FTPStepName::Parent, QStringLiteral("CDUP"),
                        subdirectory + QStringLiteral("Handle parent directory "));
            return true;
        }
        CurrentWorkingDirectory = sub;
        CurrentDirectoryIndex = GetCurrentDirectoryIndex(sub);
        if (!EnterLocalFolder(sub))
            return true;
        if (!PassiveMode)
            NextDataPort();
        OpenDataConnection(FTPStepName::NextSubData, subdirectory);
    } else if (SameStep(FTPStepName::Parent)) {
        // RFC 959 answers "CDUP" with 200; many servers use 250.
        if (code != 250 && code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        const qint64 index = WalkNode(FTPStepName::Parent, session);
        if (index < 0)
            return true;
        DirList.removeAt(index);
        if (!DirList.isEmpty()) {
            NextFTPStep(FTPStepName::ParentPwd, QStringLiteral("PWD"),
                        QStringLiteral("Handle parent directory Get working directory for "));
        } else if (session) {
            EnterQuit();
        } else {
            SucceedOperation(TreeDownloadEnding());
        }
    } else if (SameStep(FTPStepName::ParentPwd)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        CurrentWorkingDirectory = QuotedPath(line);
        // Every directory below the top has a local folder of its own, so one folder up is the
        // parent's; the walk never leaves the folder it started in.
        const QString up = UpOneLocalDirectory(GetLocalDirectoryPathName());
        if (m_WalkTarget.isEmpty() || !up.startsWith(m_WalkTarget)) {
            EndFTPSession(QStringLiteral("Error: The local folder of the directory tree was lost."));
            return true;
        }
        SetLocalDirectoryPathName(up);
        NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
    } else {
        return false;
    }
    return true;
}
