// Starters and step machines: log-on, log-off, directory navigation, listing and single-file
// download on a logged-on session, and the listing and download steps that the full sessions
// share with them.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"

// ---- Log-on and log-off --------------------------------------------------------------------------

void FTPSessionClass::Logon()
{
    // FTPStatusClass::IsConnectingMessage recognises this text by its beginning and its end.
    // Changing either part here alone would turn the line into a verbose-only one.
    m_Engine->OpenControlConnection(FTPSessionTypeName::Logon,
                                    QStringLiteral("Connecting to ") + ServerAddress
                                        + QStringLiteral(". Please be patient, this takes a few seconds."),
                                    true);
}

// The success text is compared, ignoring case, in FTPStatusClass::Successful_FTP to decide that it
// is logged at the normal level, so the two places must change together. The same holds for the
// log-off and single-file texts.
void FTPSessionEngine::ExecuteLogonSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    // A line for a step the log-on does not have is dropped.
    LogonSteps(line, code, false, [this] { SucceedOperation(QStringLiteral("Connected to Quorvane server.")); });
}

void FTPSessionClass::Logoff()
{
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::Logoff, FTPStepName::Quit, QStringLiteral("QUIT"),
                                     QStringLiteral("Send Logoff Command"));
}

// The reply code has no name because it is not looked at: whatever the server answers to QUIT, the
// session ends as logged off.
void FTPSessionEngine::ExecuteLogoffSteps(const QString& line, qint64)
{
    if (!PassesDashTest(line))
        return;
    if (!SameStep(FTPStepName::Quit)) {
        StrayStepEnding();
        return;
    }
    TakeReceived();
    // Both flags are cleared before the ending is reported, so code that runs in response to it
    // already finds the engine logged off.
    m_LoggedOn = false;
    m_DataProtection = false;
    Session.EndFTPSession(QStringLiteral("Logoff Complete."));
}

// ---- Directory navigation ------------------------------------------------------------------------

void FTPSessionClass::ChangeDir()
{
    // The Start step carries LocalReply instead of a server command, so the first command of the
    // operation, CWD, is issued by ExecuteChangeDirSteps.
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::ChangeDir, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Change Directory Command"));
}

// Handles one line per call and picks the branch by the current step. NextFTPStep moves the step
// on, so the answer to the command sent in one call is judged in a later one: Start sends "CWD
// /pub", and the reply then meets the Cwd branch.
void FTPSessionEngine::ExecuteChangeDirSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        Session.NextFTPStep(FTPStepName::Cwd, QStringLiteral("CWD ") + Session.ServerDirectory,
                            QStringLiteral("Change directory to: ") + Session.ServerDirectory);
    } else if (SameStep(FTPStepName::Cwd)) {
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
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::ParentDir, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Change Directory Command"));
}

void FTPSessionEngine::ExecuteParentDirSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        Session.NextFTPStep(FTPStepName::Cdup, QStringLiteral("CDUP"), QStringLiteral("Changing to parent directory."));
    } else if (SameStep(FTPStepName::Cdup)) {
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
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::GetWorkingDir, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Print Working Directory Command"));
}

void FTPSessionEngine::ExecuteGetWorkingDirSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        Session.NextFTPStep(FTPStepName::Pwd, QStringLiteral("PWD"), QStringLiteral("Get working directory"));
    } else if (SameStep(FTPStepName::Pwd)) {
        // This branch checks the code alone and does not read the path out of the reply;
        // ListingSteps is where the answer to PWD is stored in CurrentWorkingDirectory.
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
    if (!m_Engine->SocketsActive())
        return;
    // Cleared after the socket check, so a call that finds no active sockets leaves the previous
    // list in place.
    DirectoryFileList.clear();
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::GetDirListImmediate, FTPStepName::Start,
                                     FTPStepCommand::LocalReply, QStringLiteral("Send Get Directory List Command"));
}

void FTPSessionEngine::ExecuteGetDirListImmediateSteps(const QString& line, qint64 code)
{
    if (!PassesDashTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        OpenDataConnection();
        return;
    }
    // The line is offered to the data connection steps first and to the listing steps next; it is
    // a stray when neither knows the current step. The callback runs once the data connection is
    // arranged and enters ListingSteps at Next.
    if (DataConnectionSteps(line, code,
                            [this] { Session.NextFTPStep(FTPStepName::Next, FTPStepCommand::LocalReply, QString()); }))
        return;
    if (!ListingSteps(line, code, [this] { SucceedOperation(QStringLiteral("The file list has been transferred.")); }))
        StrayStepEnding();
}

