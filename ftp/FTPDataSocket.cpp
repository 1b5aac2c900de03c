#include "ftp/FTPDataSocket.h"

#include "ftp/FTPLocalFiles.h"
#include "ftp/FTPSessionEngine.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QSslSocket>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Received bytes a data connection holds for us at most; beyond that the sender waits (the file
// system may be slower than the network). Kept small on purpose: the socket layer allocates its
// buffers at the size of each read, and with TLS copies every pending piece once more before
// decrypting it. Pieces of a few hundred KiB and more are served by fresh memory from the system
// each time (the allocator hands such blocks back at once), and faulting those pages in cost
// several times the decryption itself; pieces this size reuse the same heap memory throughout.
constexpr qint64 kReceiveBuffer = 128 * 1024;
// A protected connection keeps its limit several times over (received, handed to the decryption,
// decrypted); beyond this size that buys no speed, only memory.
constexpr qint64 kSecureReceiveBuffer = 64 * 1024;
// A download is taken from the connection in pieces of at most this size, into one buffer that
// serves the whole transfer.
constexpr qint64 kReadPiece = kReceiveBuffer;

// An upload whose connection the server closed before it took the last byte.
const QString kUploadCutShort =
    QStringLiteral("Error while sending the file: The server closed the connection before the whole file was sent.");

template <class F>
void guarded(F&& f)
{
    FTPGuarded("FTP data connection", std::forward<F>(f));
}

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    bool okA = false;
    bool okB = false;
    const quint32 v4a = a.toIPv4Address(&okA);
    const quint32 v4b = b.toIPv4Address(&okB);
    if (okA && okB)
        return v4a == v4b;
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

bool endsListedLine(char c) { return c == '\n' || c == '\r'; }
bool endsListedLine(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Hands each line of a listing to place, in order, until place returns false. A line ends with
// CR LF, LF or CR; the empty lines between a CR and its LF are no lines.
template <typename View, typename Place>
void forEachListedLine(View listing, const Place& place)
{
    for (qsizetype begin = 0; begin < listing.size();) {
        qsizetype end = begin;
        while (end < listing.size() && !endsListedLine(listing.at(end)))
            ++end;
        if (end > begin && !place(listing.sliced(begin, end - begin)))
            return;
        begin = end + 1;
    }
}

}   // namespace

FTPDataFamily FTPDataFamilyOf(const QString& sessionType)
{
    using namespace FTPSessionTypeName;
    static const struct {
        const char* name;
        FTPDataFamily family;
    } table[] = {
        {GetFile, FTPDataFamily::FileDownload},
        {GetSingleFile, FTPDataFamily::FileDownload},
        {RestartGetSingleFile, FTPDataFamily::FileDownload},
        {GetDir, FTPDataFamily::TreeDownload},
        {GetDirImmediate, FTPDataFamily::TreeDownload},
        {GetDirList, FTPDataFamily::Listing},
        {GetDirListImmediate, FTPDataFamily::Listing},
        {DeleteDir, FTPDataFamily::TreeDeleteListing},
        {DeleteDirImmediate, FTPDataFamily::TreeDeleteListing},
        {PutFile, FTPDataFamily::Upload},
        {PutSingleFile, FTPDataFamily::Upload},
        {RestartPutSingleFile, FTPDataFamily::Upload},
        {PutDir, FTPDataFamily::Upload},
        {PutDirImmediate, FTPDataFamily::Upload},
        {AbortTransfer, FTPDataFamily::Abort},
    };
    for (const auto& entry : table) {
        if (sessionType.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.family;
    }
    return FTPDataFamily::None;
}

void FTPDataListener::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket = Secure ? new QSslSocket : new QTcpSocket;
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    if (!sameHost(socket->peerAddress(), AllowedPeer)) {
        // Only the server we talk to may deliver the data; anyone else is turned away and the
        // port stays open for it.
        socket->abort();
        delete socket;
        return;
    }
    close();   // one connection per transfer
    emit Accepted(socket);
}

