// The FTP client's queries and downloads beyond the single file: status and system queries, the
// full sessions (listing, queued files, directory tree), the restarted download and the tree
// download on a logged-on session. Against pyftpdlib on 127.0.0.1 (plain and explicit TLS, passive
// and active) and the scripted peer for replies pyftpdlib never sends.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"
#include "platformui/Dialogs.h"

#include <QDir>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace FtpTest;

// Each test follows one pattern: build a session, give it server and local paths or queued names,
// pass the start of one operation to run() and compare the returned "success: ..." or "error: ..."
// text. The checks after it look at files, logged lines and the session's state. Many tests then
// call settle() and count the endings, because an operation that reports its end twice would do so
// only after run() has returned. The pyftpdlib tests share the folders built once in
// initTestCase(); the scripted ones build their own peer for each row.
class FtpDownloadsTest : public ServerTest {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the tests and runs none of them if it fails, so the tests can
    // rely on the server folders and the running servers.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each row of a data-driven test and not just before each function, so logs and
    // recorded boxes do not carry over from one row to the next.
    void init();
    void cleanup();

    // pyftpdlib
    void statusAndSystemQueries_data() { addModeRows(); }
    void statusAndSystemQueries();
    // Qt Test pairs a test with its rows by the name suffix _data. addModeRows() has to supply the
    // bool columns "tls" and "passive", since the tests fetch them by exactly these names and
    // types.
    void listingSession_data() { addModeRows(); }
    void listingSession();
    void multiFileSession_data() { addModeRows(); }
    void multiFileSession();
    void multiFileSessionStopsAtAMissingFile();
    void restartedDownload_data() { addModeRows(); }
    void restartedDownload();
    void restartWithALongerLocalFile();
    // With true the rows also need a bool column "session", which chooses between a full session
    // and an operation on a session that is logged on already.
    void treeDownload_data() { addModeRows(true); }
    void treeDownload();
    void treeDownloadOfAMissingFolder_data() { addModeRows(true); }
    void treeDownloadOfAMissingFolder();
    void treeDownloadWithLinks_data() { addModeRows(true); }
    void treeDownloadWithLinks();
    void treeDownloadOfUtf8Names_data() { addModeRows(true); }
    void treeDownloadOfUtf8Names();
    void treeTopAsTyped_data();
    void treeTopAsTyped();
    void localWriteErrorsEndOnce_data();
    void localWriteErrorsEndOnce();

    // scripted peer
    void serverQueryRefused_data();
    void serverQueryRefused();
    void fullSessionLogonAndQuit_data();
    void fullSessionLogonAndQuit();
    void downloadHeldToItsSize_data();
    void downloadHeldToItsSize();
    void restartReplies_data();
    void restartReplies();
    void treeWalkOnTheWire_data();
    void treeWalkOnTheWire();
    void hostileNamesInATreeListing();
    void treeTopRefused_data();
    void treeTopRefused();
    void treeWalkThatLosesItsNode_data();
    void treeWalkThatLosesItsNode();
    void treeListingCutShort_data();
    void treeListingCutShort();

private:
    // A session on pyftpdlib for a tree download: a full session or one logged on already, in the
    // row's mode.
    std::unique_ptr<FTPSessionClass> treeSession(bool tls, bool passive, bool session);
    // Downloads the server's tree `from` into the folder `into`, by a full session or on the
    // logged-on session, and returns the ending.
    static QString downloadTree(FTPSessionClass& ftp, bool session, const QString& from, const QString& into);

    // Filled by the responder that init() installs and emptied there for each row. Tests compare
    // it with the expected boxes; an empty list shows that an operation reported through its
    // ending and the log alone.
    QStringList m_boxes;   // message boxes shown
};

// A logged-on session has its control connection before PassiveMode is set, which is early enough
// because the mode concerns the data connections opened later. QVERIFY cannot be used here, as it
// returns without a value on failure, so a null session goes back to the caller, which checks it.
std::unique_ptr<FTPSessionClass> FtpDownloadsTest::treeSession(bool tls, bool passive, bool session)
{
    auto ftp = session ? newSession(portFor(tls), tls) : loggedOn(portFor(tls), tls);
    // loggedOn() can come back empty when the logon fails; the test then fails at its own QVERIFY
    // instead of crashing here.
    if (ftp)
        ftp->PassiveMode = passive;
    return ftp;
}

// The flag must match the way the session was made: StartGetDir() does the logon and QUIT itself,
// while GetDir() needs a session that is logged on. The tree arrives in a folder named after the
// last part of its path, so "/tree" into "/tmp/x" becomes "/tmp/x/tree".
QString FtpDownloadsTest::downloadTree(FTPSessionClass& ftp, bool session, const QString& from, const QString& into)
{
    ftp.SetServerDirectoryPathName(from);
    // The local path is handed over with its closing slash, the form in which the session also
    // reports it back after a tree download.
    ftp.SetLocalDirectoryPathName(into + QLatin1Char('/'));
    return run(ftp, [&] { session ? ftp.StartGetDir() : ftp.GetDir(); });
}

// Builds the folders first and starts the servers last, so the servers find finished trees. The
// tests only read these folders; what they download goes into a temporary folder of their own.
void FtpDownloadsTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    // The tree to download: nested folders, an empty folder, blanks in names, names that differ
    // only in case (files and folders), an empty file and one large enough for many chunks.
    const QString tree = m_root + QStringLiteral("/tree");
    // mkpath() also creates the missing parents, so "nested/deeper" yields both levels. "Case" and
    // "case" stay two folders only on a file system that tells case apart, which the comparisons
    // of this tree rely on.
    for (const char* folder : {"empty", "nested/deeper", "with blank", "Case", "case"})
        QVERIFY(QDir().mkpath(tree + QLatin1Char('/') + QLatin1String(folder)));
    // big.bin has 700 * 1024 + 17 = 716817 bytes, an odd number, so it cannot end on the boundary
    // of an even-sized chunk. zero.bin covers a transfer that delivers no byte at all, and "two
    // blanks.txt" would lose a blank to a parser that splits listing lines at runs of blanks.
    const QList<std::pair<const char*, QByteArray>> files{
        {"a.txt", "alpha\r\n"},
        {"big.bin", randomBytes(700 * 1024 + 17, 20)},
        {"zero.bin", QByteArray()},
        {"Twin.txt", "upper twin"},
        {"twin.txt", "lower twin"},
        {"with blank/inside it.txt", "spaced"},
        {"with blank/two  blanks.txt", "two blanks"},
        {"nested/n.txt", "nested"},
        {"nested/deeper/deepest.bin", randomBytes(5000, 21)},
        {"Case/x.txt", "upper folder"},
        {"case/y.txt", "lower folder"},
    };
    for (const auto& [name, bytes] : files)
        QVERIFY(writeFile(tree + QLatin1Char('/') + QLatin1String(name), bytes));

    // Links: up the tree, round in a circle, to nowhere, to a file; a folder after them.
    const QString links = m_root + QStringLiteral("/links");
    // Creates /links together with /links/sub, so the links made below have a folder to stand in.
    QVERIFY(QDir().mkpath(links + QStringLiteral("/sub")));
    QVERIFY(writeFile(links + QStringLiteral("/file.txt"), "the file"));
    QVERIFY(writeFile(links + QStringLiteral("/sub/inner.txt"), "inside"));
    // QFile::link() takes the target first and the link's name second. The relative targets are
    // resolved from the folder that holds the link, so "up" leads to the server's root and "self"
    // to /links again; "nowhere" does not exist, which makes "gone" a dangling link.
    for (const auto& [target, name] :
         {std::pair{"..", "up"}, {".", "self"}, {"nowhere", "gone"}, {"file.txt", "to file"}})
        QVERIFY(QFile::link(QLatin1String(target), links + QLatin1Char('/') + QLatin1String(name)));

    // Names in UTF-8, which the server announces (FEAT lists UTF8).
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/utf/\u00f6 dir")));
    // The names are written as escapes, so the test does not depend on the encoding of this source
    // file. The umlaut takes two bytes in UTF-8 and the euro sign three, so a wrong decoding
    // changes the length of the name as well.
    QVERIFY(writeFile(m_root + QStringLiteral("/utf/\u00f6 dir/\u00fc\u20ac.txt"), "umlaut"));

    QString error;
    QVERIFY2(startServers(false, &error), qPrintable(error));
}