// Runs Next, Pwd, List and ListEnd in that order. The result says whether the current step belongs
// to this chain, not whether it succeeded: an error ending returns true as well, so that the
// caller does not also report a stray step. Success is signalled through onListed alone.
bool FTPSessionEngine::ListingSteps(const QString& line, qint64 code, const std::function<void()>& onListed)
{
    if (SameStep(FTPStepName::Next)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        Session.NextFTPStep(FTPStepName::Pwd, QStringLiteral("PWD"),
                            QStringLiteral("Get working directory for the directory list"));
    } else if (SameStep(FTPStepName::Pwd)) {
        if (code != 257) {
            ErrorEnding(line, code);
            return true;
        }
        // Stored before the list command goes out, because the status texts of this step and the
        // next one show it.
        Session.CurrentWorkingDirectory = QuotedPath(line);
        QString command = Session.UseNameList ? QStringLiteral("NLST") : QStringLiteral("LIST");
        if (Session.ShowInvisible)
            command += QStringLiteral(" -a");
        Session.NextFTPStep(FTPStepName::List, command,
                            QStringLiteral("Get full directory list for ") + Session.CurrentWorkingDirectory);
    } else if (SameStep(FTPStepName::List)) {
        // The step name passed here must select the ListEnd branch below; it is entered when the
        // 226 reply arrives.
        TransferStep(line, code, QStringLiteral("LISTEND"),
                     QStringLiteral("Get full directory list for ") + Session.CurrentWorkingDirectory);
    } else if (SameStep(FTPStepName::ListEnd)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        // The 226 reply and the close of the data connection travel on separate connections and
        // can arrive in either order. The list counts as complete when both are in.
        if (!TransferEndReached())
            return true;   // the end of the data connection comes back here
        onListed();
    } else {
        return false;
    }
    return true;
}

// ---- Single-file download ------------------------------------------------------------------------

void FTPSessionClass::GetSingleFile()
{
    m_Engine->StartLoggedOnOperation(FTPSessionTypeName::GetSingleFile, FTPStepName::Start, FTPStepCommand::LocalReply,
                                     QStringLiteral("Send Get Single File Command"));
}

void FTPSessionEngine::ExecuteGetSingleFileSteps(const QString& line, qint64 code)
{
    if (!PassesBlankTest(line))
        return;
    if (SameStep(FTPStepName::Start)) {
        // A name that cannot be asked for is refused before anything goes to the server.
        if (!Session.Files.isEmpty() && RefuseUnsendable(QStringLiteral("RETR ") + Session.Files.last()))
            return;
        // Opened before TYPE is sent; the replies that follow go through DataConnectionSteps until
        // its callback moves on to Type.
        OpenDataConnection();
        return;
    }
    if (DataConnectionSteps(line, code, [this] {
            Session.NextFTPStep(FTPStepName::Type, QStringLiteral("TYPE ") + Session.FTPTransferType,
                                QStringLiteral("Change transfer type."));
        }))
        return;
    if (!FileDownloadSteps(line, code, [this] { SucceedOperation(QStringLiteral("File Transfer Complete.")); }))
        StrayStepEnding();
}

// Takes a file from Type through GetFile and Retr to FileEnd. Image mode puts Size before Retr, a
// restart puts Size and Rest there, and a plain ASCII download has neither. As in ListingSteps,
// true means that the step was handled, even if it ended in an error; onFileDone runs only after
// the file has been committed.
bool FTPSessionEngine::FileDownloadSteps(const QString& line, qint64 code, const std::function<void()>& onFileDone)
{
    if (SameStep(FTPStepName::Type)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        Session.NextFTPStep(FTPStepName::GetFile, FTPStepCommand::LocalReply, QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::GetFile)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        // A download goes to a temporary file that replaces the local file of that name only once
        // it is complete, so the old file is neither deleted nor truncated beforehand. A restarted
        // download appends to the local file itself, which gives the offset.
        const QString name = Session.GetNextFileName();
        // The name is handed to the data socket here, and the later steps read it back from there
        // for their RETR command. If the socket does not accept it, no further command is sent.
        if (!Session.DataSocket || !Session.DataSocket->PutFileName(name))
            return true;
        // Must run for each file before its size can arrive. A size left from the file before
        // would make TakeTransferAnnouncement skip the count in the new "150" reply.
        BeginFileSize();
        // The size comes first: a transfer that ends short of it, or runs past it, is no file.
        // A restart also needs it: a local file longer than that is no beginning of the server's
        // file, and appending to it could only give a wrong file.
        if (Restarting() || ImageMode())
            Session.NextFTPStep(FTPStepName::Size, QStringLiteral("SIZE ") + name, QStringLiteral("Get file "));
        else
            Session.NextFTPStep(FTPStepName::Retr, QStringLiteral("RETR ") + name, QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::Size)) {
        // A server without "SIZE" (or that refuses it in this transfer type) may still name the
        // size in its "150" reply.
        if (!TakeSizeReply(line, code))
            return true;
        if (!Restarting()) {
            const QString name = Session.DataSocket ? Session.DataSocket->GetFileName() : QString();
            Session.NextFTPStep(FTPStepName::Retr, QStringLiteral("RETR ") + name, QStringLiteral("Get file "));
            return true;
        }
        // Checked before REST, so a local file that is too long ends the session while nothing has
        // been appended to it.
        if (!RestartFitsServerFile())
            return true;
        Session.NextFTPStep(FTPStepName::Rest, QStringLiteral("REST ") + QString::number(Session.RestartByteCount),
                            QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::Rest)) {
        // Without a 350 the offset is not in force: the server would send the file from its first
        // byte, and those bytes would be appended behind the ones already there.
        if (code != 350) {
            ErrorEnding(line, code);
            return true;
        }
        const QString name = Session.DataSocket ? Session.DataSocket->GetFileName() : QString();
        Session.NextFTPStep(FTPStepName::Retr, QStringLiteral("RETR ") + name, QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::Retr)) {
        // The announcement is examined before TransferStep tells the data socket about it, so a
        // file refused for its size never reaches TransferAnnounced.
        if ((code == 150 || code == 125) && !TakeTransferAnnouncement(line))
            return true;
        TransferStep(line, code, QStringLiteral("FILEEND"), QStringLiteral("Get file "));
    } else if (SameStep(FTPStepName::FileEnd)) {
        if (DownloadCompleted(line, code))
            onFileDone();
    } else {
        return false;
    }
    return true;
}

