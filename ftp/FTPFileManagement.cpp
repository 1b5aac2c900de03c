// Starters and step machines that change the server's files: directories and permissions, SITE and
// direct commands, the transfer abort, single-file delete and rename on a logged-on session, and
// the full sessions that delete or rename a list of files.

#include "ftp/FTPSessionClass.h"

#include "ftp/FTPDataSocket.h"

#include <QDir>
#include <QFile>

namespace {

namespace T = FTPSessionTypeName;

} // namespace

// ---- Shared ---------------------------------------------------------------------------------------

void FTPSessionClass::RefuseOperation(const char* type, const QString& text)
{
    FTPSessionType = QLatin1String(type);
    FinishOperation();
    if (FTPStatusInstance)
        FTPStatusInstance->Error_FTP(text);
}

void FTPSessionClass::SingleCommandSteps(const QString& line, qint64 code, const char* step, const QString& command,
                                         const QString& statusText, bool accepted, const QString& successText,
                                         bool freeCommand)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        NextFTPStep(QLatin1String(step), command, statusText);
    } else if (!SameStep(step)) {
        StrayStepEnding();
    } else if (accepted) {
        SucceedOperation(successText);
    } else if (freeCommand) {
        // Whatever a free command is answered with, its final reply keeps the conversation in
        // step; only a preliminary reply, with another still to come, gives the connection up.
        EndWithError(QStringLiteral("Error: ") + line + QLatin1Char('\n') + BufferText(), m_ReplyOutstanding);
    } else {
        ErrorEnding(line, code);
    }
}

// ---- Directories and permissions ------------------------------------------------------------------