FTPDataSocket::FTPDataSocket(FTPSessionClass* session) : QObject(session), Session(session) { }

FTPDataSocket::~FTPDataSocket()
{
    DropSocket();
    DiscardTarget();
    ReleaseHeldConnection();
}

FTPDataFamily FTPDataSocket::Family() const
{
    return Session ? FTPDataFamilyOf(Session->GetFTPSessionType()) : FTPDataFamily::None;
}

void FTPDataSocket::UpdateTransferStatus(qint64 bytes)
{
    ByteCount = bytes;
    if (Session && Session->FTPStatusInstance)
        Session->FTPStatusInstance->Progress_FTP(ByteCount);
}

void FTPDataSocket::ParseDirectoryList(const QString& listing)
{
    if (!Session)
        return;
    const bool treeDelete = Family() == FTPDataFamily::TreeDeleteListing;
    forEachListedLine(QStringView(listing),
                      [&](QStringView line) { return PlaceListedEntry(line.toString(), treeDelete); });
}

void FTPDataSocket::ParseDirectoryList(const QByteArray& listing)
{
    if (!Session)
        return;
    const bool treeDelete = Family() == FTPDataFamily::TreeDeleteListing;
    // Line ends are ASCII in every encoding a server uses: each line decodes on its own.
    forEachListedLine(QByteArrayView(listing), [&](QByteArrayView line) {
        return PlaceListedEntry(Session->m_Engine->DecodeServerText(line.toByteArray()), treeDelete);
    });
}

bool FTPDataSocket::PlaceListedEntry(const QString& line, bool treeDelete)
{
    FTPParsedDirListLineClass record = Session->ParseDirListLine(line);
    // A walk never enters a link, which may lead up the tree or round in a circle: a tree delete
    // removes it like a file (whatever it points to lies outside the tree or is deleted by its
    // own entry); a tree download fetches it as a file when the server delivers it as one.
    const bool link = record.IsLink();
    if (link) {
        record.Name = record.LinkName();
        record.IsDir = false;
    }
    const qint64 index = Session->CurrentDirectoryIndex;
    if (index < 0 || index >= Session->DirList.size())
        return false;
    if (!record.IsDir && !record.IsFile)
        return true;
    if (record.IsDir && (record.Name == QLatin1String(".") || record.Name == QLatin1String("..")))
        return true;
    // A walk builds paths and local names from what the server lists: a name that could reach
    // outside the directory in hand is left out, and so is one whose bytes are no text in the
    // server's encoding (sent back, it would name another entry).
    if (!FTPSessionClass::IsPlainFileName(record.Name)) {
        Session->m_Engine->NoteUnusableName(record.Name);
        return true;
    }
    if (Session->ServerTextEncoding != QStringConverter::Latin1 && record.Name.contains(QChar::ReplacementCharacter)) {
        Session->m_Engine->NoteUnusableName(record.Name, true);
        return true;
    }
    if (link && !treeDelete)
        Session->m_Engine->NoteWalkLink(Session->CurrentWorkingDirectory + QLatin1Char('/') + record.Name);
    if (record.IsDir) {
        const QString path = Session->CurrentWorkingDirectory + QLatin1Char('/') + record.Name;
        const QString parent = Session->DirList[index].GetName();
        Session->DirList.append(FTPDirectoryClass(path, parent));
        Session->DirList[index].AddSubDirectory(path);
    } else {
        Session->DirList[index].AddFile(record.Name);
    }
    return true;
}

bool FTPDataSocket::CreatesDownloadTarget() const
{
    if (!Session)
        return false;
    const FTPDataFamily family = Family();
    return family == FTPDataFamily::FileDownload || family == FTPDataFamily::TreeDownload;
}

