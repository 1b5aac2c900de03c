// What a hostile server sends is bounded: listings and replies that never end are cut off with an
// error as soon as they pass their bound, and the client's memory stays small meanwhile. The
// scripted peer streams without end, as fast as the client reads, or drips without end. Beside
// each, what an honest server sends is taken whole: a folder of 100,000 long names, a listing at
// its bound, a slow but live banner. The whole program runs under an address-space limit, so that
// a client that lost its bounds fails here instead of taking the machine's memory.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <memory>

using namespace FtpTest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Room above what the program has mapped when the tests begin: far above what a bounded client
// needs, far below what an unbounded one takes within a second of a local stream.
constexpr qint64 kAddressSpaceRoom = qint64(1024) * 1024 * 1024;
// The most the whole test program may hold resident during a case: the client with a listing at
// its bound, the scripted server beside it, and the verbose log the stand-in keeps twice.
constexpr qint64 kResidentPeak = qint64(300) * 1000 * 1000;

// The time limits of the engine run this many times as long in the cases that reach the time
// limit of replies (its 120 s take 4.8 s); the session's own inactivity limit is not scaled.
constexpr double kReplyTimeScale = 0.04;

// The big folder: this many entries with names of this many bytes.
constexpr int kBigFolderEntries = 100000;
constexpr int kLongNameBytes = 200;

// A field of /proc/self/status in bytes (its "kB" figure); -1 when it cannot be read.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            bool ok = false;
            const qint64 kilobytes = line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kilobytes * 1024 : -1;
        }
    }
    return -1;
}

// Starts a new count of the peak resident memory (VmHWM); false where the system offers none.
bool resetResidentPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Writes piece to socket again and again, a little ahead of the reader, until the socket closes.
void streamEndlessly(QTcpSocket* socket, const QByteArray& piece)
{
    const auto refill = [socket, piece] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * piece.size())
            socket->write(piece);
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
}

// The name of the big folder's entry index: its number, then "x" up to nameBytes bytes.
QByteArray longName(int index, int nameBytes = kLongNameBytes)
{
    const QByteArray number = QByteArray::number(index).rightJustified(6, '0');
    return number + QByteArray(nameBytes - number.size(), 'x');
}

// Its listing line in the form pyftpdlib gives.
QByteArray longNameLine(int index, int nameBytes = kLongNameBytes)
{
    return "-rw-r--r--   1 root     root            0 Dec 17 15:20 " + longName(index, nameBytes) + "\r\n";
}

// Writes a listing of exactly bytes bytes of such lines (the last one's name shortened to fit) to
// socket, a little ahead of the reader, and closes it at the end. Returns the number of lines.
int streamListing(QTcpSocket* socket, qint64 bytes)
{
    const qint64 lineBytes = longNameLine(0).size();
    const int lines = int((bytes + lineBytes - 1) / lineBytes);
    auto next = std::make_shared<int>(0);
    const auto refill = [socket, next, lines, bytes, lineBytes] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024
               && *next < lines) {
            QByteArray piece;
            for (int i = 0; i < 512 && *next < lines; ++i, ++*next) {
                const qint64 left = bytes - qint64(*next) * lineBytes;
                piece += left >= lineBytes ? longNameLine(*next)
                                           : longNameLine(*next, kLongNameBytes - int(lineBytes - left));
            }
            socket->write(piece);
        }
        if (*next == lines && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    refill();
    return lines;
}

// Lines of text, count times line, in one piece.
QByteArray repeated(const QByteArray& line, int count)
{
    QByteArray piece;
    piece.reserve(line.size() * count);
    for (int i = 0; i < count; ++i)
        piece += line;
    return piece;
}

}   // namespace

class FtpBoundsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void endlessListing_data();
    void endlessListing();
    void endlessReply_data();
    void endlessReply();
    void endlessPreliminaryReplies();
    void unaskedRepliesAreNotListenedTo();
    void slowReplies_data();
    void slowReplies();
    void bigRealFolder_data();
    void bigRealFolder();
    void listingsUpToTheBound_data();
    void listingsUpToTheBound();

private:
    FtpTest::StandInWindow m_window;
    qint64 m_residentBefore = -1;   // -1: the peak is not checked
    QTemporaryDir m_work;
    FtpTest::ServerProcess m_server;   // pyftpdlib, its root holding the big folder "/big"
};

