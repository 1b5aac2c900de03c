// The FTP client's remote file management: directories and modes, SITE and direct commands, the
// transfer abort, deletes and renames (single, and full sessions over a list), and the directory
// tree delete. Against pyftpdlib on 127.0.0.1 with a writable account (plain and explicit TLS,
// passive and active) and the scripted peer for replies and paths pyftpdlib never sends.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace FtpTest;

namespace {

// Keeps only the deleting commands, in the order they were sent, so a test can compare what would
// have altered the server without listing every CWD, PWD or LIST. For example, {"CWD /t", "DELE
// /t/f", "PWD"} gives {"DELE /t/f"}.
QList<QByteArray> onlyChanges(const QList<QByteArray>& commands)
{
    QList<QByteArray> result;
    for (const QByteArray& command : commands) {
        if (command.startsWith("DELE ") || command.startsWith("RMD "))
            result << command;
    }
    return result;
}

// Aborts the running download as soon as its first bytes have arrived.
class AbortingSink : public RecordingSink {
public:
    using RecordingSink::RecordingSink;
    // Reports of zero bytes are ignored, since the abort must hit a transfer whose data is really
    // flowing. Once aborted is set, later reports return early, so one abort is requested per sink
    // however many blocks still arrive.
    void Progress_FTP(qint64 bytes) override
    {
        if (bytes <= 0 || aborted)
            return;
        aborted = true;
        // The zero timer puts the abort off until control is back in the event loop;
        // AbortTransfer() is thus not called from inside the progress callback, while the session
        // is still handling the data. The lambda holds the bare this pointer, so the sink must
        // still exist when the timer fires.
        QTimer::singleShot(0, [this] { Session->AbortTransfer(); });
    }
    // Also read by the test once the run is over, to prove that the abort was asked for from here.
    bool aborted = false;
};

// Lets a data row name the operation to run. start() turns the value into the session call and
// isFullSession() tells which kind of session it needs, so a new value has to be added in both
// places.
enum class Op {
    MakeDir,
    RemoveDir,
    Chmod,
    Site,
    Direct,
    DeleteOne,
    RenameOne,
    DeleteList,
    RenameList,
    DeleteTree,
    DeleteTreeSession
};

// Only Site and Direct use the text. The other operations take their input from the session, so
// file names, server directory and mode must be set on it before this is called.
void start(FTPSessionClass& session, Op op, const QString& text = QString())
{
    switch (op) {
    case Op::MakeDir: session.MakeDir(); break;
    case Op::RemoveDir: session.RemoveDir(); break;
    case Op::Chmod: session.ChmodSingleFile(); break;
    case Op::Site: session.SITECommand(text); break;
    case Op::Direct: session.DirectCommand(text); break;
    case Op::DeleteOne: session.DeleteSingleFile(); break;
    case Op::RenameOne: session.RenameSingleFile(); break;
    case Op::DeleteList: session.StartDeleteFile(); break;
    case Op::RenameList: session.StartRenameFile(); break;
    case Op::DeleteTree: session.DeleteDir(); break;
    case Op::DeleteTreeSession: session.StartDeleteDir(); break;
    }
}

// These three log on by themselves and are no longer logged on when they end. Tests therefore hand
// them an unconnected session, where the other operations need one that is already logged on.
bool isFullSession(Op op) { return op == Op::DeleteList || op == Op::RenameList || op == Op::DeleteTreeSession; }

}   // namespace

// addColumn<Op>() and QFETCH carry the value through Qt's type system, which needs this
// declaration. The macro specialises a Qt template, so it stands at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Op)

class FtpManagementTest : public ServerTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before every test function and again before every data row, so rows do
    // not build on each other's state.
    void init();

    // pyftpdlib
    void directoriesAndModes_data() { addModeRows(); }
    // Makes and removes a directory, then changes a file's mode, checking the result on disk as
    // well as the ending. The tls and passive columns come from addModeRows().
    void directoriesAndModes();
    void freeCommands_data();
    // Runs one SITE or direct command per row against the real server and checks its ending, its
    // log lines and that the session can still be used.
    void freeCommands();
    void deleteAndRename_data() { addModeRows(); }
    // Deletes and renames single files inside one logged-on session, with relative names that rest
    // on a ChangeDir() done first.
    void deleteAndRename();
    void listSessions_data() { addModeRows(); }
    // Three sessions run one after the other on the same folder, and each expects the files the
    // one before it left. Their order cannot be changed without changing the expected trees.
    void listSessions();
    void treeDelete_data();
    // Deletes a tree on a real file system with look-alike neighbours and links around it, then
    // compares everything outside the tree with a snapshot taken before.
    void treeDelete();
    void abortRunningDownload_data();
    void abortRunningDownload();

    // scripted peer
    void commandsOnTheWire_data();
    // Checks the exact commands a logged-on session sends for each operation, which a real
    // server's outcome would not reveal.
    void commandsOnTheWire();
    void listSessionsOnTheWire_data();
    // Checks the whole conversation of a list session from USER to QUIT, or up to the command that
    // the server refuses.
    void listSessionsOnTheWire();
    void refusedBeforeAnythingIsSent_data();
    // Checks input that must be turned down by the client alone: the error has to come while the
    // peer has received no command at all.
    void refusedBeforeAnythingIsSent();
    void treeDeleteOnTheWire_data();
    // Pins the order of the tree walk command by command, which the real-server test can only
    // judge by its result.
    void treeDeleteOnTheWire();
    void treeDeleteStopsWherePathsStray_data();
    // Checks that the walk ends at the first sign that it is not where it believes to be, by
    // comparing the deletes sent up to that point.
    void treeDeleteStopsWherePathsStray();
    void abortReplies_data();
    // Checks how the replies to ABOR are turned into a single ending. No transfer is running here;
    // abortRunningDownload() covers that case.
    void abortReplies();

private:
    // A fresh folder below the server's root; its server path is "/" + name.
    QString freshFolder(const QString& name);
    bool loggedOnAndWorking(FTPSessionClass& session);
};