void FTPSessionClass::MakeDir()
{
    StartLoggedOnOperation(T::MakeDir, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteMakeDirSteps(const QString& line, qint64 code)
{
    SingleCommandSteps(line, code, FTPStepName::Mkd, QStringLiteral("MKD ") + ServerDirectory,
                       QStringLiteral("Create directory: ") + ServerDirectory, code == 257,
                       QStringLiteral("Directory Created."));
}

void FTPSessionClass::RemoveDir()
{
    StartLoggedOnOperation(T::RemoveDir, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteRemoveDirSteps(const QString& line, qint64 code)
{
    SingleCommandSteps(line, code, FTPStepName::Rmd, QStringLiteral("RMD ") + ServerDirectory, QStringLiteral("Delete: ") + ServerDirectory,
                       code == 250, QStringLiteral("Empty Directory Removed."));
}

void FTPSessionClass::ChmodSingleFile()
{
    StartLoggedOnOperation(T::ChmodSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteChmodSingleFileSteps(const QString& line, qint64 code)
{
    // The name leaves Files only when the command goes out.
    const bool sending = PassesBlankTest(line) && SameStep(FTPStepName::Start);
    const QString name = sending ? GetNextFileName() : QString();
    SingleCommandSteps(line, code, FTPStepName::Done, QStringLiteral("SITE CHMOD ") + ChmodMask + QLatin1Char(' ') + name,
                       QStringLiteral("Change Mode of: ") + name + QStringLiteral(" to: ") + ChmodMask, code == 200,
                       QStringLiteral("Chmod Command Complete."));
}

// ---- SITE and direct commands, abort ---------------------------------------------------------------
// A text that holds a line break or NUL never leaves: NextFTPStep refuses it and ends the operation.

void FTPSessionClass::SITECommand(const QString& text)
{
    if (!SocketsActive())
        return;
    m_DirectCommand = text;
    StartLoggedOnOperation(T::SITECommand, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteSITESteps(const QString& line, qint64 code)
{
    SingleCommandSteps(line, code, FTPStepName::Done, QStringLiteral("SITE ") + m_DirectCommand, ReportedCommand(m_DirectCommand),
                       IsPositiveCompletion(code), QStringLiteral("FTP SITE command complete"), true);
}

void FTPSessionClass::DirectCommand(const QString& text)
{
    if (!SocketsActive())
        return;
    m_DirectCommand = text;
    StartLoggedOnOperation(T::DirectCommand, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteDirectCommandSteps(const QString& line, qint64 code)
{
    // "NOOP" is answered locally and "FORCENOOP" sends "NOOP", as for every step.
    SingleCommandSteps(line, code, FTPStepName::Done, m_DirectCommand, ReportedCommand(m_DirectCommand),
                       IsPositiveCompletion(code), QStringLiteral("FTP Direct Command complete"),
                       true);
}

void FTPSessionClass::AbortTransfer()
{
    if (!SocketsActive())
        return;
    // Nothing more of the interrupted transfer is read or sent: the data connection closes now and
    // an unfinished download is dropped, so its close can be no error either.
    DataSocket->Close();
    StartLoggedOnOperation(T::AbortTransfer, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteAbortTransferSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        NextFTPStep(FTPStepName::Abort, QStringLiteral("ABOR"), QStringLiteral("Aborting File Transfer"));
    } else if (SameStep(FTPStepName::Abort)) {
        // The interrupted transfer may still announce itself (1xx) and is closed with 426; the
        // answer to "ABOR" follows: 226 when a transfer was stopped, 225 when none was left.
        if (code == 426 || (code >= 100 && code < 200))
            return;
        if (code == 225 || code == 226)
            SucceedOperation(QStringLiteral("Transfer Aborted"));
        else
            ErrorEnding(line, code);
    } else {
        StrayStepEnding();
    }
}

// ---- Delete and rename, one file on a logged-on session ----------------------------------------------

bool FTPSessionClass::DeleteFileSteps(const QString& line, qint64 code, const std::function<void()>& onDeleted)
{
    if (SameStep(FTPStepName::Type)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            NextFTPStep(FTPStepName::DeleteFile, FTPStepCommand::LocalReply, QString());
    } else if (SameStep(FTPStepName::DeleteFile)) {
        const QString name = GetNextFileName();
        if (DataSocket)
            DataSocket->PutFileName(name);
        NextFTPStep(FTPStepName::Dele, QStringLiteral("DELE ") + name, QStringLiteral("Deleting ") + name);
    } else if (SameStep(FTPStepName::Dele)) {
        if (code != 250)
            ErrorEnding(line, code);
        else
            onDeleted();
    } else {
        return false;
    }
    return true;
}

void FTPSessionClass::DeleteSingleFile()
{
    StartLoggedOnOperation(T::DeleteSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteDeleteSingleFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    // The delete opens a data connection and sets the transfer type first, although nothing
    // travels on that connection.
    if (SameStep(FTPStepName::Start)) {
        OpenDataConnection();
        return;
    }
    if (DataConnectionSteps(line, code, [this] { SendTransferType(); }))
        return;
    if (!DeleteFileSteps(line, code, [this] { SucceedOperation(QStringLiteral("File has been deleted.")); }))
        StrayStepEnding();
}

void FTPSessionClass::SendRenameFrom()
{
    const QString from = GetNextFileName();
    NextFTPStep(FTPStepName::To, QStringLiteral("RNFR ") + from, QStringLiteral("Renaming file.") + from);
}

bool FTPSessionClass::RenameSteps(const QString& line, qint64 code, const std::function<void()>& onRenamed)
{
    if (SameStep(FTPStepName::To)) {
        if (code != 350) {
            ErrorEnding(line, code);
            return true;
        }
        const QString to = GetNextFileName();
        NextFTPStep(FTPStepName::Done, QStringLiteral("RNTO ") + to, QStringLiteral(" to: ") + to);
    } else if (SameStep(FTPStepName::Done)) {
        if (code != 250)
            ErrorEnding(line, code);
        else
            onRenamed();
    } else {
        return false;
    }
    return true;
}

void FTPSessionClass::RenameSingleFile()
{
    // "RNFR" without an "RNTO" to follow would leave the server waiting for the new name.
    if (Files.size() < 2) {
        RefuseOperation(T::RenameSingleFile, QStringLiteral("Error: A rename needs the new and the old name."));
        return;
    }
    StartLoggedOnOperation(T::RenameSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::ExecuteRenameSingleFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        SendRenameFrom();
        return;
    }
    if (!RenameSteps(line, code, [this] { SucceedOperation(QStringLiteral("File Rename Complete.")); }))
        StrayStepEnding();
}

void FTPSessionClass::DeleteLocalFile(const QFileInfo& item)
{
    if (item.filePath().isEmpty())
        return;
    if (item.isDir() && !item.isSymLink())
        QDir().rmdir(item.absoluteFilePath());
    else if (item.exists() || item.isSymLink())
        QFile::remove(item.absoluteFilePath());
}

// ---- Full sessions: delete and rename a list of files --------------------------------------------------

void FTPSessionClass::SendTransferType()
{
    NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + FTPTransferType, QStringLiteral("Change transfer type."));
}

bool FTPSessionClass::FileLoopSteps(const QString& line, qint64 code)
{
    if (LogonSteps(line, code, true, [this] { NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString()); }))
        return true;
    if (SameStep(FTPStepName::Loop)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            OpenDataConnection();
        return true;
    }
    return DataConnectionSteps(line, code, [this] { SendTransferType(); });
}

void FTPSessionClass::NextInFileLoop()
{
    if (GetFileCount() < 0) {
        EnterQuit();
        return;
    }
    if (!PassiveMode)
        NextDataPort();
    NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::StartDeleteFile()
{
    OpenControlConnection(T::DeleteFile, QStringLiteral("Start Delete File Sequence"), false);
}

void FTPSessionClass::ExecuteDeleteFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    // Names leave the list last-added first, one pass each.
    if (FileLoopSteps(line, code) || DeleteFileSteps(line, code, [this] { NextInFileLoop(); }))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(QStringLiteral("File has been deleted."));
    else
        StrayStepEnding();
}

void FTPSessionClass::StartRenameFile()
{
    // Every pass takes a pair: with a name short, the last pass would rename a file to nothing.
    if (Files.isEmpty() || Files.size() % 2 != 0) {
        RefuseOperation(T::RenameFile, QStringLiteral("Error: The rename list must hold pairs of names (new name, "
                                                      "then old name); it holds %1.")
                                           .arg(Files.size()));
        return;
    }
    OpenControlConnection(T::RenameFile, QStringLiteral("Start Rename File Sequence"), false);
}

void FTPSessionClass::ExecuteRenameFileSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    // Pairs leave the list last-added first, one pass each.
    if (FileLoopSteps(line, code))
        return;
    if (SameStep(FTPStepName::Type)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            NextFTPStep(FTPStepName::From, FTPStepCommand::LocalReply, QString());
        return;
    }
    if (SameStep(FTPStepName::From)) {
        SendRenameFrom();
        return;
    }
    if (RenameSteps(line, code, [this] { NextInFileLoop(); }))
        return;
    if (SameStep(FTPStepName::Quit))
        QuitEnding(QStringLiteral("File Rename Complete."));
    else
        StrayStepEnding();
}
