// Starters and step machines: log-on, log-off, directory navigation, listing and single-file
// download on a logged-on session.

#include "ftp/FTPSessionClass.h"

#include "ftp/FTPDataSocket.h"

namespace {

QString textBetweenFirstQuotes(const QString& line)
{
    const qsizetype first = line.indexOf(QLatin1Char('"'));
    if (first < 0)
        return QString();
    const qsizetype second = line.indexOf(QLatin1Char('"'), first + 1);
    return second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
}

} // namespace

// ---- Shared helpers ------------------------------------------------------------------------------

bool FTPSessionClass::PassesBlankTest(const QString& line)
{
    return !line.isEmpty() && line.at(0) != QLatin1Char(' ') && line.size() >= 4 && line.at(3) == QLatin1Char(' ');
}

bool FTPSessionClass::PassesDashTest(const QString& line)
{
    return !line.isEmpty() && line.at(0) != QLatin1Char(' ') && !(line.size() >= 4 && line.at(3) == QLatin1Char('-'));
}

bool FTPSessionClass::SameStep(const char* step) const
{
    return CurrentFTPStep.compare(QLatin1String(step), Qt::CaseInsensitive) == 0;
}

void FTPSessionClass::ErrorEnding(const QString& line, qint64 code, bool carriageReturn)
{
    const QString text = QStringLiteral("Error: ") + line + (carriageReturn ? QStringLiteral("\r") : QStringLiteral("\n"))
        + BufferText();
    // A refusal of the command just sent leaves the conversation in step; any other surprise is
    // a protocol error after which no later reply can be trusted.
    const bool refusal = code >= 400 && code <= 599;
    EndWithError(text, !refusal || m_ReplyOutstanding);
}

void FTPSessionClass::StrayStepEnding()
{
    EndWithError(QStringLiteral("Unknown error during (") + CurrentFTPStep + QStringLiteral(")."), true);
}

void FTPSessionClass::SucceedOperation(const QString& text)
{
    FinishOperation();
    if (FTPStatusInstance)
        FTPStatusInstance->Successful_FTP(text);
}

bool FTPSessionClass::StartLoggedOnOperation(const char* type, const QString& firstStep, const QString& firstCommand,
                                             const QString& statusText)
{
    if (!SocketsActive())
        return false;
    FTPSessionType = QLatin1String(type);
    NT = false;
    // Set up before the first step: its reports let events run, and a reply handled meanwhile
    // must find the operation in place.
    Buffer.clear();
    m_MultiLineCode.clear();
    IgnoreCancel = true;
    m_WaitingForTransferEnd = false;
    m_OperationRunning = true;
    ResetConnectionTimer();
    NextFTPStep(firstStep, firstCommand, statusText);
    return true;
}

// ---- Log-on and log-off --------------------------------------------------------------------------

void FTPSessionClass::Logon()
{
    FTPSessionType = QLatin1String(FTPSessionTypeName::Logon);
    NT = false;
    Buffer.clear();
    m_MultiLineCode.clear();
    IgnoreCancel = true;
    m_LoggedOn = false;
    m_DataProtection = false;
    m_WaitingForTransferEnd = false;
    m_TlsHandshaking = false;
    ReplaceSockets();
    if (FTPS)
        CommandSocket->setSslConfiguration(TlsConfiguration());
    m_OperationRunning = true;
    m_ReplyOutstanding = true;   // the server owes its greeting
    ResetConnectionTimer();
    if (!NextFTPStep(QStringLiteral("CONNECT"), QString(),
                     QStringLiteral("Connecting to ") + ServerAddress
                         + QStringLiteral(". Please be patient, this takes a few seconds.")))
        return;
    if (CommandSocket)
        CommandSocket->connectToHost(ServerAddress, quint16(CommandPort));
}

