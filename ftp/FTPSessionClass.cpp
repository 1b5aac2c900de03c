// The session object, its settings and the engine that every step machine runs on: sending a
// step, endings and TLS on the control connection. Reading the replies and the time limits are in
// ftp/FTPReplies.cpp.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"
#include "ftp/FTPEnvironment.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Every change of a session's step, as "from" -> "to"; off unless the logging rules turn it on
// (QT_LOGGING_RULES="wqp.ftp.step.debug=true").
Q_LOGGING_CATEGORY(lcFtpStep, "wqp.ftp.step", QtWarningMsg)

QString& defaultServerAddress()
{
    // Built on first use and handed out by reference, so the setter below replaces the value that
    // later callers read.
    static QString address = QStringLiteral("ftp.quorvane.com");
    return address;
}

QString& defaultAnonymousPassword()
{
    static QString password = QStringLiteral("anonymous@");
    return password;
}

// Besides the skipping endings, only these texts count as success, compared without regard to
// case. An operation that ends with a text not listed here is reported as an error.
const char* const kSuccessTexts[] = {
    "File has been deleted.",
    "The file list has been transferred.",
    "File Transfer Complete.",
    "File Rename Complete.",
    "The directory has been deleted.",
    "Directory Transfer Complete.",
    "Directory Change Complete.",
    "Empty Directory Removed.",
    "Directory Created.",
    "The working directory has been transferred.",
    "Connected to Quorvane server.",
    "Logoff Complete.",
    "Chmod Command Complete.",
    "System information received.",
};

// A monotonic clock in microseconds, for the session's running time.
double nowMicroseconds()
{
    // A steady clock ignores changes of the system time, so the difference of two readings is a
    // true duration; one reading alone is no date.
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The signal handlers in this file that reach the engine all go through this wrapper and share one
// label.
template <class F>
void guarded(F&& f)
{
    FTPGuarded("FTP session", std::forward<F>(f));
}

bool holdsLineBreakOrNul(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

}   // namespace

// 102 marks a close by the server; the other errors are moved up by 200, so ConnectionRefusedError
// (0) gives 200 and HostNotFoundError (2) gives 202.
int FTPSocketErrorCode(QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return 102;
    return 200 + int(error);
}

QString FTPSocketErrorText(const QAbstractSocket& socket, QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return QStringLiteral("The server closed the connection.");
    // The fallback keeps a report from stopping short after its "Error: " prefix when the socket
    // has no words of its own.
    const QString words = socket.errorString();
    return words.isEmpty() ? QStringLiteral("The connection failed.") : words;
}

// ---- Control socket and timer ------------------------------------------------------------------

FTPCommandSocket::FTPCommandSocket(FTPSessionClass* session, bool secure) : QObject(session), Session(session)
{
    if (secure)
        m_Ssl = new QSslSocket(this);
    // A QSslSocket is also a QTcpSocket, so m_Socket serves both kinds of connection, and a null
    // m_Ssl marks the plain one in the methods below.
    m_Socket = m_Ssl ? m_Ssl : new QTcpSocket(this);
    // What the session has not taken yet stays in the network, not in memory.
    m_Socket->setReadBufferSize(FTPSessionClass::MaxBufferedBytes);
    // AbandonConnection blocks the signals of this object, not those of the inner socket, so each
    // handler has to ask signalsBlocked() itself.
    connect(m_Socket, &QTcpSocket::readyRead, this, [this] {
        if (!signalsBlocked())
            DataAvailable();
    });
    connect(m_Socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (!signalsBlocked())
            Error(error);
    });
    if (!m_Ssl)
        return;
    connect(m_Ssl, &QSslSocket::encrypted, this, [this] {
        if (Session && !signalsBlocked())
            guarded([this] { Session->m_Engine->ControlEncrypted(); });
    });
    // The errors are only noted, not ignored, so the handshake still fails; CommandSocketError
    // then prefers these texts to the socket's general one.
    connect(m_Ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
        if (!Session || errors.isEmpty() || signalsBlocked())
            return;
        guarded([this, &errors] {
            QStringList texts;
            for (const QSslError& e : errors)
                texts.append(e.errorString());
            Session->m_Engine->m_TlsErrorText = texts.join(QStringLiteral("; "));
        });
    });
}

