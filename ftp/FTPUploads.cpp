// Starters and step machines of the uploads: one file (also resumed), queued files in a session of
// their own, and a local folder tree on a logged-on session or in a session of its own, with the
// walk of the local tree that the tree uploads send.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"
#include "ftp/FTPLocalFiles.h"

#include <QDir>
#include <QPointer>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

// ---- Shared steps --------------------------------------------------------------------------------

bool FTPSessionEngine::ReadyToUpload(const QString& name)
{
    if (!Session.DataSocket) {
        EndWithError(QStringLiteral("Connection Lost."), true);
        return false;
    }
    // Checked before the server is asked for anything, as the local file is.
    return !RefuseUnsendable(QStringLiteral("STOR ") + name);
}

bool FTPSessionEngine::OpenUpload(const QString& name, const QString& path)
{
    return ReadyToUpload(name) && Session.DataSocket->OpenUploadSource(path, name);
}

QString FTPSessionEngine::UploadNameRefusal(const QString& name)
{
    // A queued name is a file of the local folder: with a path in it, it would read a file
    // elsewhere and name another place on the server.
    if (FTPSessionClass::IsPlainFileName(name))
        return QString();
    return QStringLiteral("Error: A queued upload name must be a plain file name, not \"")
           + FTPSessionClass::ShownName(name) + QStringLiteral("\".");
}

bool FTPSessionEngine::RefuseUploadNames(const char* type, const QStringList& names)
{
    for (const QString& name : names) {
        const QString refusal = UploadNameRefusal(name);
        if (!refusal.isEmpty()) {
            RefuseOperation(type, refusal);
            return true;
        }
    }
    return false;
}

bool FTPSessionEngine::OpenNextUpload()
{
    const QString name = Session.GetNextFileName();
    const QString refusal = UploadNameRefusal(name);
    if (!refusal.isEmpty()) {
        Session.EndFTPSession(refusal);
        return false;
    }
    return OpenUpload(name, Session.GetLocalDirectoryPathName() + name);
}

bool FTPSessionEngine::StoreStep(const QString& line, qint64 code, const std::function<void()>& onStored)
{
    if (!SameStep(FTPStepName::Stor))
        return false;
    if (code == 150 || code == 125) {
        if (Session.DataSocket)
            Session.DataSocket->TransferAnnounced();   // the bytes start to flow
    } else if (code == 226 || code == 250) {
        if (!Session.DataSocket || !Session.DataSocket->UploadSent()) {
            Session.EndFTPSession(
                QStringLiteral("Error: The server ended the transfer before the whole file was sent."));
            return true;
        }
        onStored();
    } else {
        ErrorEnding(line, code);
    }
    return true;
}

// ---- Single file and restarted upload ------------------------------------------------------------

void FTPSessionClass::PutSingleFile()
{
    if (!Files.isEmpty() && m_Engine->RefuseUploadNames(FTPSessionTypeName::PutSingleFile, {Files.last()}))
        return;
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::PutSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Put Single File Command"));
}

void FTPSessionClass::RestartPutSingleFile()
{
    if (!Files.isEmpty() && m_Engine->RefuseUploadNames(FTPSessionTypeName::RestartPutSingleFile, {Files.last()}))
        return;
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::RestartPutSingleFile, FTPStepName::Start,
                                     FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Restart Put Single File Command"));
}

void FTPSessionEngine::ExecutePutSingleFileSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    const bool restart =
        Session.FTPSessionType.compare(QLatin1String(FTPSessionTypeName::RestartPutSingleFile), Qt::CaseInsensitive)
        == 0;
    const auto store = [this] {
        const QString name = Session.DataSocket ? Session.DataSocket->GetFileName() : QString();
        Session.NextFTPStep(FTPStepName::Stor, QStringLiteral("STOR ") + name, QStringLiteral("Send file ") + name);
    };
    if (SameStep(FTPStepName::Start)) {
        // An offset counts bytes only in binary mode.
        Session.NextFTPStep(FTPStepName::Type,
                            QStringLiteral("TYPE ") + (restart ? QStringLiteral("I") : Session.FTPTransferType),
                            QStringLiteral("Change transfer type."));
    } else if (SameStep(FTPStepName::Type)) {
        if (code != 200)
            ErrorEnding(line, code);
        else if (OpenNextUpload())
            OpenDataConnection();
    } else if (DataConnectionSteps(line, code, [this, restart, &store] {
                   if (!restart) {
                       store();
                       return;
                   }
                   const QString name = Session.DataSocket ? Session.DataSocket->GetFileName() : QString();
                   Session.NextFTPStep(FTPStepName::Size, QStringLiteral("SIZE ") + name, QStringLiteral("Send file "));
               })) {
        return;
    } else if (restart && SameStep(FTPStepName::Size)) {
        if (code != 213) {
            ErrorEnding(line, code);
            return;
        }
        // Read as every SIZE reply is read; anything else could append at a wrong place.
        const qint64 offset = SizeReplyValue(line);
        if (offset < 0) {
            Session.EndFTPSession(QStringLiteral("Error: The size of the server's file cannot be read: ")
                                  + FTPSessionClass::ShownServerLines(line));
            return;
        }
        if (!Session.DataSocket || !Session.DataSocket->SetRestartPosition(offset)) {
            Session.EndFTPSession(
                QStringLiteral("Error: The server's file is larger than the local file ")
                + FTPSessionClass::ShownName(Session.DataSocket ? Session.DataSocket->GetFileName() : QString())
                + QLatin1Char('.'));
            return;
        }
        Session.RestartByteCount = offset;
        Session.NextFTPStep(FTPStepName::Rest, QStringLiteral("REST ") + QString::number(Session.RestartByteCount),
                            QStringLiteral("Send file "));
    } else if (restart && SameStep(FTPStepName::Rest)) {
        if (code != 350)
            ErrorEnding(line, code);
        else
            store();
    } else if (!StoreStep(line, code, [this] { SucceedOperation(QStringLiteral("File Transfer Complete.")); })) {
        StrayStepEnding();
    }
}