void FtpManagementTest::initTestCase()
{
    QString error;
    // When this fails, Qt Test runs none of the test functions, so a server that did not start
    // shows up as one clear error and not as a failure in every row.
    QVERIFY2(startServers(true, &error), qPrintable(error));
}

void FtpManagementTest::cleanupTestCase() { stopServers(); }

void FtpManagementTest::init() { resetState(); }

// The name must not be empty: the path would then be the server's root itself, and everything
// below it would be removed. A null string is returned when the folder cannot be made.
QString FtpManagementTest::freshFolder(const QString& name)
{
    const QString path = m_root + QLatin1Char('/') + name;
    // Rows that use the same name find the previous row's files here. A folder that does not exist
    // yet is no error, so the result is not checked.
    QDir(path).removeRecursively();
    return QDir().mkpath(path) ? path : QString();
}

// Goes further than IsLoggedOn(): a full command and reply must still work, which shows that the
// control connection is usable after the operation before it. Call it after checking
// sinkOf().endings, because it is a run of its own.
bool FtpManagementTest::loggedOnAndWorking(FTPSessionClass& session)
{
    return run(session, [&] { session.GetWorkingDir(); })
           == QStringLiteral("success: The working directory has been transferred.");
}

// ---- pyftpdlib -------------------------------------------------------------------------------------------

void FtpManagementTest::directoriesAndModes()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    // The flags become part of the folder name, for example "dirs-1-0" for TLS and active mode, so
    // the four kinds of connection do not share a folder.
    const QString name = QStringLiteral("dirs-%1-%2").arg(tls).arg(passive);
    const QString folder = freshFolder(name);
    QVERIFY(writeFile(folder + QStringLiteral("/mode.txt"), "m"));
    // The start is mode 604, whatever the umask gave. Going to 640 then has to set the group's
    // read bit and clear the others' read bit, so a chmod that did nothing cannot pass.
    QFile::setPermissions(folder + QStringLiteral("/mode.txt"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    auto session = loggedOn(portFor(tls), tls);
    QVERIFY(session);
    session->PassiveMode = passive;

    // The blank is deliberate test input: the server must receive the path whole and not cut at
    // the first space. Both MakeDir() calls and the RemoveDir() below work on this one path, which
    // is set only once.
    const QString made = QLatin1Char('/') + name + QStringLiteral("/new dir");
    session->SetServerDirectoryPathName(made);
    QCOMPARE(run(*session, [&] { session->MakeDir(); }), QStringLiteral("success: Directory Created."));
    QVERIFY(QFileInfo(folder + QStringLiteral("/new dir")).isDir());
    // A second MKD is refused; the session stays logged on.
    const QString again = run(*session, [&] { session->MakeDir(); });
    QVERIFY2(again.startsWith(QLatin1String("error: Error: 550 ")), qPrintable(again));
    QCOMPARE(run(*session, [&] { session->RemoveDir(); }), QStringLiteral("success: Empty Directory Removed."));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/new dir")));

    session->ChmodMask = QStringLiteral("640");
    // Nothing in this test creates kept.txt. Had the first name been taken instead of the last,
    // the chmod below would end in a 550 error.
    session->AddFileName(QStringLiteral("kept.txt"));
    session->AddFileName(QLatin1Char('/') + name + QStringLiteral("/mode.txt"));
    QCOMPARE(run(*session, [&] { session->ChmodSingleFile(); }), QStringLiteral("success: Chmod Command Complete."));
    // Qt may also report flags for the current user, which would spoil a plain comparison, so only
    // four bits are looked at. ReadOther is in the mask but not in the expected value, so a bit
    // that was left set is noticed.
    QCOMPARE(QFile::permissions(folder + QStringLiteral("/mode.txt"))
                 & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // Only the name added last was taken: a missing file next.
    const QString missing = run(*session, [&] { session->ChmodSingleFile(); });
    QVERIFY2(missing.startsWith(QLatin1String("error: Error: 550 ")), qPrintable(missing));
    // Gives a late second ending time to arrive before the count. The count of one covers the last
    // run only, although the session has done several by now.
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(loggedOnAndWorking(*session));
}

void FtpManagementTest::freeCommands_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ending");     // a prefix of the ending
    QTest::addColumn<QStringList>("sent");   // the lines that report the command, each once
    // An empty list means that no log line is looked for. It does not prove that nothing was sent;
    // the scripted peer rows check that for NOOP.
    const QStringList none;
    // Builds both expected log lines, the command and its step: site("HELP") gives "SITE HELP" and
    // "Send FTP SITE command HELP". The direct variant below does the same with the command as
    // typed.
    const auto site = [](const QString& text) { return QStringList{"SITE " + text, "Send FTP SITE command " + text}; };
    const auto direct = [](const QString& text) { return QStringList{text, "Send FTP Direct Command " + text}; };
    QTest::newRow("SITE CHMOD") << Op::Site << "CHMOD 600 free.txt"
                                << "success: FTP SITE command complete" << site("CHMOD 600 free.txt");
    QTest::newRow("SITE HELP answers 214") << Op::Site << "HELP"
                                           << "success: FTP SITE command complete" << site("HELP");
    // Only the first digit of the reply code is fixed, so any permanent refusal of an unknown SITE
    // command is accepted.
    QTest::newRow("SITE unknown") << Op::Site << "NOSUCH"
                                  << "error: Error: 5" << site("NOSUCH");
    QTest::newRow("direct SYST") << Op::Direct << "SYST"
                                 << "success: FTP Direct Command complete" << direct("SYST");
    QTest::newRow("direct MKD answers 257") << Op::Direct << "MKD made-directly"
                                            << "success: FTP Direct Command complete" << direct("MKD made-directly");
    // Lower case here, upper case in the scripted peer's row: the local answer must not depend on
    // how the command is spelled.
    QTest::newRow("direct NOOP, answered locally") << Op::Direct << "noop"
                                                   << "success: FTP Direct Command complete" << none;
    QTest::newRow("direct FORCENOOP") << Op::Direct << "FORCENOOP"
                                      << "success: FTP Direct Command complete" << direct("FORCENOOP");
    // 350 asks for a further command. A free command is complete with its one reply, so an
    // intermediate answer counts as an error, yet the session must remain usable after it.
    QTest::newRow("direct RNFR answers 350") << Op::Direct << "RNFR free.txt"
                                             << "error: Error: 350 " << direct("RNFR free.txt");
    // Sent as it stands, this text would reach the server as two commands, and the second would
    // delete free.txt. The check that the file still exists at the end of the test covers just
    // that.
    QTest::newRow("direct with a line break")
        << Op::Direct << "NOOP\r\nDELE free.txt"
        << "error: Error: A command was not sent because it holds a line break" << none;
    // The NUL is appended as a QChar and ends the text. It is refused with the same message as a
    // line break.
    QTest::newRow("SITE with a NUL") << Op::Site << QStringLiteral("CHMOD 000 free.txt") + QChar(0)
                                     << "error: Error: A command was not sent because it holds a line break" << none;
}

void FtpManagementTest::freeCommands()
{
    QFETCH(Op, op);
    QFETCH(QString, text);
    QFETCH(QString, ending);
    QFETCH(QStringList, sent);
    const QString folder = freshFolder(QStringLiteral("free"));
    QVERIFY(writeFile(folder + QStringLiteral("/free.txt"), "f"));
    auto session = loggedOn(portFor(false));
    QVERIFY(session);
    // Makes the relative names of the rows, such as free.txt and made-directly, land in this row's
    // own folder. As that folder is new each time, MKD made-directly does not meet a directory
    // from an earlier run.
    session->SetServerDirectoryPathName(QStringLiteral("/free"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));

    // Drops the lines of the logon and the directory change, which would otherwise be counted
    // along with those of the command under test.
    m_window.lines.clear();
    const QString got = run(*session, [&] { start(*session, op, text); });
    QVERIFY2(got.startsWith(ending), qPrintable(got));
    // Without an argument DirectCommand() reads the text back. This holds for SITE commands as
    // well, and for those that were refused before being sent.
    QCOMPARE(session->DirectCommand(), text);
    // The verbose log reports the command once, and its step once with what it does.
    QStringList messages;
    for (const QString& line : std::as_const(m_window.lines))
        messages << line.mid(9);   // without "hh:mm:ss "
    // count() compares whole lines, so "SITE HELP" is not found inside a longer message. Both a
    // missing and a repeated line fail.
    for (const QString& line : std::as_const(sent))
        QVERIFY2(messages.count(line) == 1, qPrintable(line + QStringLiteral(" in ") + messages.join(" | ")));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    // A refused command never reached the server; the file is where it was.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/free.txt")));
    QVERIFY(loggedOnAndWorking(*session));
}

void FtpManagementTest::deleteAndRename()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    const QString name = QStringLiteral("single-%1-%2").arg(tls).arg(passive);
    const QString folder = freshFolder(name);
    // Each file holds its own name as content. After a rename the content still tells which file
    // it was, so a tree comparison shows both where a file went and that it is the right one.
    for (const char* file : {"old.txt", "a.txt", "keep.txt"})
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(file), file));
    auto session = loggedOn(portFor(tls), tls);
    QVERIFY(session);
    session->PassiveMode = passive;
    session->SetServerDirectoryPathName(QLatin1Char('/') + name);
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));

    session->AddFileName(QStringLiteral("old.txt"));
    QCOMPARE(run(*session, [&] { session->DeleteSingleFile(); }), QStringLiteral("success: File has been deleted."));
    session->AddFileName(QStringLiteral("old.txt"));
    const QString gone = run(*session, [&] { session->DeleteSingleFile(); });
    QVERIFY2(gone.startsWith(QLatin1String("error: Error: 550 ")), qPrintable(gone));
    // New name first, old name second.
    session->AddFileName(QStringLiteral("b with blank.txt"));
    // The last name added is the one renamed. With the two calls swapped, the server would be
    // asked to rename "b with blank.txt", which does not exist.
    session->AddFileName(QStringLiteral("a.txt"));
    QCOMPARE(run(*session, [&] { session->RenameSingleFile(); }), QStringLiteral("success: File Rename Complete."));
    // The key is the path and the value the content: the file now called "b with blank.txt" holds
    // "a.txt". old.txt must be absent and keep.txt untouched, as the maps have to be equal.
    QCOMPARE(treeOf(folder), (QMap<QString, QByteArray>{{"b with blank.txt", "a.txt"}, {"keep.txt", "keep.txt"}}));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(loggedOnAndWorking(*session));
}

