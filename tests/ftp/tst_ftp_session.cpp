// The FTP client against real servers: Debian's pyftpdlib on 127.0.0.1 (plain, and with
// explicit TLS from a test authority made at run time) and a scripted peer inside the test for
// the replies pyftpdlib never sends.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"
#include "platform/Platform.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace FtpTest;

// Runs an FTP client session through whole operations and checks how each one ends. A test sets up
// a session, starts one operation through run(), and compares the text it returns, which begins
// with "success: " or "error: ", then checks side effects: local files, the verbose log, or the
// commands the server received. Two long-lived servers over one shared folder serve the ordinary
// cases, while a ScriptedPeer made inside a test plays servers that answer oddly, late or not at
// all. The shared folder, certificates and servers are built once before the first test, and
// global state is reset before each data row. Many tests wait a little after the ending and then
// look at the sink, because an operation must report its end exactly once.
class FtpSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name through the meta-object. It calls initTestCase() once at
    // the start, cleanupTestCase() once at the end and init() before every row of every test. A
    // slot ending in _data fills the table for the test of the same name, so renaming one of a
    // pair without the other leaves the test without its rows.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // pyftpdlib
    void logonAndLogoff_data();
    void logonAndLogoff();
    void wrongPassword();
    void directoryNavigation();
    void listing_data();
    void listing();
    void download_data();
    void download();
    void missingFile_data();
    void missingFile();
    void tlsWithUntrustedAuthority();
    void tlsRefusedProtP();
    void hostileFileNames_data();
    void hostileFileNames();

    // scripted peer
    void multiLineRepliesWithFreeText();
    void parentDirAndStrayReply_data();
    void parentDirAndStrayReply();
    void commandWithLineBreakIsRefused_data();
    void commandWithLineBreakIsRefused();
    void finalReplyBeforeData_data();
    void finalReplyBeforeData();
    void abortedDownloadKeepsOldFile();
    void silenceTimesOutAndDropsTheConnection();
    void passiveReplyNamingAnotherHost();
    void activeModeAcceptsOnlyTheServer();
    void activeModeNeedsIPv4();
    void logonReplies_data();
    void logonReplies();
    void logoffWhateverTheReply_data();
    void logoffWhateverTheReply();
    void commandsOnTheWire_data();
    void commandsOnTheWire();
    void controlConnectionLostDuringAnOperation();
    void dataConnectionRefused_data();
    void dataConnectionRefused();
    void startersWithoutConnection();
    void successStopsTheTimer();
    void inactivityIsCountedFromTheLastEvent_data();
    void inactivityIsCountedFromTheLastEvent();
    void namesTheServerEncodingCannotHold_data();
    void namesTheServerEncodingCannotHold();
    void replyLineBound_data();
    void replyLineBound();
    void idleConnectionGone_data();
    void idleConnectionGone();
    void tlsHandshakeTimeLimit();
    void dataConnectionFailsAfterFinalReply_data();
    void dataConnectionFailsAfterFinalReply();
    void stepChangesAreTraced();
    void bareFinalReplies_data();
    void bareFinalReplies();
    void lineFeedAloneEndsAReplyLine();
    void stepsAreLoggedBeforeTheirReplies();

private:
    std::unique_ptr<FTPSessionClass> newSession(quint16 port, bool tls = false);
    std::unique_ptr<FTPSessionClass> loggedOn(quint16 port, bool tls = false);
    std::unique_ptr<FTPSessionClass> loggedOnPeer(ScriptedPeer& peer);

    // init() empties lines but not log, so a test that compares the contents of log, such as
    // stepsAreLoggedBeforeTheirReplies(), has to clear log itself before each comparison.
    FtpTest::StandInWindow m_window;
    // Holds the served folder and the certificates. It is declared ahead of the servers, and
    // members are destroyed in reverse order, so the folder is removed after the server objects
    // are gone.
    QTemporaryDir m_work;
    // The folder both shared servers serve. Tests using those servers only read from it: listing()
    // expects exactly four entries here, so a test that left a file behind would make listing()
    // fail.
    QString m_root;
    // The server options and ScriptedPeer::tls take the address of this object, so it has to
    // outlive every server and peer that was given it.
    FtpTest::TestPki m_pki;
    // Handed to every session made through newSession() and loggedOn(). A test that wants a
    // session without this authority clears TLSCACertificates on the session instead of changing
    // this list.
    QList<QSslCertificate> m_authority;
    FtpTest::ServerProcess m_plain;
    FtpTest::ServerProcess m_tls;
    // The bytes of big.bin, kept because listing() compares the parsed size with the size of this
    // array.
    QByteArray m_big;
};

void FtpSessionTest::initTestCase()
{
    // Done once, ahead of the first session that any test makes.
    FTPEnvironment::Install(&programFtpEnvironment());
    QVERIFY(m_work.isValid());
    m_root = m_work.filePath(QStringLiteral("root"));
    QDir().mkpath(m_root + QStringLiteral("/sub"));
    // The fixed seed gives the same bytes on every run, so a failed comparison can be repeated.
    QRandomGenerator random(640);
    // 3 * 1024 * 1024 + 123 is 3145851 bytes. The odd count is no multiple of any power-of-two
    // block size, so a transfer has to handle a partly filled last block as well as many full
    // ones.
    m_big.resize(3 * 1024 * 1024 + 123);
    for (char& c : m_big)
        c = char(random.bounded(256));
    QVERIFY(writeFile(m_root + QStringLiteral("/big.bin"), m_big));
    // One line ends with CR LF and the other with LF alone, so a transfer that converted line ends
    // in either direction would fail the byte comparison in download().
    QVERIFY(writeFile(m_root + QStringLiteral("/small.txt"), "WQP640 release notes\r\nline two\n"));
    // A transfer without a single byte still has to create, or empty, the local file. download()
    // has a row for it.
    QVERIFY(writeFile(m_root + QStringLiteral("/empty.bin"), QByteArray()));
    QVERIFY(writeFile(m_root + QStringLiteral("/sub/inner.txt"), "inner\n"));

    QString error;
    const QString pkiFolder = m_work.filePath(QStringLiteral("pki"));
    QDir().mkpath(pkiFolder);
    QVERIFY2(m_pki.make(pkiFolder, &error), qPrintable(error));
    // fromPath() gives an empty list when the file cannot be read or parsed. The size check
    // therefore stops the run here, rather than letting every TLS test fail later with a handshake
    // error.
    m_authority = QSslCertificate::fromPath(m_pki.caCertificate);
    QCOMPARE(m_authority.size(), 1);

    FtpTest::ServerOptions plain;
    plain.root = m_root;
    QVERIFY2(m_plain.start(plain, &error), qPrintable(error));
    // Copied from the plain options, so both servers offer the same folder and one set of expected
    // results serves the plain and the TLS rows.
    FtpTest::ServerOptions tls = plain;
    tls.tls = &m_pki;
    tls.requireSessionReuse = true;   // servers that insist on TLS session reuse must work
    QVERIFY2(m_tls.start(tls, &error), qPrintable(error));
}

// The servers are stopped while their folder still exists; m_work removes it only when the test
// object is destroyed.
void FtpSessionTest::cleanupTestCase()
{
    m_plain.stop();
    m_tls.stop();
}

void FtpSessionTest::init()
{
    // The reset comes first so that the verbose setting holds whatever default the reset gives.
    // Verbose logging is needed because many tests look for commands and replies in the window's
    // log.
    Globals::ResetToDefaults();
    Globals::m_Verbose = true;
    m_window.lines.clear();
}

// Adds the test authority to the shared helper's arguments. The session is not logged on yet, so a
// test can still change its address, password or certificates before calling Logon().
std::unique_ptr<FTPSessionClass> FtpSessionTest::newSession(quint16 port, bool tls)
{
    return FtpTest::newSession(port, tls, m_authority);
}

std::unique_ptr<FTPSessionClass> FtpSessionTest::loggedOn(quint16 port, bool tls)
{
    return FtpTest::loggedOn(port, tls, m_authority);
}

// Returns null when the peer has no listening port, so callers check the result before using it.
// Callers declare the peer before the session, which makes the session go first when the test
// ends.
std::unique_ptr<FTPSessionClass> FtpSessionTest::loggedOnPeer(ScriptedPeer& peer)
{
    if (!peer.listening())
        return nullptr;
    return loggedOn(peer.port());
}

// ---- pyftpdlib -----------------------------------------------------------------------------------

void FtpSessionTest::logonAndLogoff_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("explicit TLS") << true;
}

