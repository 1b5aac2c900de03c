#pragma once
// The program's own FTP client.
//
// One FTPSessionClass holds one conversation with one FTP server. An operation is a step machine:
// its starter sets the operation type (FTPSessionType) and runs the first step; every final reply
// line of the server is then handed to the step machine of that type, which sends the next command
// through NextFTPStep or ends the operation. Every ending reaches the status sink
// (FTPStatusSink), which is how the rest of the program learns the outcome. The engine needs only
// QtCore and QtNetwork; what it asks of the program around it goes through FTPEnvironment.
// This header is what the program uses; the step machines, the sockets and the helpers they share
// are the engine's own (ftp/FTPSessionEngine.h, included only by the engine's sources).
//
// Engine rules (they hold for every step machine):
// - Replies are read as RFC 959 defines them: the lines of a multi-line reply are reported, but
//   only its final line reaches the step machine. A code alone on its line is a whole reply, and a
//   reply line ends with LF, with or without a CR before it.
// - Outside a multi-line reply, a line that begins with three digits is a reply line: the digits
//   alone, followed by a blank (a final line) or by a hyphen (the first line of a multi-line reply).
//   A line of any other form that begins with three digits, or with blanks before them, is a reply
//   no step can read: the operation ends at once with an error that names it, and the control
//   connection is closed. Any other line ("abc", "---", "2x0") is reported and ignored.
// - Reply lines, the end of a data connection, the end of a TLS handshake, data-connection
//   failures and the inactivity timer reach the machine one at a time, in order, never in the
//   middle of another step (a report may let events run).
// - Replies that arrive while no operation runs are reported and dropped.
// - After a time-out, a protocol error, a TLS failure, or any failure while the server still owes
//   a reply, the control connection is closed and the session counts as logged off, so that a
//   late reply can never be taken as the answer to a later command.
// - A command that holds CR, LF or NUL, or a character the server's text encoding cannot hold, is
//   never sent; the operation ends with an error.
// - A reply line is at most MaxReplyLineBytes long, and a reply at most MaxReplyLines lines and
//   MaxReplyBytes bytes: a longer one ends the operation with an error and closes the control
//   connection. The session holds at most MaxBufferedBytes of received text; the rest waits in the
//   socket until the lines before it have been handled. At most MaxRepliesPerCommand replies are
//   taken for one command (or for the connection's opening) in the same way.
// - Every line re-arms the inactivity limit. The replies to one command must in addition be complete
//   within MaxReplySeconds of it (at least the inactivity limit); the time the data connection
//   carries data does not count, nor the time this client takes to handle what has arrived. A server
//   that sends lines slowly without end, or preliminary replies and never a final one, is given up
//   with an error that says so, and the control connection is closed.
// - A listing (LIST, NLST, and the listings of the tree walks) is at most MaxListingBytes long: past
//   that the transfer is stopped and the operation ends with an error.
// - The reports of a step (its command and status text) come before any reply it leads to.
// - The password, and the text of an "ACCT", never reach a report.

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <memory>

#include "ftp/FTPDirectoryClass.h"
#include "ftp/FTPParsedDirListLineClass.h"
#include "ftp/FTPStatusSink.h"
#include "ftp/FTPStepName.h"

class FTPCommandSocket;
class FTPConnectionTimer;
class FTPDataSocket;
class FTPSessionEngine;

// One entry of the walk of a local folder tree that a tree upload sends (GetFiles).
struct FTPLocalEntry {
    enum Kind { Folder, File, EndOfFolder };
    Kind kind = File;
    QString name;   // the item's own name (folders and files)
    QString path;   // its absolute local path (files)
};

// The operation names held in FTPSessionClass::FTPSessionType; each names one step machine.
namespace FTPSessionTypeName {
inline constexpr char Logon[] = "Logon";
inline constexpr char Logoff[] = "Logoff";
inline constexpr char ChangeDir[] = "ChangeDir";
inline constexpr char ParentDir[] = "ParentDir";
inline constexpr char GetWorkingDir[] = "GetWorkingDir";
inline constexpr char GetDirListImmediate[] = "GetDirListImmediate";
inline constexpr char GetDirList[] = "GetDirList";
inline constexpr char GetSingleFile[] = "GetSingleFile";
inline constexpr char RestartGetSingleFile[] = "RestartGetSingleFile";
inline constexpr char GetFile[] = "GetFile";
inline constexpr char GetDirImmediate[] = "GetDirImmediate";
inline constexpr char GetDir[] = "GetDir";
inline constexpr char GetStatus[] = "GetStatus";
inline constexpr char GetSystemInfo[] = "GetSystemInfo";
inline constexpr char PutSingleFile[] = "PutSingleFile";
inline constexpr char RestartPutSingleFile[] = "RestartPutSingleFile";
inline constexpr char PutFile[] = "PutFile";
inline constexpr char PutDirImmediate[] = "PutDirImmediate";
inline constexpr char PutDir[] = "PutDir";
inline constexpr char DeleteSingleFile[] = "DeleteSingleFile";
inline constexpr char DeleteFile[] = "DeleteFile";
inline constexpr char DeleteDirImmediate[] = "DeleteDirImmediate";
inline constexpr char DeleteDir[] = "DeleteDir";
inline constexpr char MakeDir[] = "MakeDir";
inline constexpr char RemoveDir[] = "RemoveDir";
inline constexpr char RenameSingleFile[] = "RenameSingleFile";
inline constexpr char RenameFile[] = "RenameFile";
inline constexpr char ChmodSingleFile[] = "ChmodSingleFile";
inline constexpr char SITECommand[] = "SITECommand";
inline constexpr char DirectCommand[] = "DirectCommand";
inline constexpr char AbortTransfer[] = "AbortTransfer";
}   // namespace FTPSessionTypeName

