#pragma once
// The data connection of one FTP session.
//
// It has no step machine of its own: at every event it asks its session for the running operation
// and acts by that operation's family. Listings are collected as text; downloads are written into
// a temporary file in the target folder, which replaces the final name only once the transfer has
// completed (CommitDownload). A restarted download appends to the partial local file itself, which
// keeps whatever arrived when a transfer fails, ready for the next restart. An upload's local file
// is opened before the data connection is asked for; its bytes flow once the server has announced
// the transfer, one chunk of the session's SendBufferSize at a time, and the socket closes the
// connection after the last byte, which tells the server that the file is complete. A transfer
// ends when the server closes the connection; the socket then reads every remaining byte, flushes
// the file (or stores the listing) and tells its session.
// With data protection on (after "PROT P") each connection is secured with TLS once the server has
// announced the transfer, resuming the TLS session of the control connection.

#include <QByteArray>
#include <QFileInfo>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>

class FTPSessionClass;
class QFile;
class QSocketNotifier;

// What the data connection does for an operation type.
enum class FTPDataFamily { None, FileDownload, TreeDownload, Listing, TreeDeleteListing, Upload, Abort };
FTPDataFamily FTPDataFamilyOf(const QString& sessionType);

// Accepts the one active-mode data connection, and only from the allowed peer.
class FTPDataListener : public QTcpServer {
    Q_OBJECT
public:
    QHostAddress AllowedPeer;
    bool Secure = false;   // hand out a QSslSocket (not yet encrypted)

signals:
    void Accepted(QTcpSocket* socket);

protected:
    void incomingConnection(qintptr descriptor) override;
};

class FTPDataSocket : public QObject {
    Q_OBJECT
public:
    explicit FTPDataSocket(FTPSessionClass* session);
    ~FTPDataSocket() override;

    QString FileName;                     // name of the file of the current transfer
    bool FileList = false;                // the next transfer of a tree walk is a listing
    qint64 BytesSent = 0;                 // bytes of the current upload handed to the connection
    qint64 ByteCount = 0;                 // the last figure passed to UpdateTransferStatus
    QByteArray FileData;                  // download: the last chunk; tree-walk listing: all of it so far
    FTPSessionClass* Session = nullptr;   // the owning session (back reference)
    QFileInfo FileFolderItem;
    qint64 Port = 0;        // passive: the server's data port; active: the local port
    QHostAddress Address;   // passive: the server's address

    virtual void UpdateTransferStatus(qint64 bytes);
    virtual QString GetFileName() const { return FileName; }
    virtual void SetFileList() { FileList = true; }
    // Adds the files and subdirectories of a tree-walk listing to the session's directory tree.
    virtual void ParseDirectoryList(const QString& listing);
    // The same for the listing as the server sent it, one line at a time: the whole text is never
    // held a second time.
    void ParseDirectoryList(const QByteArray& listing);
    // Records the name; for a download also opens its target. Returns false when it ended the
    // operation (a name that is no plain file name, or a target that cannot be created).
    virtual bool PutFileName(const QString& name);
    // Records a local file item; for a download it becomes the target (replaced once complete).
    virtual bool SetFileFolderItem(const QFileInfo& item);

    // A new data connection for a new transfer: drops the previous one and clears FileData.
    // tls: the configuration of a protected connection (given when secure).
    void BeginTransfer(bool secure, const std::optional<QSslConfiguration>& tls, const QString& verifyName);
    // Passive mode: connect to the server.
    void ConnectTo(const QHostAddress& address, quint16 port);
    // Active mode: listen on the local address and port for one connection from peer.
    bool Listen(const QHostAddress& local, quint16 port, const QHostAddress& peer);
    // The server announced the transfer (150/125): a protected connection starts TLS now.
    void TransferAnnounced();
    // The end of the data connection has been handled: every byte read, the file flushed or the
    // listing stored.
    bool TransferEnded() const { return m_Ended; }
    // The whole size of the download's local file once complete, as the server named it; -1 when
    // unknown. A transfer that runs past it, or past the session's MaxDownloadBytes, is stopped.
    void ExpectFileBytes(qint64 size) { m_Expected = size; }
    qint64 ExpectedFileBytes() const { return m_Expected; }
    qint64 ReceivedFileBytes() const { return m_Written; }
    // Whether the download's local file has the size expected of it (or none is expected).
    bool ArrivedWhole() const { return m_Expected < 0 || m_Written == m_Expected; }
    // Gives the download up: a temporary file goes, a restarted one is cut back to where it began.
    void DropDownload();
    // Moves a completed download over its final name (a restarted one: closes the file); false
    // when that fails.
    bool CommitDownload();
    // Closes the connection and the listener and discards a download that was not committed.
    void Close();

