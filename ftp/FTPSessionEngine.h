#pragma once
// The inside of an FTP session: its sockets and timer, the step machines of its operations and
// the helpers they share, and the state they keep between replies. Only the engine's own sources
// (ftp/, target ftpcore) include this; the rest of the program sees FTPSessionClass.h.

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QString>
#include <QStringConverter>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "ftp/FTPSessionClass.h"

// Error code of a socket failure (LastErrorCode): 102 when the peer closed the connection,
// otherwise 200 + Qt's QAbstractSocket::SocketError value (199 for an unknown error).
int FTPSocketErrorCode(QAbstractSocket::SocketError error);
// A socket failure in words, as the endings report it.
QString FTPSocketErrorText(const QAbstractSocket& socket, QAbstractSocket::SocketError error);

// A time in milliseconds as a timer takes it: within 0 and INT_MAX.
inline int FTPTimerMs(qint64 ms) { return int(std::clamp<qint64>(ms, 0, INT_MAX)); }

// Socket and timer events enter the FTP client through this: no fault may cross the event loop.
template <class F>
void FTPGuarded(const char* where, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("%s: %s", where, e.what());
    } catch (...) {
        qWarning("%s: unexpected fault", where);
    }
}

// The control connection. Only that of a session with explicit TLS is a QSslSocket: making one
// loads the TLS backend with its libraries and certificate store, which a plain session never uses.
// While its signals are blocked, nothing of the socket reaches the session.
class FTPCommandSocket : public QObject {
    Q_OBJECT
public:
    FTPCommandSocket(FTPSessionClass* session, bool secure);
    FTPSessionClass* Session = nullptr;   // the owning session (back reference)
    int LastErrorCode() const { return m_LastErrorCode; }

    // The socket's own operations, as the session uses them.
    QAbstractSocket::SocketState state() const { return m_Socket->state(); }
    // A command leaves at once: the socket would otherwise keep it until the event loop's next
    // turn, and the server's answer would start that much later.
    qint64 write(const QByteArray& bytes)
    {
        const qint64 written = m_Socket->write(bytes);
        m_Socket->flush();
        return written;
    }
    QByteArray read(qint64 size) { return m_Socket->read(size); }
    qint64 bytesAvailable() const { return m_Socket->bytesAvailable(); }
    QHostAddress localAddress() const { return m_Socket->localAddress(); }
    QHostAddress peerAddress() const { return m_Socket->peerAddress(); }
    void connectToHost(const QString& host, quint16 port) { m_Socket->connectToHost(host, port); }
    void abort() { m_Socket->abort(); }
    // TLS, on a secure socket only.
    void setSslConfiguration(const QSslConfiguration& configuration);
    void startClientEncryption();
    QByteArray SessionTicket() const;   // of the TLS session, for the data connections to resume

private:
    void DataAvailable();
    void Error(QAbstractSocket::SocketError error);
    QTcpSocket* m_Socket = nullptr;
    QSslSocket* m_Ssl = nullptr;   // m_Socket when secure
    int m_LastErrorCode = 0;
};

// The single-shot inactivity timer of a session.
class FTPConnectionTimer : public QTimer {
    Q_OBJECT
public:
    explicit FTPConnectionTimer(FTPSessionClass* session);
    FTPSessionClass* Session = nullptr;   // the owning session (back reference)

private:
    void Action();
};

// The engine of one FTPSessionClass: the step machines and what they share. It lives as long as
// its session and reads and writes the session's properties through Session.
class FTPSessionEngine {
public:
    explicit FTPSessionEngine(FTPSessionClass& session) : Session(session) { }
    FTPSessionEngine(const FTPSessionEngine&) = delete;
    FTPSessionEngine& operator=(const FTPSessionEngine&) = delete;

    FTPSessionClass& Session;   // the owning session

    // A step machine: called with every final reply line (and the local reply) while its
    // operation runs. Each operation name maps to one machine, in StepMachineFor's table.
    using StepMachine = void (FTPSessionEngine::*)(const QString& line, qint64 code);