void FTPSessionClass::ExecuteLogonSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep("CONNECT")) {
        if (code != 220 && code != 530) {
            ErrorEnding(line, code);
            return;
        }
        if (line.contains(QLatin1String("Microsoft"), Qt::CaseInsensitive))
            NT = true;
        if (FTPS)
            NextFTPStep(QStringLiteral("AUTH"), QStringLiteral("AUTH TLS"), QStringLiteral("\"Sending AUTH\""));
        else
            NextFTPStep(QStringLiteral("USER"), QStringLiteral("USER ") + ServerUserID, QStringLiteral("Send UserID"));
    } else if (SameStep("AUTH")) {
        if (code != 234) {
            ErrorEnding(line, code, true);
            return;
        }
        if (!m_TlsHandshaking && CommandSocket)
            StartControlTls();   // the end of the handshake sends "PBSZ 0"
    } else if (SameStep("PBSZ")) {
        if (code != 200) {
            ErrorEnding(line, code, true);
            return;
        }
        NextFTPStep(QStringLiteral("PROT"), QStringLiteral("PROT P"), QStringLiteral("Sending PROT"));
    } else if (SameStep("PROT")) {
        // Without "PROT P" the data would travel in the clear: a refusal ends the log-on.
        if (code != 200) {
            ErrorEnding(line, code, true);
            return;
        }
        m_DataProtection = true;
        NextFTPStep(QStringLiteral("USER"), QStringLiteral("USER ") + ServerUserID, QStringLiteral("Send UserID"));
    } else if (SameStep("USER")) {
        if (code != 331) {
            ErrorEnding(line, code);
            return;
        }
        NextFTPStep(QStringLiteral("PASS"), QStringLiteral("PASS ") + ServerPassword, QStringLiteral("Send Password"));
    } else if (SameStep("PASS")) {
        if (code != 230) {
            ErrorEnding(line, code);
            return;
        }
        m_LoggedOn = true;
        SucceedOperation(QStringLiteral("Connected to Quorvane server."));
    }
}

void FTPSessionClass::Logoff()
{
    StartLoggedOnOperation(FTPSessionTypeName::Logoff, QStringLiteral("QUIT"), QStringLiteral("QUIT"),
                           QStringLiteral("Send Logoff Command"));
}

void FTPSessionClass::ExecuteLogoffSteps(const QString& line, qint64)
{
    if (!PassesDashTest(line))
        return;
    if (!SameStep("QUIT")) {
        StrayStepEnding();
        return;
    }
    TakeReceived();
    m_LoggedOn = false;
    m_DataProtection = false;
    EndFTPSession(QStringLiteral("Logoff Complete."));
}

// ---- Directory navigation ------------------------------------------------------------------------

void FTPSessionClass::ChangeDir()
{
    StartLoggedOnOperation(FTPSessionTypeName::ChangeDir, QStringLiteral("START"), QStringLiteral("NOOP"),
                           QStringLiteral("Send Change Directory Command"));
}

void FTPSessionClass::ExecuteChangeDirSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep("START")) {
        NextFTPStep(QStringLiteral("CWD"), QStringLiteral("CWD ") + ServerDirectory,
                    QStringLiteral("Change directory to: ") + ServerDirectory);
    } else if (SameStep("CWD")) {
        if (code == 250)
            SucceedOperation(QStringLiteral("Directory Change Complete."));
        else
            ErrorEnding(line, code);
    } else {
        StrayStepEnding();
    }
}

void FTPSessionClass::ParentDir()
{
    StartLoggedOnOperation(FTPSessionTypeName::ParentDir, QStringLiteral("START"), QStringLiteral("NOOP"),
                           QStringLiteral("Send Change Directory Command"));
}

void FTPSessionClass::ExecuteParentDirSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep("START")) {
        NextFTPStep(QStringLiteral("CDUP"), QStringLiteral("CDUP"), QStringLiteral("Changing to parent directory."));
    } else if (SameStep("CDUP")) {
        // RFC 959 answers "CDUP" with 200; many servers use 250.
        if (code == 200 || code == 250)
            SucceedOperation(QStringLiteral("Directory Change Complete."));
        else
            ErrorEnding(line, code);
    } else {
        StrayStepEnding();
    }
}

void FTPSessionClass::GetWorkingDir()
{
    StartLoggedOnOperation(FTPSessionTypeName::GetWorkingDir, QStringLiteral("START"), QStringLiteral("NOOP"),
                           QStringLiteral("Send Print Working Directory Command"));
}

void FTPSessionClass::ExecuteGetWorkingDirSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep("START")) {
        NextFTPStep(QStringLiteral("PWD"), QStringLiteral("PWD"), QStringLiteral("Get working directory for "));
    } else if (SameStep("PWD")) {
        if (code == 257)
            SucceedOperation(QStringLiteral("The working directory has been transferred."));
        else
            ErrorEnding(line, code);
    } else {
        StrayStepEnding();
    }
}

// ---- Listing -------------------------------------------------------------------------------------

void FTPSessionClass::GetDirList()
{
    if (!SocketsActive())
        return;
    DirectoryFileList.clear();
    StartLoggedOnOperation(FTPSessionTypeName::GetDirListImmediate, QStringLiteral("START"), QStringLiteral("NOOP"),
                           QStringLiteral("Send Get Directory List Command"));
}