void FtpBoundsTest::initTestCase()
{
    FTPEnvironment::Install(&programFtpEnvironment());
    // A real folder of many long names, made before the address-space limit is set.
    QVERIFY(m_work.isValid());
    const QString root = m_work.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/big")));
    for (int i = 0; i < kBigFolderEntries; ++i) {
        QFile file(root + QStringLiteral("/big/") + QString::fromLatin1(longName(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    ServerOptions options;
    options.root = root;
    QString error;
    QVERIFY2(m_server.start(options, &error), qPrintable(error));

    if (kAddressSanitizer) {
        qInfo("AddressSanitizer reserves its shadow memory up front: no address-space limit");
        return;
    }
    const qint64 mapped = statusBytes("VmSize");
    QVERIFY(mapped > 0);
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_AS, &limit), 0);
    const rlim_t wanted = rlim_t(mapped + kAddressSpaceRoom);
    if (limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max)
        limit.rlim_cur = wanted;
    QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
}

void FtpBoundsTest::init()
{
    Globals::ResetToDefaults();
    Globals::m_Verbose = true;
    m_window.lines.clear();
    m_window.log.clear();
#if defined(__GLIBC__)
    malloc_trim(0);   // what earlier cases freed goes back to the system before the count starts
#endif
    // AddressSanitizer's quarantine keeps freed memory resident: the peak says nothing there.
    m_residentBefore = !kAddressSanitizer && resetResidentPeak() ? statusBytes("VmRSS") : -1;
}

void FtpBoundsTest::cleanup()
{
    Platform::setTimeScale(1);
    if (m_residentBefore < 0 || QTest::currentTestFailed())
        return;
    const qint64 peak = statusBytes("VmHWM");
    QVERIFY(peak > 0);
    const QString figures = QStringLiteral("peak resident memory %1 MB, %2 MB above the start of the case")
                                .arg(double(peak) / 1e6, 0, 'f', 1)
                                .arg(double(peak - m_residentBefore) / 1e6, 0, 'f', 1);
    qInfo("%s", qPrintable(figures));
    QVERIFY2(peak < kResidentPeak, qPrintable(figures));
}

void FtpBoundsTest::endlessListing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("command");   // the listing command the peer answers without end
    QTest::newRow("NLST on a logged-on session") << "GetDirList"
                                                 << "NLST";
    QTest::newRow("LIST on a logged-on session") << "GetDirList"
                                                 << "LIST";
    QTest::newRow("listing session") << "StartGetDirList"
                                     << "LIST";
    QTest::newRow("tree download, logged on") << "GetDir"
                                              << "LIST -a";
    QTest::newRow("tree download session") << "StartGetDir"
                                           << "LIST -a";
    QTest::newRow("tree delete, logged on") << "DeleteDir"
                                            << "LIST -a";
    QTest::newRow("tree delete session") << "StartDeleteDir"
                                         << "LIST -a";
}

// A listing whose data never ends is stopped once it passes its bound, with an error that says
// so; not at the inactivity limit, and never as a success.
void FtpBoundsTest::endlessListing()
{
    QFETCH(QString, operation);
    QFETCH(QString, command);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    QByteArray cwd = "/pub/fw";
    const QByteArray piece = repeated(fileLine("wqp640fw139.hex", 33780), 512);
    peer.script = [&](const QByteArray& received) {
        if (received.startsWith("CWD ")) {
            cwd = received.mid(4);
            peer.reply("250 Okay.\r\n");
        } else if (received == "PWD") {
            peer.reply("257 \"" + cwd + "\" is the current directory.\r\n");
        } else if (received == command.toLatin1()) {
            peer.reply("150 Here it comes.\r\n");
            peer.withData([&piece](QTcpSocket* data) { streamEndlessly(data, piece); });
        } else {
            return false;
        }
        return true;
    };
    const bool fullSession = operation.startsWith(QLatin1String("Start"));
    auto session = fullSession ? newSession(peer.port(), false, {}) : loggedOn(peer.port(), false, {});
    QVERIFY(session);
    session->Timeout = 3600 * 1000;   // whatever ends this, it is not the inactivity limit
    session->UseNameList = command == QLatin1String("NLST");
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->SetServerDirectoryPathName(QStringLiteral("/pub/fw"));

    static const QMap<QString, void (FTPSessionClass::*)()> starters{
        {QStringLiteral("GetDirList"), &FTPSessionClass::GetDirList},
        {QStringLiteral("StartGetDirList"), &FTPSessionClass::StartGetDirList},
        {QStringLiteral("GetDir"), &FTPSessionClass::GetDir},
        {QStringLiteral("StartGetDir"), &FTPSessionClass::StartGetDir},
        {QStringLiteral("DeleteDir"), &FTPSessionClass::DeleteDir},
        {QStringLiteral("StartDeleteDir"), &FTPSessionClass::StartDeleteDir},
    };
    QVERIFY(starters.contains(operation));
    const QString ending = run(*session, [&] { (session.get()->*starters.value(operation))(); });

    QCOMPARE(ending, QStringLiteral("error: Error: The directory list of /pub/fw is more than the %1 bytes a "
                                    "listing may have; the transfer was stopped.")
                         .arg(FTPSessionClass::MaxListingBytes));
    QVERIFY(session->DirectoryFileList.isEmpty());
    QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    for (const QByteArray& sent : peer.commands)
        QVERIFY2(!sent.startsWith("RETR") && !sent.startsWith("DELE") && !sent.startsWith("RMD"), sent.constData());
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    // The server still owed its final reply: nothing on that connection is trusted again.
    QVERIFY(!session->IsLoggedOn());
}

void FtpBoundsTest::endlessReply_data()
{
    QTest::addColumn<bool>("greeting");        // the reply is the greeting, else the answer to "CWD"
    QTest::addColumn<QByteArray>("opening");   // the reply's first line
    QTest::addColumn<QByteArray>("line");      // sent after it again and again
    QTest::addColumn<QString>("ending");
    const QString lines = QStringLiteral("error: Error: The server sent a reply longer than %1 lines.")
                              .arg(FTPSessionClass::MaxReplyLines);
    const QString bytes = QStringLiteral("error: Error: The server sent a reply longer than %1 bytes.")
                              .arg(FTPSessionClass::MaxReplyBytes);
    QTest::newRow("greeting, short lines")
        << true << QByteArray("220-Welcome.\r\n") << QByteArray(" welcome\r\n") << lines;
    QTest::newRow("greeting, long lines")
        << true << QByteArray("220-Welcome.\r\n") << " " + QByteArray(2000, 'w') + "\r\n"
        << bytes;
    QTest::newRow("greeting, LF alone") << true << QByteArray("220-Welcome.\n") << QByteArray("220-more\n") << lines;
    QTest::newRow("CWD, empty lines") << false << QByteArray("250-Changing.\r\n") << QByteArray("\r\n") << lines;
    QTest::newRow("CWD, lines like other replies")
        << false << QByteArray("250-Changing.\r\n") << QByteArray("550 not the end\r\n") << lines;
    QTest::newRow("CWD, long lines") << false << QByteArray("250-Changing.\r\n")
                                     << "250-" + QByteArray(FTPSessionClass::MaxReplyLineBytes - 4, 'x') + "\r\n"
                                     << bytes;
}

// A reply whose lines never end is cut off at its bound of lines or bytes, with an error, and the
// connection is given up.
void FtpBoundsTest::endlessReply()
{
    QFETCH(bool, greeting);
    QFETCH(QByteArray, opening);
    QFETCH(QByteArray, line);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    const QByteArray piece = repeated(line, qMax(1, int(64 * 1024 / line.size())));
    std::unique_ptr<FTPSessionClass> session;
    QString ending;
    if (greeting) {
        peer.greeting = opening;
        peer.onConnect = [&piece](QTcpSocket* control) { streamEndlessly(control, piece); };
        session = newSession(peer.port(), false, {});
        session->Timeout = 3600 * 1000;
        ending = run(*session, [&] { session->Logon(); });
    } else {
        peer.script = [&](const QByteArray& command) {
            if (!command.startsWith("CWD"))
                return false;
            peer.reply(opening);
            streamEndlessly(peer.control, piece);
            return true;
        };
        session = loggedOn(peer.port(), false, {});
        QVERIFY(session);
        session->Timeout = 3600 * 1000;
        session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
        ending = run(*session, [&] { session->ChangeDir(); });
    }
    QTEST(ending, "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(!session->IsLoggedOn());
    QTRY_VERIFY(!peer.control || peer.control->state() != QAbstractSocket::ConnectedState);
}

// A download whose command is answered by preliminary replies without end, each a whole reply of
// its own, is given up at the bound of replies to one command, not at the inactivity limit.
void FtpBoundsTest::endlessPreliminaryReplies()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.script = [&](const QByteArray& command) {
        if (!command.startsWith("RETR "))
            return false;
        streamEndlessly(peer.control, repeated("150 Opening data connection.\r\n", 256));
        return true;
    };
    auto session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    session->Timeout = 3600 * 1000;
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("wqp640fw139.hex"));
    QCOMPARE(run(*session, [&] { session->GetSingleFile(); }),
             QStringLiteral("error: Error: The server sent more than %1 replies to one command.")
                 .arg(FTPSessionClass::MaxRepliesPerCommand));
    QVERIFY(!session->IsLoggedOn());
    QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Replies while no operation runs are reported and dropped; a server that sends them without end
// is not listened to at all, so that the verbose log cannot grow without end either.
void FtpBoundsTest::unaskedRepliesAreNotListenedTo()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    const qsizetype logged = m_window.lines.size();
    streamEndlessly(peer.control, repeated("200 Still here.\r\n", 256));
    QTRY_VERIFY(!session->IsLoggedOn());
    settle(100);
    QVERIFY(m_window.lines.size() - logged <= FTPSessionClass::MaxRepliesPerCommand + 10);
    QVERIFY(sinkOf(*session).endings.size() <= 1);   // the log-on's own
}