class FTPSessionClass : public QObject {
    Q_OBJECT
    friend class FTPCommandSocket;
    friend class FTPConnectionTimer;
    friend class FTPDataSocket;
    friend class FTPSessionEngine;

public:
    FTPSessionClass();
    explicit FTPSessionClass(const QString& id);
    ~FTPSessionClass() override;

    // ---- Program-wide settings -------------------------------------------------------------
    // The maker's FTP server and the password of its anonymous log-on. The program keeps the
    // defaults; tests point the client at a server on this machine by changing them.
    static QString DefaultServerAddress();
    static void SetDefaultServerAddress(const QString& address);
    static QString DefaultAnonymousPassword();
    static void SetDefaultAnonymousPassword(const QString& password);

    // Uploads go out in pieces of this many bytes, one piece per turn of the event loop: large
    // enough that the turns and, over TLS, the records cost little beside the bytes themselves,
    // small enough that an upload holds little of its file in memory.
    static constexpr qint64 DefaultSendBufferSize = 64 * 1024;

    // ---- Public properties -----------------------------------------------------------------
    QString ServerAddress;                           // host name or address of the server
    QString ServerUserID;                            // sent as "USER " + it
    QString ServerPassword;                          // sent as "PASS " + it; never reported
    QByteArray Buffer;                               // received on the control connection, not yet taken
    qint64 SendBufferSize = DefaultSendBufferSize;   // chunk size of uploads
    qint64 BytesReceived = 0;                        // declared for a received-byte count; unused
    qint64 CurrentDirectoryIndex = 0;                // node of DirList being listed or walked
    qint64 CurrentFileIndex = 0;                     // entry of LocalWalk a tree upload handles
    QString DirectoryFileList;                       // raw text of the last listing
    QList<FTPDirectoryClass> DirList;                // directory nodes of a tree walk
    bool NT = false;                                 // the greeting named "Microsoft"
    QList<FTPLocalEntry> LocalWalk;                  // the local folder walk of the running tree upload
    qint64 DataPort = 0;                             // local port of the next active-mode data connection
    qint64 Timeout = 20000;                          // inactivity limit in milliseconds
    bool UseNameList = false;                        // listings send "NLST" instead of "LIST"
    QString ChmodMask;                               // mode argument of a mode change
    // Text of commands, replies and listings: as set here, or UTF-8 for a connection whose server
    // lists UTF8 among its features (until the next log-on).
    QStringConverter::Encoding ServerTextEncoding = QStringConverter::Latin1;
    bool ShowInvisible = false;                         // listings append " -a"
    qint64 CommandPort = 21;                            // server port of the control connection
    QByteArray CommandCRLF = "\r\n";                    // command terminator
    std::unique_ptr<FTPStatusSink> FTPStatusInstance;   // the status sink
    QString CurrentWorkingDirectory;                    // path of the last "257" reply of a listing
    QString ID;                                         // identifying text given to the constructor
    bool PassiveMode = true;                            // "PASV" (true) or "PORT" (false)
    QString FTPTransferType = QStringLiteral("I");      // argument of "TYPE "
    qint64 RestartByteCount = 0;                        // offset at which a restarted transfer resumes
    bool FTPS = false;                                  // secure the control connection with explicit TLS

    // Downloads of more bytes than this are refused (-1: no limit): before "RETR" when the server
    // names the file's size, otherwise as soon as more has arrived. The local file stays as it was.
    qint64 MaxDownloadBytes = -1;
    // The size of the last download refused for MaxDownloadBytes: the server's figure, or what had
    // arrived when the transfer was stopped. -1 when the last download was not refused for it.
    qint64 RefusedDownloadSize() const;
    // Whether that download was stopped part-way: its size is then only known to be larger.
    bool RefusedDownloadPartWay() const;