void FTPSessionClass::ExecuteGetDirListImmediateSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep("START")) {
        OpenDataConnection();
        return;
    }
    if (DataConnectionSteps(line, code, [this] { NextFTPStep(QStringLiteral("NEXT"), QStringLiteral("NOOP"), QStringLiteral("NOOP")); }))
        return;
    const QString listStatus = QStringLiteral("Get full directory list for ") + CurrentWorkingDirectory;
    if (SameStep("NEXT")) {
        if (code != 200) {
            ErrorEnding(line, code);
            return;
        }
        NextFTPStep(QStringLiteral("PWD"), QStringLiteral("PWD"), QStringLiteral("Get working directory for "));
    } else if (SameStep("PWD")) {
        if (code != 257) {
            ErrorEnding(line, code);
            return;
        }
        CurrentWorkingDirectory = textBetweenFirstQuotes(line);
        QString command = UseNameList ? QStringLiteral("NLST") : QStringLiteral("LIST");
        if (ShowInvisible)
            command += QStringLiteral(" -a");
        NextFTPStep(QStringLiteral("LIST"), command, QStringLiteral("Get full directory list for ") + CurrentWorkingDirectory);
    } else if (SameStep("LIST")) {
        if (code == 150 || code == 125) {
            if (DataSocket)
                DataSocket->TransferAnnounced();
        } else if (code == 226) {
            NextFTPStep(QStringLiteral("LISTEND"), QStringLiteral("NOOP"), listStatus);
        } else {
            ErrorEnding(line, code);
        }
    } else if (SameStep("LISTEND")) {
        if (code != 200) {
            ErrorEnding(line, code);
            return;
        }
        if (!TransferEndReached())
            return;   // the end of the data connection comes back here
        SucceedOperation(QStringLiteral("The file list has been transferred."));
    } else {
        StrayStepEnding();
    }
}

// ---- Single-file download ------------------------------------------------------------------------

void FTPSessionClass::GetSingleFile()
{
    StartLoggedOnOperation(FTPSessionTypeName::GetSingleFile, QStringLiteral("START"), QStringLiteral("NOOP"),
                           QStringLiteral("Send Get Single File Command"));
}

void FTPSessionClass::ExecuteGetSingleFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep("START")) {
        // A name that cannot be asked for is refused before anything goes to the server.
        if (!Files.isEmpty() && RefuseUnsendable(QStringLiteral("RETR ") + Files.last()))
            return;
        OpenDataConnection();
        return;
    }
    if (DataConnectionSteps(line, code, [this] {
            NextFTPStep(QStringLiteral("TYPE"), QStringLiteral("TYPE ") + FTPTransferType, QStringLiteral("Change transfer type."));
        }))
        return;
    if (SameStep("TYPE")) {
        if (code != 200) {
            ErrorEnding(line, code);
            return;
        }
        NextFTPStep(QStringLiteral("GETFILE"), QStringLiteral("NOOP"), QStringLiteral("Get file "));
    } else if (SameStep("GETFILE")) {
        if (code != 200) {
            ErrorEnding(line, code);
            return;
        }
        // The download goes to a temporary file that replaces the local file of that name only
        // once it is complete, so the old file is neither deleted nor truncated beforehand.
        const QString name = GetNextFileName();
        if (!DataSocket || !DataSocket->PutFileName(name))
            return;
        NextFTPStep(QStringLiteral("RETR"), QStringLiteral("RETR ") + name, QStringLiteral("Get file "));
    } else if (SameStep("RETR")) {
        if (code == 150 || code == 125) {
            if (DataSocket)
                DataSocket->TransferAnnounced();
        } else if (code == 226) {
            NextFTPStep(QStringLiteral("FILEEND"), QStringLiteral("NOOP"), QStringLiteral("Get file "));
        } else {
            ErrorEnding(line, code);
        }
    } else if (SameStep("FILEEND")) {
        if (code != 200) {
            ErrorEnding(line, code);
            return;
        }
        if (!TransferEndReached())
            return;   // the end of the data connection comes back here
        if (!DataSocket->CommitDownload()) {
            EndFTPSession(QStringLiteral("Error writing local file: ") + DataSocket->GetFileName());
            return;
        }
        SucceedOperation(QStringLiteral("File Transfer Complete."));
    } else {
        StrayStepEnding();
    }
}