    // ---- Helpers of the step machines ------------------------------------------------
    // The form of a reply's last line (RFC 959): a fourth character that is a blank, or none.
    static bool HasFinalForm(const QString& line);
    // What a line outside a multi-line reply is (RFC 959: three digits, then a blank or a hyphen;
    // the digits alone are a whole reply too). Misshapen: three digits followed by anything else,
    // or blanks before three digits ("2300 in", " 230 in", "226<TAB>done"): a reply no step can
    // read. Stray: anything else ("abc", "---", "2x0"), which is ignored.
    enum class LineForm { Final, Opening, Misshapen, Stray };
    static LineForm FormOutsideReply(const QByteArray& line);
    static bool PassesBlankTest(const QString& line);   // first char not blank, then HasFinalForm
    static bool PassesDashTest(const QString& line);    // first char not blank, fourth not "-"
    // Whether the current step is step (one of FTPStepName), case ignored.
    bool SameStep(const char* step) const;
    // "Error: " + line, and when Buffer holds more, a line end and the first lines of the rest of
    // Buffer (at most ErrorTextLines of them, and ErrorTextChars in all), then how many more lines
    // there were: "(and 2040 more lines)". The server's lines are shown as ShownServerLines shows
    // them, each on its own.
    QString ErrorText(const QString& line) const;
    static constexpr qsizetype ErrorTextLines = 10;
    static constexpr qsizetype ErrorTextChars = 4096;
    // Ends the operation with ErrorText. A refusal (4xx/5xx) keeps the connection; any other
    // unexpected reply is a protocol error and gives the connection up.
    void ErrorEnding(const QString& line, qint64 code);
    // "Unknown error during (<step>)."
    void StrayStepEnding();
    // Ends the operation with an error, before anything is sent, when the command cannot go out
    // as it stands (a line break or NUL, or a character the server's encoding cannot hold).
    bool RefuseUnsendable(const QString& command);
    // Success of an operation on a logged-on session: timer off, then the success report.
    void SucceedOperation(const QString& text);
    // Ends the running operation with an error text; abandon gives the control connection up.
    void EndWithError(const QString& text, bool abandon);
    // Whether both sockets exist and the control connection is up; otherwise ends the operation
    // with "Data Socket is no longer active.", "Command Socket is no longer active." or
    // "Connection Lost.".
    bool SocketsActive();
    // The path of a "257" reply: the text between its first two double quotes (to the end of the
    // line when there is one quote, empty when there is none).
    static QString QuotedPath(const QString& line);
    // Starts an operation on a logged-on session (false when its connections are gone).
    bool StartLoggedOnOperation(const char* type, const QString& firstStep, const QString& firstCommand,
                                const QString& statusText);
    // Opens new connections to the server and waits for its greeting in "CONNECT": the log-on
    // (ignoreCancel true: the connections outlive the operation) and every full session (false).
    void OpenControlConnection(const char* type, const QString& statusText, bool ignoreCancel);
    // The log-on steps "CONNECT" to "OPTS", shared by the log-on and the full sessions: a 230 to
    // "USER" logs on without a password; once logged on, "FEAT" asks for the server's features and,
    // when it lists UTF8, "OPTS UTF8 ON" switches the session's names to UTF-8. When
    // changeDirectory is set and ServerDirectory is not empty, "CWD" enters it before the work.
    // loggedOn runs once the session may work. Returns false when the step is none of these.
    bool LogonSteps(const QString& line, qint64 code, bool changeDirectory, const std::function<void()>& loggedOn);
    // Logged on: "FEAT".
    void EnterFeatures();
    // Whether a "FEAT" reply (all its lines) lists the feature.
    static bool ListsFeature(const QStringList& reply, const QString& feature);
    // UTF-8 names until the next log-on, which goes back to the encoding set before.
    void UseUtf8ForThisSession();
    // The end of a full session's work: "QUIT", whose reply, whatever it is, ends the session
    // with the success text (QuitEnding).
    void EnterQuit();
    void QuitEnding(const QString& successText);
    // The shared opening of a data connection: "PASV", or the local "NOTPASV" and "PORT". The
    // tree walks name these steps otherwise ("NEXTPASV", "NEXTSUBPASV", ...) and start their
    // status texts with statusPrefix.
    void OpenDataConnection(const FTPStepName::DataConnection& steps = FTPStepName::Data,
                            const QString& statusPrefix = QString());
    // Handles the three steps of steps; onReady runs when the connection stands. Returns false
    // when the current step is none of them.
    bool DataConnectionSteps(const QString& line, qint64 code, const std::function<void()>& onReady,
                             const FTPStepName::DataConnection& steps = FTPStepName::Data,
                             const QString& statusPrefix = QString());
    // Listens for an active-mode data connection on DataPort (or the next free port of the range).
    bool ListenForData();
    // At an end step: true when the data connection's end has been handled; otherwise the
    // machine is fed the local reply again once it has.
    bool TransferEndReached();

