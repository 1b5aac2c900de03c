// Starters and step machines: the status and system queries, the restarted download, the full
// sessions that list a directory or fetch queued files, and the two tree downloads with their
// walk over the remote directories.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"
#include "ftp/FTPEnvironment.h"

#include <QDir>

// ---- Status and system queries -------------------------------------------------------------------

void FTPSessionClass::GetStatus()
{
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::GetStatus, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Get Status Command"));
}

void FTPSessionClass::GetSystemInfo()
{
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::GetSystemInfo, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Get System Info Command"));
}

void FTPSessionEngine::ExecuteStatusSteps(const QString& line, qint64 code)
{
    ServerQuerySteps(line, code, FTPStepName::Status, "STAT", QStringLiteral("Get System Status"), 211);
}

void FTPSessionEngine::ExecuteSystemInfoSteps(const QString& line, qint64 code)
{
    ServerQuerySteps(line, code, FTPStepName::System, "SYST", QStringLiteral("Get system information."), 215);
}

// Runs both queries. Start opens the data connection, whose completion queues Next; Next sends the
// given command and renames the step to the one passed in, so the server's answer is judged in the
// branch below.
void FTPSessionEngine::ServerQuerySteps(const QString& line, qint64 code, const char* step, const char* command,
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
    if (DataConnectionSteps(line, code,
                            [this] { Session.NextFTPStep(FTPStepName::Next, FTPStepCommand::LocalReply, QString()); }))
        return;
    if (SameStep(FTPStepName::Next)) {
        // Next is queued with a local reply and goes on only with 200; the same test guards the
        // other steps queued that way.
        if (code != 200)
            ErrorEnding(line, code);
        else
            Session.NextFTPStep(QLatin1String(step), QLatin1String(command), statusText);
    } else if (SameStep(step)) {
        if (code == 150 || code == 125)
            return;   // nothing travels on the data connection; the final reply follows
        // The match is exact: for "STAT" 211 succeeds, while 212 or 213 goes to the error ending.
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
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::RestartGetSingleFile, FTPStepName::Start,
                                     FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Restart Get Single File Command"));
}

void FTPSessionEngine::ExecuteRestartGetSingleFileSteps(const QString& line, qint64 code)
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
    m_Engine->OpenControlConnection(FTPSessionTypeName::GetDirList, QStringLiteral("Start Get Directory List Sequence"),
                                    false);
}

void FTPSessionEngine::ExecuteGetDirListSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    // Each helper returns true when the current step was its own, also when it ended in an error,
    // so the chain stops there. Only a step that none of them knows may reach the Quit test.
    if (LogonAndAsciiSteps(line, code, true))
        return;
    if (DataConnectionSteps(line, code,
                            [this] { Session.NextFTPStep(FTPStepName::Next, FTPStepCommand::LocalReply, QString()); }))
        return;
    if (ListingSteps(line, code, [this] { EnterQuit(); }))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(QStringLiteral("The file list has been transferred."));
    else
        StrayStepEnding();
}