void FTPSessionEngine::ExecuteRestartPutSingleFileSteps(const QString& line, qint64 code)
{
    // The steps of the single-file upload with "SIZE" and "REST" before "STOR".
    ExecutePutSingleFileSteps(line, code);
}

// ---- Queued files in a session of their own ------------------------------------------------------

void FTPSessionClass::StartPutFile()
{
    if (m_Engine->RefuseUploadNames(FTPSessionTypeName::PutFile, Files))
        return;
    m_Engine->OpenControlConnection(FTPSessionTypeName::PutFile, QStringLiteral("Start Put File Sequence"), false);
}

void FTPSessionEngine::ExecutePutFileSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (LogonSteps(line, code, true, [this] {
            Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + Session.FTPTransferType,
                                QStringLiteral("Change transfer type."));
        }))
        return;
    if (SameStep(FTPStepName::Type)) {
        // The server's answer, and between two files the local reply: the type is sent once.
        if (code != 200)
            ErrorEnding(line, code);
        else
            Session.NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString());
    } else if (SameStep(FTPStepName::Loop)) {
        // Names leave the queue last-queued first.
        if (code != 200)
            ErrorEnding(line, code);
        else if (OpenNextUpload())
            OpenDataConnection();
    } else if (DataConnectionSteps(line, code, [this] {
                   const QString name = Session.DataSocket ? Session.DataSocket->GetFileName() : QString();
                   Session.NextFTPStep(FTPStepName::Stor, QStringLiteral("STOR ") + name,
                                       QStringLiteral("Send file ") + name);
               })) {
        return;
    } else if (StoreStep(line, code, [this] {
                   if (Session.GetFileCount() < 0) {
                       EnterQuit();
                       return;
                   }
                   if (!Session.PassiveMode)
                       Session.NextDataPort();
                   Session.NextFTPStep(FTPStepName::Type, FTPStepCommand::LocalReply, QString());
               })) {
        return;
    } else if (SameStep(FTPStepName::Quit)) {
        QuitEnding(QStringLiteral("File Transfer Complete."));
    } else {
        StrayStepEnding();
    }
}

// ---- The local folder walk -----------------------------------------------------------------------

namespace {

// What a walk leaves out: the path, and why.
using Skipped = QList<std::pair<QString, QString>>;

// Whether the folder's entries can be listed and reached. Asked of the system by trying, with the
// identity that the reads themselves use, not by its permission bits.
bool canReadFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    DIR* folder = ::opendir(native.constData());
    if (!folder)
        return false;
    ::closedir(folder);
    return ::faccessat(AT_FDCWD, native.constData(), X_OK, AT_EACCESS) == 0;
}

// Appends the item at path (and below a folder, everything it holds) to walk; notes what it
// leaves out. What the path is decides, not what its folder's listing said it was.
void walkItem(const QString& path, const QString& name, bool top, QList<FTPLocalEntry>& walk, Skipped& skipped)
{
    // A link could lead outside the folder or back into it: only the folder the caller named is
    // taken even when it is reached through one; a link below it is left out.
    // A file is opened here to see that it can be read, and again when the upload comes to it.
    const FTPLocalFiles::Kind kind = FTPLocalFiles::ReadableKind(path, top);
    if (kind == FTPLocalFiles::Kind::Folder) {
        // Sent, a folder that cannot be read would arrive empty: it is left out whole, and said so.
        if (!canReadFolder(path)) {
            skipped.append({path, QStringLiteral("a folder that cannot be read")});
            return;
        }
        walk.append({FTPLocalEntry::Folder, name, QString()});
        const QStringList entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
        for (const QString& entry : entries)
            walkItem(folder + entry, entry, false, walk, skipped);
        walk.append({FTPLocalEntry::EndOfFolder, name, QString()});
        return;
    }
    if (kind == FTPLocalFiles::Kind::File)
        walk.append({FTPLocalEntry::File, name, path});
    else
        skipped.append({path, FTPLocalFiles::SkipReason(kind)});
}

}   // namespace