void FTPCommandSocket::setSslConfiguration(const QSslConfiguration& configuration)
{
    if (m_Ssl)
        m_Ssl->setSslConfiguration(configuration);
}

void FTPCommandSocket::startClientEncryption()
{
    if (m_Ssl)
        m_Ssl->startClientEncryption();
}

// Empty on a plain connection. DataTlsConfiguration hands the ticket to a data connection so that
// it can resume this TLS session.
QByteArray FTPCommandSocket::SessionTicket() const
{
    return m_Ssl ? m_Ssl->sslConfiguration().sessionTicket() : QByteArray();
}

void FTPCommandSocket::DataAvailable()
{
    if (Session)
        guarded([this] { Session->m_Engine->Pump(); });
}

// The code is recorded even when the session is already detached; the session itself gets the
// text, and acts on it in turn with the received lines.
void FTPCommandSocket::Error(QAbstractSocket::SocketError error)
{
    m_LastErrorCode = FTPSocketErrorCode(error);
    if (Session)
        guarded([this, error] { Session->m_Engine->CommandSocketError(FTPSocketErrorText(*m_Socket, error)); });
}

FTPConnectionTimer::FTPConnectionTimer(FTPSessionClass* session) : QTimer(session), Session(session)
{
    setSingleShot(true);
    connect(this, &QTimer::timeout, this, &FTPConnectionTimer::Action);
}

// Expiry does not yet mean a timeout: the engine compares the limits with the last activity and
// may start this timer again for the time that is left.
void FTPConnectionTimer::Action()
{
    stop();
    if (Session)
        guarded([this] { Session->m_Engine->TimerExpired(); });
}

// ---- Construction and settings -------------------------------------------------------------------

FTPSessionClass::FTPSessionClass() : m_Engine(std::make_unique<FTPSessionEngine>(*this)) { m_Engine->Construct(); }

// The settings are filled in here in the body, when all members of the session exist, because
// Construct writes to them through the engine.
FTPSessionClass::FTPSessionClass(const QString& id) : m_Engine(std::make_unique<FTPSessionEngine>(*this))
{
    m_Engine->Construct();
    ID = id;
}

FTPSessionClass::~FTPSessionClass()
{
    // The sockets go with the session; make sure none of their last signals reaches it.
    if (CommandSocket) {
        // Detached before the abort, which can emit signals at once. The socket is a child object
        // and is deleted only after the session's members, the engine among them, are gone.
        CommandSocket->Session = nullptr;
        CommandSocket->blockSignals(true);
        CommandSocket->abort();
    }
    if (DataSocket) {
        DataSocket->Close();
        DataSocket->Session = nullptr;
    }
}

// Gives a new session its defaults and its timers. Both constructors call it, so a setting added
// here reaches every session.
void FTPSessionEngine::Construct()
{
    Session.DataPortStart = 30003;
    Session.DataPortEnd = 30100;
    // generateDouble() stays below 1, so the port lies between 30003 and 30099: a draw of 0.5
    // gives 30003 + 48.5, cut to 30051.
    Session.DataPort =
        qint64(double(Session.DataPortStart)
               + QRandomGenerator::global()->generateDouble() * double(Session.DataPortEnd - Session.DataPortStart));
    Session.CommandPort = 21;
    // In milliseconds, so 20 seconds; SetTimeoutSeconds converts from seconds.
    Session.Timeout = 20000;
    Session.SendBufferSize = FTPSessionClass::DefaultSendBufferSize;
    Session.ServerTextEncoding = QStringConverter::Latin1;
    Session.PassiveMode = true;
    Session.FTPTransferType = QStringLiteral("I");
    Session.ShowInvisible = false;
    Session.UseNameList = false;
    // The sink comes from the environment that is current at this moment, so a program has to
    // install its own before it creates sessions.
    Session.SetStatusReporting(true);
    Session.FileDelimiter = QStringLiteral("/");
    Session.CommandCRLF = QByteArray("\r\n");
    Session.ConnectionTimer = new FTPConnectionTimer(&Session);
    // The reply deadlines are nanoseconds on this clock, so it has to run before the first command
    // is sent.
    m_Clock.start();
    m_TlsTimer = new QTimer(&Session);
    m_TlsTimer->setSingleShot(true);
    QObject::connect(m_TlsTimer, &QTimer::timeout, &Session, [this] { guarded([this] { TlsHandshakeTimedOut(); }); });
    Session.SessionStartTime = nowMicroseconds();
}