// Covers the log-on and the "TYPE A" that follows it, then starts opening the data connection.
// False means that the step belongs to a later part of the session and nothing has been done.
bool FTPSessionEngine::LogonAndAsciiSteps(const QString& line, qint64 code, bool changeDirectory)
{
    if (LogonSteps(line, code, changeDirectory, [this] {
            Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE A"),
                                QStringLiteral("Change transfer type to ASCII."));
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
    m_Engine->OpenControlConnection(FTPSessionTypeName::GetFile, QStringLiteral("Start Get File Sequence"), false);
}

// Each queued file takes one round: Loop, data connection, "TYPE", download, then Loop again. The
// log-on ends in the same Loop step, so the first file is handled like the others.
void FTPSessionEngine::ExecuteGetFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    const auto nextFile = [this] { Session.NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString()); };
    if (LogonSteps(line, code, true, nextFile))
        return;
    if (SameStep(FTPStepName::Loop)) {
        // The empty test must come first, since last() needs an entry. With an empty queue the
        // name check is skipped and the data connection is opened all the same.
        if (code != 200)
            ErrorEnding(line, code);
        else if (Session.Files.isEmpty() || !RefuseUnsendable(QStringLiteral("RETR ") + Session.Files.last()))
            OpenDataConnection();   // a name that cannot be asked for is refused before that
        return;
    }
    if (DataConnectionSteps(line, code, [this] {
            Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + Session.FTPTransferType,
                                QStringLiteral("Change transfer type."));
        }))
        return;
    // Names leave the queue last-queued first, one data connection each.
    if (FileDownloadSteps(line, code, [this, nextFile] {
            // A negative count means that the queue is used up; 0 still leads to another round.
            if (Session.GetFileCount() < 0) {
                EnterQuit();
                return;
            }
            // In active mode each further file moves on to another data port before its round
            // begins; the first file uses the port as it stands.
            if (!Session.PassiveMode)
                Session.NextDataPort();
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

// Shared by the code that builds the ending and the code that recognises it, so a change of
// wording here keeps both in step.
const char kSkippingEnding[] = "Directory Transfer Complete. Skipped ";

// The folder a walk starts in, as the absolute path that the walk's own folder paths begin with.
QString walkTarget(const QString& localDirectory)
{
    // An empty result is kept as a mark: the walk ends with an error when it would have to go up
    // from a subdirectory without a known target.
    if (localDirectory.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(QFileInfo(localDirectory).absoluteFilePath());
    // The closing "/" makes a later prefix test stop at a folder boundary: "/dl/" does not match
    // "/dl2/x", which "/dl" would. The root is already "/" and gets no second one.
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}   // namespace

// The final text depends on the skip count: 0 gives the plain sentence, 1 gives "Skipped 1 entry."
// and 3 gives "Skipped 3 entries."
QString FTPSessionEngine::TreeTransferEnding() const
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

// Resets everything a walk collects and puts the top directory in as the first node, with an empty
// parent. It must run after the top path has been settled and before the first step, because the
// steps look their directory up in DirList.
void FTPSessionEngine::StartWalk()
{
    Session.DirList.clear();
    Session.DirList.append(FTPDirectoryClass(Session.GetServerDirectoryPathName(), QString()));
    Session.CurrentDirectoryIndex = 0;
    m_UnusableNames.clear();
    m_WalkLinks.clear();
    m_SkippedEntries = 0;
    m_MadeFolders.clear();
    // Taken now, because the walk changes the session's local directory each time it enters or
    // leaves a folder.
    m_WalkTarget = walkTarget(Session.GetLocalDirectoryPathName());
}

void FTPSessionEngine::RemoveMadeFolders()
{
    // Deepest first; a folder that holds a file that arrived whole stays with it.
    for (auto it = m_MadeFolders.crbegin(); it != m_MadeFolders.crend(); ++it)
        QDir().rmdir(*it);
    // Emptied so that a second call has nothing to remove.
    m_MadeFolders.clear();
}

// Puts the path in the form TreeTop returns, or refuses the operation and returns false, in which
// case the caller must not start the walk.
bool FTPSessionEngine::SetTreeDownloadTop(const char* type)
{
    QString refusal;
    const QString top = TreeTop(Session.GetServerDirectoryPathName(), QStringLiteral("download"), &refusal);
    if (!refusal.isEmpty()) {
        RefuseOperation(type, refusal);
        return false;
    }
    // Written back to the session because both the first node and the first "CWD" read it from
    // there; two spellings of the top would make the lookup by path fail.
    Session.SetServerDirectoryPathName(top);
    return true;
}

void FTPSessionClass::GetDir()
{
    // The path is tested first, so a refused top is reported whether or not the sockets are
    // active. Neither failure touches the lists of an earlier walk.
    if (!m_Engine->SetTreeDownloadTop(FTPSessionTypeName::GetDirImmediate) || !m_Engine->SocketsActive())
        return;
    m_Engine->StartWalk();
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::GetDirImmediate, FTPStepName::TreeStart,
                                     FTPStepCommand::LocalReply, QStringLiteral("Start Get Directory Sequence"));
}

void FTPSessionClass::StartGetDir()
{
    if (!m_Engine->SetTreeDownloadTop(FTPSessionTypeName::GetDir))
        return;
    m_Engine->StartWalk();
    m_Engine->OpenControlConnection(FTPSessionTypeName::GetDir, QStringLiteral("Start Get Directory Sequence"), false);
}

void FTPSessionEngine::ExecuteGetDirImmediateSteps(const QString& line, qint64 code)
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

// Unlike the download on a logged-on session, this one passes true to the walk, which then ends by
// entering Quit instead of reporting success itself. The final text is therefore given here, once
// the Quit step is reached.
void FTPSessionEngine::ExecuteGetDirSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    // No "CWD" after the log-on: the walk enters the top directory itself.
    if (LogonAndAsciiSteps(line, code, false))
        return;
    if (TreeWalkSteps(line, code, true))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(TreeTransferEnding());
    else
        StrayStepEnding();
}

// Makes or reuses the local folder for a server directory and makes it the session's local
// directory. False means that the session has been ended and the caller must send nothing more.
bool FTPSessionEngine::EnterLocalFolder(const QString& serverPath)
{
    const QString name = Session.GetFileFromPath(serverPath);
    if (name.isEmpty())
        return true;   // no folder can be named after it (a path ending with "/"): the files stay where they are
    const QString failure = QStringLiteral("Error creating local folder: ") + FTPSessionClass::ShownName(name);
    const QFileInfo parent(Session.GetLocalDirectoryPathName());
    // All three conditions are checked before anything is created: the name must be a plain file
    // name, the local directory must be set and it must exist as a folder.
    if (!FTPSessionClass::IsPlainFileName(name) || Session.GetLocalDirectoryPathName().isEmpty() || !parent.isDir()) {
        Session.EndFTPSession(failure);
        return false;
    }
    // An existing folder of that name is used as it is, with what it holds.
    const QDir folder(parent.absoluteFilePath());
    if (!QFileInfo(folder.filePath(name)).isDir()) {
        if (!folder.mkdir(name)) {
            Session.EndFTPSession(failure);
            return false;
        }
        // Only folders made here are recorded, parents before children. A folder that was there
        // already is not on the list, so RemoveMadeFolders leaves it alone even when it is empty.
        m_MadeFolders.append(folder.filePath(name));
    }
    Session.SetLocalDirectoryPathName(QDir(folder.filePath(name)).absolutePath() + Session.FileDelimiter);
    return true;
}

// Finds the node of the directory the server says it is in. A negative result means that the
// session has already been ended, so callers return at once without queuing a step.
qint64 FTPSessionEngine::WalkNode(const char* step, bool session)
{
    const qint64 index = Session.GetCurrentDirectoryIndex(Session.CurrentWorkingDirectory);
    if (index >= 0)
        return index;
    // The server names a directory the walk did not build (the top written with a trailing "/",
    // a "257" reply without quotes, a path spelt otherwise): going on could only loop.
    if (session)
        FTPEnvironment::Current().ShowMessage(QLatin1String(step) + QStringLiteral(" oops ")
                                              + FTPSessionClass::ShownName(Session.CurrentWorkingDirectory));
    Session.EndFTPSession(QStringLiteral("Error: The server reported the directory \"")
                          + FTPSessionClass::ShownName(Session.CurrentWorkingDirectory)
                          + QStringLiteral("\", which is not part of the directory tree being downloaded."));
    return -1;
}

void FTPSessionEngine::ReportUnusableNames()
{
    // The list is emptied as it is taken. The GetFileLoop step comes round again after a file, and
    // without this the same names would be reported and counted each time.
    const auto names = std::exchange(m_UnusableNames, {});
    for (const auto& [name, undecodable] : names) {
        ReportSkipped(name, undecodable ? QStringLiteral("the name is no text in the server's encoding")
                                        : QStringLiteral("the name cannot be a local file or folder name"));
    }
}

void FTPSessionEngine::ReportSkipped(const QString& shown, const QString& reason)
{
    // Counted even when there is no status sink, since the ending text is built from this number.
    ++m_SkippedEntries;
    if (Session.FTPStatusInstance)
        Session.FTPStatusInstance->Notice_FTP(QStringLiteral("Skipped \"") + FTPSessionClass::ShownName(shown)
                                              + QStringLiteral("\": ") + reason + QLatin1Char('.'));
}

// Lets the walk go on past a link that the server refuses to send. True means that the reply has
// been dealt with and the next step is queued; false leaves the reply to the normal transfer
// handling.
bool FTPSessionEngine::SkipUndeliveredLink(qint64 code)
{
    // Only refusals count: 550 passes this test, while 150 or 226 does not.
    if (code < 400 || code > 599 || !Session.DataSocket)
        return false;
    const QString path = Session.CurrentWorkingDirectory + QLatin1Char('/') + Session.DataSocket->GetFileName();
    // The path must be built exactly as it was when the link was recorded. An ordinary file is not
    // in the set, so its refusal is still treated as an error.
    if (!m_WalkLinks.remove(path))
        return false;
    // The transfer never started or was refused: its data connection and target go.
    Session.DataSocket->Close();
    ReportSkipped(path, QStringLiteral("a link that the server does not deliver as a file"));
    // GetFileCount is the index of the last name, so one waiting file gives 0 and none gives -1.
    // The range test guards the list access.
    const bool filesLeft = Session.CurrentDirectoryIndex >= 0 && Session.CurrentDirectoryIndex < Session.DirList.size()
                           && Session.DirList[Session.CurrentDirectoryIndex].GetFileCount() >= 0;
    // The port moves here only for another file; the subdirectory step moves it itself when it
    // finds a directory to enter.
    if (filesLeft && !Session.PassiveMode)
        Session.NextDataPort();
    NextInDirectory(filesLeft);
    return true;
}

void FTPSessionEngine::NextInDirectory(bool filesLeft)
{
    if (filesLeft) {
        Session.NextFTPStep(FTPStepName::NextType, QStringLiteral("TYPE ") + Session.FTPTransferType,
                            QStringLiteral("Handle File Loop Change transfer type."));
    } else {
        Session.NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
    }
}

// Walks the tree depth first. A directory is entered with "CWD", confirmed with "PWD" and listed;
// its files are fetched one by one, then its subdirectories are entered in turn, and "CDUP" leads
// back up. False means that the step is not part of the walk.
bool FTPSessionEngine::TreeWalkSteps(const QString& line, qint64 code, bool session)
{
    const QString subdirectory = QStringLiteral("Handle Subdirectory ");
    // Its local folder is made once the server has entered the directory: a directory the
    // server lacks leaves nothing behind.
    const auto changeDirectory = [this](const QString& path, const QString& statusPrefix) {
        // Kept for the Cwd step, which needs the path for the local folder once the server has
        // accepted it.
        m_EnteringPath = path;
        Session.NextFTPStep(FTPStepName::Cwd, QStringLiteral("CWD ") + path,
                            statusPrefix + QStringLiteral("Change directory to: ") + path);
    };

    // The top directory: data connection, "CWD".
    if (DataConnectionSteps(
            line, code, [this, &changeDirectory] { changeDirectory(Session.GetServerDirectoryPathName(), QString()); }))
        return true;
    // A file of the directory in hand, over a data connection of its own.
    if (DataConnectionSteps(
            line, code,
            [this, session] {
                const qint64 index = WalkNode(FTPStepName::NextPort, session);
                if (index < 0)
                    return;
                Session.CurrentDirectoryIndex = index;
                const QString name = Session.DirList[index].GetNextFileName();
                // Reached for a directory without files, because the listing step goes on to the
                // file steps without looking at the count.
                if (name.isEmpty()) {
                    Session.NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
                    return;
                }
                if (!Session.DataSocket || !Session.DataSocket->PutFileName(name))
                    return;
                // The name leaves the node before the transfer starts, so the count seen
                // afterwards covers only the files still to come. The data socket holds the
                // current name from here on.
                Session.DirList[index].DeleteFile(name);
                BeginFileSize();
                const QString path = Session.CurrentWorkingDirectory + QLatin1Char('/') + name;
                if (ImageMode())
                    Session.NextFTPStep(FTPStepName::Size, QStringLiteral("SIZE ") + path,
                                        QStringLiteral("Get size of ") + path);
                else
                    Session.NextFTPStep(FTPStepName::GetFile, QStringLiteral("RETR ") + path,
                                        QStringLiteral("Get file ") + path);
            },
            FTPStepName::NextData))
        return true;
    // A subdirectory: its data connection is up, "CWD" into it.
    if (DataConnectionSteps(
            line, code,
            [this, &changeDirectory, &subdirectory] { changeDirectory(Session.CurrentWorkingDirectory, subdirectory); },
            FTPStepName::NextSubData, subdirectory))
        return true;

    if (SameStep(FTPStepName::Cwd)) {
        if (code != 250)
            ErrorEnding(line, code);
        else if (EnterLocalFolder(m_EnteringPath))
            Session.NextFTPStep(FTPStepName::Pwd, QStringLiteral("PWD"),
                                QStringLiteral("Get working directory for ") + m_EnteringPath);
    } else if (SameStep(FTPStepName::Pwd)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        if (Session.DataSocket)
            Session.DataSocket->SetFileList();
        // The server's own spelling replaces the path that was sent. From now on it is the key for
        // finding the node, so it has to equal the name stored in DirList.
        Session.CurrentWorkingDirectory = QuotedPath(line);
        Session.NextFTPStep(FTPStepName::List, QStringLiteral("LIST -a"),
                            QStringLiteral("Get full directory list for ") + Session.CurrentWorkingDirectory);
    } else if (SameStep(FTPStepName::List)) {
        if (code == 150 || code == 125) {
            if (Session.DataSocket)
                Session.DataSocket->TransferAnnounced();
        } else if (code == 226) {
            // The listing has used the current port, so in active mode the first file needs
            // another one.
            if (!Session.PassiveMode)
                Session.NextDataPort();
            Session.NextFTPStep(FTPStepName::GetFileLoop, FTPStepCommand::LocalReply, QString());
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
    } else if (SameStep(FTPStepName::Size)) {
        if (!TakeSizeReply(line, code))
            return true;
        // The name is no longer in the node's list, so it is read back from the data socket.
        const QString path = Session.CurrentWorkingDirectory + QLatin1Char('/')
                             + (Session.DataSocket ? Session.DataSocket->GetFileName() : QString());
        Session.NextFTPStep(FTPStepName::GetFile, QStringLiteral("RETR ") + path, QStringLiteral("Get file ") + path);
    } else if (SameStep(FTPStepName::GetFile)) {
        // The link test comes first: a 550 for a known link must be taken here before TransferStep
        // sees it as a failed download.
        if (SkipUndeliveredLink(code) || ((code == 150 || code == 125) && !TakeTransferAnnouncement(line)))
            return true;
        TransferStep(line, code, QStringLiteral("FILEEND"), QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::FileEnd)) {
        if (!DownloadCompleted(line, code))
            return true;
        const bool filesLeft = Session.CurrentDirectoryIndex >= 0
                               && Session.CurrentDirectoryIndex < Session.DirList.size()
                               && Session.DirList[Session.CurrentDirectoryIndex].GetFileCount() >= 0;
        if (filesLeft) {
            if (!Session.PassiveMode)
                Session.NextDataPort();
            Session.NextFTPStep(FTPStepName::GetFileLoop, FTPStepCommand::LocalReply, QString());
        } else {
            Session.NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
        }
    } else if (SameStep(FTPStepName::NextSubDir)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        const qint64 index = WalkNode(FTPStepName::NextSubDir, session);
        if (index < 0)
            return true;
        Session.CurrentDirectoryIndex = index;
        // The node remembers its cursor between visits. With subdirectories a, b and c it gives c,
        // b and a on successive returns to this step, then an empty text, which sends the walk up.
        const QString sub = Session.DirList[index].GetNextSubDirectoryName();
        if (sub.isEmpty()) {
            Session.NextFTPStep(FTPStepName::Parent, QStringLiteral("CDUP"),
                                subdirectory + QStringLiteral("Handle parent directory "));
            return true;
        }
        Session.CurrentWorkingDirectory = sub;
        Session.CurrentDirectoryIndex = Session.GetCurrentDirectoryIndex(sub);
        if (!Session.PassiveMode)
            Session.NextDataPort();
        OpenDataConnection(FTPStepName::NextSubData, subdirectory);
    } else if (SameStep(FTPStepName::Parent)) {
        // RFC 959 answers "CDUP" with 200; many servers use 250.
        if (code != 250 && code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        // "CDUP" has moved the server, but CurrentWorkingDirectory still names the directory just
        // finished, so this finds the node to remove.
        const qint64 index = WalkNode(FTPStepName::Parent, session);
        if (index < 0)
            return true;
        // Read before the removal, since the node is gone after it. It serves only the status
        // text; where the walk really is comes from the "PWD" reply.
        const QString parent = Session.DirList[index].GetParentDirectoryName();
        Session.DirList.removeAt(index);
        // The top is finished after everything below it, so an empty list means that the walk is
        // complete.
        if (!Session.DirList.isEmpty()) {
            Session.NextFTPStep(FTPStepName::ParentPwd, QStringLiteral("PWD"),
                                QStringLiteral("Handle parent directory Get working directory for ") + parent);
        } else if (session) {
            EnterQuit();
        } else {
            SucceedOperation(TreeTransferEnding());
        }
    } else if (SameStep(FTPStepName::ParentPwd)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        Session.CurrentWorkingDirectory = QuotedPath(line);
        // Every directory below the top has a local folder of its own, so one folder up is the
        // parent's; the walk never leaves the folder it started in.
        const QString up = Session.UpOneLocalDirectory(Session.GetLocalDirectoryPathName());
        // With the target "/dl/", going up to "/dl/pub/" passes, while "/" ends the session, as
        // does an empty target.
        if (m_WalkTarget.isEmpty() || !up.startsWith(m_WalkTarget)) {
            Session.EndFTPSession(QStringLiteral("Error: The local folder of the directory tree was lost."));
            return true;
        }
        Session.SetLocalDirectoryPathName(up);
        // The parent's files were fetched before its subdirectories, so the walk resumes with its
        // next subdirectory and does not list it again.
        Session.NextFTPStep(FTPStepName::NextSubDir, FTPStepCommand::LocalReply, QString());
    } else {
        return false;
    }
    return true;
}