void FtpManagementTest::listSessions()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    const QString name = QStringLiteral("lists-%1-%2").arg(tls).arg(passive);
    const QString folder = freshFolder(name);
    for (const char* file : {"d1.txt", "d2.txt", "d 3.txt", "old1.txt", "old2.txt", "keep.txt"})
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(file), file));

    // The session is not connected yet. StartDeleteFile() logs on, changes to the server
    // directory, works through the names and logs off, which is why IsLoggedOn() must be false
    // afterwards.
    auto deleting = newSession(portFor(tls), tls);
    deleting->PassiveMode = passive;
    deleting->SetServerDirectoryPathName(QLatin1Char('/') + name);
    for (const char* file : {"d1.txt", "d2.txt", "d 3.txt"})
        deleting->AddFileName(QLatin1String(file));
    QCOMPARE(run(*deleting, [&] { deleting->StartDeleteFile(); }), QStringLiteral("success: File has been deleted."));
    QVERIFY(!deleting->IsLoggedOn());

    auto renaming = newSession(portFor(tls), tls);
    renaming->PassiveMode = passive;
    renaming->SetServerDirectoryPathName(QLatin1Char('/') + name);
    // The names go in pairs, new before old. Reading the list from its end gives old2.txt to
    // new2.txt first, then old1.txt to new1.txt.
    for (const char* file : {"new1.txt", "old1.txt", "new2.txt", "old2.txt"})
        renaming->AddFileName(QLatin1String(file));
    QCOMPARE(run(*renaming, [&] { renaming->StartRenameFile(); }), QStringLiteral("success: File Rename Complete."));
    QCOMPARE(treeOf(folder),
             (QMap<QString, QByteArray>{{"new1.txt", "old1.txt"}, {"new2.txt", "old2.txt"}, {"keep.txt", "keep.txt"}}));

    // A missing name stops the session where it stands; the names before it are still to do.
    auto stopping = newSession(portFor(tls), tls);
    stopping->PassiveMode = passive;
    stopping->SetServerDirectoryPathName(QLatin1Char('/') + name);
    // Names are taken from the end: new1.txt is deleted, missing.txt is refused, and keep.txt is
    // never reached. The tree below therefore has lost new1.txt but still has keep.txt.
    for (const char* file : {"keep.txt", "missing.txt", "new1.txt"})
        stopping->AddFileName(QLatin1String(file));
    const QString stopped = run(*stopping, [&] { stopping->StartDeleteFile(); });
    QVERIFY2(stopped.startsWith(QLatin1String("error: Error: 550 ")), qPrintable(stopped));
    // The names that were not worked on are not kept: the list is empty after a failure too, so a
    // caller who wants to go on must add them again.
    QCOMPARE(stopping->GetFileCount(), 0);
    QCOMPARE(treeOf(folder), (QMap<QString, QByteArray>{{"new2.txt", "old2.txt"}, {"keep.txt", "keep.txt"}}));
    settle(100);
    for (FTPSessionClass* session : {deleting.get(), renaming.get(), stopping.get()})
        QCOMPARE(sinkOf(*session).endings.size(), 1);
}