bool FTPDataSocket::RestartsDownload() const
{
    return Session
           && Session->GetFTPSessionType().compare(QLatin1String(FTPSessionTypeName::RestartGetSingleFile),
                                                   Qt::CaseInsensitive)
                  == 0;
}

bool FTPDataSocket::OpenTarget(const QString& target, const QString& failure)
{
    DiscardTarget();
    // Hidden, and with a suffix no firmware name has, so that nobody takes it for a finished file.
    // Made with open() itself: a file of a tree of many small ones costs a few system calls, and
    // a new file gets the permissions the process gives new files without asking for them.
    const QFileInfo info(target);
    const QString stem = info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QLatin1Char('.'));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString path = stem;
        for (int i = 0; i < 6; ++i)
            path += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))]);
        path += QStringLiteral(".part");
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        auto file = std::make_unique<QFile>();
        if (!file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            break;
        }
        m_TargetPath = target;
        m_TempPath = path;
        bs = std::move(file);
        m_InPlace = false;
        m_Written = 0;
        m_Expected = -1;
        return true;
    }
    Session->EndFTPSession(failure);
    return false;
}

bool FTPDataSocket::OpenTargetInPlace(const QString& target, const QString& failure)
{
    DiscardTarget();
    // Only an existing file is continued; a missing one is no partial download.
    auto file = std::make_unique<QFile>(target);
    if (!QFileInfo(target).isFile() || !file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        Session->EndFTPSession(failure);
        return false;
    }
    Session->RestartByteCount = file->size();
    m_TargetPath = target;
    bs = std::move(file);
    m_InPlace = true;
    m_Written = Session->RestartByteCount;
    m_StartLength = m_Written;
    m_Expected = -1;
    return true;
}

bool FTPDataSocket::PutFileName(const QString& name)
{
    FileName = name;
    if (!CreatesDownloadTarget())
        return true;

    const QString failure = QStringLiteral("Error writing local file: ") + FTPSessionClass::ShownName(name);

    // A name from the server becomes a local name only when it is a plain name inside the folder.
    const QString folderPath = Session->GetLocalDirectoryPathName();
    const QFileInfo folder(folderPath);
    if (!FTPSessionClass::IsPlainFileName(name) || folderPath.isEmpty() || !folder.isDir()) {
        Session->EndFTPSession(failure);
        return false;
    }
    const QDir dir(folder.absoluteFilePath());
    const QString target = QDir::cleanPath(dir.absoluteFilePath(name));
    if (QFileInfo(target).absolutePath() != QDir::cleanPath(dir.absolutePath())) {
        Session->EndFTPSession(failure);
        return false;
    }
    return RestartsDownload() ? OpenTargetInPlace(target, failure) : OpenTarget(target, failure);
}

bool FTPDataSocket::SetFileFolderItem(const QFileInfo& item)
{
    FileFolderItem = item;
    FileName = item.fileName();
    if (!CreatesDownloadTarget() || RestartsDownload())
        return true;
    const QString failure = QStringLiteral("Error writing local file: ") + FileName;
    if (FileName.isEmpty() || !item.absoluteDir().exists()) {
        Session->EndFTPSession(failure);
        return false;
    }
    return OpenTarget(item.absoluteFilePath(), failure);
}

void FTPDataSocket::BeginTransfer(bool secure, const std::optional<QSslConfiguration>& tls, const QString& verifyName)
{
    ReleaseHeldConnection();
    DropSocket();
    CloseListener();
    FileData.clear();
    m_ListingBytes = 0;
    m_ListingText.clear();
    if (Session)
        m_ListingDecoder = QStringDecoder(Session->ServerTextEncoding);
    ByteCount = 0;
    BytesSent = 0;
    m_Written = 0;
    m_Active = true;
    m_Ended = false;
    m_Failed = false;
    m_Secure = secure;
    m_Announced = false;
    m_TlsStarted = false;
    m_ClosedUnprotected = false;
    m_Uploading = false;
    m_UploadSent = false;
    m_Tls = tls;
    m_VerifyName = verifyName;
}