void FtpDownloadsTest::cleanupTestCase() { stopServers(); }

void FtpDownloadsTest::init()
{
    resetState();
    m_boxes.clear();
    Platform::Responder responder;
    // Records the text of the box and answers 0 at once, so no test waits for a click. The lambda
    // holds this, which is why cleanup() replaces the responder after each row.
    responder.message = [this](const Platform::MessageRequest& request) {
        m_boxes << request.message;
        return 0;
    };
    Platform::setResponder(responder);
}

// An empty responder takes the place of the one that refers to this test object and its list of
// boxes.
void FtpDownloadsTest::cleanup() { Platform::setResponder({}); }

// ---- pyftpdlib -----------------------------------------------------------------------------------

void FtpDownloadsTest::statusAndSystemQueries()
{
    // The two queries end with the same success text, so the endings cannot tell which command
    // went out. The log checks below do that.
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    auto session = loggedOn(portFor(tls), tls);
    QVERIFY(session);
    session->PassiveMode = passive;
    QCOMPARE(run(*session, [&] { session->GetStatus(); }), QStringLiteral("success: System information received."));
    QCOMPARE(run(*session, [&] { session->GetSystemInfo(); }), QStringLiteral("success: System information received."));
    // The answers reach the caller as reported reply lines.
    QVERIFY(m_window.log.contains(QStringLiteral("STAT")));
    // The list is searched for a whole entry, so this matches the command line by itself and not a
    // longer message that merely mentions SYST.
    QVERIFY(m_window.log.contains(QStringLiteral("SYST")));
    QVERIFY(m_window.log.contains(QStringLiteral("215 UNIX Type: L8")));
    // In a multi-line reply the first line starts with "211-" and the last with "211 ". Looking
    // for the blank therefore shows that the status reply was read to its end.
    QVERIFY(std::any_of(m_window.log.begin(), m_window.log.end(),
                        [](const QString& line) { return line.startsWith(QLatin1String("211 ")); }));
    // The queries leave the session in step for the next operation.
    session->SetServerDirectoryPathName(QStringLiteral("/tree"));
    // A reply left unread by the queries would be taken as the answer to this CWD and spoil its
    // ending.
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    settle(50);
    // Three operations have run on this session, yet one ending is expected: the count covers the
    // last run() alone. The pause before it gives a late second ending time to arrive.
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

// StartGetDirList() covers the entire session: logon, change of directory, listing and QUIT. The
// session therefore has to be unusable for further work afterwards, which the last two checks
// establish.
void FtpDownloadsTest::listingSession()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    auto session = newSession(portFor(tls), tls);
    session->PassiveMode = passive;
    // Asks for the plain names of NLST, so each line of the result is a name and needs no parsing.
    session->UseNameList = true;
    session->SetServerDirectoryPathName(QStringLiteral("/tree"));
    QCOMPARE(run(*session, [&] { session->StartGetDirList(); }),
             QStringLiteral("success: The file list has been transferred."));
    // Lines end in CRLF, so the split yields an empty piece after the last name; SkipEmptyParts
    // drops it.
    const QStringList names = session->DirectoryFileList.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Compared as sets because the server's order is not part of what is tested. The sets tell
    // case apart, so "Twin.txt" and "twin.txt" must both be there.
    QCOMPARE(QSet<QString>(names.begin(), names.end()),
             (QSet<QString>{"a.txt", "big.bin", "zero.bin", "Twin.txt", "twin.txt", "with blank", "nested", "empty",
                            "Case", "case"}));
    QCOMPARE(session->CurrentWorkingDirectory, QStringLiteral("/tree"));
    // The session quit and gave up its connections.
    QVERIFY(!session->IsLoggedOn());
    // An operation on the finished session has to end with an error at once; run() still receives
    // its one ending and does not wait for a server that is gone.
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("error: Data Socket is no longer active."));
}

// Queues five files and fetches them in one session. The names include an empty file and a pair
// that differs only in case, so each must reach its own local file.
void FtpDownloadsTest::multiFileSession()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    // The old a.txt put here has 3000 bytes and the server's has 7, so writing over it without
    // truncating would leave a tail of old bytes and fail the comparison.
    QTemporaryDir local;
    QVERIFY(local.isValid());
    // An older local file of a queued name is replaced.
    QVERIFY(writeFile(local.filePath(QStringLiteral("a.txt")), QByteArray(3000, 'o')));
    auto session = newSession(portFor(tls), tls);
    session->PassiveMode = passive;
    session->SetServerDirectoryPathName(QStringLiteral("/tree"));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    const QStringList names{"a.txt", "big.bin", "zero.bin", "Twin.txt", "twin.txt"};
    for (const QString& name : names)
        session->AddFileName(name);
    QCOMPARE(run(*session, [&] { session->StartGetFile(); }), QStringLiteral("success: File Transfer Complete."));
    // The bytes are compared with == inside QVERIFY2, so a failure prints the file's name and not
    // the contents of big.bin.
    for (const QString& name : names)
        QVERIFY2(fileBytes(local.filePath(name)) == fileBytes(m_root + QStringLiteral("/tree/") + name),
                 qPrintable(name));
    // The count includes hidden files, so a temporary file left beside the five downloads would
    // show up.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden).size(), names.size());
    // The queue is used up by now, and GetFileCount() answers -1 for that, not 0.
    QCOMPARE(session->GetFileCount(), qint64(-1));
    QVERIFY(!session->IsLoggedOn());
    // Last queued, first fetched.
    const QString log = m_window.lines.join(QLatin1Char('\n'));
    // The names are fetched from the end of the queue. Both commands are searched in one joined
    // text, so their positions give their order in time.
    QVERIFY(log.indexOf(QStringLiteral("RETR twin.txt")) < log.indexOf(QStringLiteral("RETR a.txt")));
    settle(50);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

void FtpDownloadsTest::multiFileSessionStopsAtAMissingFile()
{
    QTemporaryDir local;
    auto session = newSession(portFor(false));
    session->SetServerDirectoryPathName(QStringLiteral("/tree"));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    for (const char* name : {"a.txt", "missing.bin", "big.bin"})
        session->AddFileName(QLatin1String(name));
    const QString ending = run(*session, [&] { session->StartGetFile(); });
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: 550")), qPrintable(ending));
    QCOMPARE(fileBytes(local.filePath(QStringLiteral("big.bin"))), fileBytes(m_root + QStringLiteral("/tree/big.bin")));
    // big.bin stands alone: the refused file has left neither an empty file nor a temporary one.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    QCOMPARE(session->GetNextFileName(), QStringLiteral("a.txt"));   // still queued
    QVERIFY(!session->IsLoggedOn());
    // Waits for a second ending that the QUIT or the close of the connection might cause after the
    // error was reported.
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

// Continues a download from the length of the local file. The offset is sent with REST and the new
// bytes are added at the end, so the local part has to be a true beginning of the server's file
// for the result to be whole.
void FtpDownloadsTest::restartedDownload()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    const QByteArray whole = fileBytes(m_root + QStringLiteral("/tree/big.bin"));
    // Three starting points: part of the file, an empty file and the complete file. With 300001
    // bytes present the server still has 716817 - 300001 = 416816 to send; with all of them
    // present it sends nothing, and the operation must still succeed.
    for (const int have : {300001, 0, int(whole.size())}) {
        QTemporaryDir local;
        const QString target = local.filePath(QStringLiteral("big.bin"));
        QVERIFY(writeFile(target, whole.left(have)));
        auto session = loggedOn(portFor(tls), tls);
        QVERIFY(session);
        session->PassiveMode = passive;
        session->SetServerDirectoryPathName(QStringLiteral("/tree"));
        // The restart asks for the file by its bare name, so the server must be in the right
        // directory first.
        QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
        session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
        session->AddFileName(QStringLiteral("big.bin"));
        m_window.lines.clear();
        QCOMPARE(run(*session, [&] { session->RestartGetSingleFile(); }),
                 QStringLiteral("success: File Transfer Complete."));
        // The offset comes from the size of the local file; the test sets no number itself.
        QCOMPARE(session->RestartByteCount, qint64(have));
        // The command is expected for the empty file too, as "REST 0".
        QVERIFY(m_window.log.contains(QStringLiteral("REST ") + QString::number(have)));
        QVERIFY(fileBytes(target) == whole);
        QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    }
}