// Four rows stand for the eight combinations: any two of the three flags meet in all four of their
// value pairs. Every spelling of top leads to the same directory, /trees/victim.
void FtpManagementTest::treeDelete_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("top");   // as typed: the walk starts from its plain form
    QTest::newRow("logged on, plain, passive") << false << false << true << "/trees/victim";
    QTest::newRow("logged on, TLS, active, trailing slash") << false << true << false << "/trees/victim/";
    QTest::newRow("session, plain, active, double slashes") << true << false << false << "//trees//victim";
    QTest::newRow("session, TLS, passive, dot") << true << true << true << "/trees/./victim/.";
}

void FtpManagementTest::treeDelete()
{
    QFETCH(bool, session);
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    // Beside the tree: a sibling and a file that links inside the tree point to, a sibling whose
    // name begins with the tree's, and one whose name differs only in case.
    const QString base = freshFolder(QStringLiteral("trees"));
    const QString tree = base + QStringLiteral("/victim");
    for (const char* folder : {"victim/nested/deeper", "victim/nested/empty", "victim/with blank", "victim/Case",
                               "victim/case", "sibling", "victim2", "VICTIM"})
        QVERIFY(QDir().mkpath(base + QLatin1Char('/') + QLatin1String(folder)));
    // Twin.txt and twin.txt, Case and case, victim and VICTIM differ only in case, so the server's
    // root must lie on a case-sensitive file system. Elsewhere they would be one entry and the
    // test would lose its meaning.
    for (const char* file :
         {"victim/a.txt", "victim/two  blanks.txt", "victim/.hidden", "victim/Twin.txt", "victim/twin.txt",
          "victim/with blank/inside it.txt", "victim/nested/n.txt", "victim/nested/deeper/deepest.txt",
          "victim/Case/x.txt", "victim/case/y.txt", "sibling/s.txt", "keep.txt", "victim2/v.txt", "VICTIM/V.txt"})
        QVERIFY(writeFile(base + QLatin1Char('/') + QLatin1String(file), file));
    // Link targets are relative to the folder the link is in: this one leads to trees/sibling, the
    // next one, a level deeper, to trees/keep.txt. The walk has to remove the links themselves;
    // following them would cost files that the comparison expects to find.
    QVERIFY(QFile::link(QStringLiteral("../sibling"), tree + QStringLiteral("/to sibling")));
    QVERIFY(QFile::link(QStringLiteral("../../keep.txt"), tree + QStringLiteral("/nested/to keep")));
    const QMap<QString, QByteArray> before = treeOf(base);

    auto ftp = session ? newSession(portFor(tls), tls) : loggedOn(portFor(tls), tls);
    QVERIFY(ftp);
    ftp->PassiveMode = passive;
    QFETCH(QString, top);
    ftp->SetServerDirectoryPathName(top);
    QCOMPARE(run(*ftp, [&] { session ? ftp->StartDeleteDir() : ftp->DeleteDir(); }),
             QStringLiteral("success: The directory has been deleted."));

    QMap<QString, QByteArray> expected;
    // The slash in the prefix matters: "victim/a.txt" is left out, but "victim2/v.txt" stays in
    // the expected tree. So does "VICTIM/V.txt", as the comparison is case-sensitive.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != QLatin1String("victim") && !it.key().startsWith(QLatin1String("victim/")))
            expected.insert(it.key(), it.value());
    }
    QCOMPARE(treeOf(base), expected);
    settle(100);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    if (session) {
        QVERIFY(!ftp->IsLoggedOn());
    } else {
        // The session stands above the deleted tree.
        QVERIFY(loggedOnAndWorking(*ftp));
        // The walk has to leave a directory before removing it, so the working directory ends up
        // as the parent of the tree. The line checked is the reply to the PWD sent just above.
        QVERIFY(m_window.log.contains(QStringLiteral("257 \"/trees\" is the current directory.")));
    }
}

void FtpManagementTest::abortRunningDownload_data()
{
    QTest::addColumn<bool>("tls");
    QTest::newRow("plain") << false;
    QTest::newRow("TLS") << true;
}