    // TLS settings. Certificate and host-name verification are always on; these certificates are
    // trusted in addition to the system's authorities.
    QList<QSslCertificate> TLSCACertificates;
    qint64 TLSHandshakeTimeout = 20000;   // limit of a TLS handshake, in milliseconds

    // ---- Public operations -----------------------------------------------------------------
    virtual void SetLoginInfo(const QString& address, const QString& user, const QString& password);
    virtual void AddFileName(const QString& name);
    virtual void SetLocalDirectoryPathName(const QString& path);
    virtual void SetServerDirectoryPathName(const QString& path);
    virtual QString GetLocalDirectoryPathName() const;
    virtual QString GetServerDirectoryPathName() const;
    virtual QString GetNextFileName();
    virtual void NextDataPort();
    virtual void SetTimeoutSeconds(qint64 seconds);
    virtual void SetStatusReporting(bool on);
    virtual void SetServerEncoding(QStringConverter::Encoding encoding);
    virtual void SetLocalFolderItem(const QFileInfo& item);
    virtual void SetDataPortRange(qint64 start, qint64 end);
    virtual void ChangeDir();
    virtual void EndFTPSession(const QString& text);
    virtual QString GetCurrentFTPStep() const;
    virtual QString GetDirFromPath(const QString& path) const;
    virtual void GetDirList();
    virtual void GetSingleFile();
    virtual void GetWorkingDir();
    virtual void Logoff();
    virtual void Logon();
    // Makes step (one of FTPStepName) the current step, the only place that changes it, then
    // sends command. Returns false when the step ended the operation (a refused command, for
    // example).
    virtual bool NextFTPStep(const QString& step, const QString& command, const QString& statusText);
    virtual void ParseCommandBuffer();
    virtual void ResetConnectionTimer();
    virtual QString GetFTPSessionType() const;
    virtual void ParseCommandBuffer(qint64 code);
    virtual FTPParsedDirListLineClass ParseDirListLine(const QString& line) const;
    virtual void ParentDir();
    virtual void GetStatus();
    virtual void GetSystemInfo();
    virtual void RestartGetSingleFile();
    virtual void GetDir();
    virtual void PutSingleFile();
    virtual void RestartPutSingleFile();
    virtual void PutDir();
    // Full sessions: each connects, logs on, does its work, sends "QUIT" and closes its connections.
    virtual void StartGetDirList();
    virtual void StartGetFile();
    virtual void StartGetDir();
    virtual void StartPutFile();
    virtual void StartPutDir();

    // Appends the walk of the local item at path to LocalWalk, depth first: a folder gives its
    // Folder entry, the entries of what it holds (by name) and its EndOfFolder entry; a file gives
    // a File entry. Symbolic links, special files and what cannot be read are left out (and
    // reported): the walk never leaves the folder it was given. What each path is decides, not
    // what its folder's listing says; a file is looked at again when the upload comes to it. A
    // path that names nothing ends the operation with "Cannot find this path: " + path; false
    // then. prefix is not used.
    virtual bool GetFiles(const QString& prefix, const QString& path);
    // A stack of local items for callers of the client; nothing in the client reads it.
    virtual void AddFile(const QFileInfo& item);
    virtual QFileInfo GetNextFolderItem();   // the last item added, removed; a null item when empty

    // Remote file management on a logged-on session. Each reports its outcome through the status
    // sink; the connection stays open.
    virtual void MakeDir();            // "MKD " + the server directory
    virtual void RemoveDir();          // "RMD " + the server directory
    virtual void ChmodSingleFile();    // "SITE CHMOD " + ChmodMask + the last name of Files
    virtual void DeleteSingleFile();   // "DELE " + the last name of Files
    virtual void RenameSingleFile();   // the last name of Files to the one before it
    // "SITE " + text, and text as a command of its own; the text is kept (DirectCommand()).
    virtual void SITECommand(const QString& text);
    virtual void DirectCommand(const QString& text);
    QString DirectCommand() const { return m_DirectCommand; }
    // Stops the running transfer: its data connection is closed (what arrived of a download is
    // dropped) and "ABOR" is sent.
    virtual void AbortTransfer();
    // Deletes the tree of the server directory (an absolute path other than "/") with everything
    // in it; the walk never leaves that directory.
    virtual void DeleteDir();
    // Full sessions of the same: the names of Files (rename: pairs added as new name, then old
    // name) and the tree of the server directory.
    virtual void StartDeleteFile();
    virtual void StartRenameFile();
    virtual void StartDeleteDir();