void FTPDataSocket::ConnectTo(const QHostAddress& address, quint16 port)
{
    Address = address;
    Port = port;
    QTcpSocket* socket = m_Secure ? new QSslSocket(this) : new QTcpSocket(this);
    Attach(socket);
    socket->connectToHost(address, port);
}

bool FTPDataSocket::Listen(const QHostAddress& local, quint16 port, const QHostAddress& peer)
{
    CloseListener();
    auto* listener = new FTPDataListener;
    listener->setParent(this);
    listener->AllowedPeer = peer;
    listener->Secure = m_Secure;
    if (!listener->listen(local, port)) {
        delete listener;
        return false;
    }
    Port = port;
    m_Listener = listener;
    connect(listener, &FTPDataListener::Accepted, this, [this, listener](QTcpSocket* socket) {
        if (listener != m_Listener) {
            delete socket;
            return;
        }
        socket->setParent(this);
        guarded([this, socket] {
            Attach(socket);
            Connected();
        });
    });
    return true;
}

void FTPDataSocket::Attach(QTcpSocket* socket)
{
    DropSocket();
    m_Socket = socket;
    socket->setReadBufferSize(m_Secure ? kSecureReceiveBuffer : kReceiveBuffer);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket)) {
        if (m_Tls)
            ssl->setSslConfiguration(*m_Tls);
        ssl->setPeerVerifyName(m_VerifyName);
        connect(ssl, &QSslSocket::encrypted, this, [this, ssl] {
            if (ssl != m_Socket)
                return;
            guarded([this] {
                if (Session)
                    Session->m_Engine->DataActivity();
                ReadAvailable();
                StartUploadIfDue();
            });
        });
    }
    // An upload reads its next chunk only once the last one has left, encrypted and all.
    const auto sent = [this, socket] {
        if (socket == m_Socket && m_Uploading && PendingBytes() == 0)
            guarded([this] { SendNextChunk(); });
    };
    connect(socket, &QTcpSocket::bytesWritten, this, sent);
    if (auto* ssl = qobject_cast<QSslSocket*>(socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, sent);
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket == m_Socket)
            guarded([this] { Connected(); });
    });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        if (socket == m_Socket)
            guarded([this] { DataAvailable(); });
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (socket == m_Socket)
            guarded([this] { EndOfData(); });
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (socket == m_Socket)
            guarded([this, error] { Error(error); });
    });
}

void FTPDataSocket::Connected()
{
    if (!m_Active)
        return;
    if (Session)
        Session->m_Engine->DataActivity();
    StartTlsIfDue();
    ReadAvailable();
    StartUploadIfDue();
}

void FTPDataSocket::TransferAnnounced()
{
    m_Announced = true;
    if (m_ClosedUnprotected && m_Active && !m_Ended && !m_Failed) {
        m_ClosedUnprotected = false;
        if (Family() == FTPDataFamily::Upload)
            Fail(kUploadCutShort);
        else
            EndOfDataWithoutTls();
        return;
    }
    StartTlsIfDue();
    StartUploadIfDue();
}

void FTPDataSocket::StartTlsIfDue()
{
    if (!m_Secure || !m_Announced || m_TlsStarted || !m_Active || !m_Socket
        || m_Socket->state() != QAbstractSocket::ConnectedState)
        return;
    auto* ssl = qobject_cast<QSslSocket*>(m_Socket.data());
    if (!ssl)
        return;
    m_TlsStarted = true;
    ssl->startClientEncryption();
}

bool FTPDataSocket::ReadyForData() const
{
    if (!m_Active || m_Ended || m_Failed || !m_Socket)
        return false;
    if (!m_Secure)
        return true;
    // Nothing is read from a protected connection before its TLS session stands.
    auto* ssl = qobject_cast<QSslSocket*>(m_Socket.data());
    return ssl && ssl->isEncrypted();
}

