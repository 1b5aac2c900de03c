// Starters and step machines that change the server's files: directories and permissions, SITE and
// direct commands, the transfer abort, single-file delete and rename on a logged-on session, and
// the full sessions that delete or rename a list of files.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"

#include <QDir>
#include <QFile>

namespace {

namespace T = FTPSessionTypeName;

}   // namespace

// ---- Shared ---------------------------------------------------------------------------------------

void FTPSessionEngine::RefuseOperation(const char* type, const QString& text)
{
    Session.FTPSessionType = QLatin1String(type);
    FinishOperation();
    if (Session.FTPStatusInstance)
        Session.FTPStatusInstance->Error_FTP(text);
}

void FTPSessionEngine::SingleCommandSteps(const QString& line, qint64 code, const char* step, const QString& command,
                                          const QString& statusText, bool accepted, const QString& successText,
                                          bool freeCommand)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        Session.NextFTPStep(QLatin1String(step), command, statusText);
    } else if (!SameStep(step)) {
        StrayStepEnding();
    } else if (accepted) {
        SucceedOperation(successText);
    } else if (freeCommand) {
        // Whatever a free command is answered with, its final reply keeps the conversation in
        // step; only a preliminary reply, with another still to come, gives the connection up.
        EndWithError(ErrorText(line), m_ReplyOutstanding);
    } else {
        ErrorEnding(line, code);
    }
}

// ---- Directories and permissions ------------------------------------------------------------------