// A 150 or 125 leaves the step unchanged, so the final reply meets the same step again. A 226
// moves on to endStep through a local reply, and any other code ends the operation with an error.
void FTPSessionEngine::TransferStep(const QString& line, qint64 code, const QString& endStep, const QString& endStatus)
{
    if (code == 150 || code == 125) {
        if (Session.DataSocket)
            Session.DataSocket->TransferAnnounced();
    } else if (code == 226) {
        Session.NextFTPStep(endStep, FTPStepCommand::LocalReply, endStatus);
    } else {
        ErrorEnding(line, code);
    }
}

// Returns true only when the local file is in place. A false result means either that the session
// was ended with an error or that the data connection has not finished yet, and the caller does
// nothing in both cases.
bool FTPSessionEngine::DownloadCompleted(const QString& line, qint64 code)
{
    if (code != 200) {
        ErrorEnding(line, code);
        return false;
    }
    if (!TransferEndReached())
        return false;   // the end of the data connection comes back here
    FTPDataSocket& data = *Session.DataSocket;
    if (!data.ArrivedWhole()) {
        // Whatever the final reply said: the file is not the one the server named.
        const QString text = QStringLiteral("Error: The transfer of ") + FTPSessionClass::ShownName(data.GetFileName())
                             + QStringLiteral(" ended after ") + QString::number(data.ReceivedFileBytes())
                             + QStringLiteral(" of its ") + QString::number(data.ExpectedFileBytes())
                             + QStringLiteral(" bytes; the local file was left as it was.");
        // Dropped after the text is built, since the text takes the name and both byte counts from
        // this socket.
        data.DropDownload();
        Session.EndFTPSession(text);
        return false;
    }
    // The last step on purpose: the local file is replaced only after the final reply, the end of
    // the data and the byte count have all been checked.
    if (!data.CommitDownload()) {
        Session.EndFTPSession(QStringLiteral("Error writing local file: ")
                              + FTPSessionClass::ShownName(data.GetFileName()));
        return false;
    }
    return true;
}

// A restart is recognised by the session type alone. It decides whether REST is sent and whether a
// size is compared with RestartByteCount.
bool FTPSessionEngine::Restarting() const
{
    return Session.FTPSessionType.compare(QLatin1String(FTPSessionTypeName::RestartGetSingleFile), Qt::CaseInsensitive)
           == 0;
}

bool FTPSessionEngine::ImageMode() const
{
    return Session.FTPTransferType.trimmed().compare(QLatin1String("I"), Qt::CaseInsensitive) == 0;
}

void FTPSessionEngine::BeginFileSize()
{
    // -1 stands for an unknown size, because 0 is a valid size, that of an empty file.
    m_RemoteSize = -1;
    m_RefusedSize = -1;
    m_RefusedPartWay = false;
}

bool FTPSessionEngine::TakeSizeReply(const QString& line, qint64 code)
{
    // The size then stays at -1, which lets TakeTransferAnnouncement look for a count in the "150"
    // reply. A 213 whose number cannot be read has the same effect.
    if (code != 213)
        return true;   // no size: a refusal is no reason to stop
    m_RemoteSize = SizeReplyValue(line);
    return ExpectFileSize(m_RemoteSize);
}