void FtpBoundsTest::slowReplies_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("ending");
    const QString overdue = QStringLiteral("error: Error: The server did not complete its answer within %1 seconds.")
                                .arg(FTPSessionClass::MaxReplySeconds);
    QTest::newRow("banner, a line every 200 ms for 2 s") << "banner"
                                                         << "success: Connected to Quorvane server.";
    QTest::newRow("banner, a line every 200 ms without end") << "endless banner" << overdue;
    QTest::newRow("RETR, a 150 every 200 ms and never a final reply") << "endless 150" << overdue;
    QTest::newRow("RETR, data every 200 ms for 6 s, then 226") << "slow data"
                                                               << "success: File Transfer Complete.";
}

// Every line re-arms the inactivity limit (here 1 s), so a slow but live reply is waited for; the
// replies to one command must still be complete within their own time limit, which the data
// connection's traffic holds off. Both sides of both rules.
void FtpBoundsTest::slowReplies()
{
    QFETCH(QString, server);
    Platform::setTimeScale(kReplyTimeScale);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    QTimer drip;
    drip.setInterval(200);
    int drops = 0;
    std::unique_ptr<FTPSessionClass> session;
    QString ending;
    QTemporaryDir local;
    if (server.contains(QLatin1String("banner"))) {
        peer.greeting = "220-Welcome.\r\n";
        QObject::connect(&drip, &QTimer::timeout, &peer, [&] {
            const bool last = server == QLatin1String("banner") && ++drops == 10;
            peer.reply(last ? "220 Ready.\r\n" : "220-still welcome\r\n");
            if (last)
                drip.stop();
        });
        peer.onConnect = [&drip](QTcpSocket*) { drip.start(); };
        session = newSession(peer.port(), false, {});
        session->Timeout = 1000;
        ending = run(*session, [&] { session->Logon(); });
    } else {
        peer.script = [&](const QByteArray& command) {
            if (!command.startsWith("RETR "))
                return false;
            peer.reply("150 Opening data connection.\r\n");
            if (server == QLatin1String("endless 150")) {
                QObject::connect(&drip, &QTimer::timeout, &peer, [&peer] { peer.reply("150 Still opening.\r\n"); });
                drip.start();
                return true;
            }
            peer.withData([&](QTcpSocket* data) {
                QObject::connect(&drip, &QTimer::timeout, data, [&, data] {
                    data->write(QByteArray(1000, 'x'));
                    if (++drops < 30)
                        return;
                    drip.stop();
                    QObject::connect(data, &QTcpSocket::disconnected, &peer,
                                     [&peer] { peer.reply("226 Transfer complete.\r\n"); });
                    data->disconnectFromHost();
                });
                drip.start();
            });
            return true;
        };
        session = loggedOn(peer.port(), false, {});
        QVERIFY(session);
        session->Timeout = 1000;
        session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
        session->AddFileName(QStringLiteral("wqp640fw139.hex"));
        ending = run(*session, [&] { session->GetSingleFile(); });
    }
    QTEST(ending, "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    if (ending.startsWith(QLatin1String("error:"))) {
        QVERIFY(!session->IsLoggedOn());
        QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    } else if (server == QLatin1String("slow data")) {
        QCOMPARE(fileBytes(local.filePath(QStringLiteral("wqp640fw139.hex"))), QByteArray(30000, 'x'));
    }
}