// The local file has 716817 + 4 = 716821 bytes. The sizes are compared before REST and RETR, which
// is why the session stays usable after the error.
void FtpDownloadsTest::restartWithALongerLocalFile()
{
    // The local file is the server's file and more: appending would leave a file that is not the
    // server's, so the restart ends with an error and the file stays as it is.
    const QByteArray whole = fileBytes(m_root + QStringLiteral("/tree/big.bin"));
    QTemporaryDir local;
    const QString target = local.filePath(QStringLiteral("big.bin"));
    const QByteArray longer = whole + "tail";
    QVERIFY(writeFile(target, longer));
    auto session = loggedOn(portFor(false));
    QVERIFY(session);
    session->SetServerDirectoryPathName(QStringLiteral("/tree"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("big.bin"));
    // Both sizes appear in the text, the local one first; the two arg() calls fill %1 and %2 in
    // that order.
    QCOMPARE(
        run(*session, [&] { session->RestartGetSingleFile(); }),
        QStringLiteral("error: Error: The local file big.bin (%1 bytes) is longer than the server's file (%2 bytes); "
                       "it was left as it is.")
            .arg(longer.size())
            .arg(whole.size()));
    QVERIFY(fileBytes(target) == longer);
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
    // Refused before any transfer: the session goes on.
    QVERIFY(!m_window.log.contains(QStringLiteral("RETR big.bin")));
    // A reply still outstanding from the refused restart would be read as the answer to PWD, so
    // this success shows that commands and replies are in step.
    QCOMPARE(run(*session, [&] { session->GetWorkingDir(); }),
             QStringLiteral("success: The working directory has been transferred."));
}

// Compares the whole local tree with the server's folder on disk, so missing, surplus and changed
// entries all fail the same check. The local folder exists beforehand with one file of its own and
// one that the server also has.
void FtpDownloadsTest::treeDownload()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, session);
    QTemporaryDir local;
    QVERIFY(local.isValid());
    // An existing local folder of the tree's name is used with what it holds.
    QVERIFY(QDir().mkpath(local.filePath(QStringLiteral("tree"))));
    // mine.txt has no counterpart on the server and must survive, while a.txt must be overwritten
    // by the server's copy.
    QVERIFY(writeFile(local.filePath(QStringLiteral("tree/mine.txt")), "kept"));
    QVERIFY(writeFile(local.filePath(QStringLiteral("tree/a.txt")), "replaced"));

    auto ftp = treeSession(tls, passive, session);
    QVERIFY(ftp);
    const QString ending = downloadTree(*ftp, session, QStringLiteral("/tree"), local.path());
    QCOMPARE(ending, QStringLiteral("success: Directory Transfer Complete."));

    // treeOf() maps relative paths to contents and marks folders as "<folder>", so the empty
    // folder counts as well. Only mine.txt has to be added to what the server holds.
    QMap<QString, QByteArray> expected = treeOf(m_root + QStringLiteral("/tree"));
    expected.insert(QStringLiteral("mine.txt"), "kept");
    QCOMPARE(treeOf(local.filePath(QStringLiteral("tree"))), expected);
    // Nothing may lie beside the tree folder, hidden entries included.
    QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"tree"});
    // The directories still to be visited are kept here; an entry left over would mean that the
    // walk ended early.
    QVERIFY(ftp->DirList.isEmpty());
    // The local path ends at the top of the downloaded tree and is not set back to the folder that
    // was given. A caller who reuses the session has to set it again.
    QCOMPARE(ftp->GetLocalDirectoryPathName(), local.filePath(QStringLiteral("tree")) + QLatin1Char('/'));
    QVERIFY(m_boxes.isEmpty());
    settle(50);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    // Each "PWD" of the walk says which directory it asks about.
    QStringList messages;
    // "hh:mm:ss " is nine characters long, so mid(9) leaves the bare message and contains() can
    // compare whole entries.
    for (const QString& line : std::as_const(m_window.lines))
        messages << line.mid(9);   // without "hh:mm:ss "
    QVERIFY(messages.contains(QStringLiteral("Get working directory for /tree")));
    QVERIFY(messages.contains(QStringLiteral("Get working directory for /tree/nested/deeper")));
    // A message that ends in "for " would be a PWD sent without the walk knowing which directory
    // it is in.
    QVERIFY(!messages.filter(QRegularExpression(QStringLiteral("for $"))).size());

    // A full session has quit by itself. On a logged-on session the final CDUP has moved the
    // server to the parent of the tree, and the caller has to reckon with that changed directory.
    if (session) {
        QVERIFY(!ftp->IsLoggedOn());
    } else {
        // The walk left the server one directory above the tree, and the session goes on.
        m_window.lines.clear();
        QCOMPARE(run(*ftp, [&] { ftp->GetWorkingDir(); }),
                 QStringLiteral("success: The working directory has been transferred."));
        // The parent of /tree is the root, so the server's reply names "/".
        QVERIFY(m_window.lines.join('\n').contains(QStringLiteral("257 \"/\"")));
    }
}

// A directory the server does not have: the download fails and leaves nothing behind.
void FtpDownloadsTest::treeDownloadOfAMissingFolder()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, session);
    QTemporaryDir local;
    auto ftp = treeSession(tls, passive, session);
    QVERIFY(ftp);
    const QString ending = downloadTree(*ftp, session, QStringLiteral("/tree/no-such-folder"), local.path());
    // The server's reply ends in a line break, which must not reach the text of the ending.
    QVERIFY2(ending.startsWith(QLatin1String("error: Error: 550 ")) && !ending.endsWith(QLatin1Char('\n')),
             qPrintable(ending));
    // The folder "no-such-folder" must not remain locally, although its name was known before the
    // server refused the directory.
    QCOMPARE(treeOf(local.path()), (QMap<QString, QByteArray>{}));
    settle(50);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
}