void FTPDataSocket::DataAvailable()
{
    ReadAvailable();
    if (m_Active && Session)
        Session->m_Engine->DataActivity();
}

void FTPDataSocket::ReadAvailable()
{
    if (!ReadyForData())
        return;
    switch (Family()) {
    case FTPDataFamily::TreeDownload:
        if (FileList) {
            ReadListing();
            break;
        }
        [[fallthrough]];
    case FTPDataFamily::FileDownload: {
        // Read straight into FileData, which keeps its memory from piece to piece and holds the
        // last piece read.
        bool received = false;
        for (qint64 available = m_Socket->bytesAvailable(); available > 0; available = m_Socket->bytesAvailable()) {
            FileData.resize(qsizetype(std::min(available, kReadPiece)));
            const qint64 got = m_Socket->read(FileData.data(), FileData.size());
            if (got <= 0)
                break;
            FileData.resize(qsizetype(got));
            received = true;
            if (bs) {
                if (bs->write(FileData) != got) {
                    Fail(QStringLiteral("Error writing local file: ") + FileName);
                    return;
                }
                m_Written += got;
                if (Outgrown())
                    return;
            }
        }
        if (received && bs)
            UpdateTransferStatus(m_Written);
        break;
    }
    case FTPDataFamily::Listing:
    case FTPDataFamily::TreeDeleteListing: ReadListing(); break;
    default: break;
    }
}

bool FTPDataSocket::ReadListing()
{
    // One byte past the bound tells that the listing is too long; nothing beyond that is read.
    const qint64 room = FTPSessionClass::MaxListingBytes + 1 - m_ListingBytes;
    const qint64 available = m_Socket->bytesAvailable();
    if (room > 0 && available > 0) {
        const qint64 size = std::min(room, available);
        if (Family() == FTPDataFamily::Listing) {
            // Kept as text only: the bytes go as soon as they are decoded.
            const QByteArray piece = m_Socket->read(size);
            m_ListingBytes += piece.size();
            const qsizetype had = m_ListingText.size();
            m_ListingText.resize(had + m_ListingDecoder.requiredSpace(piece.size()));
            QChar* end = m_ListingDecoder.appendToBuffer(m_ListingText.data() + had, piece);
            m_ListingText.resize(end - m_ListingText.constData());
        } else {
            // Read in place: appending a piece would copy the whole listing each time it grows.
            const qsizetype had = FileData.size();
            FileData.resize(had + size);
            const qint64 got = m_Socket->read(FileData.data() + had, size);
            FileData.resize(had + std::max<qint64>(got, 0));
            m_ListingBytes += std::max<qint64>(got, 0);
        }
    }
    if (m_ListingBytes <= FTPSessionClass::MaxListingBytes) {
        UpdateTransferStatus(m_ListingBytes);
        return true;
    }
    // A server that never ends a listing would otherwise fill the memory.
    const QString folder = Session ? Session->CurrentWorkingDirectory : QString();
    FileData.clear();
    m_ListingText.clear();
    Fail(QStringLiteral("Error: The directory list")
         + (folder.isEmpty() ? QString() : QStringLiteral(" of ") + FTPSessionClass::ShownName(folder))
         + QStringLiteral(" is more than the ") + QString::number(FTPSessionClass::MaxListingBytes)
         + QStringLiteral(" bytes a listing may have; the transfer was stopped."));
    return false;
}

