// What a hostile server sends is bounded: listings and replies that never end are cut off with an
// error as soon as they pass their bound, and the client's memory stays small meanwhile. The
// scripted peer streams without end, as fast as the client reads. The whole program runs under an
// address-space limit, so that a client that lost its bounds fails here instead of taking the
// machine's memory.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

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
// What the client may hold, at most, above its resident memory before a case.
constexpr qint64 kResidentGrowth = qint64(64) * 1024 * 1024;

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
    void tricklingReplyRunsOutOfTime();
    void endlessPreliminaryReplies();
    void unaskedRepliesAreNotListenedTo();

private:
    FtpTest::StandInWindow m_window;
    qint64 m_residentBefore = -1;   // -1: the peak is not checked
};

void FtpBoundsTest::initTestCase()
{
    FTPEnvironment::Install(&programFtpEnvironment());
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
    // AddressSanitizer's quarantine keeps freed memory resident: the peak says nothing there.
    m_residentBefore = !kAddressSanitizer && resetResidentPeak() ? statusBytes("VmRSS") : -1;
}

void FtpBoundsTest::cleanup()
{
    if (m_residentBefore < 0 || QTest::currentTestFailed())
        return;
    const qint64 peak = statusBytes("VmHWM");
    QVERIFY(peak > 0);
    QVERIFY2(peak - m_residentBefore < kResidentGrowth,
             qPrintable(QStringLiteral("resident memory grew by %1 bytes").arg(peak - m_residentBefore)));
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

// A reply whose lines come slowly and never end is a stalled server: the inactivity limit counts
// from its first line, not from each of its lines.
void FtpBoundsTest::tricklingReplyRunsOutOfTime()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.greeting = "220-Welcome.\r\n";
    QTimer drip;
    QObject::connect(&drip, &QTimer::timeout, &peer, [&peer] { peer.reply("220-still welcome\r\n"); });
    drip.start(20);
    auto session = newSession(peer.port(), false, {});
    session->Timeout = 1000;
    QCOMPARE(run(*session, [&] { session->Logon(); }),
             QStringLiteral("error: Error: The connection timed out. Ending session."));
    QVERIFY(!session->IsLoggedOn());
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

QTEST_GUILESS_MAIN(FtpBoundsTest)

#include "tst_ftp_bounds.moc"