// A listing shows that an entry is a link but not what it leads to. The client therefore tries to
// fetch each link as a file: "to file" succeeds, while "up", "self" and "gone" are refused and
// counted as three skipped entries. Since no link is entered, the circle cannot trap the walk.
void FtpDownloadsTest::treeDownloadWithLinks()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, session);
    Globals::m_Verbose = false;   // what the user sees at the normal level
    QTemporaryDir local;
    auto ftp = treeSession(tls, passive, session);
    QVERIFY(ftp);
    // A link is never entered: one to a file arrives as a file, the others are skipped and the
    // rest of the tree still arrives.
    QCOMPARE(downloadTree(*ftp, session, QStringLiteral("/links"), local.path()),
             QStringLiteral("success: Directory Transfer Complete. Skipped 3 entries."));
    // The link to a file arrives as an ordinary copy with the same bytes, and sub, which is a real
    // folder, is still walked after the refused links.
    QCOMPARE(treeOf(local.path()), (QMap<QString, QByteArray>{{"links", "<folder>"},
                                                              {"links/file.txt", "the file"},
                                                              {"links/to file", "the file"},
                                                              {"links/sub", "<folder>"},
                                                              {"links/sub/inner.txt", "inside"}}));
    // The report names the full path on the server, so entries of the same name in different
    // folders can be told apart.
    for (const char* name : {"up", "self", "gone"}) {
        const QString report =
            QStringLiteral("Skipped \"/links/%1\": a link that the server does not deliver as a file.")
                .arg(QLatin1String(name));
        QVERIFY2(m_window.log.contains(report), qPrintable(m_window.log.join('\n')));
    }
    QVERIFY(m_window.log.contains(QStringLiteral("Directory Transfer Complete. Skipped 3 entries.")));
    // Skipped entries are reported in the log and the ending; a box for each would stop an
    // unattended download.
    QVERIFY(m_boxes.isEmpty());
    settle(50);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
}

// The client has to decode the listed names for the local files and encode them again for CWD and
// RETR. An error in either direction shows: a wrong local name fails the map, a wrong command gets
// a 550.
void FtpDownloadsTest::treeDownloadOfUtf8Names()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, session);
    QTemporaryDir local;
    auto ftp = treeSession(tls, passive, session);
    QVERIFY(ftp);
    QCOMPARE(downloadTree(*ftp, session, QStringLiteral("/utf"), local.path()),
             QStringLiteral("success: Directory Transfer Complete."));
    QCOMPARE(treeOf(local.path()),
             (QMap<QString, QByteArray>{{"utf", "<folder>"},
                                        {QStringLiteral("utf/\u00f6 dir"), "<folder>"},
                                        {QStringLiteral("utf/\u00f6 dir/\u00fc\u20ac.txt"), "umlaut"}}));
}

// Different spellings of one directory. Empty parts and "." parts drop out, so "/./tree//./" comes
// down to "/tree", as do "/tree/" and "//tree".
void FtpDownloadsTest::treeTopAsTyped_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("session");
    QTest::newRow("trailing slash, session") << "/tree/" << true;
    QTest::newRow("trailing slash, logged on") << "/tree/" << false;
    QTest::newRow("double slashes, logged on") << "//tree" << false;
    QTest::newRow("dots and slashes, session") << "/./tree//./" << true;
}

// The local folder must be called "tree" in each row. Taking the text after the last slash as
// typed would give an empty name for "/tree/", so the path has to be cleaned up before the name is
// derived from it.
void FtpDownloadsTest::treeTopAsTyped()
{
    QFETCH(QString, top);
    QFETCH(bool, session);
    QTemporaryDir local;
    auto ftp = session ? newSession(portFor(false)) : loggedOn(portFor(false));
    QVERIFY(ftp);
    QCOMPARE(downloadTree(*ftp, session, top, local.path()), QStringLiteral("success: Directory Transfer Complete."));
    QCOMPARE(treeOf(local.filePath(QStringLiteral("tree"))), treeOf(m_root + QStringLiteral("/tree")));
    QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"tree"});
    QVERIFY(m_boxes.isEmpty());
}

// Paths that are turned down before anything is sent. The same five cases run on both kinds of
// session, because StartGetDir() and GetDir() must each make the check.
void FtpDownloadsTest::treeTopRefused_data()
{
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("session");
    QTest::addColumn<QString>("ending");
    for (const bool session : {false, true}) {
        const QByteArray form = session ? "session, " : "logged on, ";
        QTest::newRow(form + "none") << "" << session << "error: Error: No directory was named to download.";
        QTest::newRow(form + "relative")
            << "pub/fw" << session
            << "error: Error: The directory to download must be named by its absolute path, not \"pub/fw\".";
        QTest::newRow(form + "root") << "/" << session
                                     << "error: Error: The root directory is never downloaded as a tree.";
        // "//./" has nothing left once empty and "." parts are dropped, so it counts as the root
        // and gets the same text as "/".
        QTest::newRow(form + "root with dots")
            << "//./" << session << "error: Error: The root directory is never downloaded as a tree.";
        // The path is not resolved to "/etc"; a ".." part is refused as such, and the message
        // quotes the path as it was typed.
        QTest::newRow(form + "dot-dot")
            << "/pub/../etc" << session
            << "error: Error: The directory to download must be named without \"..\", not \"/pub/../etc\".";
    }
}

// The refusal must come from the client alone: the peer sees no command, and a full session does
// not even log on.
void FtpDownloadsTest::treeTopRefused()
{
    QFETCH(QString, top);
    QFETCH(bool, session);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    auto ftp = session ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(ftp);
    QTemporaryDir local;
    // Drops the logon commands of the logged-on case, so whatever is in the list later was caused
    // by the download.
    peer.commands.clear();
    QTEST(downloadTree(*ftp, session, top, local.path()), "ending");
    settle(200);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    QCOMPARE(peer.commands, QList<QByteArray>());
    QVERIFY(QDir(local.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // A refused path costs nothing: the logged-on session stays logged on, and the full session
    // was never begun.
    QCOMPARE(ftp->IsLoggedOn(), !session);
}

// The same loss of the walk's place is reported by an additional message box in a full session,
// and by the ending alone on a logged-on session.
void FtpDownloadsTest::treeWalkThatLosesItsNode_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("session") << true << QStringList{"NEXTPORT oops /pub/fw/"};
    QTest::newRow("logged on") << false << QStringList{};
}

// The walk finds its place by comparing the directory that PWD reports with those it has noted.
// Here the peer answers "/pub/fw/" after CWD /pub/fw, which matches none of them. Going on with
// CDUP from an unknown place could wander through the server, so the download has to stop.
void FtpDownloadsTest::treeWalkThatLosesItsNode()
{
    QFETCH(bool, session);
    // The server names the top with a trailing "/" (and so a directory the walk did not build).
    PeerTree tree;
    // The tree holds a real file, so the later check for the absence of RETR has something it
    // could catch.
    tree.listings = {{"/pub/fw", fileLine("a")}};
    tree.files = {{"/pub/fw/a", "file a"}};
    tree.strayAfter = "CWD /pub/fw";
    tree.reported = "/pub/fw/";
    ScriptedPeer peer;
    tree.install(peer);
    QVERIFY(peer.listening());
    QTemporaryDir local;
    auto ftp = session ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(ftp);
    // The walk ends with one error instead of climbing or looping.
    const QString ending = downloadTree(*ftp, session, QStringLiteral("/pub/fw"), local.path());
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: The server reported the directory")), qPrintable(ending));
    settle(200);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    QTEST(m_boxes, "boxes");
    // The operation has to be given up completely; one still marked as running after its error
    // would block the next.
    QCOMPARE(ftp->OperationRunning(), false);
    for (const QByteArray& command : std::as_const(peer.commands))
        QVERIFY2(!command.startsWith("RETR"), command.constData());
}

// The column "blocker" is a small notation: "file:" or "folder:" followed by the local path to
// occupy, "missing" for a target folder that does not exist, and empty for no preparation.
void FtpDownloadsTest::localWriteErrorsEndOnce_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("blocker");   // a local entry in the way
    QTest::addColumn<QString>("ending");
    QTest::newRow("tree folder taken by a file") << "tree"
                                                 << "file:tree"
                                                 << "error: Error creating local folder: tree";
    // A folder stands where Twin.txt has to be written, so the tree's own folder is accepted and
    // the error comes at this one file.
    QTest::newRow("tree file taken by a folder") << "tree"
                                                 << "folder:tree/Twin.txt"
                                                 << "error: Error writing local file: Twin.txt";
    // a.txt is queued before twin.txt, yet the error names twin.txt, because the last queued file
    // is the first to be fetched.
    QTest::newRow("queued file into a missing folder") << "files"
                                                       << "missing"
                                                       << "error: Error writing local file: twin.txt";
    // A restart needs a local file to continue and must not create one: without it there is no
    // offset to send.
    QTest::newRow("restart without a local file") << "restart"
                                                  << ""
                                                  << "error: Error writing local file: a.txt";
}