    // Opens the local file of the next upload (name is how reports call it). Returns false when
    // it ended the operation: "Cannot Find File: " for a path that names no file, "Cannot open
    // file: " for one that cannot be read or is no plain file (a device, a pipe, a socket).
    bool OpenUploadSource(const QString& path, const QString& name);
    // The next upload sends file, opened already by the caller (name as above).
    void SetUploadSource(std::unique_ptr<QFile> file, const QString& name);
    // A restarted upload: the open local file continues at offset; false when it cannot.
    bool SetRestartPosition(qint64 offset);
    // The whole upload has been handed to the connection and the connection is being closed.
    bool UploadSent() const { return m_UploadSent; }

private:
    void Attach(QTcpSocket* socket);
    void Connected();
    void DataAvailable();
    void EndOfData();
    void EndOfDataWithoutTls();
    void Error(QAbstractSocket::SocketError error);
    void StartTlsIfDue();
    bool ReadyForData() const;
    void ReadAvailable();
    // Adds what arrived to the listing: as text (a listing the session keeps) or in FileData (a
    // tree walk's, parsed at its end). False when that passed MaxListingBytes, which ended the
    // operation.
    bool ReadListing();
    // One line of a tree-walk listing into the directory tree; false when there is no node to
    // fill, which leaves the rest of the listing unplaced too.
    bool PlaceListedEntry(const QString& line, bool treeDelete);
    void Fail(const QString& text);
    // Stops a download that outgrew its expected size or the session's limit.
    bool Outgrown();
    void DropSocket();
    void CloseListener();
    void DiscardTarget();
    void StartUploadIfDue();
    void SendNextChunk();
    qint64 PendingBytes() const;   // written to the connection and not yet sent
    void HoldConnection();
    void ShutDownHeldConnection();
    void ReleaseHeldConnection();
    FTPDataFamily Family() const;
    bool CreatesDownloadTarget() const;
    bool RestartsDownload() const;
    bool OpenTarget(const QString& target, const QString& failure);
    bool OpenTargetInPlace(const QString& target, const QString& failure);

    QPointer<QTcpSocket> m_Socket;
    QPointer<FTPDataListener> m_Listener;
    std::unique_ptr<QFile> bs;   // the download target: a temporary file beside the final name
    QString m_TempPath;          // the temporary file's path while it exists
    bool m_InPlace = false;      // bs is the local file itself (a restarted download)
    QString m_TargetPath;        // the final name of the download
    qint64 m_Written = 0;
    qint64 m_Expected = -1;     // the size the download's local file must reach, -1 when unknown
    qint64 m_StartLength = 0;   // a restarted download's local file before it
    bool m_Active = false;      // a transfer has begun and not yet ended or failed
    bool m_Ended = false;
    bool m_Failed = false;
    bool m_Secure = false;
    bool m_Announced = false;
    bool m_TlsStarted = false;
    bool m_ClosedUnprotected =
        false;   // closed (before TLS, or before an upload began) while no transfer was announced
    std::optional<QSslConfiguration> m_Tls;   // none for a plain session: even an empty one loads the TLS backend
    QString m_VerifyName;
    qint64 m_ListingBytes = 0;         // what the listing being received has brought, in bytes
    QString m_ListingText;             // a listing the session keeps (DirectoryFileList), so far
    QStringDecoder m_ListingDecoder;   // decodes it in ServerTextEncoding, piece by piece
    std::unique_ptr<QFile> m_Source;   // the local file of an upload
    bool m_Uploading = false;          // the upload's bytes are flowing
    bool m_UploadSent = false;
    int m_HeldDescriptor = -1;   // an upload's connection, kept until the server closes it
    QSocketNotifier* m_HeldNotifier = nullptr;
};