bool FTPSessionEngine::TakeTransferAnnouncement(const QString& line)
{
    // A size from the SIZE reply takes precedence, and the count in the announcement is then not
    // read at all.
    if (m_RemoteSize >= 0)
        return true;
    m_RemoteSize = AnnouncedByteCount(line);
    // With 600 of 1000 bytes already here, a server may announce 400 or 1000. Expecting that
    // number as the file's size could therefore reject a good download.
    if (Restarting())
        return RestartFitsServerFile();   // the count may be what is left to send: checked, never expected
    return !ImageMode() || ExpectFileSize(m_RemoteSize);
}

// Returns false only after it has dropped the download and ended the session, so a caller must
// send nothing more. An unknown size passes.
bool FTPSessionEngine::ExpectFileSize(qint64 size)
{
    if (size < 0 || !Session.DataSocket)
        return true;
    const qint64 limit = Session.MaxDownloadBytes;
    // A negative limit means no limit, and a size equal to the limit is still allowed. With a
    // limit of 1000, 1000 bytes pass and 1001 are refused.
    if (limit >= 0 && size > limit) {
        m_RefusedSize = size;
        const QString name = Session.DataSocket->GetFileName();
        Session.DataSocket->DropDownload();
        Session.EndFTPSession(QStringLiteral("Error: ") + FTPSessionClass::ShownName(name) + QStringLiteral(" is ")
                              + QString::number(size) + QStringLiteral(" bytes, more than the ")
                              + QString::number(limit)
                              + QStringLiteral(" bytes a download may have; it was not fetched."));
        return false;
    }
    if (ImageMode())   // in ASCII mode the line ends may change on the way
        Session.DataSocket->ExpectFileBytes(size);
    return true;
}

// Returns -1 for anything that is not a plain number: "213 1234" gives 1234, while "213-10" and
// "213 10 bytes" give -1.
qint64 FTPSessionEngine::SizeReplyValue(const QString& line)
{
    // "213 <digits>", blanks allowed around the number (other clients read "213  10" and
    // "213 10 " as 10 too), and nothing else.
    if (line.size() < 5 || line.at(3) != QLatin1Char(' '))
        return -1;
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 4;
    qsizetype end = line.size();
    while (begin < end && blank(line.at(begin)))
        ++begin;
    while (end > begin && blank(line.at(end - 1)))
        --end;
    // Eighteen digits are at most 999999999999999999, which fits in a qint64, so the conversion
    // below cannot overflow.
    if (end == begin || end - begin > 18)
        return -1;
    for (qsizetype i = begin; i < end; ++i) {
        if (line.at(i) < QLatin1Char('0') || line.at(i) > QLatin1Char('9'))
            return -1;
    }
    return QStringView(line).mid(begin, end - begin).toLongLong();
}

qint64 FTPSessionEngine::AnnouncedByteCount(const QString& line)
{
    // "150 Opening BINARY mode data connection for fw.hex (1234 bytes)."
    // The first "(<1 to 18 digits> byte[s])". A plain scan: every download reads this reply, and a
    // regular expression would bring in the regex engine and its compiler for it.
    const QStringView text(line);
    // Each opening parenthesis is tried in turn, so one in a file name does no harm: in "a(2).hex
    // (1234 bytes)" the first has a digit but no " byte" after it, and the second gives 1234.
    for (qsizetype open = text.indexOf(u'('); open >= 0; open = text.indexOf(u'(', open + 1)) {
        qsizetype end = open + 1;
        while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9')
            ++end;
        // For "(1234 bytes)" open is 0 and end is 5, which makes 4 digits. An empty run such as
        // "(x)" gives 0 and is passed over.
        const qsizetype digits = end - open - 1;
        const QStringView rest = text.mid(end);
        if (digits >= 1 && digits <= 18 && (rest.startsWith(u" byte)") || rest.startsWith(u" bytes)")))
            return text.mid(open + 1, digits).toLongLong();
    }
    return -1;
}

bool FTPSessionEngine::RestartFitsServerFile()
{
    // An unknown size cannot be checked and passes. Equal lengths pass too: with 5000 bytes on
    // both sides the restart goes ahead, while 5001 local bytes against 5000 end the session.
    if (m_RemoteSize < 0 || Session.RestartByteCount <= m_RemoteSize)
        return true;
    const QString name = Session.DataSocket ? Session.DataSocket->GetFileName() : QString();
    Session.EndFTPSession(QStringLiteral("Error: The local file ") + FTPSessionClass::ShownName(name)
                          + QStringLiteral(" (") + QString::number(Session.RestartByteCount)
                          + QStringLiteral(" bytes) is longer than the server's file (") + QString::number(m_RemoteSize)
                          + QStringLiteral(" bytes); it was left as it is."));
    return false;
}