// A local failure must end the operation once, although replies or data of the server may still be
// on the way. The pause before the count gives these time to cause a second ending.
void FtpDownloadsTest::localWriteErrorsEndOnce()
{
    QFETCH(QString, operation);
    QFETCH(QString, blocker);
    QTemporaryDir local;
    QString folder = local.path() + QLatin1Char('/');
    // mid(5) and mid(7) cut off "file:" and "folder:", which leaves the path relative to the
    // temporary folder. writeFile() for "file:tree" thus puts a plain file where the tree's folder
    // belongs.
    if (blocker.startsWith(QLatin1String("file:")))
        QVERIFY(writeFile(local.filePath(blocker.mid(5)), "in the way"));
    else if (blocker.startsWith(QLatin1String("folder:")))
        QVERIFY(QDir().mkpath(local.filePath(blocker.mid(7))));
    else if (blocker == QLatin1String("missing"))
        folder = local.filePath(QStringLiteral("missing/"));

    // A restart works on a session that is logged on; the other two operations are full sessions
    // and log on themselves.
    auto ftp = operation == QLatin1String("restart") ? loggedOn(portFor(false)) : newSession(portFor(false));
    QVERIFY(ftp);
    ftp->SetLocalDirectoryPathName(folder);
    // Taken after the blocker is in place, so the blocker is part of the expected state.
    const QMap<QString, QByteArray> before = treeOf(local.path());
    QString ending;
    if (operation == QLatin1String("tree")) {
        ftp->SetServerDirectoryPathName(QStringLiteral("/tree"));
        ending = run(*ftp, [&] { ftp->StartGetDir(); });
    } else if (operation == QLatin1String("files")) {
        ftp->SetServerDirectoryPathName(QStringLiteral("/tree"));
        ftp->AddFileName(QStringLiteral("a.txt"));
        ftp->AddFileName(QStringLiteral("twin.txt"));
        ending = run(*ftp, [&] { ftp->StartGetFile(); });
    } else {
        ftp->AddFileName(QStringLiteral("a.txt"));
        ending = run(*ftp, [&] { ftp->RestartGetSingleFile(); });
    }
    QTEST(ending, "ending");
    settle(300);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    const QString log = m_window.lines.join(QLatin1Char('\n'));
    // Matches a REST command with its offset, but not the words "REST STREAM" that a server's FEAT
    // reply may contain.
    QVERIFY2(!log.contains(QRegularExpression(QStringLiteral("REST \\d"))), qPrintable(log));
    // Left out for the tree, where other files can arrive before the one that is blocked. For
    // queued files and the restart, the local file is tried before RETR, so nothing may have been
    // requested or written.
    if (operation != QLatin1String("tree")) {
        QCOMPARE(treeOf(local.path()), before);   // nothing written anywhere
        QVERIFY(!log.contains(QStringLiteral("RETR ")));
    }
}

// ---- Scripted peer -------------------------------------------------------------------------------

void FtpDownloadsTest::serverQueryRefused_data()
{
    // A plain string literal in a row is stored as a QString, so the reply columns need an
    // explicit QByteArray. A value of another type than its column makes Qt Test stop the run.
    QTest::addColumn<bool>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("loggedOn");   // a refusal keeps the session; a reply out of step does not
    QTest::newRow("SYST not offered") << false << QByteArray() << "error: Error: 502 Command not implemented." << true;
    // 215 is the answer to SYST. Arriving after STAT it shows that replies and commands no longer
    // belong together, so the session is closed, whereas a plain 502 leaves it open.
    QTest::newRow("STAT answered 215") << true << QByteArray("215 UNIX Type: L8\r\n")
                                       << "error: Error: 215 UNIX Type: L8" << false;
    // The middle line starts with a blank before its 211 and so does not end the reply; the line
    // "211 End." does. Stopping at the inner line would leave the last one to be read as the
    // answer to the next command.
    QTest::newRow("STAT multi-line") << true << QByteArray("211-Status:\r\n 211 inner\r\n211 End.\r\n")
                                     << "success: System information received." << true;
}