    // Data ports and passive/active addressing.
    QString BuildPortString() const;
    qint64 CalculatePassivePort(const QString& line) const;
    QString CalculatePassiveAddress(const QString& line) const;   // the host the reply names
    bool CalcSetPassivePort(const QString& line);
    bool SetPassivePort(qint64 port);

    // Local files.
    void DeleteLocalFile(const QString& name);
    QString UpOneLocalDirectory(const QString& path) const;
    // True when a name from the server may become a local file name: not empty, no path
    // separator, not "." or "..", no control character.
    static bool IsPlainFileName(const QString& name);
    // A name as reports show it: control characters become "?".
    static QString ShownName(const QString& name);
    // What the server sent as an error text quotes it: one line for each of its lines, joined by
    // "\n" as every other text of the log is, with no control character left (a tab becomes
    // `tab`, a blank unless the tab is what the error is about; any other control the replacement
    // character U+FFFD).
    static QString ShownServerLines(const QString& text, QChar tab = QLatin1Char(' '));
    // A command as reports show it: one that holds "PASS" or "ACCT" shows only that word.
    static QString ReportedCommand(const QString& command);
    // RFC 959's positive completion: a final reply of the 2xx kind.
    static bool IsPositiveCompletion(qint64 code) { return code >= 200 && code <= 299; }
    // Whether the server's text encoding can hold every character of text.
    bool ServerEncodingHolds(const QString& text) const;

    // Bound of a listing: some 200,000 entries of the long form with names of 255 bytes, a million
    // with short names. What a listing costs in memory is about twice its size (held as text), or
    // its entries (a tree walk).
    static constexpr qsizetype MaxListingBytes = 64 * 1024 * 1024;
    // Bounds of what the control connection takes from the server. Most replies are a line or a
    // few dozen (a feature list, help); the longest are a status of a folder, which carries the
    // folder's listing: one of 100,000 entries with names of 255 bytes is some 100,000 lines and
    // 31 MB. The client keeps none of a reply's lines, but hands each to the status sink, which
    // may keep it (the verbose log does).
    static constexpr qsizetype MaxReplyLineBytes = 16 * 1024;
    static constexpr qsizetype MaxReplyLines = 500000;
    static constexpr qsizetype MaxReplyBytes = 32 * 1024 * 1024;   // line ends included
    static constexpr qsizetype MaxBufferedBytes = 256 * 1024;
    // A command gets one final reply, after at most a few preliminary ones; a server that answers
    // on and on (or talks unasked) is not listened to past this.
    static constexpr qsizetype MaxRepliesPerCommand = 100;
    // The time the replies to one command may take in all, in seconds (see the engine rules).
    static constexpr qint64 MaxReplySeconds = 120;

    qint64 GetFileCount() const;
    void DeleteFileName(const QString& name);
    bool VerifyNoLogin() const;
    double CalcSessionTime() const;
    void CancelFTPSession(const QString& text);
    bool SuccessfulMessage(const QString& text) const;
    // The success ending of a tree download or upload that left entries out ("Directory Transfer Complete.
    // Skipped 2 entries.").
    static bool IsSkippingEnding(const QString& text);

    // Whether the last log-on succeeded and its control connection still stands.
    bool IsLoggedOn() const;
    // Whether an operation has started and not yet ended.
    bool OperationRunning() const;

    // Numeric value of a text: the decimal number it starts with (optional blanks first when
    // skipBlanks), 0 when it starts with none.
    static qint64 NumericValue(const QString& text, bool skipBlanks = false);

protected:
    // ---- Internal properties ---------------------------------------------------------------
    QString ServerDirectory;
    QString LocalDirectory;
    QStringList Files;
    qint64 DataPortStart = 30003;
    qint64 DataPortEnd = 30100;
    qint64 PassivePort = 0;
    bool IgnoreCancel = false;
    QString FTPSessionType;
    QString FileDelimiter = QStringLiteral("/");
    qint64 FileCount = 0;
    QString DeleteDirectory;
    QPointer<FTPDataSocket> DataSocket;
    QString CurrentFTPStep;   // one of FTPStepName; changed only by NextFTPStep
    QPointer<FTPConnectionTimer> ConnectionTimer;
    QPointer<FTPCommandSocket> CommandSocket;
    QList<QFileInfo> FileFolderItems;
    double SessionStartTime = 0;
    QString m_DirectCommand;   // the text of the last SITE or direct command

    // ---- Directory tree ----------------------------------------------------------------------
    // Index of the first node named path (names differing in case are different), -1 for none.
    qint64 GetCurrentDirectoryIndex(const QString& path) const;
    QString GetFileFromPath(const QString& path) const;
    static QString Squeeze(const QString& text, const QString& characters);

private:
    // The engine's own state and the step machines (ftp/FTPSessionEngine.h).
    std::unique_ptr<FTPSessionEngine> m_Engine;
};