void FTPDataSocket::EndOfData()
{
    if (!m_Active || m_Ended || m_Failed || !Session)
        return;
    const FTPDataFamily family = Family();
    if (family == FTPDataFamily::Upload && m_Source && !m_UploadSent) {
        if (!m_Announced) {
            // Perhaps the server refused the command; its reply tells.
            m_ClosedUnprotected = true;
            DropSocket();
            return;
        }
        Fail(kUploadCutShort);
        return;
    }
    if (family == FTPDataFamily::Upload && m_UploadSent) {
        // Our own close after the last byte: the end of the data goes out now.
        m_Ended = true;
        ShutDownHeldConnection();
        DropSocket();
        Session->m_Engine->DataTransferFinished();
        return;
    }
    if (m_Secure) {
        auto* ssl = qobject_cast<QSslSocket*>(m_Socket.data());
        if (!ssl || !ssl->isEncrypted()) {
            if (!m_Announced) {
                // Perhaps the server refused the transfer; its reply tells. Only a transfer it
                // announces afterwards makes this close a failure.
                m_ClosedUnprotected = true;
                DropSocket();
                return;
            }
            EndOfDataWithoutTls();
            return;
        }
    }
    ReadAvailable();   // every byte that is still buffered
    if (m_Failed)
        return;
    switch (family) {
    case FTPDataFamily::TreeDownload:
        if (FileList) {
            FileList = false;
            ParseDirectoryList(std::as_const(FileData));
            FileData.clear();
            ByteCount = 0;
            break;
        }
        [[fallthrough]];
    case FTPDataFamily::FileDownload:
        if (bs && !bs->flush()) {
            Fail(QStringLiteral("Error writing local file: ") + FileName);
            return;
        }
        FileData.clear();
        ByteCount = 0;
        break;
    case FTPDataFamily::Listing: Session->DirectoryFileList = std::exchange(m_ListingText, QString()); break;
    case FTPDataFamily::TreeDeleteListing:
        ParseDirectoryList(std::as_const(FileData));
        FileData.clear();
        break;
    default: break;
    }
    m_Ended = true;
    // Close our side now: after a TLS close_notify the socket layer neither answers it nor closes
    // the connection, and a server that waits for either would stall until its own time limit.
    DropSocket();
    Session->m_Engine->DataTransferFinished();
}

void FTPDataSocket::EndOfDataWithoutTls()
{
    // The server closed a protected data connection without securing it.
    const QString reason = QStringLiteral("The server closed the data connection without securing it.");
    const FTPDataFamily family = Family();
    if (family == FTPDataFamily::FileDownload || (family == FTPDataFamily::TreeDownload && !FileList))
        Fail(QStringLiteral("Error while receiving the file: ") + reason);
    else if (family == FTPDataFamily::Listing || family == FTPDataFamily::TreeDeleteListing
             || family == FTPDataFamily::TreeDownload)
        Fail(QStringLiteral("Error while receiving the directory list: ") + reason);
}

void FTPDataSocket::Error(QAbstractSocket::SocketError error)
{
    if (!m_Active || m_Ended || m_Failed || m_UploadSent)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The normal end of a download or listing; "disconnected" normally follows at once, and
        // this makes sure the end is handled even when it does not.
        QPointer<QTcpSocket> socket = m_Socket;
        QMetaObject::invokeMethod(
            this,
            [this, socket] {
                if (socket && socket == m_Socket)
                    guarded([this] { EndOfData(); });
            },
            Qt::QueuedConnection);
        return;
    }
    const QString reason = m_Socket ? FTPSocketErrorText(*m_Socket, error) : QStringLiteral("The connection failed.");
    switch (Family()) {
    case FTPDataFamily::FileDownload: Fail(QStringLiteral("Error while receiving the file: ") + reason); break;
    case FTPDataFamily::TreeDownload:
        if (FileList) {
            FileList = false;
            Fail(QStringLiteral("Error while receiving the directory list: ") + reason);
        } else {
            Fail(QStringLiteral("Error while receiving the file: ") + reason);
        }
        break;
    case FTPDataFamily::Listing:
    case FTPDataFamily::TreeDeleteListing:
        Fail(QStringLiteral("Error while receiving the directory list: ") + reason);
        break;
    case FTPDataFamily::Upload:
    case FTPDataFamily::Abort: Fail(QStringLiteral("Error while sending the file: ") + reason); break;
    default: break;   // no transfer of this operation uses the connection
    }
}