void FtpManagementTest::abortRunningDownload()
{
    QFETCH(bool, tls);
    const QString folder = freshFolder(QStringLiteral("abort"));
    QFile big(folder + QStringLiteral("/big.bin"));
    // 512 << 20 is 536,870,912 bytes, large enough that the download is still running when the
    // abort is requested after the first bytes.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(512) << 20));   // sparse: no disk space used
    big.close();
    // Declared before the session because locals are destroyed in reverse order: the directory is
    // removed only after the session, which writes into it, is gone.
    QTemporaryDir local;
    auto session = newSession(portFor(tls), tls);
    // The session owns its sink, so this assignment replaces and destroys the one it had. It is
    // done before Logon(), while nothing is running that could still report to the old one, and it
    // is what makes the static_cast below valid.
    session->FTPStatusInstance = std::make_unique<AbortingSink>(session.get());
    QCOMPARE(run(*session, [&] { session->Logon(); }), QStringLiteral("success: Connected to Quorvane server."));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("big.bin"));
    session->SetServerDirectoryPathName(QStringLiteral("/abort"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));

    // The download is started but the ending is the abort's: the interrupted transfer reports
    // neither success nor an error of its own.
    QCOMPARE(run(*session, [&] { session->GetSingleFile(); }), QStringLiteral("success: Transfer Aborted"));
    QVERIFY(static_cast<AbortingSink&>(sinkOf(*session)).aborted);
    settle(300);
    // One outcome: neither the interrupted download nor its closed data connection reports.
    QCOMPARE(sinkOf(*session).endings, QStringList{QStringLiteral("success: Transfer Aborted")});
    // Hidden entries are included, so a partial file left under a name that begins with a dot
    // would be found too.
    QCOMPARE(QDir(local.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(loggedOnAndWorking(*session));
}

// ---- scripted peer ---------------------------------------------------------------------------------------

void FtpManagementTest::commandsOnTheWire_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("ending");
    // The endings in this table are compared in full, not as a prefix as in freeCommands().
    QTest::newRow("make directory") << Op::MakeDir << QStringList() << "" << true
                                    << QList<QByteArray>{"MKD /pub/new dir"} << "success: Directory Created.";
    QTest::newRow("remove directory") << Op::RemoveDir << QStringList() << "" << true
                                      << QList<QByteArray>{"RMD /pub/new dir"} << "success: Empty Directory Removed.";
    QTest::newRow("mode of the last name")
        << Op::Chmod << QStringList{"first.txt", "last.txt"} << "" << true
        << QList<QByteArray>{"SITE CHMOD 644 last.txt"} << "success: Chmod Command Complete.";
    // A delete is preceded by the setup of a data connection and TYPE I, although no data travels
    // for it. The single rename below goes without both.
    QTest::newRow("delete, passive") << Op::DeleteOne << QStringList{"old.txt"} << "" << true
                                     << QList<QByteArray>{"PASV", "TYPE I", "DELE old.txt"}
                                     << "success: File has been deleted.";
    // The address and port behind PORT vary from run to run and are cut off before the comparison,
    // which leaves the bare verb.
    QTest::newRow("delete, active") << Op::DeleteOne << QStringList{"old.txt"} << "" << false
                                    << QList<QByteArray>{"PORT", "TYPE I", "DELE old.txt"}
                                    << "success: File has been deleted.";
    QTest::newRow("rename, new name added first")
        << Op::RenameOne << QStringList{"b.txt", "a.txt"} << "" << true << QList<QByteArray>{"RNFR a.txt", "RNTO b.txt"}
        << "success: File Rename Complete.";
    QTest::newRow("SITE") << Op::Site << QStringList() << "ZONE" << true << QList<QByteArray>{"SITE ZONE"}
                          << "success: FTP SITE command complete";
    QTest::newRow("SITE holding a password")
        << Op::Site << QStringList() << "PASSWD hunter2" << true << QList<QByteArray>{"SITE PASSWD hunter2"}
        << "success: FTP SITE command complete";
    // The peer answers ACCT with 202, which must count as success like any other 2xx reply.
    QTest::newRow("direct ACCT holding an account")
        << Op::Direct << QStringList() << "ACCT hunter2" << true << QList<QByteArray>{"ACCT hunter2"}
        << "success: FTP Direct Command complete";
    // Here the empty list is a real check: the peer must have received nothing, and still the
    // command ends in success.
    QTest::newRow("direct NOOP is answered locally") << Op::Direct << QStringList() << "NOOP" << true
                                                     << QList<QByteArray>{} << "success: FTP Direct Command complete";
    QTest::newRow("direct FORCENOOP sends NOOP") << Op::Direct << QStringList() << "FORCENOOP" << true
                                                 << QList<QByteArray>{"NOOP"} << "success: FTP Direct Command complete";
}