void FtpDownloadsTest::serverQueryRefused()
{
    QFETCH(bool, status);
    QFETCH(QByteArray, reply);
    ScriptedPeer peer;
    // Returning false leaves the command to the peer's built-in answers, and true says that it has
    // been dealt with. With an empty reply everything goes to the built-in answers, including the
    // 502 for SYST.
    peer.script = [&peer, &reply](const QByteArray& command) {
        if (command != "STAT" || reply.isEmpty())
            return false;
        peer.reply(reply);
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    QTEST(run(*session, [&] { status ? session->GetStatus() : session->GetSystemInfo(); }), "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QTEST(session->IsLoggedOn(), "loggedOn");
    // PASV goes out ahead of a status query too, although the answer comes over the control
    // connection.
    const QList<QByteArray> expected{"PASV", status ? "STAT" : "SYST"};
    // The first three commands are the logon: USER, PASS and FEAT.
    QCOMPARE(peer.commands.mid(3), expected);
}

// Each row lists the complete sequence of commands, so a command too many, too few or out of place
// fails the row.
void FtpDownloadsTest::fullSessionLogonAndQuit_data()
{
    QTest::addColumn<QByteArray>("userReply");   // empty: 331
    QTest::addColumn<QByteArray>("quitReply");   // empty: the connection closes unanswered
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QList<QByteArray>>("commands");
    const QString listed = QStringLiteral("success: The file list has been transferred.");
    // The end of the sequence that all rows share. What differs between them is whether PASS and
    // CWD appear.
    const QList<QByteArray> listing{"PASV", "PWD", "NLST", "QUIT"};
    QTest::newRow("plain") << QByteArray() << QByteArray("221 Bye.\r\n") << "/pub" << listed
                           << QList<QByteArray>{"USER tester", "PASS secret", "FEAT", "CWD /pub", "TYPE A"} + listing;
    // 230 means that the user is logged on already, so PASS must be left out.
    QTest::newRow("USER answered 230: no password")
        << QByteArray("230 Welcome.\r\n") << QByteArray("221 Bye.\r\n") << "/pub" << listed
        << QList<QByteArray>{"USER tester", "FEAT", "CWD /pub", "TYPE A"} + listing;
    // An empty directory means the listing is taken where the logon has put the session, so no CWD
    // is sent.
    QTest::newRow("no directory, no CWD")
        << QByteArray() << QByteArray("221 Bye.\r\n") << "" << listed
        << QList<QByteArray>{"USER tester", "PASS secret", "FEAT", "TYPE A"} + listing;
    QTest::newRow("QUIT answered 500") << QByteArray() << QByteArray("500 What?\r\n") << "" << listed
                                       << QList<QByteArray>{"USER tester", "PASS secret", "FEAT", "TYPE A"} + listing;
    // The work is done; the server's close stands for its answer.
    QTest::newRow("QUIT unanswered") << QByteArray() << QByteArray() << "" << listed
                                     << QList<QByteArray>{"USER tester", "PASS secret", "FEAT", "TYPE A"} + listing;
}

void FtpDownloadsTest::fullSessionLogonAndQuit()
{
    QFETCH(QByteArray, userReply);
    QFETCH(QByteArray, quitReply);
    QFETCH(QString, directory);
    ScriptedPeer peer;
    // The lambda refers to the row's values and the peer by reference; they live until the test
    // returns, and so does the peer that calls it.
    peer.script = [&](const QByteArray& command) {
        if (command == "USER tester" && !userReply.isEmpty()) {
            peer.reply(userReply);
        } else if (command == "NLST") {
            peer.transfer("wqp640fw139.hex\r\n");
        } else if (command == "QUIT") {
            peer.reply(quitReply);
            // Closes the connection after QUIT in each row. With an empty quitReply the client
            // sees the close without a 221, and the ending must still be the success of the
            // listing.
            peer.control->disconnectFromHost();
        } else {
            return false;
        }
        return true;
    };
    QVERIFY(peer.listening());
    auto session = newSession(peer.port());
    session->UseNameList = true;
    session->Timeout = 3000;
    session->SetServerDirectoryPathName(directory);
    QTEST(run(*session, [&] { session->StartGetDirList(); }), "ending");
    // The list is handed on as the server sent it, including the CRLF after the last name.
    QCOMPARE(session->DirectoryFileList, QStringLiteral("wqp640fw139.hex\r\n"));
    QTEST(peer.commands, "commands");
    settle(200);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(!session->IsLoggedOn());
}

// The server sends four bytes in each row, and the rows vary what it says about the size
// beforehand. A size named by SIZE or by the count in the 150 reply binds the download; without
// either, the 226 decides.
void FtpDownloadsTest::downloadHeldToItsSize_data()
{
    QTest::addColumn<bool>("tree");              // fetched by a tree download, or alone
    QTest::addColumn<QString>("type");           // the transfer type
    QTest::addColumn<QByteArray>("sizeReply");   // empty: "SIZE" refused
    QTest::addColumn<QByteArray>("announcement");
    QTest::addColumn<bool>("complete");   // false: the transfer brought the wrong size
    const QByteArray plain("150 Opening data connection.\r\n");
    const QByteArray counted("150 Opening BINARY mode data connection for fw.hex (10 bytes).\r\n");
    const QByteArray none;
    // The server always sends "abcd" and then "226".
    for (const bool tree : {false, true}) {
        const QByteArray form = tree ? "tree: " : "file: ";
        QTest::newRow(form + "SIZE names more") << tree << "I" << QByteArray("213 10\r\n") << plain << false;
        // Too many bytes are as wrong as too few: with 2 announced, the four that arrive fail the
        // download.
        QTest::newRow(form + "SIZE names fewer") << tree << "I" << QByteArray("213 2\r\n") << plain << false;
        // Blanks around the number, as other clients read them.
        QTest::newRow(form + "SIZE with two blanks names more")
            << tree << "I" << QByteArray("213  10\r\n") << plain << false;
        QTest::newRow(form + "SIZE with a trailing blank names more")
            << tree << "I" << QByteArray("213 10 \r\n") << plain << false;
        QTest::newRow(form + "SIZE with blanks names as many")
            << tree << "I" << QByteArray("213  4 \r\n") << plain << true;
        // SIZE is refused here, so the "(10 bytes)" of the 150 reply is the only size known, and
        // four bytes fall short of it.
        QTest::newRow(form + "150 names more") << tree << "I" << none << counted << false;
        // The two statements contradict each other: SIZE says 4 and the 150 reply says 10. The
        // download succeeds, so the answer to SIZE takes precedence over the count.
        QTest::newRow(form + "SIZE names as many") << tree << "I" << QByteArray("213 4\r\n") << counted << true;
        QTest::newRow(form + "no size known") << tree << "I" << none << plain << true;
    }
    // In ASCII mode line ends may change on the way: no size is asked or held to.
    QTest::newRow("file: ASCII mode") << false << "A" << QByteArray("213 10\r\n") << counted << true;
}

// A download whose size the server names beforehand ("SIZE", or the count of its "150") and whose
// data ends short of it or runs past it fails whatever the final reply says, and the local file
// keeps the old copy.
void FtpDownloadsTest::downloadHeldToItsSize()
{
    QFETCH(bool, tree);
    QFETCH(QString, type);
    QFETCH(QByteArray, sizeReply);
    QFETCH(QByteArray, announcement);
    QFETCH(bool, complete);
    PeerTree server;
    server.listings = {{"/pub/fw", fileLine("fw.hex")}};
    // The file is entered under two names, because a tree download asks for it by absolute path
    // and a single download by its bare name. The answers to SIZE follow the same two names.
    server.files = {{"/pub/fw/fw.hex", "abcd"}, {"fw.hex", "abcd"}};
    server.announcement = announcement;
    if (!sizeReply.isEmpty())
        server.sizes = {{"/pub/fw/fw.hex", sizeReply}, {"fw.hex", sizeReply}};
    ScriptedPeer peer;
    server.install(peer);
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    session->FTPTransferType = type;
    QTemporaryDir local;
    // A tree download writes into the folder "fw" below the local path, a single download directly
    // into it. The old copy has to lie where the new file will go.
    const QString folder = tree ? local.filePath(QStringLiteral("fw")) : local.path();
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("fw.hex"));
    QVERIFY(writeFile(file, "old copy"));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));

    QString ending;
    if (tree) {
        session->SetServerDirectoryPathName(QStringLiteral("/pub/fw"));
        ending = run(*session, [&] { session->GetDir(); });
    } else {
        session->AddFileName(QStringLiteral("fw.hex"));
        ending = run(*session, [&] { session->GetSingleFile(); });
    }

    QCOMPARE(ending.startsWith(QLatin1String("success: ")), complete);
    // For the old copy to survive a transfer of the wrong length, it may be replaced only after
    // the size has been checked.
    QCOMPARE(fileBytes(file), complete ? QByteArray("abcd") : QByteArray("old copy"));
    // The data of a failed transfer must be cleared away, not left as a second file beside the old
    // copy.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"fw.hex"});
    const bool asked = std::any_of(peer.commands.cbegin(), peer.commands.cend(),
                                   [](const QByteArray& c) { return c.startsWith("SIZE "); });
    // In ASCII mode the number of bytes can differ from the size the server reports, so SIZE must
    // not even be sent.
    QCOMPARE(asked, type == QLatin1String("I"));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