bool FTPDataSocket::Outgrown()
{
    const qint64 limit = Session ? Session->MaxDownloadBytes : -1;
    QString text;
    if (m_Expected >= 0 && m_Written > m_Expected) {
        text = QStringLiteral("Error: The server sent more than the ") + QString::number(m_Expected)
               + QStringLiteral(" bytes of ") + FTPSessionClass::ShownName(FileName)
               + QStringLiteral("; the local file was left as it was.");
    } else if (limit >= 0 && m_Written > limit) {
        // Nothing more is taken: a server that never stops would fill the disk.
        Session->m_Engine->m_RefusedSize = m_Written;
        Session->m_Engine->m_RefusedPartWay = true;
        text = QStringLiteral("Error: ") + FTPSessionClass::ShownName(FileName) + QStringLiteral(" is more than the ")
               + QString::number(limit) + QStringLiteral(" bytes a download may have; the transfer was stopped.");
    } else {
        return false;
    }
    DropDownload();
    Fail(text);
    return true;
}

void FTPDataSocket::DropDownload()
{
    if (bs && m_InPlace) {
        bs->flush();
        bs->resize(m_StartLength);
    }
    DiscardTarget();
}

void FTPDataSocket::Fail(const QString& text)
{
    m_Failed = true;
    DiscardTarget();
    DropSocket();
    if (Session)
        Session->m_Engine->DataConnectionFailed(text);
}

bool FTPDataSocket::CommitDownload()
{
    if (!bs)
        return false;
    if (m_InPlace) {
        const bool flushed = bs->flush();
        bs->close();
        bs.reset();
        return flushed;
    }
    const bool flushed = bs->flush();
    // An old file of that name hands its permissions on.
    struct stat old { };
    if (flushed && ::stat(QFile::encodeName(m_TargetPath).constData(), &old) == 0)
        ::fchmod(bs->handle(), old.st_mode & 0777);
    bs->close();
    bs.reset();
    const QByteArray from = QFile::encodeName(std::exchange(m_TempPath, QString()));
    // rename() replaces the final name in one step: readers see the old file or the whole new one.
    if (!flushed || std::rename(from.constData(), QFile::encodeName(m_TargetPath).constData()) != 0) {
        ::unlink(from.constData());
        return false;
    }
    return true;
}

void FTPDataSocket::Close()
{
    DropSocket();
    CloseListener();
    DiscardTarget();
    m_Source.reset();
    m_Uploading = false;
    ReleaseHeldConnection();
    m_Active = false;
}

bool FTPDataSocket::OpenUploadSource(const QString& path, const QString& name)
{
    SetUploadSource(nullptr, name);
    FTPLocalFiles::Opened opened = FTPLocalFiles::OpenForUpload(path, true);
    if (!opened.file) {
        const bool missing = opened.kind == FTPLocalFiles::Kind::Missing || opened.kind == FTPLocalFiles::Kind::Folder;
        if (Session)
            Session->EndFTPSession(
                (missing ? QStringLiteral("Cannot Find File: ") : QStringLiteral("Cannot open file: "))
                + FTPSessionClass::ShownName(name));
        return false;
    }
    m_Source = std::move(opened.file);
    return true;
}

void FTPDataSocket::SetUploadSource(std::unique_ptr<QFile> file, const QString& name)
{
    FileName = name;
    m_Source = std::move(file);
    m_Uploading = false;
    m_UploadSent = false;
    BytesSent = 0;
}

bool FTPDataSocket::SetRestartPosition(qint64 offset)
{
    return m_Source && !m_Uploading && offset >= 0 && offset <= m_Source->size() && m_Source->seek(offset);
}