void FtpManagementTest::commandsOnTheWire()
{
    QFETCH(Op, op);
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    QFETCH(bool, passive);
    ScriptedPeer peer;
    // Returning true means the command was answered here; false leaves it to the peer itself, as
    // for PASV, TYPE and the logon. MKD is answered in two lines, "257-" and then "257 ", so the
    // client has to wait for the line with the blank before the reply is complete. mid(4) skips
    // "MKD " and quotes the path back.
    peer.script = [&peer](const QByteArray& command) {
        const QByteArray verb = command.split(' ').first();
        if (verb == "MKD")
            peer.reply("257-Made\r\n257 \"" + command.mid(4) + "\" created.\r\n");
        else if (verb == "RMD" || verb == "DELE" || verb == "RNTO")
            peer.reply("250 Done.\r\n");
        else if (verb == "RNFR")
            peer.reply("350 Ready.\r\n");
        else if (verb == "SITE")
            peer.reply("200 Done.\r\n");
        else if (verb == "ACCT")
            peer.reply("202 No account needed.\r\n");
        else
            return false;
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    session->PassiveMode = passive;
    session->ChmodMask = QStringLiteral("644");
    session->SetServerDirectoryPathName(QStringLiteral("/pub/new dir"));
    for (const QString& name : files)
        session->AddFileName(name);
    // Forgets the logon, so the expected lists begin with the first command the operation itself
    // sends.
    peer.commands.clear();
    m_window.log.clear();
    QTEST(run(*session, [&] { start(*session, op, text); }), "ending");
    settle(100);
    // QTEST compares with the data column of the given name, so the column needs no QFETCH of its
    // own.
    QTEST(withoutPortNumbers(peer.commands), "commands");
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(session->IsLoggedOn());
    // A free command that may hold a password or an account is logged as "PASS" or "ACCT".
    for (const QString& line : std::as_const(m_window.log))
        QVERIFY2(!line.contains(QLatin1String("hunter2")), qPrintable(line));
}

void FtpManagementTest::listSessionsOnTheWire_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("passive");
    QTest::addColumn<QString>("refused");   // a name the server refuses
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("ending");
    // Shared start of every row: a list session logs on and changes to the server directory before
    // it touches the first name.
    const QList<QByteArray> logon{"USER tester", "PASS secret", "FEAT", "CWD /pub"};
    // The list is worked from its end, so b.txt goes before a.txt, and the data connection setup
    // is repeated for each name.
    QTest::newRow("delete, passive") << Op::DeleteList << QStringList{"a.txt", "b.txt"} << true << ""
                                     << logon + QList<QByteArray>{"PASV",   "TYPE I",     "DELE b.txt", "PASV",
                                                                  "TYPE I", "DELE a.txt", "QUIT"}
                                     << "success: File has been deleted.";
    // The last two numbers of PORT are the high and low byte of the port: 121 * 256 + 34 = 31010,
    // then 121 * 256 + 24 = 31000. The session starts at the end of its range, so the second file
    // must wrap round to the beginning.
    QTest::newRow("delete, active from the range's end") << Op::DeleteList << QStringList{"a.txt", "b.txt"} << false
                                                         << "" << logon + QList<QByteArray>{"PORT 127,0,0,1,121,34",
                                                                                            "TYPE I",
                                                                                            "DELE b.txt",
                                                                                            "PORT 127,0,0,1,121,24",
                                                                                            "TYPE I",
                                                                                            "DELE a.txt",
                                                                                            "QUIT"}
                                                         << "success: File has been deleted.";
    // c.txt is deleted, b.txt is refused, and that is the end: a.txt is not tried, and no QUIT
    // follows an error.
    QTest::newRow("delete, one refused") << Op::DeleteList << QStringList{"a.txt", "b.txt", "c.txt"} << true << "b.txt"
                                         << logon + QList<QByteArray>{"PASV", "TYPE I", "DELE c.txt",
                                                                      "PASV", "TYPE I", "DELE b.txt"}
                                         << "error: Error: 550 No.";
    QTest::newRow("rename, pairs") << Op::RenameList << QStringList{"new1.txt", "old1.txt", "new2.txt", "old2.txt"}
                                   << true << ""
                                   << logon + QList<QByteArray>{"PASV",          "TYPE I",        "RNFR old2.txt",
                                                                "RNTO new2.txt", "PASV",          "TYPE I",
                                                                "RNFR old1.txt", "RNTO new1.txt", "QUIT"}
                                   << "success: File Rename Complete.";
    // Matching is by argument, so RNFR old2.txt is accepted and only RNTO new2.txt gets the 550.
    // The first pair is then left alone.
    QTest::newRow("rename, one refused") << Op::RenameList
                                         << QStringList{"new1.txt", "old1.txt", "new2.txt", "old2.txt"} << true
                                         << "new2.txt"
                                         << logon
                                                + QList<QByteArray>{"PASV", "TYPE I", "RNFR old2.txt", "RNTO new2.txt"}
                                         << "error: Error: 550 No.";
}

void FtpManagementTest::listSessionsOnTheWire()
{
    QFETCH(Op, op);
    QFETCH(QStringList, files);
    QFETCH(bool, passive);
    QFETCH(QString, refused);
    ScriptedPeer peer;
    peer.script = [&](const QByteArray& command) {
        const QByteArray verb = command.split(' ').first();
        // Skips the verb and one blank: "DELE b.txt" gives "b.txt". The test for an empty name is
        // needed because a command without argument, such as QUIT, also leaves an empty rest and
        // would be refused in every row that refuses nothing.
        if (!refused.isEmpty() && command.mid(verb.size() + 1) == refused.toLatin1())
            peer.reply("550 No.\r\n");
        else if (verb == "DELE" || verb == "RNTO")
            peer.reply("250 Done.\r\n");
        else if (verb == "RNFR")
            peer.reply("350 Ready.\r\n");
        else if (verb == "PORT")
            peer.reply("200 PORT command successful.\r\n");   // nobody connects: nothing travels
        else
            return false;
        return true;
    };
    QVERIFY(peer.listening());
    auto session = newSession(peer.port());
    session->PassiveMode = passive;
    session->SetDataPortRange(31000, 31010);
    // Set to the last port of the range so that the active row has to go past the end; set
    // anywhere else, the wrap would not be tested by two files.
    session->DataPort = 31010;
    session->SetServerDirectoryPathName(QStringLiteral("/pub"));
    for (const QString& name : files)
        session->AddFileName(name);
    QTEST(run(*session, [&] { start(*session, op); }), "ending");
    settle(100);
    QTEST(peer.commands, "commands");
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    // Holds for both outcomes: after the QUIT of a complete list and after a refusal, where no
    // QUIT was sent.
    QVERIFY(!session->IsLoggedOn());
}