void FTPSessionClass::MakeDir()
{
    m_Engine->StartLoggedOnOperation(T::MakeDir, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteMakeDirSteps(const QString& line, qint64 code)
{
    SingleCommandSteps(line, code, FTPStepName::Mkd, QStringLiteral("MKD ") + Session.ServerDirectory,
                       QStringLiteral("Create directory: ") + Session.ServerDirectory, code == 257,
                       QStringLiteral("Directory Created."));
}

void FTPSessionClass::RemoveDir()
{
    m_Engine->StartLoggedOnOperation(T::RemoveDir, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteRemoveDirSteps(const QString& line, qint64 code)
{
    SingleCommandSteps(line, code, FTPStepName::Rmd, QStringLiteral("RMD ") + Session.ServerDirectory,
                       QStringLiteral("Delete: ") + Session.ServerDirectory, code == 250,
                       QStringLiteral("Empty Directory Removed."));
}

void FTPSessionClass::ChmodSingleFile()
{
    m_Engine->StartLoggedOnOperation(T::ChmodSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteChmodSingleFileSteps(const QString& line, qint64 code)
{
    // The name leaves Files only when the command goes out.
    const bool sending = PassesBlankTest(line) && SameStep(FTPStepName::Start);
    const QString name = sending ? Session.GetNextFileName() : QString();
    SingleCommandSteps(line, code, FTPStepName::Done,
                       QStringLiteral("SITE CHMOD ") + Session.ChmodMask + QLatin1Char(' ') + name,
                       QStringLiteral("Change Mode of: ") + name + QStringLiteral(" to: ") + Session.ChmodMask,
                       code == 200, QStringLiteral("Chmod Command Complete."));
}

// ---- SITE and direct commands, abort ---------------------------------------------------------------
// A text that holds a line break or NUL never leaves: NextFTPStep refuses it and ends the operation.

void FTPSessionClass::SITECommand(const QString& text)
{
    if (!m_Engine->SocketsActive())
        return;
    m_DirectCommand = text;
    m_Engine->StartLoggedOnOperation(T::SITECommand, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteSITESteps(const QString& line, qint64 code)
{
    SingleCommandSteps(line, code, FTPStepName::Done, QStringLiteral("SITE ") + Session.m_DirectCommand,
                       QStringLiteral("Send FTP SITE command ")
                           + FTPSessionClass::ReportedCommand(Session.m_DirectCommand),
                       FTPSessionClass::IsPositiveCompletion(code), QStringLiteral("FTP SITE command complete"), true);
}

void FTPSessionClass::DirectCommand(const QString& text)
{
    if (!m_Engine->SocketsActive())
        return;
    m_DirectCommand = text;
    m_Engine->StartLoggedOnOperation(T::DirectCommand, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteDirectCommandSteps(const QString& line, qint64 code)
{
    // "NOOP" is answered locally and "FORCENOOP" sends "NOOP", as for every step.
    SingleCommandSteps(
        line, code, FTPStepName::Done, Session.m_DirectCommand,
        QStringLiteral("Send FTP Direct Command ") + FTPSessionClass::ReportedCommand(Session.m_DirectCommand),
        FTPSessionClass::IsPositiveCompletion(code), QStringLiteral("FTP Direct Command complete"), true);
}

void FTPSessionClass::AbortTransfer()
{
    if (!m_Engine->SocketsActive())
        return;
    // Nothing more of the interrupted transfer is read or sent: the data connection closes now and
    // an unfinished download is dropped, so its close can be no error either.
    DataSocket->Close();
    m_Engine->StartLoggedOnOperation(T::AbortTransfer, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteAbortTransferSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        Session.NextFTPStep(FTPStepName::Abort, QStringLiteral("ABOR"), QStringLiteral("Aborting File Transfer"));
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

bool FTPSessionEngine::DeleteFileSteps(const QString& line, qint64 code, const std::function<void()>& onDeleted)
{
    if (SameStep(FTPStepName::Type)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            Session.NextFTPStep(FTPStepName::DeleteFile, FTPStepCommand::LocalReply, QString());
    } else if (SameStep(FTPStepName::DeleteFile)) {
        const QString name = Session.GetNextFileName();
        if (Session.DataSocket)
            Session.DataSocket->PutFileName(name);
        Session.NextFTPStep(FTPStepName::Dele, QStringLiteral("DELE ") + name, QStringLiteral("Deleting ") + name);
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
    m_Engine->StartLoggedOnOperation(T::DeleteSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteDeleteSingleFileSteps(const QString& line, qint64 code)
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

void FTPSessionEngine::SendRenameFrom()
{
    const QString from = Session.GetNextFileName();
    Session.NextFTPStep(FTPStepName::To, QStringLiteral("RNFR ") + from, QStringLiteral("Renaming file.") + from);
}

bool FTPSessionEngine::RenameSteps(const QString& line, qint64 code, const std::function<void()>& onRenamed)
{
    if (SameStep(FTPStepName::To)) {
        if (code != 350) {
            ErrorEnding(line, code);
            return true;
        }
        const QString to = Session.GetNextFileName();
        Session.NextFTPStep(FTPStepName::Done, QStringLiteral("RNTO ") + to, QStringLiteral(" to: ") + to);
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
        m_Engine->RefuseOperation(T::RenameSingleFile,
                                  QStringLiteral("Error: A rename needs the new and the old name."));
        return;
    }
    m_Engine->StartLoggedOnOperation(T::RenameSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply, QString());
}

void FTPSessionEngine::ExecuteRenameSingleFileSteps(const QString& line, qint64 code)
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

void FTPSessionEngine::DeleteLocalFile(const QFileInfo& item)
{
    if (item.filePath().isEmpty())
        return;
    if (item.isDir() && !item.isSymLink())
        QDir().rmdir(item.absoluteFilePath());
    else if (item.exists() || item.isSymLink())
        QFile::remove(item.absoluteFilePath());
}

// ---- Full sessions: delete and rename a list of files --------------------------------------------------

void FTPSessionEngine::SendTransferType()
{
    Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + Session.FTPTransferType,
                        QStringLiteral("Change transfer type."));
}

bool FTPSessionEngine::FileLoopSteps(const QString& line, qint64 code)
{
    if (LogonSteps(line, code, true,
                   [this] { Session.NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString()); }))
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

void FTPSessionEngine::NextInFileLoop()
{
    if (Session.GetFileCount() < 0) {
        EnterQuit();
        return;
    }
    if (!Session.PassiveMode)
        Session.NextDataPort();
    Session.NextFTPStep(FTPStepName::Loop, FTPStepCommand::LocalReply, QString());
}

void FTPSessionClass::StartDeleteFile()
{
    m_Engine->OpenControlConnection(T::DeleteFile, QStringLiteral("Start Delete File Sequence"), false);
}

void FTPSessionEngine::ExecuteDeleteFileSteps(const QString& line, qint64 code)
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
        m_Engine->RefuseOperation(T::RenameFile,
                                  QStringLiteral("Error: The rename list must hold pairs of names (new name, "
                                                 "then old name); it holds %1.")
                                      .arg(Files.size()));
        return;
    }
    m_Engine->OpenControlConnection(T::RenameFile, QStringLiteral("Start Rename File Sequence"), false);
}

void FTPSessionEngine::ExecuteRenameFileSteps(const QString& line, qint64 code)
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
            Session.NextFTPStep(FTPStepName::From, FTPStepCommand::LocalReply, QString());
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