void FTPDataSocket::StartUploadIfDue()
{
    // The bytes go out once the server has taken the command (150 or 125) and the connection
    // stands, secured first when the data is protected.
    if (m_Uploading || m_UploadSent || !m_Source || !m_Announced || !m_Active || m_Failed || !m_Socket
        || Family() != FTPDataFamily::Upload || m_Socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_Secure) {
        auto* ssl = qobject_cast<QSslSocket*>(m_Socket.data());
        if (!ssl || !ssl->isEncrypted())
            return;
    }
    m_Uploading = true;
    SendNextChunk();
}

// Closing a connection while the server still sends something (a TLS session ticket, say) makes
// our side answer with a reset, and a server that has not read all of the file yet loses its end.
// So the connection is kept open under a second descriptor when the socket layer closes it: only
// the sending side is shut down, and the connection goes once the server has closed its side.
void FTPDataSocket::HoldConnection()
{
    ReleaseHeldConnection();
    const qintptr descriptor = m_Socket ? m_Socket->socketDescriptor() : -1;
    if (descriptor >= 0)
        m_HeldDescriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
}

void FTPDataSocket::ShutDownHeldConnection()
{
    if (m_HeldDescriptor < 0)
        return;
    ::shutdown(m_HeldDescriptor, SHUT_WR);
    m_HeldNotifier = new QSocketNotifier(m_HeldDescriptor, QSocketNotifier::Read, this);
    connect(m_HeldNotifier, &QSocketNotifier::activated, this, [this] {
        char discard[4096];
        const ssize_t got = ::read(m_HeldDescriptor, discard, sizeof discard);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            ReleaseHeldConnection();   // the server has closed its side
    });
}

void FTPDataSocket::ReleaseHeldConnection()
{
    if (m_HeldNotifier) {
        m_HeldNotifier->setEnabled(false);
        m_HeldNotifier->deleteLater();
        m_HeldNotifier = nullptr;
    }
    if (m_HeldDescriptor >= 0) {
        ::close(m_HeldDescriptor);
        m_HeldDescriptor = -1;
    }
}

qint64 FTPDataSocket::PendingBytes() const
{
    if (!m_Socket)
        return 0;
    const auto* ssl = qobject_cast<const QSslSocket*>(m_Socket.data());
    return m_Socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

void FTPDataSocket::SendNextChunk()
{
    if (!m_Uploading || !m_Source || !m_Socket || !Session)
        return;
    const qint64 size = std::max<qint64>(1, Session->SendBufferSize);
    const QByteArray chunk = m_Source->read(size);
    if (chunk.isEmpty()) {
        if (!m_Source->atEnd()) {
            Fail(QStringLiteral("Error while sending the file: The local file could not be read."));
            return;
        }
        // The end of the file: closing the connection tells the server that it is complete
        // (after the last byte has left, also for an empty file).
        m_Uploading = false;
        m_UploadSent = true;
        m_Source.reset();
        UpdateTransferStatus(BytesSent);
        Session->m_Engine->DataActivity();
        HoldConnection();
        m_Socket->disconnectFromHost();   // a protected connection says so first (close_notify)
        return;
    }
    BytesSent += chunk.size();
    UpdateTransferStatus(BytesSent);
    Session->m_Engine->DataActivity();
    m_Socket->write(chunk);
}

void FTPDataSocket::CloseListener()
{
    if (!m_Listener)
        return;
    m_Listener->close();
    m_Listener->deleteLater();
    m_Listener = nullptr;
}

void FTPDataSocket::DropSocket()
{
    if (!m_Socket)
        return;
    QTcpSocket* socket = m_Socket;
    m_Socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void FTPDataSocket::DiscardTarget()
{
    if (!bs)
        return;
    // A temporary file goes; a restarted download keeps what arrived, to be continued again.
    if (m_InPlace)
        bs->flush();
    bs.reset();
    if (!m_TempPath.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_TempPath, QString())).constData());
}