// The local file starts as "0123", so the offset is 4 and "456789" completes it to ten bytes. What
// the rows settle is when added bytes stay: if no size is known they are kept, and if a known size
// is missed the file goes back to its four bytes.
void FtpDownloadsTest::restartReplies_data()
{
    QTest::addColumn<QByteArray>("sizeReply");   // empty: "SIZE" not offered
    QTest::addColumn<QByteArray>("restReply");
    QTest::addColumn<QByteArray>("retrReply");   // the reply that opens the transfer
    QTest::addColumn<QByteArray>("payload");     // what the data connection carries
    QTest::addColumn<bool>("cutShort");          // the server aborts after a part
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QByteArray>("local");   // the local file afterwards
    const QByteArray none;
    const QByteArray resting("350 Restarting at 4.\r\n");
    const QByteArray opening("150 Here it comes.\r\n");
    const QString complete = QStringLiteral("success: File Transfer Complete.");
    const QString longer =
        QStringLiteral("error: Error: The local file fw.hex (4 bytes) is longer than the server's file "
                       "(%1 bytes); it was left as it is.");
    QTest::newRow("150") << none << resting << opening << QByteArray("456789") << false << complete
                         << QByteArray("0123456789");
    QTest::newRow("125") << none << resting << QByteArray("125 Already open.\r\n") << QByteArray("456789") << false
                         << complete << QByteArray("0123456789");
    QTest::newRow("REST refused") << none << QByteArray("502 REST not implemented.\r\n") << none << none << false
                                  << "error: Error: 502 REST not implemented." << QByteArray("0123");
    // Two of the six missing bytes arrive before the 426. No size is known, so they are kept as
    // "012345", and another restart could go on from byte 6.
    QTest::newRow("transfer aborted") << none << resting << opening << QByteArray("45") << true
                                      << "error: Error: 426 Transfer aborted." << QByteArray("012345");
    QTest::newRow("SIZE larger") << QByteArray("213 10\r\n") << resting << opening << QByteArray("456789") << false
                                 << complete << QByteArray("0123456789");
    // Nothing is missing, but REST and RETR are still sent; the empty transfer counts as complete.
    QTest::newRow("SIZE equal: nothing to add")
        << QByteArray("213 4\r\n") << resting << opening << none << false << complete << QByteArray("0123");
    // 4 local bytes against 3 on the server: refused as soon as SIZE is answered.
    QTest::newRow("SIZE smaller than the local file")
        << QByteArray("213 3\r\n") << resting << opening << none << false << longer.arg(3) << QByteArray("0123");
    // "213 3 bytes" is not a bare number and is not used as a size. The count in the 150 reply
    // then gives 3, so the refusal comes only after REST and RETR have been sent.
    QTest::newRow("SIZE unreadable, 150 names fewer bytes")
        << QByteArray("213 3 bytes\r\n") << resting
        << QByteArray("150 Opening BINARY mode data connection for fw.hex "
                      "(3 bytes).\r\n")
        << none << false << longer.arg(3) << QByteArray("0123");
    // 4 bytes present and 2 received make 6 of 10. The size is known this time, so the two new
    // bytes are taken back, unlike in the aborted transfer above.
    QTest::newRow("SIZE larger than what arrives")
        << QByteArray("213 10\r\n") << resting << opening << QByteArray("45") << false
        << "error: Error: The transfer of fw.hex ended after 6 of its 10 bytes; the local file was left as it was."
        << QByteArray("0123");
    // 4 + 6 = 10 bytes exceed the 6 that SIZE names, so the file goes back to its old state.
    QTest::newRow("more arrives than SIZE names")
        << QByteArray("213 6\r\n") << resting << opening << QByteArray("456789") << false
        << "error: Error: The server sent more than the 6 bytes of fw.hex; the local file was left as it was."
        << QByteArray("0123");
    // After a restart this count means the whole file, 10 bytes, and not the 6 still to come.
    // Compared with the 6 received alone, it would make a good transfer look short.
    QTest::newRow("150 names the whole size")
        << none << resting << QByteArray("150 Opening BINARY mode data connection for fw.hex (10 bytes).\r\n")
        << QByteArray("456789") << false << complete << QByteArray("0123456789");
}

void FtpDownloadsTest::restartReplies()
{
    QFETCH(QByteArray, sizeReply);
    QFETCH(QByteArray, restReply);
    QFETCH(QByteArray, retrReply);
    QFETCH(QByteArray, payload);
    QFETCH(bool, cutShort);
    ScriptedPeer peer;
    peer.script = [&](const QByteArray& command) {
        if (command.startsWith("SIZE ") && !sizeReply.isEmpty()) {
            peer.reply(sizeReply);
        } else if (command.startsWith("REST ")) {
            peer.reply(restReply);
        } else if (command.startsWith("RETR ")) {
            peer.reply(retrReply);
            // Once the data connection stands, the payload is sent and the connection closed. The
            // final reply follows 200 ms later, so the client sees the end of the data before it
            // knows whether the transfer succeeded.
            peer.withData([&peer, cutShort, payload](QTcpSocket* data) {
                data->write(payload);
                data->disconnectFromHost();
                QTimer::singleShot(200, &peer, [&peer, cutShort] {
                    peer.reply(cutShort ? "426 Transfer aborted.\r\n" : "226 Done.\r\n");
                });
            });
        } else {
            return false;
        }
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.hex")), "0123"));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("fw.hex"));
    QTEST(run(*session, [&] { session->RestartGetSingleFile(); }), "ending");
    QTEST(fileBytes(local.filePath(QStringLiteral("fw.hex"))), "local");
    QVERIFY(peer.commands.contains("SIZE fw.hex"));
    // The size is known before "REST": a local file that is too long is refused before it.
    QCOMPARE(peer.commands.contains("REST 4"), sizeReply != "213 3\r\n");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    // A restart must leave no temporary or backup file behind, whether it succeeds or is undone.
    QCOMPARE(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"fw.hex"});
}

// The middle row also lets CDUP be answered with 200 instead of 250; the walk has to accept both
// codes, or it could not climb out of a folder.
void FtpDownloadsTest::treeWalkOnTheWire_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QByteArray>("cdupReply");
    QTest::newRow("logged on, passive") << false << true << QByteArray("250 Okay.\r\n");
    QTest::newRow("logged on, active, CDUP answered 200") << false << false << QByteArray("200 Okay.\r\n");
    QTest::newRow("session, passive") << true << true << QByteArray("250 Okay.\r\n");
}

void FtpDownloadsTest::treeWalkOnTheWire()
{
    QFETCH(bool, session);
    QFETCH(bool, passive);
    // /pub/fw lists the files a and b and the folders x (holding c) and y (empty).
    PeerTree tree;
    QFETCH(QByteArray, cdupReply);
    tree.cdupReply = cdupReply;
    // The entries "." and ".." are ordinary in a listing taken with -a. They are passed over
    // silently: the expected ending mentions no skipped entries.
    tree.listings = {{"/pub", folderLine("fw")},
                     {"/pub/fw", folderLine(".") + folderLine("..") + fileLine("a") + fileLine("b") + folderLine("x")
                                     + folderLine("y")},
                     {"/pub/fw/x", fileLine("c")},
                     {"/pub/fw/y", QByteArray()}};
    tree.files = {{"/pub/fw/a", "file a"}, {"/pub/fw/b", "file b"}, {"/pub/fw/x/c", "file c"}};
    ScriptedPeer peer;
    tree.install(peer);
    QVERIFY(peer.listening());
    auto ftp = session ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(ftp);
    ftp->PassiveMode = passive;
    QTemporaryDir local;
    // On a logged-on session the logon is behind us and is dropped here. A full session logs on
    // during the download, so its logon commands are added to the expected list below.
    peer.commands.clear();
    QCOMPARE(downloadTree(*ftp, session, QStringLiteral("/pub/fw"), local.path()),
             QStringLiteral("success: Directory Transfer Complete."));

    // The command that prepares a data connection. The walk sends it before CWD and again before a
    // file, so it appears even where no data follows.
    const QByteArray open = passive ? "PASV" : "PORT";
    QList<QByteArray> expected;
    if (session)
        expected << "USER tester"
                 << "PASS secret"
                 << "FEAT"
                 << "TYPE A";
    // Files of a folder come before its subfolders, and both are taken from the end of the
    // listing: b before a, y before x. After each folder CDUP and PWD confirm the place before the
    // next CWD. The last CDUP leaves the top itself, so the server ends in /pub.
    expected << open << "CWD /pub/fw"
             << "PWD"
             << "LIST -a"   // the top, listed
             << "TYPE I" << open << "SIZE /pub/fw/b"
             << "RETR /pub/fw/b"
             << "TYPE I" << open << "SIZE /pub/fw/a"
             << "RETR /pub/fw/a"   // its files, last first
             << open << "CWD /pub/fw/y"
             << "PWD"
             << "LIST -a"
             << "TYPE I" << open   // y: no file
             << "CDUP"
             << "PWD" << open << "CWD /pub/fw/x"
             << "PWD"
             << "LIST -a"
             << "TYPE I" << open << "SIZE /pub/fw/x/c"
             << "RETR /pub/fw/x/c"
             << "CDUP"
             << "PWD"
             << "CDUP";
    if (session)
        expected << "QUIT";
    // The arguments of PORT change from run to run, so they are removed before the comparison.
    QCOMPARE(withoutPortNumbers(peer.commands), expected);
    QCOMPARE(treeOf(local.path()), (QMap<QString, QByteArray>{{"fw", "<folder>"},
                                                              {"fw/a", "file a"},
                                                              {"fw/b", "file b"},
                                                              {"fw/x", "<folder>"},
                                                              {"fw/x/c", "file c"},
                                                              {"fw/y", "<folder>"}}));
    // Using the port of the connection just closed again at once can fail while the system still
    // holds it, so each PORT must differ from the one before it.
    if (!passive) {
        // Every data connection after the first listens on another port.
        QList<QByteArray> ports;
        for (const QByteArray& command : std::as_const(peer.commands)) {
            if (command.startsWith("PORT "))
                ports << command;
        }
        for (qsizetype i = 1; i < ports.size(); ++i)
            QVERIFY(ports.at(i) != ports.at(i - 1));
    }
}