    // ---- Step machines ------------------------------------------------------------------------
    void ExecuteLogonSteps(const QString& line, qint64 code);
    void ExecuteLogoffSteps(const QString& line, qint64 code);
    void ExecuteChangeDirSteps(const QString& line, qint64 code);
    void ExecuteParentDirSteps(const QString& line, qint64 code);
    void ExecuteGetWorkingDirSteps(const QString& line, qint64 code);
    void ExecuteGetDirListImmediateSteps(const QString& line, qint64 code);
    void ExecuteGetSingleFileSteps(const QString& line, qint64 code);
    void ExecuteStatusSteps(const QString& line, qint64 code);
    void ExecuteSystemInfoSteps(const QString& line, qint64 code);
    void ExecuteGetDirListSteps(const QString& line, qint64 code);
    void ExecuteRestartGetSingleFileSteps(const QString& line, qint64 code);
    void ExecuteGetFileSteps(const QString& line, qint64 code);
    void ExecuteGetDirImmediateSteps(const QString& line, qint64 code);
    void ExecuteGetDirSteps(const QString& line, qint64 code);
    void ExecutePutSingleFileSteps(const QString& line, qint64 code);
    void ExecuteRestartPutSingleFileSteps(const QString& line, qint64 code);
    void ExecutePutFileSteps(const QString& line, qint64 code);
    void ExecutePutDirImmediateSteps(const QString& line, qint64 code);
    void ExecutePutDirSteps(const QString& line, qint64 code);
    void ExecuteMakeDirSteps(const QString& line, qint64 code);
    void ExecuteRemoveDirSteps(const QString& line, qint64 code);
    void ExecuteChmodSingleFileSteps(const QString& line, qint64 code);
    void ExecuteSITESteps(const QString& line, qint64 code);
    void ExecuteDirectCommandSteps(const QString& line, qint64 code);
    void ExecuteAbortTransferSteps(const QString& line, qint64 code);
    void ExecuteDeleteSingleFileSteps(const QString& line, qint64 code);
    void ExecuteRenameSingleFileSteps(const QString& line, qint64 code);
    void ExecuteDeleteFileSteps(const QString& line, qint64 code);
    void ExecuteRenameFileSteps(const QString& line, qint64 code);
    void ExecuteDeleteDirImmediateSteps(const QString& line, qint64 code);
    void ExecuteDeleteDirSteps(const QString& line, qint64 code);
    // Deletes a local file, link or empty folder when the item names one that exists.
    void DeleteLocalFile(const QFileInfo& item);
    static StepMachine StepMachineFor(const QString& sessionType);