void FtpManagementTest::refusedBeforeAnythingIsSent_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("ending");
    // %1 takes the number of names in the list, which the message must report.
    const QString pairs = QStringLiteral(
        "error: Error: The rename list must hold pairs of names (new name, then old name); it holds %1.");
    QTest::newRow("rename of one name") << Op::RenameOne << QStringList{"a.txt"} << "/pub"
                                        << "error: Error: A rename needs the new and the old name.";
    // Zero is an even number, so an empty list has to be refused by more than a check for complete
    // pairs.
    QTest::newRow("rename session, empty list") << Op::RenameList << QStringList() << "/pub" << pairs.arg(0);
    QTest::newRow("rename session, odd list")
        << Op::RenameList << QStringList{"n1", "o1", "n2"} << "/pub" << pairs.arg(3);
    // Both ways of deleting a tree must refuse the same paths with the same words, so each row
    // exists once for either; kind keeps the row names apart.
    for (const Op op : {Op::DeleteTree, Op::DeleteTreeSession}) {
        const QByteArray kind = op == Op::DeleteTree ? "tree delete" : "tree delete session";
        QTest::newRow(kind + ", no directory") << op << QStringList() << ""
                                               << "error: Error: No directory was named to delete.";
        QTest::newRow(kind + ", relative")
            << op << QStringList() << "pub/old"
            << "error: Error: The directory to delete must be named by its absolute path, not \"pub/old\".";
        QTest::newRow(kind + ", root") << op << QStringList() << "/"
                                       << "error: Error: The root directory is never deleted.";
        // Doubled slashes and single dots are dropped before the path is judged, so "//" and "/./"
        // are both recognised as the root.
        QTest::newRow(kind + ", root twice") << op << QStringList() << "//"
                                             << "error: Error: The root directory is never deleted.";
        QTest::newRow(kind + ", root with a dot") << op << QStringList() << "/./"
                                                  << "error: Error: The root directory is never deleted.";
        // A path with ".." is refused, not resolved: this one would otherwise come out as /etc.
        // The message quotes the path as it was given.
        QTest::newRow(kind + ", dot-dot")
            << op << QStringList() << "/pub/../etc"
            << "error: Error: The directory to delete must be named without \"..\", not \"/pub/../etc\".";
        QTest::newRow(kind + ", trailing dot-dot")
            << op << QStringList() << "/pub/old/.."
            << "error: Error: The directory to delete must be named without \"..\", not \"/pub/old/..\".";
    }
}

void FtpManagementTest::refusedBeforeAnythingIsSent()
{
    QFETCH(Op, op);
    QFETCH(QStringList, files);
    QFETCH(QString, directory);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    // A full session must not be connected beforehand, as the test shows that the refusal comes
    // before it even tries. The other operations get a session that is already logged on.
    auto session = isFullSession(op) ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(session);
    for (const QString& name : files)
        session->AddFileName(name);
    session->SetServerDirectoryPathName(directory);
    peer.commands.clear();
    QTEST(run(*session, [&] { start(*session, op); }), "ending");
    settle(200);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QCOMPARE(peer.commands, QList<QByteArray>());
    // A session was never connected; a logged-on one stays logged on.
    QCOMPARE(session->IsLoggedOn(), !isFullSession(op));
    // No control connection may exist on the peer's side either: the session gave up before
    // connecting, not just before its first command.
    if (isFullSession(op))
        QVERIFY(!peer.control);
}

void FtpManagementTest::treeDeleteOnTheWire_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("passive");
    QTest::newRow("logged on, passive") << false << true;
    QTest::newRow("session, active") << true << false;
}

void FtpManagementTest::treeDeleteOnTheWire()
{
    QFETCH(bool, session);
    QFETCH(bool, passive);
    // /t holds the files f1 and f2, the folder a (holding x) and the empty folder b, and a link.
    PeerTree tree;
    // "." and ".." are listed for some folders and not for others, and must be skipped where they
    // appear. The link's name is "up", without the arrow and target, and it is to be deleted as a
    // file and never entered.
    tree.listings = {{"/", folderLine("t")},
                     {"/t", folderLine(".") + folderLine("..") + fileLine("f1") + fileLine("f2") + folderLine("a")
                                + folderLine("b") + "lrwxrwxrwx 1 owner group 9 Mar 03 09:15 up -> ..\r\n"},
                     {"/t/a", fileLine("x")},
                     {"/t/b", folderLine(".") + folderLine("..")}};
    ScriptedPeer peer;
    tree.install(peer);
    QVERIFY(peer.listening());
    auto ftp = session ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(ftp);
    ftp->PassiveMode = passive;
    ftp->SetServerDirectoryPathName(QStringLiteral("/t"));
    peer.commands.clear();
    QCOMPARE(run(*ftp, [&] { session ? ftp->StartDeleteDir() : ftp->DeleteDir(); }),
             QStringLiteral("success: The directory has been deleted."));

    const QByteArray open = passive ? "PASV" : "PORT";
    QList<QByteArray> expected;
    if (session)
        expected << "USER tester"
                 << "PASS secret"
                 << "FEAT"
                 << "TYPE A";
    // Within a folder the files and links go first, from the end of the listing, then the
    // subfolders, also from the end: b before a. Each folder is entered with CWD and confirmed
    // with PWD before LIST -a. It is left with CDUP before its RMD, and another PWD confirms the
    // parent before the walk goes on; only after the top's own RMD is there nothing left to
    // confirm.
    expected << open << "CWD /t"
             << "PWD"
             << "LIST -a"
             << "DELE /t/up"
             << "DELE /t/f2"
             << "DELE /t/f1" << open << "CWD /t/b"
             << "PWD"
             << "LIST -a"
             << "CDUP"
             << "RMD /t/b"
             << "PWD" << open << "CWD /t/a"
             << "PWD"
             << "LIST -a"
             << "DELE /t/a/x"
             << "CDUP"
             << "RMD /t/a"
             << "PWD"
             << "CDUP"
             << "RMD /t";
    if (session)
        expected << "QUIT";
    QCOMPARE(withoutPortNumbers(peer.commands), expected);
    // The numbers were cut off for the comparison above, so they are checked here on the raw
    // commands: two data connections in a row may not use the same port.
    if (!passive) {
        QList<QByteArray> ports;
        for (const QByteArray& command : std::as_const(peer.commands)) {
            if (command.startsWith("PORT "))
                ports << command;
        }
        for (qsizetype i = 1; i < ports.size(); ++i)
            QVERIFY(ports.at(i) != ports.at(i - 1));
    }
    settle(100);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
}