bool FTPSessionClass::GetFiles(const QString&, const QString& path)
{
    const QFileInfo item(path);
    if (path.isEmpty() || !item.exists()) {
        EndFTPSession(QStringLiteral("Cannot find this path: ") + path);
        return false;
    }
    Skipped skipped;
    walkItem(QDir::cleanPath(item.absoluteFilePath()), QDir(path).dirName(), true, LocalWalk, skipped);
    for (const auto& [name, reason] : std::as_const(skipped))
        m_Engine->ReportSkipped(name, reason);
    return true;
}

void FTPSessionClass::AddFile(const QFileInfo& item) { FileFolderItems.append(item); }

QFileInfo FTPSessionClass::GetNextFolderItem()
{
    return FileFolderItems.isEmpty() ? QFileInfo() : FileFolderItems.takeLast();
}

bool FTPSessionEngine::WalkLocalFolder()
{
    // The walk belongs to this upload alone; nothing of an earlier one stays in it.
    Session.LocalWalk.clear();
    m_SkippedEntries = 0;
    const QString top = Session.GetLocalDirectoryPathName();
    if (QFileInfo(top).exists() && !QFileInfo(top).isDir()) {
        Session.EndFTPSession(QStringLiteral("Not a folder: ") + top);
        return false;
    }
    if (QFileInfo(top).isDir() && !canReadFolder(top)) {
        // Nothing of it could be sent: an upload of nothing is no success.
        Session.EndFTPSession(QStringLiteral("Cannot read this folder: ") + top);
        return false;
    }
    if (!Session.GetFiles(QString(), top))
        return false;
    // Entry 0 is the top folder itself: its contents go to the server's directory. On a logged-on
    // session its own end is not handled either, so that the session stays where it started.
    const bool session =
        Session.FTPSessionType.compare(QLatin1String(FTPSessionTypeName::PutDir), Qt::CaseInsensitive) == 0;
    Session.FileCount = Session.LocalWalk.size() - (session ? 1 : 2);
    Session.CurrentFileIndex = 1;
    return true;
}

// ---- Tree uploads --------------------------------------------------------------------------------

void FTPSessionClass::PutDir()
{
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::PutDirImmediate, FTPStepName::GetFiles,
                                     FTPStepCommand::LocalReply, QStringLiteral("Start Put Directory Sequence"));
}

void FTPSessionClass::StartPutDir()
{
    // The local tree is walked before anything goes to the server.
    FTPSessionType = QLatin1String(FTPSessionTypeName::PutDir);
    NT = false;
    IgnoreCancel = false;
    if (!m_Engine->WalkLocalFolder())
        return;
    m_Engine->OpenControlConnection(FTPSessionTypeName::PutDir, QStringLiteral("Start Put Directory Sequence"), false);
}

void FTPSessionEngine::ExecutePutDirImmediateSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep(FTPStepName::GetFiles)) {
        if (WalkLocalFolder())
            Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + Session.FTPTransferType,
                                QStringLiteral("Change transfer type."));
    } else if (!TreeUploadSteps(line, code, [this] { SucceedOperation(TreeTransferEnding()); })) {
        StrayStepEnding();
    }
}

void FTPSessionEngine::ExecutePutDirSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    const QString top = Session.GetServerDirectoryPathName();
    if (LogonSteps(line, code, false, [this, &top] {
            m_MadeFolder = false;
            Session.NextFTPStep(FTPStepName::ServerDir, QStringLiteral("CWD ") + top,
                                QStringLiteral("Change directory to: ") + top);
        }))
        return;
    if (EnterRemoteFolder(line, code, FTPStepName::ServerDir, FTPStepName::MakeTopDir, top, [this] {
            Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + Session.FTPTransferType,
                                QStringLiteral("Change transfer type."));
        }))
        return;
    if (TreeUploadSteps(line, code, [this] { EnterQuit(); }))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(TreeTransferEnding());
    else
        StrayStepEnding();
}