void FtpBoundsTest::bigRealFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("LIST") << "LIST";
    QTest::newRow("NLST") << "NLST";
    QTest::newRow("STAT of the folder") << "STAT";
}

// A real folder of 100,000 files with names of 200 bytes is listed whole, over the data connection
// and over the control connection alike.
void FtpBoundsTest::bigRealFolder()
{
    QFETCH(QString, command);
    auto session = loggedOn(m_server.port(), false, {});
    QVERIFY(session);
    const QString first = QString::fromLatin1(longName(0));
    const QString last = QString::fromLatin1(longName(kBigFolderEntries - 1));
    if (command == QLatin1String("STAT")) {
        m_window.log.clear();
        QCOMPARE(run(*session, [&] { session->DirectCommand(QStringLiteral("STAT /big")); }),
                 QStringLiteral("success: FTP Direct Command complete"));
        // Every entry reached the verbose log, each on its line.
        const qsizetype listed = std::count_if(m_window.log.cbegin(), m_window.log.cend(), [](const QString& line) {
            return line.endsWith(QLatin1String("xxxx"));
        });
        QCOMPARE(listed, qsizetype(kBigFolderEntries));
        QVERIFY(m_window.log.contains(QStringLiteral("213 End of status.")));
    } else {
        session->UseNameList = command == QLatin1String("NLST");
        session->SetServerDirectoryPathName(QStringLiteral("/big"));
        QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
        QCOMPARE(run(*session, [&] { session->GetDirList(); }),
                 QStringLiteral("success: The file list has been transferred."));
        const QString& listing = session->DirectoryFileList;
        QCOMPARE(listing.count(QLatin1Char('\n')), qsizetype(kBigFolderEntries));
        QVERIFY(listing.startsWith(session->UseNameList ? first : QStringLiteral("-rw-")));
        QVERIFY(listing.contains(last + QStringLiteral("\r\n")));
    }
    QVERIFY(session->IsLoggedOn());
}