    // Steps shared by several machines. Each returns false when the current step is none of its.
    // "NEXT" to "LISTEND" of a listing; onListed runs once the listing is complete.
    bool ListingSteps(const QString& line, qint64 code, const std::function<void()>& onListed);
    // The size of a "213" reply to "SIZE", and the byte count a "150" reply names: -1 for none.
    static qint64 SizeReplyValue(const QString& line);
    static qint64 AnnouncedByteCount(const QString& line);
    // The size of the file being downloaded. It is asked ("SIZE") in image mode, where it is the
    // number of bytes the transfer brings, or else taken from the "150" reply; once known, the
    // data connection holds the transfer to it. BeginFileSize forgets the last file's.
    bool Restarting() const;
    bool ImageMode() const;
    void BeginFileSize();
    // A "213" reply to "SIZE" gives the size (any other reply gives none); false when the file
    // was refused for its size (MaxDownloadBytes), which ended the operation.
    bool TakeSizeReply(const QString& line, qint64 code);
    // A "150" or "125" reply: its byte count when no size is known yet. False when it ended the
    // operation.
    bool TakeTransferAnnouncement(const QString& line);
    bool ExpectFileSize(qint64 size);
    // A restarted download goes on only while the local file is no longer than the server's
    // file (m_RemoteSize, when known); otherwise it ends with an error and the file stays as it is.
    bool RestartFitsServerFile();
    // The step that waits for a transfer: 150 or 125 let the data flow, 226 enters endStep through
    // the local reply, anything else ends the operation.
    void TransferStep(const QString& line, qint64 code, const QString& endStep, const QString& endStatus);
    // The end step of a file download: true once the file is complete under its name; false while
    // the data connection has not finished (its end comes back here) or when it ended the operation.
    bool DownloadCompleted(const QString& line, qint64 code);
    // The start shared by the full listing and tree sessions: the log-on, then "TYPE A", then the
    // first data connection.
    bool LogonAndAsciiSteps(const QString& line, qint64 code, bool changeDirectory);
    // "TYPE" to "FILEEND" of one file download ("SIZE" and "REST" too when restarting);
    // onFileDone runs once the file is complete under its name.
    bool FileDownloadSteps(const QString& line, qint64 code, const std::function<void()>& onFileDone);
    // The status and system queries: a data connection, then the query and its reply.
    void ServerQuerySteps(const QString& line, qint64 code, const char* step, const char* command,
                          const QString& statusText, qint64 acceptedCode);
    // The tree walk of both tree downloads, from the first data connection on; session: the full
    // session's form (message boxes for a lost node, "QUIT" at the end).
    bool TreeWalkSteps(const QString& line, qint64 code, bool session);
    // Puts the top directory of a tree download (ServerDirectory) in its plain form (TreeTop);
    // refuses the operation, before anything is sent, when it cannot be one.
    bool SetTreeDownloadTop(const char* type);
    // A new walk: the top directory (ServerDirectory) is the only node of DirList.
    void StartWalk();
    // Makes the local folder of a server directory inside LocalDirectory and enters it; false
    // when it ended the operation.
    bool EnterLocalFolder(const QString& serverPath);
    // A failed tree download takes away the empty folders it made.
    void RemoveMadeFolders();
    // The node of CurrentWorkingDirectory, or -1 after ending the operation (the session's form
    // first shows a message box starting with step + " oops ").
    qint64 WalkNode(const char* step, bool session);
    void ReportUnusableNames();
    // Counts an entry a tree download or upload leaves out and reports it whatever the log level.
    void ReportSkipped(const QString& shown, const QString& reason);
    // At "GETFILE": a link that the server refused to deliver as a file is skipped and the walk
    // goes on with the next file or directory; false when the file is no link.
    bool SkipUndeliveredLink(qint64 code);
    // After a file of the directory in hand: the next one, or its subdirectories.
    void NextInDirectory(bool filesLeft);
    // "Directory Transfer Complete.", with the count of skipped entries when there were any.
    QString TreeTransferEnding() const;