void FtpManagementTest::treeDeleteStopsWherePathsStray_data()
{
    QTest::addColumn<QByteArray>("strayAfter");   // the command after which PWD answers wrongly
    QTest::addColumn<QByteArray>("reported");     // what PWD says then
    QTest::addColumn<QByteArray>("extra");        // an extra listing line of /t
    QTest::addColumn<bool>("listingLate");        // the listing arrives after its 226
    QTest::addColumn<QList<QByteArray>>("changes");
    QTest::addColumn<QString>("ending");
    // The control row: with honest replies this tree is deleted completely, so the shorter lists
    // below are due to the stray answer alone.
    QTest::newRow("all well") << QByteArray() << QByteArray() << QByteArray() << false
                              << QList<QByteArray>{"DELE /t/f", "DELE /t/s/x", "RMD /t/s", "RMD /t"}
                              << "success: The directory has been deleted.";
    QTest::newRow("listing after its final reply")
        << QByteArray() << QByteArray() << QByteArray() << true
        << QList<QByteArray>{"DELE /t/f", "DELE /t/s/x", "RMD /t/s", "RMD /t"}
        << "success: The directory has been deleted.";
    // /T and /t may be two directories on the server, so the comparison must respect case. Nothing
    // has been deleted yet, because the place is checked before the listing is read.
    QTest::newRow("top in other case")
        << QByteArray("CWD /t") << QByteArray("/T") << QByteArray() << false << QList<QByteArray>{}
        << "error: Error: The server reported the directory \"/T\" where \"/t\" was expected; "
           "nothing more is deleted.";
    QTest::newRow("top reported as the root")
        << QByteArray("CWD /t") << QByteArray("/") << QByteArray() << false << QList<QByteArray>{}
        << "error: Error: The server reported the directory \"/\" where \"/t\" was "
           "expected; nothing more is deleted.";
    // f is already gone at this point, since the files of /t are deleted before its subfolder is
    // entered.
    QTest::newRow("subdirectory elsewhere")
        << QByteArray("CWD /t/s") << QByteArray("/other") << QByteArray() << false << QList<QByteArray>{"DELE /t/f"}
        << "error: Error: The server reported the directory \"/other\" where \"/t/s\" was "
           "expected; nothing more is deleted.";
    // The server claims still to be in the folder just removed. The walk stops without sending RMD
    // /t.
    QTest::newRow("parent elsewhere after removing a subdirectory")
        << QByteArray("RMD /t/s") << QByteArray("/t/s") << QByteArray() << false
        << QList<QByteArray>{"DELE /t/f", "DELE /t/s/x", "RMD /t/s"}
        << "error: Error: The server reported the directory \"/t/s\" where \"/t\" was expected; nothing more is "
           "deleted.";
    // The bad name spoils the whole listing: f, a harmless name in the same folder, is not deleted
    // either.
    QTest::newRow("listed name reaching upward")
        << QByteArray() << QByteArray() << fileLine("../../etc/passwd") << false << QList<QByteArray>{}
        << "error: Error: The listing of \"/t\" names \"../../etc/passwd\", which is "
           "no plain name inside it; nothing more is deleted.";
    // As a folder entry ".." is normal and skipped, as treeDeleteOnTheWire() shows; listed as a
    // file it would be something to delete, so it stops the walk.
    QTest::newRow("listed dot-dot as a file")
        << QByteArray() << QByteArray() << fileLine("..") << false << QList<QByteArray>{}
        << "error: Error: The listing of \"/t\" names \"..\", which is no plain name "
           "inside it; nothing more is deleted.";
}

void FtpManagementTest::treeDeleteStopsWherePathsStray()
{
    PeerTree tree;
    QFETCH(QByteArray, extra);
    // The extra line goes to the end of the listing of /t; an empty one leaves the listing as it
    // is.
    tree.listings = {{"/", folderLine("t")}, {"/t", fileLine("f") + folderLine("s") + extra}, {"/t/s", fileLine("x")}};
    QFETCH(QByteArray, strayAfter);
    QFETCH(QByteArray, reported);
    QFETCH(bool, listingLate);
    tree.strayAfter = strayAfter;
    tree.reported = reported;
    tree.listingAfterReply = listingLate;
    ScriptedPeer peer;
    tree.install(peer);
    QVERIFY(peer.listening());
    auto ftp = loggedOn(peer.port());
    QVERIFY(ftp);
    ftp->SetServerDirectoryPathName(QStringLiteral("/t"));
    QTEST(run(*ftp, [&] { ftp->DeleteDir(); }), "ending");
    // The late listing needs a longer wait, so that anything it still sets off would be seen by
    // the checks below.
    settle(listingLate ? 600 : 100);
    QTEST(onlyChanges(peer.commands), "changes");
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    // Stopping on a stray path ends the delete, not the connection: the session stays logged on in
    // every row.
    QVERIFY(ftp->IsLoggedOn());
}

void FtpManagementTest::abortReplies_data()
{
    QTest::addColumn<QByteArray>("replies");
    QTest::addColumn<QString>("ending");
    // Both lines answer the one ABOR: the 426 for the transfer, the 226 for the command. Together
    // they must give a single success, not an error followed by a success.
    QTest::newRow("426, then 226") << QByteArray("426 Transfer aborted.\r\n226 ABOR command successful.\r\n")
                                   << "success: Transfer Aborted";
    // The text does not mention ABOR, so the outcome has to be taken from the reply code.
    QTest::newRow("226 without the word")
        << QByteArray("226 Closing data connection.\r\n") << "success: Transfer Aborted";
    QTest::newRow("225, nothing to stop") << QByteArray("225 No transfer to abort.\r\n") << "success: Transfer Aborted";
    QTest::newRow("refused") << QByteArray("502 Not here.\r\n") << "error: Error: 502 Not here.";
}

void FtpManagementTest::abortReplies()
{
    QFETCH(QByteArray, replies);
    ScriptedPeer peer;
    peer.script = [&](const QByteArray& command) {
        if (command != "ABOR")
            return false;
        peer.reply(replies);
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    peer.commands.clear();
    QTEST(run(*session, [&] { session->AbortTransfer(); }), "ending");
    // Leaves time for a further reply line to be misread as another ending, or for a further
    // command to be sent, before both are ruled out.
    settle(200);
    QCOMPARE(peer.commands, QList<QByteArray>{"ABOR"});
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(session->IsLoggedOn());
}

// Supplies main() with the application object whose event loop the sockets and timers need. The
// moc file is included below it because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(FtpManagementTest)
#include "tst_ftp_management.moc"