bool FTPSessionEngine::EnterRemoteFolder(const QString& line, qint64 code, const char* cwdStep, const char* mkdStep,
                                         const QString& name, const std::function<void()>& onEntered)
{
    if (SameStep(cwdStep)) {
        if (code == 250) {
            onEntered();
        } else if (code == 550 && !m_MadeFolder) {
            // Taken as missing: made, then entered again. Refused after it was made, it stays refused.
            Session.NextFTPStep(QLatin1String(mkdStep), QStringLiteral("MKD ") + name,
                                QStringLiteral("Create directory: ") + name);
        } else {
            ErrorEnding(line, code);
        }
        return true;
    }
    if (SameStep(mkdStep)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        m_MadeFolder = true;
        Session.NextFTPStep(QLatin1String(cwdStep), QStringLiteral("CWD ") + name,
                            QStringLiteral("Change directory to: ") + name);
        return true;
    }
    return false;
}

bool FTPSessionEngine::TakeTreeTurn(const std::function<void()>& onDone)
{
    // A loop, not a step per skipped file: a long run of them nests no deeper.
    const QPointer<FTPSessionClass> self(&Session);
    for (;;) {
        const qint64 index = Session.CurrentFileIndex;
        if (index > Session.FileCount || index < 0 || index >= Session.LocalWalk.size()) {
            onDone();
            return false;
        }
        const FTPLocalEntry entry = Session.LocalWalk.at(index);
        if (entry.kind != FTPLocalEntry::File)
            return true;
        if (!ReadyToUpload(entry.name))
            return false;
        FTPLocalFiles::Opened opened = FTPLocalFiles::OpenForUpload(entry.path, false);
        if (opened.file) {
            Session.DataSocket->SetUploadSource(std::move(opened.file), entry.name);
            return true;
        }
        // Gone, or no longer a file that can be read, since the walk: the rest of the tree goes.
        ReportSkipped(entry.path, FTPLocalFiles::SkipReason(opened.kind));
        if (!self || !m_OperationRunning)
            return false;   // the report let events run, and one of them ended the operation
        ++Session.CurrentFileIndex;
    }
}

bool FTPSessionEngine::TreeUploadSteps(const QString& line, qint64 code, const std::function<void()>& onDone)
{
    const auto next = [this] { Session.NextFTPStep(FTPStepName::Next, FTPStepCommand::LocalReply, QString()); };
    const auto entryDone = [this, &next] {
        ++Session.CurrentFileIndex;
        next();
    };
    const auto sendFile = [this] { Session.NextFTPStep(FTPStepName::SendFile, FTPStepCommand::LocalReply, QString()); };
    const bool inRange = Session.CurrentFileIndex >= 0 && Session.CurrentFileIndex < Session.LocalWalk.size();
    const FTPLocalEntry entry = inRange ? Session.LocalWalk.at(Session.CurrentFileIndex) : FTPLocalEntry();

    if (SameStep(FTPStepName::Type)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            next();
    } else if (SameStep(FTPStepName::Next)) {
        if (Session.CurrentFileIndex > Session.FileCount || !inRange)
            onDone();
        else
            Session.NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString());
    } else if (SameStep(FTPStepName::Loop)) {
        // Every entry is offered a data connection; a file's local file is opened before that.
        if (code != 200)
            ErrorEnding(line, code);
        else if (TakeTreeTurn(onDone))
            OpenDataConnection();
    } else if (SameStep(FTPStepName::Pasv)) {
        // Only a file connects, once it is its turn.
        if (code != 227) {
            ErrorEnding(line, code);
            return true;
        }
        Session.PassivePort = Session.CalculatePassivePort(line);
        sendFile();
    } else if (DataConnectionSteps(line, code, sendFile)) {
        return true;
    } else if (SameStep(FTPStepName::SendFile)) {
        if (code != 200) {
            ErrorEnding(line, code);
        } else if (entry.kind == FTPLocalEntry::EndOfFolder) {
            Session.NextFTPStep(FTPStepName::UpDir, QStringLiteral("CDUP"),
                                QStringLiteral("Going up one directory level."));
        } else if (entry.kind == FTPLocalEntry::Folder) {
            m_MadeFolder = false;
            Session.NextFTPStep(FTPStepName::UserDir, QStringLiteral("CWD ") + entry.name,
                                QStringLiteral("Change directory to: ") + entry.name);
        } else if (!Session.PassiveMode || Session.SetPassivePort(Session.PassivePort)) {
            Session.NextFTPStep(FTPStepName::Stor, QStringLiteral("STOR ") + entry.name,
                                QStringLiteral("Send file ") + entry.name);
        }
    } else if (SameStep(FTPStepName::UpDir)) {
        // RFC 959 answers "CDUP" with 200; many servers use 250.
        if (code != 250 && code != 200)
            ErrorEnding(line, code);
        else
            entryDone();
    } else if (EnterRemoteFolder(line, code, FTPStepName::UserDir, FTPStepName::MakeDir, entry.name, entryDone)) {
        return true;
    } else if (StoreStep(line, code, [this, &entryDone] {
                   if (!Session.PassiveMode)
                       Session.NextDataPort();
                   entryDone();
               })) {
        return true;
    } else {
        return false;
    }
    return true;
}