    // Uploads. Takes the next queued name and opens its local file in LocalDirectory before any
    // data connection is asked for; false when it ended the operation.
    bool OpenNextUpload();
    // Queued upload names are plain file names (IsPlainFileName): the refusal's text for one that
    // is not, empty otherwise. RefuseUploadNames refuses the operation, before anything is sent or
    // connected, when one of names is not; true then.
    static QString UploadNameRefusal(const QString& name);
    bool RefuseUploadNames(const char* type, const QStringList& names);
    // Opens the local file at path for the upload of name, after the checks of ReadyToUpload;
    // false when it ended the operation ("Cannot Find File: ", "Cannot open file: ").
    bool OpenUpload(const QString& name, const QString& path);
    // Before a local file is opened for upload: a data connection to send it on and a name the
    // server can be sent; false when it ended the operation.
    bool ReadyToUpload(const QString& name);
    // The tree upload's entry at CurrentFileIndex when its turn comes: a file is opened now. One
    // that is gone, special or unreadable by now is skipped (named and counted) and the next entry
    // taken. True once an entry is ready for its data connection; false when the walk is done
    // (onDone has run) or the operation ended.
    bool TakeTreeTurn(const std::function<void()>& onDone);
    // "STOR": 150 or 125 let the bytes flow; 226 or 250 run onStored once the whole file has gone.
    bool StoreStep(const QString& line, qint64 code, const std::function<void()>& onStored);
    // The walk of LocalDirectory for a tree upload; false when it ended the operation.
    bool WalkLocalFolder();
    // The transfer loop of both tree uploads ("LOOP" to "NEXT"); onDone runs after the last entry.
    bool TreeUploadSteps(const QString& line, qint64 code, const std::function<void()>& onDone);
    // Enters a folder of the tree upload with "CWD", making it with "MKD" when the server lacks it:
    // cwdStep/mkdStep name the steps; onEntered runs once the server stands in it.
    bool EnterRemoteFolder(const QString& line, qint64 code, const char* cwdStep, const char* mkdStep,
                           const QString& name, const std::function<void()>& onEntered);
    // The first command of a log-on after the greeting: "AUTH TLS", or "USER".
    void SendLogonStart();
    // Refuses an operation before anything is sent or connected: the error is reported once and
    // the connections stay as they are.
    void RefuseOperation(const char* type, const QString& text);
    // An operation of one command: "START" sends it and names step, which waits for its final
    // reply: success when accepted, otherwise the error ending (for a free command, SITE or
    // direct, one that keeps the connection unless another reply is still to come).
    void SingleCommandSteps(const QString& line, qint64 code, const char* step, const QString& command,
                            const QString& statusText, bool accepted, const QString& successText,
                            bool freeCommand = false);
    // The per-name loop of a full session over Files: the log-on (and "CWD"), then per pass "LOOP",
    // a data connection and "TYPE " + FTPTransferType (SendTransferType). NextInFileLoop, after a
    // name, sends "QUIT" when Files is empty, otherwise starts the next pass on the next data port.
    void SendTransferType();
    bool FileLoopSteps(const QString& line, qint64 code);
    void NextInFileLoop();
    // "TYPE" to "DELE" of one file delete; onDeleted runs after the server's 250.
    bool DeleteFileSteps(const QString& line, qint64 code, const std::function<void()>& onDeleted);
    // "RNFR" with the last name of Files, then "TO" and "DONE"; onRenamed runs after the 250.
    void SendRenameFrom();
    bool RenameSteps(const QString& line, qint64 code, const std::function<void()>& onRenamed);
    // The top directory of a tree walk (verb: "delete", "download") in its plain absolute form:
    // no empty name and no "." (a trailing "/", "//", "/./"). Empty, with the refusal's text, for
    // an empty or relative path, the root, and a path holding "..".
    static QString TreeTop(const QString& path, const QString& verb, QString* refusal);
    // Tree delete: the walk's start, its steps from the first "CWD" on, and its ending when the
    // server's paths stray.
    void StartDeleteWalk();
    void EnterWalkDirectory(const QString& path);
    bool TreeDeleteSteps(const QString& line, qint64 code, bool session);
    qint64 DeleteWalkNode();
    bool DeleteWalkAt(const QString& reported);

    QString DecodeServerText(const QByteArray& bytes) const;
    QByteArray EncodeServerText(const QString& text) const;
    QString BufferText() const { return DecodeServerText(Session.Buffer); }

    // Listed names that a tree walk left out: they cannot be local names, or the server's bytes
    // are no text in its encoding. The data connection notes them; the tree download skips and
    // reports them once the listing is complete, the tree delete stops at the first.
    void NoteUnusableName(const QString& name, bool undecodable = false)
    {
        m_UnusableNames.append({name, undecodable});
    }
    // A symbolic link that a tree download fetches as a file (by its full server path): when the
    // server does not deliver it as one, it is skipped.
    void NoteWalkLink(const QString& path) { m_WalkLinks.insert(path); }