// The ending text is compared in full, and IsLoggedOn() has to follow it: true after the log-on,
// false after the log-off. Both rows run the same steps, the TLS row against the server that
// demands session reuse.
void FtpSessionTest::logonAndLogoff()
{
    QFETCH(bool, tls);
    auto session = newSession(tls ? m_tls.port() : m_plain.port(), tls);
    QCOMPARE(run(*session, [&] { session->Logon(); }), QStringLiteral("success: Connected to Quorvane server."));
    QVERIFY(session->IsLoggedOn());
    QCOMPARE(run(*session, [&] { session->Logoff(); }), QStringLiteral("success: Logoff Complete."));
    settle(300);   // the server closes the connection: no report follows
    // The list still holds one entry after the wait, so the closing of the connection by the
    // server has added neither an error nor a second success.
    QCOMPARE(sinkOf(*session).endings, QStringList{QStringLiteral("success: Logoff Complete.")});
    QVERIFY(!session->IsLoggedOn());

    // Joining with a line feed lets a pattern reach the end of a log line: " PASS\n" matches only
    // where PASS is the last word of its line, that is, where no argument was logged after it.
    const QString log = m_window.lines.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("Connecting to 127.0.0.1. Please be patient")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Ready")));
    QVERIFY(log.contains(QStringLiteral(" PASS\n")));
    QVERIFY(!log.contains(QStringLiteral("secret")));   // the password never reaches the log
    if (tls)
        QVERIFY(log.contains(QStringLiteral("PROT P")));
}