QString FTPSessionClass::DefaultServerAddress() { return defaultServerAddress(); }
void FTPSessionClass::SetDefaultServerAddress(const QString& address) { defaultServerAddress() = address; }
QString FTPSessionClass::DefaultAnonymousPassword() { return defaultAnonymousPassword(); }
void FTPSessionClass::SetDefaultAnonymousPassword(const QString& password) { defaultAnonymousPassword() = password; }

void FTPSessionClass::SetLoginInfo(const QString& address, const QString& user, const QString& password)
{
    ServerAddress = address;
    ServerUserID = user;
    ServerPassword = password;
}

void FTPSessionClass::AddFileName(const QString& name) { Files.append(name); }
void FTPSessionClass::SetLocalDirectoryPathName(const QString& path) { LocalDirectory = path; }

qint64 FTPSessionClass::RefusedDownloadSize() const { return m_Engine->m_RefusedSize; }
bool FTPSessionClass::RefusedDownloadPartWay() const { return m_Engine->m_RefusedPartWay; }
void FTPSessionClass::SetServerDirectoryPathName(const QString& path) { ServerDirectory = path; }
QString FTPSessionClass::GetLocalDirectoryPathName() const { return LocalDirectory; }
QString FTPSessionClass::GetServerDirectoryPathName() const { return ServerDirectory; }

// Names come from the end of the list: after adding "a", "b" and "c" the first call gives "c". An
// empty list gives a null string.
QString FTPSessionClass::GetNextFileName() { return Files.isEmpty() ? QString() : Files.takeLast(); }

// The index of the last name rather than the number of names: 2 for three names, -1 for an empty
// list.
qint64 FTPSessionClass::GetFileCount() const { return Files.size() - 1; }

// Removes the first match only, ignoring case; further entries of the same name stay in the list.
void FTPSessionClass::DeleteFileName(const QString& name)
{
    for (qsizetype i = 0; i < Files.size(); ++i) {
        if (Files.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            Files.removeAt(i);
            return;
        }
    }
}

void FTPSessionClass::SetTimeoutSeconds(qint64 seconds) { Timeout = seconds * 1000; }

void FTPSessionClass::SetStatusReporting(bool on)
{
    if (on)
        FTPStatusInstance = FTPEnvironment::Current().NewStatusSink(this);
}

void FTPSessionClass::SetServerEncoding(QStringConverter::Encoding encoding) { ServerTextEncoding = encoding; }

void FTPSessionClass::SetLocalFolderItem(const QFileInfo& item)
{
    QString path = item.absoluteFilePath();
    if (item.isDir() && !path.endsWith(FileDelimiter))
        path += FileDelimiter;
    LocalDirectory = GetDirFromPath(path);
    // A folder only sets the local directory; a file also joins the list of names to transfer.
    if (!item.isDir())
        AddFileName(item.fileName());
}

QString FTPSessionClass::GetCurrentFTPStep() const { return CurrentFTPStep; }
QString FTPSessionClass::GetFTPSessionType() const { return FTPSessionType; }

// The login mark alone is not enough, since the socket can leave the connected state before an
// error has cleared the mark.
bool FTPSessionClass::IsLoggedOn() const
{
    return m_Engine->m_LoggedOn && CommandSocket && CommandSocket->state() == QAbstractSocket::ConnectedState;
}

bool FTPSessionClass::OperationRunning() const { return m_Engine->m_OperationRunning; }

bool FTPSessionClass::VerifyNoLogin() const
{
    return ServerUserID.isEmpty() && ServerPassword.isEmpty() && ServerAddress.isEmpty();
}

double FTPSessionClass::CalcSessionTime() const { return (nowMicroseconds() - SessionStartTime) / 1000000.0; }

bool FTPSessionClass::ServerEncodingHolds(const QString& text) const
{
    // Latin-1 covers exactly U+0000 to U+00FF, so a range test is enough: U+00E9 passes, U+20AC
    // does not.
    if (ServerTextEncoding == QStringConverter::Latin1)
        return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    QStringEncoder encoder(ServerTextEncoding);
    const QByteArray bytes = encoder.encode(text);   // the encoding happens here
    Q_UNUSED(bytes);
    return !encoder.hasError();
}