    // The session's settings at their defaults, its timers made; run once by its constructor.
    void Construct();
    void ReplaceSockets();
    QSslConfiguration TlsConfiguration() const;
    // Only while the data connections are protected; none otherwise.
    std::optional<QSslConfiguration> DataTlsConfiguration() const;
    void StartControlTls();
    void ControlEncrypted();
    void AbandonConnection();
    void DropSockets();
    void FinishOperation();
    void Dispatch(const QString& line, qint64 code);
    void FeedLocalReply();
    // Runs an asynchronous input (end of data, TLS ready, failure, time-out) in turn with the
    // reply lines, never inside the handling of another one.
    void Post(std::function<void()> action);
    void Pump();
    void TakeReceived();
    // The bounds of a reply (MaxReplyLineBytes for the line in Buffer; MaxReplyLines and
    // MaxReplyBytes for the reply being read, MaxRepliesPerCommand for the replies to the last
    // command): true when one is passed, which ended the operation.
    bool ReplyLineTooLong();
    bool ReplyTooLong();
    // Nothing that server sends can be trusted any more: the running operation ends with text and
    // the control connection is closed.
    void DistrustServer(const QString& text);
    // While a step is reported, replies wait: the log shows each step before what it led to. True
    // when this call holds them; ReleaseReplies then takes what arrived meanwhile.
    bool HoldReplies();
    void ReleaseReplies();
    void CommandSocketError(const QString& text);
    void DataTransferFinished();
    void DataConnectionFailed(const QString& text);
    // At the inactivity timer's end, in turn with the reply lines: the operation ends when it has
    // been quiet for the inactivity limit or its replies are overdue (ReplyOverdue); otherwise the
    // timer is armed for what is left of either.
    void TimerExpired();
    void CheckTimeLimits();
    QElapsedTimer m_LastActivity;   // since the last command, reply line or data event
    int m_ArmedTimeout = 0;         // the limit the timer runs for, in milliseconds

    // The time the replies to a command may take: MaxReplySeconds (as the time scale makes it), at
    // least the inactivity limit. The count starts anew with each command, the opening of the
    // connection, the start of an operation and each event of the data connection
    // (RestartReplyClock); the time spent handling what arrived does not count (Pump).
    qint64 ReplyBoundMs() const;
    void RestartReplyClock();
    // Every event of the data connection: the inactivity limit and the reply count start anew.
    void DataActivity();
    // Milliseconds left before the replies are overdue (0 or less: overdue).
    qint64 ReplyTimeLeftMs() const;
    bool ReplyOverdue() const { return ReplyTimeLeftMs() <= 0; }
    QElapsedTimer m_Clock;           // monotonic time of the two below
    qint64 m_ReplyDeadlineNs = -1;   // on m_Clock; -1 while no command has been sent
    qint64 m_HandlingSinceNs = -1;   // on m_Clock; while Pump handles what arrived
    void TlsHandshakeTimedOut();
    bool m_Pumping = false;
    bool m_OperationRunning = false;
    bool m_ReplyOutstanding = false;
    bool m_LoggedOn = false;
    bool m_WaitingForTransferEnd = false;
    bool m_TlsHandshaking = false;
    bool m_DataProtection = false;
    QByteArray m_MultiLineCode;
    // The first lines of the reply being read (KeptReplyLines of them; a feature list is a few
    // dozen), for the machine that reads them ("FEAT"); its final line last when it is kept.
    QStringList m_ReplyLines;
    static constexpr qsizetype KeptReplyLines = 1000;
    qsizetype m_ReplyLineCount = 0;        // the lines of the reply being read so far
    qsizetype m_ReplyBytes = 0;            // their bytes, line ends included
    qsizetype m_RepliesSinceCommand = 0;   // replies begun since the last command (or the connection)
    bool m_Utf8Session = false;            // this connection's names are UTF-8 (the server listed UTF8)
    QStringConverter::Encoding m_EncodingBeforeUtf8 = QStringConverter::Latin1;
    QList<std::pair<QString, bool>> m_UnusableNames;   // name, and whether it could not be decoded
    qint64 m_RemoteSize = -1;         // the server's size of the file being downloaded, -1 while unknown
    qint64 m_RefusedSize = -1;        // the size of the last download refused for MaxDownloadBytes
    bool m_RefusedPartWay = false;    // that download was stopped part-way, at m_RefusedSize
    QSet<QString> m_WalkLinks;        // tree download: links listed in the directories still to be fetched
    qsizetype m_SkippedEntries = 0;   // tree download or upload: entries left out so far
    QString m_WalkTarget;             // the local folder a tree download started in: never left upward
    QString m_EnteringPath;           // tree download: the directory its "CWD" enters
    QStringList m_MadeFolders;        // tree download: the local folders it made, in order
    bool m_MadeFolder = false;        // "MKD" made the folder the tree upload is entering
    QString m_WalkExpected;           // tree delete: the path the server's next "PWD" reply must name
    QList<std::function<void()>> m_Deferred;
    QTimer* m_TlsTimer = nullptr;
    QString m_TlsErrorText;
};