// The names in a listing come from the server and become local paths, so names that would lead out
// of the folder or cannot be shown must not be used. The walk goes on without them, and the rest
// of the tree still arrives.
void FtpDownloadsTest::hostileNamesInATreeListing()
{
    PeerTree tree;
    // The folders "../../escape" and "sub/.." have listings of their own, so a client that entered
    // them would find files there and the comparison would notice.
    tree.listings = {
        {"/pub/fw", folderLine(".") + folderLine("..") + fileLine("good.txt") + fileLine("..") + fileLine("a/b")
                        + fileLine("bell\x07.txt") + fileLine("tab\there") + folderLine("../../escape")
                        + folderLine("sub/..") + "lrwxrwxrwx 1 owner group 9 Mar 03 09:15 etc -> /etc\r\n"
                        + "lrwxrwxrwx 1 owner group 2 Mar 03 09:15 up -> ..\r\n"
                        + "lrwxrwxrwx 1 owner group 9 Mar 03 09:15 fw.hex -> good.txt\r\n" + fileLine("bad\xff.txt")},
        {"/pub/fw/../../escape", fileLine("x")},
        {"/pub/fw/sub/..", fileLine("y")}};
    // The peer can deliver the refused names too. If one is missing locally, it is because the
    // client did not ask for it and not because the server had nothing to send.
    for (const char* name : {"good.txt", "..", "a/b", "bell\x07.txt", "tab\there", "fw.hex"})
        tree.files.insert("/pub/fw/" + QByteArray(name), "content of " + QByteArray(name));
    ScriptedPeer peer;
    tree.install(peer);
    QVERIFY(peer.listening());
    auto ftp = loggedOn(peer.port());
    QVERIFY(ftp);
    // Without a fixed encoding the byte 0xFF could pass as a letter of another character set; in
    // UTF-8 it cannot occur.
    ftp->SetServerEncoding(QStringConverter::Utf8);   // "bad\xff.txt" is no UTF-8
    QTemporaryDir parent;
    // The download goes one level below the temporary folder. From target/fw the name
    // "../../escape" would land in the parent folder, which is why the whole parent is compared.
    const QString target = parent.filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    ftp->SetServerDirectoryPathName(QStringLiteral("/pub/fw"));
    ftp->SetLocalDirectoryPathName(target + QLatin1Char('/'));
    // The nine are "..", "a/b", the bell and the tab name, the two folders with "..", the links
    // "etc" and "up", and the name that is no UTF-8. The folder entries "." and ".." at the start
    // are not counted.
    QCOMPARE(run(*ftp, [&] { ftp->GetDir(); }),
             QStringLiteral("success: Directory Transfer Complete. Skipped 9 entries."));

    QCOMPARE(treeOf(parent.path()), (QMap<QString, QByteArray>{{"target", "<folder>"},
                                                               {"target/fw", "<folder>"},
                                                               {"target/fw/good.txt", "content of good.txt"},
                                                               {"target/fw/fw.hex", "content of fw.hex"}}));
    // Keeps the RETR and CWD commands in their order. They run against the listing, last entry
    // first, so fw.hex comes before good.txt; the refused names must not appear at all.
    QList<QByteArray> fetched;
    for (const QByteArray& command : std::as_const(peer.commands)) {
        if (command.startsWith("RETR ") || command.startsWith("CWD "))
            fetched << command;
    }
    // Links are fetched as files, never entered; the server has no file "up" or "etc".
    QCOMPARE(fetched, (QList<QByteArray>{"CWD /pub/fw", "RETR /pub/fw/fw.hex", "RETR /pub/fw/up", "RETR /pub/fw/etc",
                                         "RETR /pub/fw/good.txt"}));
    // Each entry left out is reported, with its control characters made visible.
    const QString log = m_window.lines.join(QLatin1Char('\n'));
    // A control character is shown as "?", so a name cannot disturb the display of the log. Names
    // refused by their form are reported as listed, links with their full path on the server.
    for (const char* shown : {"\"..\"", "\"a/b\"", "\"bell?.txt\"", "\"tab?here\"", "\"../../escape\"", "\"sub/..\"",
                              "\"/pub/fw/up\"", "\"/pub/fw/etc\""})
        QVERIFY2(log.contains(QStringLiteral("Skipped ") + QLatin1String(shown)), shown);
    QVERIFY(log.contains(QStringLiteral("Skipped \"bad\uFFFD.txt\": the name is no text in the server's encoding.")));
}

// A listing can fail to be complete in two ways: the server says so with a 426, or it says 226
// while the data connection stays open. The second can be ended only by the timeout.
void FtpDownloadsTest::treeListingCutShort_data()
{
    QTest::addColumn<bool>("aborted");   // 426 after part of it; otherwise 226 and the data never ends
    QTest::addColumn<QString>("ending");
    QTest::newRow("426") << true << "error: Error: 426 Listing aborted.";
    QTest::newRow("data never ends") << false << "error: Error: The connection timed out. Ending session.";
}

void FtpDownloadsTest::treeListingCutShort()
{
    QFETCH(bool, aborted);
    ScriptedPeer peer;
    peer.script = [&peer, aborted](const QByteArray& command) {
        if (command != "LIST -a")
            return false;
        peer.reply("150 Here it comes.\r\n");
        peer.withData([&peer, aborted](QTcpSocket* data) {
            // The first line is complete and the second lacks its line end. A client that used
            // what it had would fetch first.txt or enter sub, and the checks at the end look for
            // just that.
            data->write(fileLine("first.txt") + "drwxr-xr-x 2 owner group 4096 Mar 03 09:15 sub");
            // Leaving the connection open in the other case is what keeps the client waiting: the
            // 226 alone must not be taken for the end of the data.
            if (aborted)
                data->disconnectFromHost();
            peer.reply(aborted ? "426 Listing aborted.\r\n" : "226 Done.\r\n");
        });
        return true;
    };
    QVERIFY(peer.listening());
    auto ftp = loggedOn(peer.port());
    QVERIFY(ftp);
    // Shortened so that the row without an end of data reaches its timeout while the test is still
    // waiting.
    ftp->Timeout = 3000;
    QTemporaryDir local;
    ftp->SetServerDirectoryPathName(QStringLiteral("/pub"));
    ftp->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    QTEST(run(*ftp, [&] { ftp->GetDir(); }), "ending");
    // Gives the closing connection time to produce a second ending or a late command before both
    // are checked.
    settle(200);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    // Nothing of a partial listing is fetched or entered, and the failed download takes its
    // empty folder away.
    for (const QByteArray& command : std::as_const(peer.commands))
        QVERIFY2(!command.startsWith("RETR") && !command.startsWith("CWD /pub/"), command.constData());
    QCOMPARE(treeOf(local.path()), (QMap<QString, QByteArray>{}));
}

// Runs the tests on a core application: it provides the event loop that sockets and timers need,
// but no windows, so message boxes have to be answered by the responder. The moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(FtpDownloadsTest)
#include "tst_ftp_downloads.moc"