// The password is replaced after newSession() and before Logon(), so the server refuses at the
// PASS step. The refusal must show in three places: the ending, the global flags (FTPError set,
// FTPDone not set) and the logged-on state.
void FtpSessionTest::wrongPassword()
{
    auto session = newSession(m_plain.port());
    session->ServerPassword = QStringLiteral("wrong");
    const QString ending = run(*session, [&] { session->Logon(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: 530")), qPrintable(ending));
    QVERIFY(Globals::FTPError);
    QVERIFY(!Globals::FTPDone);
    QVERIFY(!session->IsLoggedOn());
}

// ChangeDir() and ParentDir() end with the same text wherever they lead, so each move is verified
// by asking for the working directory and finding the server's 257 reply in the log.
void FtpSessionTest::directoryNavigation()
{
    auto session = loggedOn(m_plain.port());
    QVERIFY(session);
    session->SetServerDirectoryPathName(QStringLiteral("/sub"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    // Cleared before each query so that the 257 line found afterwards can only come from this
    // query and not from an earlier one.
    m_window.lines.clear();
    QCOMPARE(run(*session, [&] { session->GetWorkingDir(); }),
             QStringLiteral("success: The working directory has been transferred."));
    QVERIFY(m_window.lines.join('\n').contains(QStringLiteral("257 \"/sub\"")));
    QCOMPARE(run(*session, [&] { session->ParentDir(); }), QStringLiteral("success: Directory Change Complete."));
    m_window.lines.clear();
    QCOMPARE(run(*session, [&] { session->GetWorkingDir(); }),
             QStringLiteral("success: The working directory has been transferred."));
    QVERIFY(m_window.lines.join('\n').contains(QStringLiteral("257 \"/\"")));

    // A refusal ends the operation, and the session stays usable.
    session->SetServerDirectoryPathName(QStringLiteral("/missing"));
    const QString refused = run(*session, [&] { session->ChangeDir(); });
    QVERIFY2(refused.startsWith(QStringLiteral("error: Error: 550")), qPrintable(refused));
    QVERIFY(session->IsLoggedOn());
    QCOMPARE(run(*session, [&] { session->GetWorkingDir(); }),
             QStringLiteral("success: The working directory has been transferred."));
    settle(50);
    // Several operations have run by now, yet one ending is expected: the list covers the latest
    // operation, and a late second report from it would make the size 2.
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

void FtpSessionTest::listing_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<bool>("namesOnly");
    // Two values for each of three columns give 8 rows, with names such as "TLS, active, LIST".
    // Every combination is run because the data connection is opened differently in each mode and
    // is encrypted in the TLS rows.
    for (const bool tls : {false, true}) {
        for (const bool passive : {true, false}) {
            for (const bool names : {true, false}) {
                const QByteArray tag = QByteArray(tls ? "TLS" : "plain") + (passive ? ", passive" : ", active")
                                       + (names ? ", NLST" : ", LIST");
                QTest::newRow(tag.constData()) << tls << passive << names;
            }
        }
    }
}

// Lists the same folder by bare names or by full records. Names are compared as a set because the
// order the server sends them in does not matter here; full lines go through ParseDirListLine()
// and are checked by type and size.
void FtpSessionTest::listing()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, namesOnly);
    auto session = loggedOn(tls ? m_tls.port() : m_plain.port(), tls);
    QVERIFY(session);
    session->PassiveMode = passive;
    session->UseNameList = namesOnly;
    // A second round fails if the first one leaves its data connection, its buffer or the
    // session's step in a state that the next listing cannot start from.
    for (int round = 0; round < 2; ++round) {   // a second listing on the same session
        QCOMPARE(run(*session, [&] { session->GetDirList(); }),
                 QStringLiteral("success: The file list has been transferred."));
        QCOMPARE(session->CurrentWorkingDirectory, QStringLiteral("/"));
        // The text ends with CR LF, which would give an empty last element; SkipEmptyParts drops
        // it.
        const QStringList lines = session->DirectoryFileList.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        if (namesOnly) {
            // The parentheses around the set are needed: the preprocessor would otherwise take the
            // commas inside the braces as separators of macro arguments.
            QCOMPARE(QSet<QString>(lines.begin(), lines.end()),
                     (QSet<QString>{"big.bin", "small.txt", "empty.bin", "sub"}));
        } else {
            // Keyed by name, so two lines parsed to the same name would collapse into one entry
            // and fail the count of four: big.bin, small.txt, empty.bin and sub.
            QMap<QString, FTPParsedDirListLineClass> entries;
            for (const QString& line : lines) {
                const FTPParsedDirListLineClass record = session->ParseDirListLine(line);
                entries.insert(record.Name, record);
            }
            QCOMPARE(entries.size(), 4);
            QVERIFY(entries.value(QStringLiteral("sub")).IsDir);
            QVERIFY(entries.value(QStringLiteral("big.bin")).IsFile);
            QCOMPARE(entries.value(QStringLiteral("big.bin")).Size, qint64(m_big.size()));
        }
    }
}

void FtpSessionTest::download_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("name");
    // Two values of tls, two of passive and three files give 12 rows, named for example "plain,
    // active, big.bin". The files cover a short text, a transfer of many blocks and no data at
    // all.
    for (const bool tls : {false, true}) {
        for (const bool passive : {true, false}) {
            for (const char* name : {"small.txt", "big.bin", "empty.bin"}) {
                const QByteArray tag =
                    QByteArray(tls ? "TLS" : "plain") + (passive ? ", passive, " : ", active, ") + name;
                QTest::newRow(tag.constData()) << tls << passive << QString::fromLatin1(name);
            }
        }
    }
}

void FtpSessionTest::download()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(QString, name);
    QTemporaryDir local;
    QVERIFY(local.isValid());
    // An older local file of the same name is replaced by exactly the bytes of the server.
    QVERIFY(writeFile(local.filePath(name), QByteArray(5 * 1024 * 1024, 'x')));

    auto session = loggedOn(tls ? m_tls.port() : m_plain.port(), tls);
    QVERIFY(session);
    session->PassiveMode = passive;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(name);
    Globals::FTPFile = name;
    QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
    QVERIFY(fileBytes(local.filePath(name)) == fileBytes(m_root + QLatin1Char('/') + name));
    // Hidden files are included in the listing, so a temporary left behind under a hidden name
    // fails the test too.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});   // no temporary left
    QVERIFY(
        m_window.lines.join('\n').contains(QStringLiteral("Copied \"") + name + QStringLiteral("\" from Quorvane")));

    // The session goes on: a second download of another file.
    session->AddFileName(QStringLiteral("small.txt"));
    QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
    QCOMPARE(fileBytes(local.filePath(QStringLiteral("small.txt"))), fileBytes(m_root + QStringLiteral("/small.txt")));
}

// addModeRows() supplies the tls and passive columns that missingFile() fetches.
void FtpSessionTest::missingFile_data() { addModeRows(); }

// Asks for a name the server does not have. The ending must carry the server's 550, and the local
// folder must stay empty, hidden files included, so no empty target or temporary may remain from
// the attempt.
void FtpSessionTest::missingFile()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QTemporaryDir local;
    auto session = loggedOn(tls ? m_tls.port() : m_plain.port(), tls);
    QVERIFY(session);
    session->PassiveMode = passive;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("wqp640fw999.hex"));
    const QString ending = run(*session, [&] { session->GetSingleFile(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: 550")), qPrintable(ending));
    QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // A refusal leaves the session logged on and in step.
    QVERIFY(session->IsLoggedOn());
    // The follow-up download shows that the refused transfer left no unread reply and no half-open
    // data connection for the next operation to trip over.
    session->AddFileName(QStringLiteral("small.txt"));
    QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
    QCOMPARE(fileBytes(local.filePath(QStringLiteral("small.txt"))), fileBytes(m_root + QStringLiteral("/small.txt")));
}

// The server is the same one the other TLS tests log on to, so the cleared list is the one
// difference and the failure must come from certificate checking. The user name must not appear in
// the log, since a failed handshake has to end the log-on before USER.
void FtpSessionTest::tlsWithUntrustedAuthority()
{
    auto session = newSession(m_tls.port(), true);
    session->TLSCACertificates.clear();   // only the system's authorities
    const QString ending = run(*session, [&] { session->Logon(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: The TLS handshake failed")), qPrintable(ending));
    QVERIFY(!session->IsLoggedOn());
    QVERIFY(!m_window.lines.join('\n').contains(QStringLiteral("USER tester")));
}

// Needs a server of its own, because the shared TLS server accepts PROT P. The 534 ends the
// log-on, and since USER does not appear in the log, protection of the data connection has to be
// settled before any credentials go out.
void FtpSessionTest::tlsRefusedProtP()
{
    FtpTest::ServerOptions options;
    options.root = m_root;
    options.tls = &m_pki;
    options.refuseProtP = true;
    FtpTest::ServerProcess server;
    QString error;
    QVERIFY2(server.start(options, &error), qPrintable(error));
    auto session = newSession(server.port(), true);
    const QString ending = run(*session, [&] { session->Logon(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: 534")), qPrintable(ending));
    QVERIFY(!session->IsLoggedOn());
    QVERIFY(!m_window.lines.join('\n').contains(QStringLiteral("USER tester")));   // no clear-text fall-back
}

void FtpSessionTest::hostileFileNames_data()
{
    QTest::addColumn<QString>("name");
    // With the local folder "fw" this name would land in the parent of "fw", which
    // hostileFileNames() creates and inspects.
    QTest::newRow("parent folder") << "../escaped.txt";
    QTest::newRow("absolute path") << m_work.filePath(QStringLiteral("escaped.txt"));
    QTest::newRow("dot dot") << "..";
    QTest::newRow("empty") << "";
    QTest::newRow("control character") << QStringLiteral("small.txt") + QChar(1);
}

// Each name is one that must not become a local path. The session has to refuse it before asking
// the server, so the log shows no RETR, and nothing may appear inside or beside the chosen folder.
void FtpSessionTest::hostileFileNames()
{
    QFETCH(QString, name);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    // The download folder is a subfolder of a fresh temporary one, so a file that escaped one
    // level up is found by listing the parent, which may contain "fw" and nothing else.
    const QString folder = parent.filePath(QStringLiteral("fw"));
    QVERIFY(QDir().mkpath(folder));
    auto session = loggedOn(m_plain.port());
    QVERIFY(session);
    session->SetLocalDirectoryPathName(folder + QLatin1Char('/'));
    session->AddFileName(name);
    m_window.lines.clear();
    const QString ending = run(*session, [&] { session->GetSingleFile(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error writing local file: ")), qPrintable(ending));
    QVERIFY(!m_window.lines.join('\n').contains(QStringLiteral("RETR")));   // nothing was asked for
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QCOMPARE(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"fw"});
    QVERIFY(!QFile::exists(m_work.filePath(QStringLiteral("escaped.txt"))));
    // The refusal left the conversation in step.
    session->SetServerDirectoryPathName(QStringLiteral("/sub"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
}

// ---- Scripted peer -------------------------------------------------------------------------------

void FtpSessionTest::multiLineRepliesWithFreeText()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    // Free text inside a multi-line banner that looks like replies must not drive the log-on.
    peer.greeting = "220-Welcome to the firmware server.\r\n"
                    "530 is not a reply here\r\n"
                    "230 nor is this\r\n"
                    " 331 nor this\r\n"
                    "220 Ready.\r\n";
    // Returning true tells the peer that the command has been dealt with; false leaves it to the
    // peer's standard answer. This is why the log-on still works although the script knows only
    // CWD.
    peer.script = [&peer](const QByteArray& command) {
        if (command.startsWith("CWD")) {
            // The final line comes in two pieces: only the whole line may end the operation.
            peer.reply("250-Changing directory\r\n550 this line is text\r\n 250 and so is this\r\n25");
            // The earlier write ended with "25", so this one completes the line "250 Done.".
            // Taking the fragment as a line would lose the code. Naming the peer as context drops
            // the timer if the peer is destroyed first.
            QTimer::singleShot(100, &peer, [&peer] { peer.reply("0 Done.\r\n"); });
            return true;
        }
        return false;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    // The complete list of commands is compared, so an extra command provoked by the text in the
    // greeting would show here.
    QCOMPARE(peer.commands, (QList<QByteArray>{"USER tester", "PASS secret", "FEAT"}));
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(m_window.lines.join('\n').contains(QStringLiteral("550 this line is text")));   // reported all the same
}

void FtpSessionTest::parentDirAndStrayReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("ending");
    QTest::newRow("200") << QByteArray("200 Command okay.") << "success: Directory Change Complete.";
    QTest::newRow("250") << QByteArray("250 Okay.") << "success: Directory Change Complete.";
    QTest::newRow("550") << QByteArray("550 No parent.") << "error: Error: 550 No parent.";   // + rest of the buffer
}

// Checks that one reply ends one operation. The stray line arrives in the same write as the real
// reply, so it is already at the client when ParentDir() ends and must neither cause a second
// report nor wait for the next operation.
void FtpSessionTest::parentDirAndStrayReply()
{
    QFETCH(QByteArray, reply);
    ScriptedPeer peer;
    peer.script = [&peer, &reply](const QByteArray& command) {
        if (command != "CDUP")
            return false;
        // A second, stray reply follows the real one.
        peer.reply(reply + "\r\n257 \"/stray\" is no answer to anything.\r\n");
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    QFETCH(QString, ending);
    const QString actual = run(*session, [&] { session->ParentDir(); });
    QVERIFY2(actual.startsWith(ending), qPrintable(actual));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    // The next operation is answered by its own reply, not by the stray one.
    peer.script = [&peer](const QByteArray& command) {
        if (command != "PWD")
            return false;
        peer.reply("550 Not now.\r\n");
        return true;
    };
    QCOMPARE(run(*session, [&] { session->GetWorkingDir(); }), QStringLiteral("error: Error: 550 Not now."));
}

void FtpSessionTest::commandWithLineBreakIsRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("CR LF") << "fw\r\nDELE wqp640fw139.hex";
    QTest::newRow("LF") << "fw\nDELE wqp640fw139.hex";
    QTest::newRow("CR") << "fw\rDELE wqp640fw139.hex";
    // The NUL is added as a QChar because a character literal written in one piece would end at
    // it, and the row would then test a harmless name.
    QTest::newRow("NUL") << QStringLiteral("fw") + QChar(0) + QStringLiteral("x");
}

// The text after a line break would reach the server as a command of its own, here a DELE. The
// session has to refuse the whole command, so the peer's list must still end with the log-on's
// FEAT.
void FtpSessionTest::commandWithLineBreakIsRefused()
{
    QFETCH(QString, path);
    ScriptedPeer peer;
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->SetServerDirectoryPathName(path);
    const QString ending = run(*session, [&] { session->ChangeDir(); });
    QVERIFY2(ending.contains(QStringLiteral("line break or a NUL")), qPrintable(ending));
    settle(100);
    QCOMPARE(peer.commands, (QList<QByteArray>{"USER tester", "PASS secret", "FEAT"}));
    // A password with a line break is not sent either.
    auto second = newSession(peer.port());
    ScriptedPeer other;
    // Redirected before Logon(), so the second session talks to the second peer, whose command
    // list starts empty. The user name is acceptable and goes out; the password is refused at the
    // next step, which leaves USER as the only command received.
    second->CommandPort = other.port();
    second->ServerPassword = QStringLiteral("secret\r\nDELE x");
    QVERIFY(run(*second, [&] { second->Logon(); }).contains(QStringLiteral("line break or a NUL")));
    settle(100);
    QCOMPARE(other.commands, QList<QByteArray>{"USER tester"});
}

void FtpSessionTest::finalReplyBeforeData_data()
{
    QTest::addColumn<bool>("listing");
    QTest::newRow("download") << false;
    QTest::newRow("listing") << true;
}

// A transfer is over when both the final reply has come and the data connection has ended, in
// either order. Here the reply is 300 ms ahead, so a session that ended on the 226 alone would
// report success with an empty file or list.
void FtpSessionTest::finalReplyBeforeData()
{
    QFETCH(bool, listing);
    ScriptedPeer peer;
    QByteArray payload;
    for (int i = 0; i < 20000; ++i)
        payload += "line " + QByteArray::number(i) + "\r\n";
    peer.script = [&peer, &payload](const QByteArray& command) {
        if (!command.startsWith("RETR") && !command.startsWith("NLST"))
            return false;
        // The final reply comes first; the data follows a while later.
        peer.reply("150 Opening data connection.\r\n226 Transfer complete.\r\n");
        peer.withData([&payload](QTcpSocket* data) {
            QTimer::singleShot(300, data, [data, &payload] {
                data->write(payload);
                data->disconnectFromHost();
            });
        });
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    if (listing) {
        session->UseNameList = true;
        QCOMPARE(run(*session, [&] { session->GetDirList(); }),
                 QStringLiteral("success: The file list has been transferred."));
        QCOMPARE(session->DirectoryFileList.toLatin1(), payload);
    } else {
        session->AddFileName(QStringLiteral("wqp640fw139.hex"));
        QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
        QCOMPARE(fileBytes(local.filePath(QStringLiteral("wqp640fw139.hex"))), payload);
    }
}

// The data connection closes in the ordinary way after 100000 bytes, so nothing on it tells that
// the file is incomplete; that news comes only with the 426. The received bytes must therefore not
// replace the target before the final reply is known.
void FtpSessionTest::abortedDownloadKeepsOldFile()
{
    ScriptedPeer peer;
    peer.script = [&peer](const QByteArray& command) {
        if (!command.startsWith("RETR"))
            return false;
        peer.reply("150 Opening data connection.\r\n");
        peer.withData([&peer](QTcpSocket* data) {
            data->write(QByteArray(100000, 'n'));
            data->disconnectFromHost();
            // The delay lets the end of the data reach the client first, which is the order in
            // which replacing the file too early would do damage.
            QTimer::singleShot(100, &peer, [&peer] { peer.reply("426 Connection closed; transfer aborted.\r\n"); });
        });
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("wqp640fw139.hex"));
    QVERIFY(writeFile(target, "the old firmware"));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("wqp640fw139.hex"));
    const QString ending = run(*session, [&] { session->GetSingleFile(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: 426")), qPrintable(ending));
    QCOMPARE(fileBytes(target), QByteArray("the old firmware"));
    // Only the target may be left: the partly received data must be gone, including any hidden
    // temporary.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"wqp640fw139.hex"});
}

// The peer takes USER and says nothing, so the inactivity timer alone can end the log-on.
// Afterwards the connection must be gone, because an answer arriving late would otherwise be read
// as the reply to some later command.
void FtpSessionTest::silenceTimesOutAndDropsTheConnection()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    auto session = newSession(peer.port());
    peer.script = [&session](const QByteArray& command) {
        if (!command.startsWith("USER"))
            return false;
        // Never answered; from here on the session gives up quickly.
        session->Timeout = 400;
        // Changing Timeout does not by itself touch a timer that is already running; the restart
        // makes the 400 ms count from now. Waiting until USER leaves connecting and the greeting
        // under the normal limit.
        session->ResetConnectionTimer();
        return true;
    };
    QCOMPARE(run(*session, [&] { session->Logon(); }),
             QStringLiteral("error: Error: The connection timed out. Ending session."));
    // The late answer finds no connection to arrive on, and the session counts as logged off.
    peer.reply("331 Password required.\r\n");
    settle(200);
    QVERIFY(!session->IsLoggedOn());
    // The peer's socket may already have been dropped or may just be disconnected; both mean that
    // the client has closed the connection.
    QVERIFY(!peer.control || peer.control->state() != QAbstractSocket::ConnectedState);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("error: Connection Lost."));
    QCOMPARE(peer.commands, QList<QByteArray>{"USER tester"});
}

// The reply to PASV gives a foreign address with the peer's own data port. The listing can arrive
// only if the client takes the port from the reply and connects to the host of the control
// connection instead of the one named.
void FtpSessionTest::passiveReplyNamingAnotherHost()
{
    ScriptedPeer peer;
    peer.script = [&peer](const QByteArray& command) {
        if (command == "PASV") {
            peer.reply(peer.passiveReply("10,255,255,1"));
            return true;
        }
        if (command.startsWith("NLST")) {
            peer.reply("150 Here it comes.\r\n");
            peer.withData([&peer](QTcpSocket* data) {
                data->write("wqp640fw139.hex\r\n");
                data->disconnectFromHost();
                peer.reply("226 Done.\r\n");
            });
            return true;
        }
        return false;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->UseNameList = true;
    QCOMPARE(run(*session, [&] { session->GetDirList(); }),
             QStringLiteral("success: The file list has been transferred."));
    QCOMPARE(session->DirectoryFileList, QStringLiteral("wqp640fw139.hex\r\n"));
}

// In active mode the client listens and the server connects. A socket from a second loopback
// address gets there first and sends a listing; the client must drop it, go on listening and take
// the data from the server's own address. The result must hold the server's line and nothing from
// the first caller.
void FtpSessionTest::activeModeAcceptsOnlyTheServer()
{
    ScriptedPeer peer;
    quint16 clientPort = 0;
    QList<QTcpSocket*> sockets;
    bool intruderTurnedAway = false;
    bool intruderCannotBind = false;
    peer.script = [&](const QByteArray& command) {
        if (command.startsWith("PORT ")) {
            const QList<QByteArray> parts = command.mid(5).split(',');
            if (parts.size() != 6 || parts.mid(0, 4).join('.') != "127.0.0.1")
                return false;
            // The last two numbers of PORT are the high and low byte of the port: 195,80 means 195
            // * 256 + 80 = 50000.
            clientPort = quint16(parts[4].toUInt() * 256 + parts[5].toUInt());
            peer.reply("200 PORT command successful.\r\n");
            return true;
        }
        if (!command.startsWith("NLST"))
            return false;
        // Someone else gets to the port first, from another address.
        auto* intruder = new QTcpSocket(&peer);
        sockets << intruder;
        // Not every system lets a socket bind to the second loopback address. In that case the
        // transfer is refused with 425 so that the operation still ends, and the test is skipped
        // after run() returns.
        if (!intruder->bind(QHostAddress(QStringLiteral("127.0.0.2")))) {
            intruderCannotBind = true;
            peer.reply("425 Cannot open data connection.\r\n");
            return true;
        }
        QObject::connect(intruder, &QTcpSocket::connected, intruder,
                         [intruder] { intruder->write("intruder.hex\r\n"); });
        // The real server connects only after the first socket has been turned away, so the test
        // fails by running out of time if the client keeps that socket instead of closing it.
        QObject::connect(intruder, &QTcpSocket::disconnected, &peer, [&] {
            intruderTurnedAway = true;
            auto* server = new QTcpSocket(&peer);
            sockets << server;
            QObject::connect(server, &QTcpSocket::connected, server, [&peer, server] {
                peer.reply("150 Opening data connection.\r\n");
                server->write("wqp640fw139.hex\r\n");
                server->disconnectFromHost();
                peer.reply("226 Done.\r\n");
            });
            server->connectToHost(QHostAddress::LocalHost, clientPort);
        });
        intruder->connectToHost(QHostAddress::LocalHost, clientPort);
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->PassiveMode = false;
    session->UseNameList = true;
    const QString ending = run(*session, [&] { session->GetDirList(); });
    if (intruderCannotBind)
        QSKIP("127.0.0.2 is not available here");
    QCOMPARE(ending, QStringLiteral("success: The file list has been transferred."));
    QVERIFY(intruderTurnedAway);
    QCOMPARE(session->DirectoryFileList, QStringLiteral("wqp640fw139.hex\r\n"));
    // Rebuilds the two port bytes by division and remainder. This checks that the client wrote
    // them in canonical form, such as 195,80 for 50000, without leading zeros or blanks.
    QVERIFY(peer.commands.contains(QByteArray("PORT 127,0,0,1,") + QByteArray::number(clientPort / 256) + ','
                                   + QByteArray::number(clientPort % 256)));
}

// PORT has room for four address bytes, so it cannot carry an IPv6 address. The operation has to
// fail with an explanation before PORT or a listing command goes out. Both listing commands are
// checked because the test leaves UseNameList at its default.
void FtpSessionTest::activeModeNeedsIPv4()
{
    ScriptedPeer peer{QHostAddress(QHostAddress::LocalHostIPv6)};
    if (!peer.listening())
        QSKIP("no IPv6 loopback here");
    auto session = newSession(peer.port());
    session->ServerAddress = QStringLiteral("::1");
    QCOMPARE(run(*session, [&] { session->Logon(); }), QStringLiteral("success: Connected to Quorvane server."));
    session->PassiveMode = false;
    const QString ending = run(*session, [&] { session->GetDirList(); });
    QVERIFY2(ending.contains(QStringLiteral("Active mode needs an IPv4 address")), qPrintable(ending));
    settle(100);
    QVERIFY(!peer.commands.contains("NLST") && !peer.commands.contains("LIST"));
    QVERIFY(std::none_of(peer.commands.begin(), peer.commands.end(),
                         [](const QByteArray& c) { return c.startsWith("PORT"); }));
}

void FtpSessionTest::logonReplies_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QByteArray>("userReply");   // empty: "331"
    QTest::addColumn<QByteArray>("featReply");   // empty: "502"
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("nt");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<bool>("utf8");   // the session's names are UTF-8 afterwards
    const QString connected = QStringLiteral("success: Connected to Quorvane server.");
    // The two command sequences most rows expect. They differ in OPTS UTF8 ON, which follows FEAT
    // only when the server lists UTF8 among its features.
    const QList<QByteArray> both{"USER tester", "PASS secret", "FEAT"};
    const QList<QByteArray> utf8{"USER tester", "PASS secret", "FEAT", "OPTS UTF8 ON"};
    const QByteArray none;
    QTest::newRow("greeting 220") << QByteArray("220 Ready.\r\n") << none << none << connected << false << both
                                  << false;
    // A 530 in the greeting does not end the log-on, unlike the 421 in a later row: the client
    // still sends USER and can succeed.
    QTest::newRow("greeting 530 goes on")
        << QByteArray("530 Log on first.\r\n") << none << none << connected << false << both << false;
    QTest::newRow("greeting names microsoft")
        << QByteArray("220 microsoft FTP Service\r\n") << none << none << connected << true << both << false;
    // A 421 as greeting ends the log-on before any command, so the expected command list is empty.
    QTest::newRow("greeting 421") << QByteArray("421 Too many users.\r\n") << none << none
                                  << "error: Error: 421 Too many users." << false << QList<QByteArray>{} << false;
    // With 230 in place of 331 the user is already logged on, so PASS has to be left out and FEAT
    // follows USER directly.
    QTest::newRow("USER answered 230: no password")
        << QByteArray("220 Ready.\r\n") << QByteArray("230 No password needed.\r\n") << none << connected << false
        << QList<QByteArray>{"USER tester", "FEAT"} << false;
    QTest::newRow("FEAT lists UTF8") << QByteArray("220 Ready.\r\n") << none
                                     << QByteArray("211-Features:\r\n MDTM\r\n UTF8\r\n SIZE\r\n211 End\r\n")
                                     << connected << false << utf8 << true;
    QTest::newRow("FEAT lists utf8 with options")
        << QByteArray("220 Ready.\r\n") << none << QByteArray("211-Features:\r\n utf8 ON\r\n211 End\r\n") << connected
        << false << utf8 << true;
    // Features are the indented lines between the first and the last line of the reply. Here UTF8
    // stands only in the text of those outer lines, so the session must stay with Latin-1 and send
    // no OPTS.
    QTest::newRow("UTF8 only in free text")
        << QByteArray("220 Ready.\r\n") << none << QByteArray("211-UTF8\r\n MDTM\r\n211 UTF8\r\n") << connected << false
        << both << false;
    QTest::newRow("FEAT refused") << QByteArray("220 Ready.\r\n") << none << QByteArray("500 FEAT what?\r\n")
                                  << connected << false << both << false;
}

void FtpSessionTest::logonReplies()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QByteArray, userReply);
    QFETCH(QByteArray, featReply);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.greeting = greeting;
    // The fetched values are captured by reference, so changing featReply later in the test
    // changes the answer at the second log-on without a new script.
    peer.script = [&](const QByteArray& command) {
        if (!userReply.isEmpty() && command.startsWith("USER"))
            peer.reply(userReply);
        else if (!featReply.isEmpty() && command == "FEAT")
            peer.reply(featReply);
        else if (command.startsWith("OPTS UTF8"))
            peer.reply("501 Unsupported command.\r\n");   // and the server still uses UTF-8
        else
            return false;
        return true;
    };
    auto session = newSession(peer.port());
    QTEST(run(*session, [&] { session->Logon(); }), "ending");
    QTEST(session->NT, "nt");
    // Gives a command sent after the ending time to reach the peer; without the wait the
    // comparison of the command list could miss it.
    settle(100);
    QTEST(peer.commands, "commands");
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QFETCH(bool, utf8);
    QCOMPARE(session->ServerTextEncoding, utf8 ? QStringConverter::Utf8 : QStringConverter::Latin1);
    if (!utf8)
        return;
    // The names of this session go out in UTF-8; the next log-on asks again.
    session->SetServerDirectoryPathName(QStringLiteral("/\u00f6 dir"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    // The letter U+00F6 is one byte in Latin-1 but the two bytes C3 B6 in UTF-8, so the bytes on
    // the wire tell which encoding was used.
    QCOMPARE(peer.commands.last(), QByteArray("CWD /\xc3\xb6 dir"));
    featReply = "211 No features.\r\n";
    QCOMPARE(run(*session, [&] { session->Logon(); }), QStringLiteral("success: Connected to Quorvane server."));
    // The encoding belongs to one log-on: a server that no longer lists UTF8 must bring the
    // session back to Latin-1, not leave it with the earlier choice.
    QCOMPARE(session->ServerTextEncoding, QStringConverter::Latin1);
}

void FtpSessionTest::logoffWhateverTheReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("221") << QByteArray("221 Goodbye.\r\n");
    QTest::newRow("500") << QByteArray("500 Unknown command.\r\n");
    QTest::newRow("multi-line") << QByteArray("221-Thank you.\r\n221 Goodbye.\r\n");
    QTest::newRow("no reply's shape") << QByteArray("221Goodbye.\r\n");
    QTest::newRow("words alone") << QByteArray("bye\r\n");
    QTest::newRow("closed unanswered") << QByteArray();
}

// Once QUIT has been sent, the log-off succeeds whether the server agrees, objects, sends
// something that is no reply or just closes. The peer closes right after its answer in every row,
// and that must not become an error or a second report.
void FtpSessionTest::logoffWhateverTheReply()
{
    QFETCH(QByteArray, reply);
    ScriptedPeer peer;
    peer.script = [&peer, &reply](const QByteArray& command) {
        if (command != "QUIT")
            return false;
        peer.reply(reply);
        peer.control->disconnectFromHost();
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    QCOMPARE(run(*session, [&] { session->Logoff(); }), QStringLiteral("success: Logoff Complete."));
    settle(200);   // the server's close reports nothing
    QCOMPARE(sinkOf(*session).endings, QStringList{QStringLiteral("success: Logoff Complete.")});
    QVERIFY(m_window.lines.join('\n').contains(QStringLiteral("Ready")));
}

void FtpSessionTest::commandsOnTheWire_data()
{
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("transfer");   // "RETR", or the listing command
    QTest::addColumn<QList<QByteArray>>("commands");
    // Each mode has one download and four listings, 10 rows in all. The connection command comes
    // first in each sequence; a download then sets the binary type and asks for the size, while a
    // listing asks for the working directory.
    for (const bool passive : {true, false}) {
        const QByteArray open = passive ? "PASV" : "PORT";
        const QByteArray mode = passive ? "passive, " : "active, ";
        QTest::newRow(mode + "download") << passive << "RETR"
                                         << QList<QByteArray>{open, "TYPE I", "SIZE wqp640fw139.hex",
                                                              "RETR wqp640fw139.hex"};
        for (const char* listing : {"LIST", "LIST -a", "NLST", "NLST -a"})
            QTest::newRow(mode + listing) << passive << listing << QList<QByteArray>{open, "PWD", listing};
    }
}

// Checks the exact order of commands for one transfer, and also that the data came through, since
// a correct sequence with a wrong result would be of no use.
void FtpSessionTest::commandsOnTheWire()
{
    QFETCH(bool, passive);
    QFETCH(QString, transfer);
    QByteArray payload;
    for (int i = 0; i < 3000; ++i)
        payload += "entry " + QByteArray::number(i) + "\r\n";
    ScriptedPeer peer;
    peer.script = [&peer, &payload](const QByteArray& command) {
        if (!command.startsWith("RETR") && !command.startsWith("LIST") && !command.startsWith("NLST"))
            return false;
        peer.transfer(payload);
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->PassiveMode = passive;
    QTemporaryDir local;
    QVERIFY(local.isValid());
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    // Drops the commands of the log-on, so the list compared at the end starts with the first
    // command of the transfer.
    peer.commands.clear();
    if (transfer == QLatin1String("RETR")) {
        session->AddFileName(QStringLiteral("wqp640fw139.hex"));
        QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
        QCOMPARE(fileBytes(local.filePath(QStringLiteral("wqp640fw139.hex"))), payload);
    } else {
        // Turns the expected command into the two settings that produce it: "NLST -a" sets both
        // UseNameList and ShowInvisible, and plain "LIST" sets neither.
        session->UseNameList = transfer.startsWith(QLatin1String("NLST"));
        session->ShowInvisible = transfer.endsWith(QLatin1String(" -a"));
        QCOMPARE(run(*session, [&] { session->GetDirList(); }),
                 QStringLiteral("success: The file list has been transferred."));
        QCOMPARE(session->DirectoryFileList.toLatin1(), payload);
    }
    QList<QByteArray> commands;
    // The arguments of PORT contain a port that differs from run to run, so the command is cut
    // down to its verb before the comparison.
    for (const QByteArray& command : std::as_const(peer.commands))
        commands << (command.startsWith("PORT ") ? QByteArray("PORT") : command);
    QTEST(commands, "commands");
}

// The peer closes instead of answering CWD. The waiting operation has to end at once with the
// reason, report it a single time and leave the session logged off, so that the next operation is
// refused without a connection.
void FtpSessionTest::controlConnectionLostDuringAnOperation()
{
    ScriptedPeer peer;
    peer.script = [&peer](const QByteArray& command) {
        if (!command.startsWith("CWD"))
            return false;
        peer.control->disconnectFromHost();
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
    // Socket failures are told in words: a number would read as an FTP reply.
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }),
             QStringLiteral("error: Error: The server closed the connection."));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(!session->IsLoggedOn());
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("error: Connection Lost."));
}

void FtpSessionTest::dataConnectionRefused_data()
{
    QTest::addColumn<bool>("listing");
    QTest::addColumn<QString>("ending");
    QTest::newRow("download") << false << "error: Error while receiving the file: Connection refused";
    QTest::newRow("listing") << true << "error: Error while receiving the directory list: Connection refused";
}

void FtpSessionTest::dataConnectionRefused()
{
    QFETCH(bool, listing);
    // A "227" that names a port nobody listens on.
    QTcpServer closed;
    // Port 0 makes the system choose a free port. Closing the listener right away leaves a number
    // at which a connection attempt is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    ScriptedPeer peer;
    peer.script = [&peer, port](const QByteArray& command) {
        if (command != "PASV")
            return false;
        // The port is sent as high and low byte, as in a genuine reply: 50000 becomes 195,80.
        peer.reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) + ','
                   + QByteArray::number(port % 256) + ").\r\n");
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("wqp640fw139.hex"));
    // The wording depends on the operation, so the expected ending comes from the row. In both
    // cases the data connection fails after a successful PASV, and neither a file nor a temporary
    // may remain.
    if (listing)
        QTEST(run(*session, [&] { session->GetDirList(); }), "ending");
    else
        QTEST(run(*session, [&] { session->GetSingleFile(); }), "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void FtpSessionTest::startersWithoutConnection()
{
    QTcpServer closed;   // a port nobody listens on
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();

    // Before any log-on a session has no sockets: every starter refuses and sends nothing.
    auto session = newSession(port);
    // The operations are kept as callables so that one loop can put every starter through the same
    // check.
    const QList<std::function<void()>> starters{[&] { session->ChangeDir(); },     [&] { session->ParentDir(); },
                                                [&] { session->GetWorkingDir(); }, [&] { session->GetDirList(); },
                                                [&] { session->GetSingleFile(); }, [&] { session->Logoff(); }};
    for (const auto& start : starters)
        QCOMPARE(run(*session, start), QStringLiteral("error: Data Socket is no longer active."));
    // A refused start must not leave the session marked as busy, or the log-on that follows could
    // not begin.
    QVERIFY(!session->OperationRunning());

    // A log-on that finds no server says so in words.
    QCOMPARE(run(*session, [&] { session->Logon(); }), QStringLiteral("error: Error: Connection refused"));
    // After a log-on attempt, even a failed one, the refusal is worded differently from the one
    // given before any attempt.
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("error: Connection Lost."));
}

// Runs a listing and a directory change under a limit of one second, then stays idle for two and a
// half. A timer left running by either success would fire in that time, add an error to the sink
// and log the session off.
void FtpSessionTest::successStopsTheTimer()
{
    ScriptedPeer peer;
    peer.script = [&peer](const QByteArray& command) {
        if (!command.startsWith("NLST"))
            return false;
        peer.transfer("wqp640fw139.hex\r\n");
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->Timeout = 1000;   // ample for each step on loopback, even on a loaded machine
    session->UseNameList = true;
    QCOMPARE(run(*session, [&] { session->GetDirList(); }),
             QStringLiteral("success: The file list has been transferred."));
    session->SetServerDirectoryPathName(QStringLiteral("/"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    settle(2500);   // more than two periods of silence: an idle session reports nothing
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(session->IsLoggedOn());
}

void FtpSessionTest::inactivityIsCountedFromTheLastEvent_data()
{
    QTest::addColumn<int>("pieces");   // sent 150 ms apart; then the connection closes, or stays silent
    QTest::addColumn<bool>("stalls");
    // Ten pieces take three times the limit: each one counts as activity.
    QTest::newRow("slow but steady") << 10 << false;
    QTest::newRow("stalls after a few pieces") << 3 << true;
}

// The peer sends one byte every 150 ms under a limit of 500 ms. Ten bytes take about 1500 ms and
// must succeed, as each restarts the count; after three bytes the silence must end the download.
void FtpSessionTest::inactivityIsCountedFromTheLastEvent()
{
    QFETCH(int, pieces);
    QFETCH(bool, stalls);
    ScriptedPeer peer;
    // Held by a shared pointer because the counter is used by the script, by the data handler and
    // by the timer's slot, each with its own copy of the captures.
    auto sent = std::make_shared<int>(0);
    peer.script = [&peer, pieces, stalls, sent](const QByteArray& command) {
        if (!command.startsWith("RETR"))
            return false;
        peer.reply("150 Here it comes, slowly.\r\n");
        peer.withData([&peer, pieces, stalls, sent](QTcpSocket* data) {
            // Made a child of the data socket, so the timer stops for good when the socket is
            // destroyed and cannot write to a deleted object.
            auto* timer = new QTimer(data);
            QObject::connect(timer, &QTimer::timeout, data, [&peer, data, timer, pieces, stalls, sent] {
                data->write("x");
                if (++*sent < pieces)
                    return;
                timer->stop();
                if (!stalls) {
                    // The final reply waits for the data connection to close, so the download is
                    // kept alive up to its end by the pieces and not by an early 226.
                    QObject::connect(data, &QTcpSocket::disconnected, &peer,
                                     [&peer] { peer.reply("226 Transfer complete.\r\n"); });
                    data->disconnectFromHost();
                }
            });
            timer->start(150);
        });
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    // Set after the log-on, which therefore runs under the normal limit and cannot fail on a slow
    // machine.
    session->Timeout = 500;
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("slow.bin"));
    QElapsedTimer clock;
    clock.start();
    const QString ending = run(*session, [&] { session->GetSingleFile(); });
    if (stalls) {
        QCOMPARE(ending, QStringLiteral("error: Error: The connection timed out. Ending session."));
        // Not before the limit has passed since the last piece (the peer's timer may fire a little early).
        QVERIFY2(clock.elapsed() >= 140 * pieces + 480, qPrintable(QString::number(clock.elapsed())));
    } else {
        QCOMPARE(ending, QStringLiteral("success: File Transfer Complete."));
        QCOMPARE(fileBytes(local.filePath(QStringLiteral("slow.bin"))), QByteArray(pieces, 'x'));
    }
    QCOMPARE(*sent, pieces);
}

void FtpSessionTest::namesTheServerEncodingCannotHold_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("command");   // "CWD", "RETR" or "STOR"
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");   // the command as the server gets it; empty: nothing sent

    const QString greek = QStringLiteral("\u03a9\u03a9.hex");
    QTest::newRow("Latin-1, directory") << false << "CWD" << greek << QByteArray();
    QTest::newRow("Latin-1, file") << false << "RETR" << greek << QByteArray();
    QTest::newRow("Latin-1, upload") << false << "STOR" << QStringLiteral("keep\u20AC.bin") << QByteArray();
    // The letter U+00E9 exists in Latin-1 as the single byte E9, so this name must go out
    // unchanged although it is not ASCII.
    QTest::newRow("Latin-1, its own letters")
        << false << "RETR" << QStringLiteral("caf\u00e9.hex") << QByteArray("RETR caf\xe9.hex");
    QTest::newRow("UTF-8 holds it") << true << "CWD" << greek << QByteArray("CWD \xce\xa9\xce\xa9.hex");
}

// A character that the encoding lacks would usually be replaced, for instance by a question mark,
// and the command would then name some other file. The session must refuse instead, for a
// directory, a download and an upload alike, and stay logged on.
void FtpSessionTest::namesTheServerEncodingCannotHold()
{
    QFETCH(bool, utf8);
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);
    ScriptedPeer peer;
    peer.script = [&peer](const QByteArray& command) {
        if (!command.startsWith("RETR"))
            return false;
        peer.transfer("firmware");
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    // Sets the encoding directly, without a FEAT reply that lists UTF8, so the same peer script
    // serves the rows of both encodings.
    if (utf8)
        session->SetServerEncoding(QStringConverter::Utf8);
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    // An upload needs an existing source; without it the operation could fail for that reason and
    // never come to encoding the name.
    if (command == QLatin1String("STOR"))
        QVERIFY(writeFile(local.filePath(name), "local"));
    // Taken after the upload source is written, so the later comparison shows that the refused
    // operation neither added, changed nor removed anything in the local folder.
    const QMap<QString, QByteArray> before = treeOf(local.path());
    peer.commands.clear();
    QString ending;
    if (command == QLatin1String("RETR")) {
        session->AddFileName(name);
        ending = run(*session, [&] { session->GetSingleFile(); });
    } else if (command == QLatin1String("STOR")) {
        session->AddFileName(name);
        ending = run(*session, [&] { session->PutSingleFile(); });
    } else {
        session->SetServerDirectoryPathName(name);
        ending = run(*session, [&] { session->ChangeDir(); });
    }
    settle(100);
    if (sent.isEmpty()) {
        // Refused before the server was asked for any transfer: no other file or directory is
        // taken in its place.
        QCOMPARE(ending, QStringLiteral("error: Error: A command was not sent because the server's text encoding "
                                        "cannot hold all of its characters."));
        QVERIFY2(peer.commands.isEmpty() || peer.commands == QList<QByteArray>{"TYPE I"},
                 qPrintable(peer.commands.join(", ")));
        QCOMPARE(treeOf(local.path()), before);
        QVERIFY(session->IsLoggedOn());
    } else {
        QVERIFY2(ending.startsWith(QStringLiteral("success: ")), qPrintable(ending));
        QVERIFY2(peer.commands.contains(sent), qPrintable(peer.commands.join(", ")));
    }
}

void FtpSessionTest::replyLineBound_data()
{
    const qsizetype bound = FTPSessionClass::MaxReplyLineBytes;
    QTest::addColumn<bool>("greeting");   // the reply is the server's greeting, else its answer to "CWD"
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("ending");
    const QString tooLong =
        QStringLiteral("error: Error: The server sent a reply line longer than %1 bytes.").arg(bound);
    // The bound covers the line without its CR LF. "250 " takes 4 bytes, so bound - 4 fillers make
    // a line of exactly the bound, which is accepted; the next row has one more filler, giving
    // bound + 1, and is refused.
    QTest::newRow("line at the bound") << false << "250 " + QByteArray(bound - 4, 'x') + "\r\n"
                                       << "success: Directory Change Complete.";
    QTest::newRow("line past the bound") << false << "250 " + QByteArray(bound - 3, 'x') + "\r\n" << tooLong;
    // 4 MiB without a line end: the client must give up when the unfinished line passes the bound,
    // since waiting for the end of the line would make it collect text without limit.
    QTest::newRow("text without a line end") << false << "250 " + QByteArray(4 * 1024 * 1024, 'x') << tooLong;
    QTest::newRow("greeting without a line end") << true << "220 " + QByteArray(4 * 1024 * 1024, 'x') << tooLong;
}

// The greeting rows need a session that is not logged on yet, as the long line comes before the
// first command; the others log on first and get the line as the answer to CWD.
void FtpSessionTest::replyLineBound()
{
    QFETCH(bool, greeting);
    QFETCH(QByteArray, reply);
    ScriptedPeer peer;
    std::unique_ptr<FTPSessionClass> session;
    QString ending;
    if (greeting) {
        peer.greeting = reply;
        session = newSession(peer.port());
        ending = run(*session, [&] { session->Logon(); });
    } else {
        peer.script = [&peer, &reply](const QByteArray& command) {
            if (!command.startsWith("CWD"))
                return false;
            peer.reply(reply);
            return true;
        };
        session = loggedOnPeer(peer);
        QVERIFY(session);
        session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
        ending = run(*session, [&] { session->ChangeDir(); });
    }
    QTEST(ending, "ending");
    // The limit on collected text has to hold after every row, also when the server sent far more
    // than the session was prepared to keep.
    QVERIFY(session->Buffer.size() <= FTPSessionClass::MaxBufferedBytes);
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    if (ending.startsWith(QLatin1String("error"))) {
        // Nothing that server sends is trusted again.
        QVERIFY(!session->IsLoggedOn());
        // The close takes a few turns of the event loop to reach the peer, so the condition is
        // polled rather than checked once.
        QTRY_VERIFY(!peer.control || peer.control->state() != QAbstractSocket::ConnectedState);
    }
}

void FtpSessionTest::idleConnectionGone_data()
{
    QTest::addColumn<bool>("flood");
    QTest::newRow("server closes the connection") << false;
    QTest::newRow("server sends endless text") << true;
}

// The connection breaks while no operation is running. The session has to notice by itself and
// count as logged off, but it reports nothing until the next operation is started, which then ends
// with "Connection Lost.".
void FtpSessionTest::idleConnectionGone()
{
    QFETCH(bool, flood);
    ScriptedPeer peer;
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    QVERIFY(session->IsLoggedOn());
    // Removes the ending of the log-on, so that the later check for an empty list speaks only of
    // what happened while the session was idle.
    sinkOf(*session).endings.clear();
    if (flood)
        peer.reply(QByteArray(2 * FTPSessionClass::MaxReplyLineBytes, 'x'));
    else
        peer.control->disconnectFromHost();
    QTRY_VERIFY(!session->IsLoggedOn());
    settle(100);
    QVERIFY(sinkOf(*session).endings.isEmpty());   // no operation ran: nothing to report yet
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("error: Connection Lost."));
}

void FtpSessionTest::tlsHandshakeTimeLimit()
{
    // The server accepts "AUTH TLS" and then never answers the handshake (nor anything else).
    ScriptedPeer peer;
    bool silent = false;
    // Once AUTH TLS is accepted, whatever arrives is handshake data. Returning true claims it as
    // handled, so the peer sends no standard answer that would end the handshake with a different
    // error.
    peer.script = [&peer, &silent](const QByteArray& command) {
        if (silent)
            return true;
        if (command != "AUTH TLS")
            return false;
        peer.reply("234 Proceed with negotiation.\r\n");
        silent = true;
        return true;
    };
    auto session = newSession(peer.port(), true);
    // The handshake has its own limit, apart from Timeout; the distinct ending shows that this one
    // fired.
    session->TLSHandshakeTimeout = 300;
    QCOMPARE(run(*session, [&] { session->Logon(); }),
             QStringLiteral("error: Error: The TLS handshake did not complete in time."));
    QVERIFY(!session->IsLoggedOn());
    QTRY_VERIFY(!peer.control || peer.control->state() != QAbstractSocket::ConnectedState);
    // Only the first entry is compared, since handshake bytes may follow it in the list. value(0)
    // gives an empty array for an empty list, so the check then fails in the normal way instead of
    // stopping the program.
    QCOMPARE(peer.commands.value(0), QByteArray("AUTH TLS"));
}

void FtpSessionTest::dataConnectionFailsAfterFinalReply_data()
{
    QTest::addColumn<bool>("listing");
    QTest::addColumn<QString>("ending");
    QTest::newRow("download") << false << "error: Error while receiving the file: ";
    QTest::newRow("listing") << true << "error: Error while receiving the directory list: ";
}

// The 226 alone would mean success, but the data connection fails afterwards. The operation must
// end with that failure, and as no reply is outstanding the control connection can be used again
// at once.
void FtpSessionTest::dataConnectionFailsAfterFinalReply()
{
    QFETCH(bool, listing);
    QFETCH(QString, ending);
    // Both replies come at once; the protected data connection then fails its handshake while
    // the operation waits for the data to end.
    ScriptedPeer peer;
    peer.tls = &m_pki;
    peer.script = [&peer](const QByteArray& command) {
        if (!command.startsWith("RETR") && !command.startsWith("NLST"))
            return false;
        peer.reply("150 Opening data connection.\r\n226 Transfer complete.\r\n");
        peer.withData([](QTcpSocket* data) {
            // Waits for the client's opening handshake bytes and answers them with plain text,
            // which no TLS client can accept, so the failure comes during the handshake and not
            // from a refused or closed connection.
            QObject::connect(data, &QTcpSocket::readyRead, data, [data] {
                data->readAll();
                data->write("this is no TLS server hello\r\n");
            });
        });
        return true;
    };
    QVERIFY(peer.listening());
    auto session = newSession(peer.port(), true);
    QCOMPARE(run(*session, [&] { session->Logon(); }), QStringLiteral("success: Connected to Quorvane server."));
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    QString actual;
    if (listing) {
        session->UseNameList = true;
        actual = run(*session, [&] { session->GetDirList(); });
    } else {
        session->AddFileName(QStringLiteral("wqp640fw139.hex"));
        actual = run(*session, [&] { session->GetSingleFile(); });
    }
    // The expected text is only the beginning. The size check demands that a reason follows it,
    // and the next check that the reason does not end in a digit, as a bare error number would.
    QVERIFY2(actual.startsWith(ending) && actual.size() > ending.size(), qPrintable(actual));
    QVERIFY2(!actual.back().isDigit(), qPrintable(actual));   // words, not a code
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // The server had answered everything: the conversation is still in step.
    session->SetServerDirectoryPathName(QStringLiteral("/"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
}

void FtpSessionTest::bareFinalReplies_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("reply");   // to the operation's command
    QTest::addColumn<QString>("ending");
    QTest::newRow("CWD") << "ChangeDir" << QByteArray("250\r\n") << "success: Directory Change Complete.";
    QTest::newRow("CWD, multi-line reply ended by the code alone")
        << "ChangeDir" << QByteArray("250-Changing\r\n250\r\n") << "success: Directory Change Complete.";
    QTest::newRow("CDUP") << "ParentDir" << QByteArray("250\r\n") << "success: Directory Change Complete.";
    QTest::newRow("PWD") << "GetWorkingDir" << QByteArray("257\r\n")
                         << "success: The working directory has been transferred.";
    QTest::newRow("MKD") << "MakeDir" << QByteArray("257\r\n") << "success: Directory Created.";
    QTest::newRow("RMD") << "RemoveDir" << QByteArray("250\r\n") << "success: Empty Directory Removed.";
    QTest::newRow("DELE") << "DeleteSingleFile" << QByteArray("250\r\n") << "success: File has been deleted.";
    QTest::newRow("SITE CHMOD") << "ChmodSingleFile" << QByteArray("200\r\n") << "success: Chmod Command Complete.";
    // A refusal with nothing after the code: the ending carries the code alone, and the operation
    // must still end as an error.
    QTest::newRow("CWD refused") << "ChangeDir" << QByteArray("550\r\n") << "error: Error: 550";
    QTest::newRow("QUIT") << "Logoff" << QByteArray("221\r\n") << "success: Logoff Complete.";
}

// A code alone on its line is a whole reply, for every operation: a server that answers so, the
// log-on included, is not left to the inactivity limit.
void FtpSessionTest::bareFinalReplies()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, reply);
    // Maps the operation's name in the data row to the verb it sends and the method that starts
    // it. The verb tells the script which command gets the row's reply, so a new row with a new
    // operation needs an entry here too.
    static const QMap<QString, std::pair<QByteArray, void (FTPSessionClass::*)()>> operations{
        {QStringLiteral("ChangeDir"), {"CWD", &FTPSessionClass::ChangeDir}},
        {QStringLiteral("ParentDir"), {"CDUP", &FTPSessionClass::ParentDir}},
        {QStringLiteral("GetWorkingDir"), {"PWD", &FTPSessionClass::GetWorkingDir}},
        {QStringLiteral("MakeDir"), {"MKD", &FTPSessionClass::MakeDir}},
        {QStringLiteral("RemoveDir"), {"RMD", &FTPSessionClass::RemoveDir}},
        {QStringLiteral("DeleteSingleFile"), {"DELE", &FTPSessionClass::DeleteSingleFile}},
        {QStringLiteral("ChmodSingleFile"), {"SITE", &FTPSessionClass::ChmodSingleFile}},
        {QStringLiteral("Logoff"), {"QUIT", &FTPSessionClass::Logoff}},
    };
    QVERIFY(operations.contains(operation));
    const auto [verb, start] = operations.value(operation);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.greeting = "220\r\n";
    peer.script = [&peer, &reply, verb](const QByteArray& command) {
        // The log-on is answered with bare codes as well, so it has to succeed under the same rule
        // before the operation is tried.
        static const QMap<QByteArray, QByteArray> logon{{"USER", "331\r\n"}, {"PASS", "230\r\n"}, {"FEAT", "211\r\n"}};
        // The first word decides the answer: "CWD /WQP640/firmware" is looked up as "CWD".
        const QByteArray commandVerb = command.split(' ').first();
        if (commandVerb == verb)
            peer.reply(reply);
        else if (logon.contains(commandVerb))
            peer.reply(logon.value(commandVerb));
        else
            return false;
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->Timeout = 5000;   // a reply not taken would end the operation with this
    // Path, file name and mode are set for every row, whichever of them the operation uses, so a
    // single sequence can start all of them.
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
    session->AddFileName(QStringLiteral("fw.hex"));
    session->ChmodMask = QStringLiteral("644");
    // session.get() is needed because unique_ptr has no ->* operator for calling through a pointer
    // to member.
    QTEST(run(*session, [&] { (session.get()->*start)(); }), "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

// Reply lines that end with LF alone are lines as those that end with CR LF: a whole visit, from
// the greeting to the log-off, with a listing and a download.
void FtpSessionTest::lineFeedAloneEndsAReplyLine()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    // Affects the reply lines only: the listing sent through transfer() still arrives with its CR
    // LF, as the comparison of DirectoryFileList shows.
    peer.bareLineFeeds = true;
    peer.greeting = "220-Welcome.\r\n220 Ready.\r\n";
    peer.script = [&peer](const QByteArray& command) {
        if (command == "NLST")
            peer.transfer("wqp640fw139.hex\r\nwqp640fwnotes.rtf\r\n");
        else if (command == "SIZE wqp640fw139.hex")
            peer.reply("213 4\r\n");
        else if (command == "RETR wqp640fw139.hex")
            peer.transfer("abcd");
        else
            return false;
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    session->Timeout = 5000;   // a line not taken would end the operation with this
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    session->UseNameList = true;
    QCOMPARE(run(*session, [&] { session->GetDirList(); }),
             QStringLiteral("success: The file list has been transferred."));
    QCOMPARE(session->DirectoryFileList, QStringLiteral("wqp640fw139.hex\r\nwqp640fwnotes.rtf\r\n"));
    QTemporaryDir local;
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("wqp640fw139.hex"));
    QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
    QCOMPARE(fileBytes(local.filePath(QStringLiteral("wqp640fw139.hex"))), QByteArray("abcd"));
    QCOMPARE(run(*session, [&] { session->Logoff(); }), QStringLiteral("success: Logoff Complete."));
    // No line kept a CR of its own.
    for (const QString& line : std::as_const(m_window.log))
        QVERIFY2(!line.contains(QLatin1Char('\r')), qPrintable(line));
}

namespace {

// Whether log holds lines starting with each of expected, in that order.
bool inOrder(const QStringList& log, const QStringList& expected)
{
    // Position of the next log line to look at. It only moves forward, so for the log PASV, 227,
    // PWD the expectation 227 then PASV fails: after 227 is found, the search for PASV runs off
    // the end. Other lines in between are allowed, and an empty expectation holds for any log.
    qsizetype at = 0;
    for (const QString& line : expected) {
        while (at < log.size() && !log.at(at).startsWith(line))
            ++at;
        if (at == log.size())
            return false;
        // Steps past the line just matched, so that one log line cannot serve for two expected
        // ones.
        ++at;
    }
    return true;
}

}   // namespace

// The verbose log tells each step when it happens: a step's command and status text come before
// the replies it led to, also when a reply arrives while the step is still being logged.
void FtpSessionTest::stepsAreLoggedBeforeTheirReplies()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.prompt = true;
    peer.script = [&peer](const QByteArray& command) {
        if (command != "NLST")
            return false;
        peer.transfer("wqp640fw139.hex\r\n");
        return true;
    };
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    // A server quicker than the log: while the client logs these commands, their answers arrive.
    QStringList quick{"CWD /WQP640/firmware", "PASV", "QUIT"};
    m_window.onLog = [&peer, &quick](const QString& line) {
        // The entry is removed before the event loop runs, so lines logged from inside that loop,
        // such as the reply, pass straight through and do not start a second wait for the same
        // command.
        if (!quick.removeOne(line))
            return;
        const QByteArray command = line.toLatin1();
        QDeadlineTimer deadline(kWaitMs);
        // Running the event loop inside the log call lets the peer receive the command and the
        // client receive the answer before logging returns. The deadline keeps a command that does
        // not arrive from hanging the test.
        while (!peer.commands.contains(command) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The peer answered as it took the command; one more turn brings the answer in.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    // The hook refers to locals of this test, while m_window lives on. A failed check returns
    // early, so the reset is tied to the scope; the guard is declared after those locals and
    // therefore runs before they are destroyed.
    const auto noMoreQuickness = qScopeGuard([this] { m_window.onLog = nullptr; });
    m_window.log.clear();
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640/firmware"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    // The entries are compared as line beginnings, so "250 " matches whatever text the peer adds.
    // The status text has to precede it although the reply arrived while the command was being
    // logged.
    QVERIFY2(inOrder(m_window.log, {"CWD /WQP640/firmware", "Change directory to: /WQP640/firmware", "250 ",
                                    "Directory Change Complete."}),
             qPrintable(m_window.log.join(QLatin1String(" | "))));
    m_window.log.clear();

    session->UseNameList = true;
    QCOMPARE(run(*session, [&] { session->GetDirList(); }),
             QStringLiteral("success: The file list has been transferred."));
    QVERIFY2(
        inOrder(m_window.log, {"PASV", "Passive Mode", "227 ", "PWD", "257 ", "NLST", "Get full directory list for /",
                               "150 ", "226 ", "The file list has been transferred."}),
        qPrintable(m_window.log.join(QLatin1String(" | "))));
    m_window.log.clear();

    QCOMPARE(run(*session, [&] { session->Logoff(); }), QStringLiteral("success: Logoff Complete."));
    QVERIFY2(inOrder(m_window.log, {"QUIT", "Send Logoff Command", "221 ", "Ready"}),
             qPrintable(m_window.log.join(QLatin1String(" | "))));
}

namespace {

// A Qt message handler is a plain function without captures, so the collected lines and the
// handler to restore have to be kept at namespace scope.
QStringList g_stepTrace;
QtMessageHandler g_previousHandler = nullptr;

void traceStep(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Step messages are collected and not passed on; all others go to the handler that was active
    // before, so the test framework's own output continues. qstrcmp() also copes with a null
    // category.
    if (qstrcmp(context.category, "wqp.ftp.step") == 0)
        g_stepTrace.append(message);
    else if (g_previousHandler)
        g_previousHandler(type, context, message);
}

}   // namespace

void FtpSessionTest::stepChangesAreTraced()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    g_stepTrace.clear();
    g_previousHandler = qInstallMessageHandler(traceStep);
    // Both settings apply to the whole process and would affect the tests that follow. The guard
    // undoes them on every way out, including the early return of a failed check.
    const auto restore = qScopeGuard([] {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(g_previousHandler);
    });

    // Off unless the logging rules turn it on.
    auto session = loggedOnPeer(peer);
    QVERIFY(session);
    // A complete log-on has passed through its steps by now, so an empty trace shows that the
    // category is silent by default and not merely that nothing happened.
    QCOMPARE(g_stepTrace, QStringList());

    // Every change, from the one place that makes it, each starting where the last one ended.
    QLoggingCategory::setFilterRules(QStringLiteral("wqp.ftp.step.debug=true"));
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    QCOMPARE(run(*session, [&] { session->Logoff(); }), QStringLiteral("success: Logoff Complete."));
    QCOMPARE(session->GetCurrentFTPStep(), QStringLiteral("QUIT"));
    // Each message is "old -> new", with the quotes that QDebug puts around strings. The log-on
    // ended at FEAT; ChangeDir() goes through START to CWD, and Logoff() goes from CWD straight to
    // QUIT, which also remains the current step afterwards.
    QCOMPARE(g_stepTrace, (QStringList{R"("FEAT" -> "START")", R"("START" -> "CWD")", R"("CWD" -> "QUIT")"}));
}

// Creates a QCoreApplication, which supplies the event loop for sockets and timers without needing
// a display. The .moc include after it is required because a class with Q_OBJECT is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(FtpSessionTest)

#include "tst_ftp_session.moc"