// Accepts a single path component, so that a name cannot lead out of its directory. Both slashes
// are refused on every platform: "a/b", "a\b" and ".." fail, while ".profile" passes.
bool FTPSessionClass::IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Each control character is replaced one for one, so the length stays the same: a name with a line
// feed between "a" and "b" is shown as "a?b".
QString FTPSessionClass::ShownName(const QString& name)
{
    QString shown = name;
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return shown;
}

// Makes server text fit for display while keeping its line structure, since it splits and joins at
// LF. The caller chooses what a tab becomes: itself, a blank or a visible mark.
QString FTPSessionClass::ShownServerLines(const QString& text, QChar tab)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        // A line ends where the parser ends it, at LF; the CRs in front (one, or more from a
        // sloppy server) belong to that line end.
        while (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        for (QChar& c : line) {
            // Shown raw, a CR or a separator breaks the line in the log, and other controls act
            // on whatever displays them; "?" would pass for a character the server sent.
            if (c == QLatin1Char('\t'))
                c = tab;
            else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                     || c.category() == QChar::Separator_Paragraph)
                c = QChar::ReplacementCharacter;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

void FTPSessionClass::DeleteLocalFile(const QString& name)
{
    const QFileInfo folder(LocalDirectory);
    // A plain name keeps the deletion inside LocalDirectory, and an unset directory must not fall
    // back to the process's working directory.
    if (!IsPlainFileName(name) || LocalDirectory.isEmpty() || !folder.isDir())
        return;
    const QString path = QDir(folder.absoluteFilePath()).absoluteFilePath(name);
    const QFileInfo file(path);
    // isFile() follows links, so a broken link or one to a folder passes only through isSymLink().
    // Removing a link leaves its target alone.
    if (file.isFile() || file.isSymLink())
        QFile::remove(path);
}

QString FTPSessionClass::ReportedCommand(const QString& command)
{
    // A password, or an account's text, that a command may carry never reaches a report.
    for (const char* secret : {"PASS", "ACCT"}) {
        // The word is looked for anywhere and in either case, so "CWD Passage" is also reported as
        // just "PASS". Hiding too much is accepted here; "PASV" does not match and is shown in
        // full.
        if (command.contains(QLatin1String(secret), Qt::CaseInsensitive))
            return QLatin1String(secret);
    }
    return command;
}

QString FTPSessionEngine::DecodeServerText(const QByteArray& bytes) const
{
    if (Session.ServerTextEncoding == QStringConverter::Latin1)
        return QString::fromLatin1(bytes);
    // A new decoder for each call carries no state over, so an incomplete character at the end of
    // one line cannot spoil the next.
    QStringDecoder decoder(Session.ServerTextEncoding);
    return decoder.decode(bytes);
}

QByteArray FTPSessionEngine::EncodeServerText(const QString& text) const
{
    // toLatin1() would replace what it cannot hold, so NextFTPStep lets RefuseUnsendable check the
    // command before it is encoded.
    if (Session.ServerTextEncoding == QStringConverter::Latin1)
        return text.toLatin1();
    QStringEncoder encoder(Session.ServerTextEncoding);
    return encoder.encode(text);
}

// ---- Sending a step ------------------------------------------------------------------------------

bool FTPSessionClass::NextFTPStep(const QString& step, const QString& command, const QString& statusText)
{
    // Moves the operation to a step, sends its command and reports it. The result says whether the
    // operation still runs; false can also mean that a report deleted the session, so a caller
    // must then return without touching it.
    ResetConnectionTimer();
    qCDebug(lcFtpStep) << CurrentFTPStep << "->" << step;
    CurrentFTPStep = step;   // the only place that changes the step

    if (command.compare(QLatin1String(FTPStepCommand::LocalReply), Qt::CaseInsensitive) == 0) {
        // The local reply: the machine takes its next step at once, nothing is sent or reported.
        m_Engine->FeedLocalReply();
        // The machine runs inside the call above and may have taken several further steps or ended
        // the operation, so the flag is read only now.
        return m_Engine->m_OperationRunning;
    }

    // This marker asks for a real NOOP to the server, unlike the local reply above. The report
    // below still receives the marker as it was passed.
    const bool forced = command.compare(QLatin1String(FTPStepCommand::ServerNoop), Qt::CaseInsensitive) == 0;
    const QString wire = forced ? QStringLiteral("NOOP") : command;
    if (m_Engine->RefuseUnsendable(wire))
        return false;
    // Without a command or a live connection nothing is written and the reply bookkeeping stays as
    // it was; the step is still reported.
    if (!wire.isEmpty() && CommandSocket && CommandSocket->state() == QAbstractSocket::ConnectedState) {
        CommandSocket->write(m_Engine->EncodeServerText(wire) + CommandCRLF);
        // Stays set until a final reply of 200 or more arrives, so a preliminary 150 does not
        // clear it. An ending that finds it set gives the connection up.
        m_Engine->m_ReplyOutstanding = true;
        m_Engine->m_RepliesSinceCommand = 0;
        m_Engine->RestartReplyClock();
    }

    if (FTPStatusInstance) {
        QPointer<FTPSessionClass> self(this);
        // Replies that arrive during the report must not drive the machine on before the report is
        // complete. False means an outer loop already holds them; it takes them later, and this
        // call must not release them.
        const bool held = m_Engine->HoldReplies();
        auto unhold = qScopeGuard([self, held] {
            if (held && self)
                self->m_Engine->m_Pumping = false;   // a report that threw leaves nothing held
        });
        FTPStatusInstance->Session = this;
        FTPStatusInstance->Response_FTP(ReportedCommand(command));
        // The sink runs code that may delete the session, so the guarded pointer is asked after
        // each call to it.
        if (!self)
            return false;
        if (FTPStatusInstance)
            FTPStatusInstance->Status_FTP(statusText);
        if (!self)
            return false;
        // ReleaseReplies clears the mark itself and then handles what has arrived, which may end
        // the operation or delete the session; hence the further check of the pointer.
        unhold.dismiss();
        if (held)
            m_Engine->ReleaseReplies();
        if (!self)
            return false;
    }
    return m_Engine->m_OperationRunning;
}

bool FTPSessionEngine::RefuseUnsendable(const QString& command)
{
    // Both refusals pass false for abandon: nothing of this command has been written, so it adds
    // no reply that could arrive late.
    if (holdsLineBreakOrNul(command)) {
        // A line break would smuggle a second command onto the connection.
        EndWithError(QStringLiteral("Error: A command was not sent because it holds a line break or a NUL character."),
                     false);
        return true;
    }
    if (!Session.ServerEncodingHolds(command)) {
        // Sent anyway, the name would reach the server with "?" in place of those characters
        // and could name another file or directory.
        EndWithError(QStringLiteral("Error: A command was not sent because the server's text encoding cannot hold "
                                    "all of its characters."),
                     false);
        return true;
    }
    return false;
}

// ---- Endings -------------------------------------------------------------------------------------

bool FTPSessionClass::SuccessfulMessage(const QString& text) const
{
    if (IsSkippingEnding(text))
        return true;
    for (const char* success : kSuccessTexts) {
        if (text.compare(QLatin1String(success), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void FTPSessionEngine::FinishOperation()
{
    // Cleared first, because actions still waiting in the queue test this flag and then do
    // nothing.
    m_OperationRunning = false;
    m_WaitingForTransferEnd = false;
    if (Session.ConnectionTimer)
        Session.ConnectionTimer->stop();
    // An operation can end in the middle of a handshake; a timer left running could then expire
    // during a later operation.
    if (m_TlsHandshaking) {
        m_TlsHandshaking = false;
        m_TlsTimer->stop();
    }
}

// Closes the connection but keeps the socket objects, so that the next operation's SocketsActive
// finds a socket that is not connected and reports "Connection Lost.". Buffered bytes and a
// half-read reply go too, or they would be taken for answers on a later connection.
void FTPSessionEngine::AbandonConnection()
{
    m_LoggedOn = false;
    m_ReplyOutstanding = false;
    m_DataProtection = false;
    Session.Buffer.clear();
    m_MultiLineCode.clear();
    m_ReplyLines.clear();
    m_ReplyLineCount = 0;
    m_ReplyBytes = 0;
    if (Session.CommandSocket) {
        // abort() can emit signals at once; blocked, they do not come back as a second failure of
        // a connection that is being given up.
        Session.CommandSocket->blockSignals(true);
        Session.CommandSocket->abort();
        Session.CommandSocket->blockSignals(false);
    }
    if (Session.DataSocket)
        Session.DataSocket->Close();
}

void FTPSessionEngine::DropSockets()
{
    AbandonConnection();
    // Nothing the dropped sockets still deliver may reach the session.
    if (Session.CommandSocket) {
        // deleteLater, because this can run inside a handler of the very socket being dropped;
        // until the deletion happens, the null Session turns its events away.
        Session.CommandSocket->Session = nullptr;
        Session.CommandSocket->deleteLater();
    }
    if (Session.DataSocket) {
        Session.DataSocket->Session = nullptr;
        Session.DataSocket->deleteLater();
    }
    Session.CommandSocket = nullptr;
    Session.DataSocket = nullptr;
}

void FTPSessionClass::EndFTPSession(const QString& text)
{
    // An empty text is no failure: the operation ends without a report.
    if (!text.isEmpty() && !SuccessfulMessage(text)) {
        // Failing while the server still owes a reply leaves that reply in flight: the connection
        // is given up rather than letting it answer a later command.
        m_Engine->EndWithError(text, m_Engine->m_ReplyOutstanding);
        return;
    }
    m_Engine->FinishOperation();
    // IgnoreCancel keeps the connection open for the next operation; otherwise an ending closes
    // both sockets. The sink is told last, so it finds the operation over if it starts another.
    if (!IgnoreCancel)
        m_Engine->DropSockets();
    if (!text.isEmpty() && FTPStatusInstance)
        FTPStatusInstance->Successful_FTP(text);
}

void FTPSessionEngine::EndWithError(const QString& text, bool abandon)
{
    // The order matters: the operation stops, local leftovers go, the connection is settled, and
    // only then is the error reported, so the sink sees a session at rest.
    FinishOperation();
    if (Session.DataSocket)
        Session.DataSocket->Close();   // stops a transfer and drops an unfinished download
    // Done after the data socket has closed, since its unfinished download may lie in one of these
    // folders.
    if (FTPDataFamilyOf(Session.FTPSessionType) == FTPDataFamily::TreeDownload)
        RemoveMadeFolders();
    // Dropping the sockets includes abandoning the connection, so the abandon argument makes a
    // difference only when IgnoreCancel is set.
    if (!Session.IgnoreCancel)
        DropSockets();
    else if (abandon)
        AbandonConnection();
    if (!text.isEmpty() && Session.FTPStatusInstance)
        Session.FTPStatusInstance->Error_FTP(text);
}

// Unlike EndFTPSession, this drops the sockets whatever IgnoreCancel says, and an empty text is
// reported as well.
void FTPSessionClass::CancelFTPSession(const QString& text)
{
    m_Engine->FinishOperation();
    m_Engine->DropSockets();
    if (FTPStatusInstance) {
        if (SuccessfulMessage(text))
            FTPStatusInstance->Successful_FTP(text);
        else
            FTPStatusInstance->Error_FTP(text);
    }
}

// Each failed check ends the operation itself, so the caller only has to return on false. The
// pointer is tested before the state is read through it.
bool FTPSessionEngine::SocketsActive()
{
    if (!Session.DataSocket) {
        Session.EndFTPSession(QStringLiteral("Data Socket is no longer active."));
        return false;
    }
    if (!Session.CommandSocket) {
        Session.EndFTPSession(QStringLiteral("Command Socket is no longer active."));
        return false;
    }
    if (Session.CommandSocket->state() != QAbstractSocket::ConnectedState) {
        Session.EndFTPSession(QStringLiteral("Connection Lost."));
        return false;
    }
    return true;
}

void FTPSessionEngine::CommandSocketError(const QString& text)
{
    if (!Session.CommandSocket)
        return;
    // A failed control connection is gone for good, even where the socket has not yet said so.
    m_LoggedOn = false;
    // Fetches what the socket still holds while it exists, because the ending queued below may
    // abort or drop it.
    TakeReceived();
    // The lines that arrived before the failure are handled first.
    Post([this, text] {
        if (SameStep(FTPStepName::Quit)) {
            // The server closes the connection after answering "QUIT"; one that closes it
            // without a word has ended the session all the same: the close stands for its answer.
            FeedLocalReply();
            return;
        }
        if (!m_OperationRunning) {
            AbandonConnection();   // noticed by the next operation ("Connection Lost.")
            return;
        }
        // During the handshake, the certificate errors noted by the sslErrors handler tell more
        // than the socket's own text, so they go first.
        if (m_TlsHandshaking) {
            EndWithError(QStringLiteral("Error: The TLS handshake failed: ")
                             + (m_TlsErrorText.isEmpty() ? text : m_TlsErrorText),
                         true);
            return;
        }
        EndWithError(QStringLiteral("Error: ") + text, true);
    });
}

// ---- TLS on the control connection ---------------------------------------------------------------

QSslConfiguration FTPSessionEngine::TlsConfiguration() const
{
    // DataTlsConfiguration starts from this too, so a change here affects both the control and the
    // data connections.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // With VerifyPeer a certificate that fails the check ends the handshake.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // These are added to the default authorities and do not replace them.
    if (!Session.TLSCACertificates.isEmpty())
        config.addCaCertificates(Session.TLSCACertificates);
    // Keep the session so that the data connections can resume it (servers may insist).
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    return config;
}

std::optional<QSslConfiguration> FTPSessionEngine::DataTlsConfiguration() const
{
    // An empty result means that no protection is in force for data. The mark falls with the
    // connection, so it has to be set anew after each login.
    if (!m_DataProtection)
        return std::nullopt;
    QSslConfiguration config = TlsConfiguration();
    if (Session.CommandSocket)
        config.setSessionTicket(Session.CommandSocket->SessionTicket());
    return config;
}

void FTPSessionEngine::StartControlTls()
{
    // Whatever the server sent in the clear after "234" must not pass for a protected reply.
    Session.Buffer.clear();
    // A multi-line reply left open from before would swallow the first protected lines as its
    // continuation.
    m_MultiLineCode.clear();
    m_TlsErrorText.clear();
    // Set before the encryption starts, because the handlers for success, failure and timeout all
    // use it to recognise a handshake in progress.
    m_TlsHandshaking = true;
    m_TlsTimer->start(FTPTimerMs(Session.TLSHandshakeTimeout));
    Session.CommandSocket->startClientEncryption();
}

void FTPSessionEngine::ControlEncrypted()
{
    Post([this] {
        // Queued behind the received lines, this may run after the operation has ended or the
        // handshake was given up; a late success must not send anything.
        if (!m_OperationRunning || !m_TlsHandshaking)
            return;
        m_TlsHandshaking = false;
        m_TlsTimer->stop();
        // PBSZ has to precede PROT, and with TLS its size is 0.
        Session.NextFTPStep(FTPStepName::Pbsz, QStringLiteral("PBSZ 0"), QStringLiteral("Sending PBSZ"));
    });
}

void FTPSessionEngine::TlsHandshakeTimedOut()
{
    // Taken in turn like the other events, so a success or failure queued earlier is handled first
    // and this one then finds nothing to do.
    Post([this] {
        if (m_OperationRunning && m_TlsHandshaking)
            EndWithError(QStringLiteral("Error: The TLS handshake did not complete in time."), true);
    });
}

// ---- Data connection events ----------------------------------------------------------------------

void FTPSessionEngine::DataTransferFinished()
{
    Post([this] {
        if (m_OperationRunning && m_WaitingForTransferEnd) {
            // Cleared before the machine runs, since its next step may begin another transfer and
            // set it again. A repeated signal for the same transfer finds it cleared and is
            // ignored.
            m_WaitingForTransferEnd = false;
            FeedLocalReply();
        }
    });
}

void FTPSessionEngine::DataConnectionFailed(const QString& text)
{
    Post([this, text] {
        // The control connection is given up only if a reply is still owed, which could otherwise
        // answer a later command; with none owed it can serve the next operation.
        if (m_OperationRunning)
            EndWithError(text, m_ReplyOutstanding);
    });
}

// ---- Sockets -------------------------------------------------------------------------------------

void FTPSessionEngine::ReplaceSockets()
{
    // The old pair goes first, with its buffer and login state, so nothing from the previous
    // connection carries over. The new sockets are not connected yet; that is left to the caller.
    DropSockets();
    Session.DataSocket = new FTPDataSocket(&Session);
    Session.CommandSocket = new FTPCommandSocket(&Session, Session.FTPS);
}