void FtpBoundsTest::listingsUpToTheBound_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("bytes");   // of the listing
    const qint64 bigFolder = qint64(kBigFolderEntries) * longNameLine(0).size();
    for (const char* operation : {"GetDirList", "GetDir", "DeleteDir"}) {
        QTest::addRow("%s, 100,000 long names", operation) << operation << bigFolder;
        QTest::addRow("%s, at the bound", operation) << operation << qint64(FTPSessionClass::MaxListingBytes);
    }
}

// Listings in pyftpdlib's form, of the big folder and of exactly the bound, are taken whole: the
// listing session keeps all of its text, a tree walk places every entry (its first transfer is
// then refused, which ends it).
void FtpBoundsTest::listingsUpToTheBound()
{
    QFETCH(QString, operation);
    QFETCH(qint64, bytes);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    int lines = 0;
    PeerTree tree;
    tree.listings.insert("/big", QByteArray());
    tree.install(peer);
    const auto treeScript = peer.script;
    peer.script = [&](const QByteArray& command) {
        if (command == "LIST" || command == "LIST -a") {
            peer.reply("150 Here it comes.\r\n");
            peer.withData([&](QTcpSocket* data) {
                QObject::connect(data, &QTcpSocket::disconnected, &peer,
                                 [&peer] { peer.reply("226 Transfer complete.\r\n"); });
                lines = streamListing(data, bytes);
            });
            return true;
        }
        if (command.startsWith("DELE ")) {
            peer.reply("550 Not now.\r\n");
            return true;
        }
        return treeScript(command);
    };
    auto session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->SetServerDirectoryPathName(QStringLiteral("/big"));
    if (operation == QLatin1String("GetDirList")) {
        QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
        QCOMPARE(run(*session, [&] { session->GetDirList(); }),
                 QStringLiteral("success: The file list has been transferred."));
        QCOMPARE(session->DirectoryFileList.size(), bytes);
        QCOMPARE(session->DirectoryFileList.count(QLatin1Char('\n')), qsizetype(lines));
        return;
    }
    const bool download = operation == QLatin1String("GetDir");
    const QString ending = run(*session, [&] {
        if (download)
            session->GetDir();
        else
            session->DeleteDir();
    });
    QCOMPARE(ending, download ? QStringLiteral("error: Error: 550 No such file.")
                              : QStringLiteral("error: Error: 550 Not now."));
    // The walk took one file for its refused transfer; every other entry is still to be done.
    QVERIFY(!session->DirList.isEmpty());
    QCOMPARE(session->DirList.first().GetFileCount() + 1, qint64(lines - 1));
}

QTEST_GUILESS_MAIN(FtpBoundsTest)

#include "tst_ftp_bounds.moc"
