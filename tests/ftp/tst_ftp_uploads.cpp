// The FTP client's uploads: one file, a resumed file, queued files in a session of their own and a
// local folder tree (on a logged-on session and in a session of its own). Against a writable
// pyftpdlib account on 127.0.0.1 (plain and explicit TLS, passive and active), compared byte for byte
// on the server's side, and the scripted peer for replies pyftpdlib never sends.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"

#include <QDir>
#include <QDirIterator>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#ifdef __linux__
#include <dirent.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#endif

using namespace FtpTest;

namespace {

// A name for server folders that is new for each test row.
QString rowFolder(const char* prefix)
{
    static int counter = 0;
    return QLatin1String(prefix) + QString::number(++counter);
}

// Lets the upload read the local tree as an ordinary user does. Root reads every file whatever
// its mode, so under root the thread's file-system identity becomes "nobody" while this stands:
// Linux keeps that identity per thread, and the upload reads its files on this one. Under any
// other user nothing changes.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
#ifdef __linux__
        if (const passwd* user = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr) {
            ::setfsgid(user->pw_gid);
            ::setfsuid(user->pw_uid);
            m_switched = true;
            m_taken = ::setfsuid(uid_t(-1)) == int(user->pw_uid);   // -1 changes nothing and tells the identity
        }
#endif
    }
    ~AsOrdinaryUser()
    {
#ifdef __linux__
        if (m_switched) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
#endif
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    // Gives the tree at folder to that user; false, with the reason, when it cannot read there.
    static bool handOver(const QString& folder, QString* why)
    {
        if (::geteuid() != 0)
            return true;
#ifdef __linux__
        const passwd* user = ::getpwnam("nobody");
        if (!user) {
            *why = QStringLiteral("running as root, and there is no user \"nobody\" to read as");
            return false;
        }
        const uid_t uid = user->pw_uid;
        const gid_t gid = user->pw_gid;
        QStringList entries{folder};
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next();
        for (const QString& entry : std::as_const(entries)) {
            if (::lchown(QFile::encodeName(entry).constData(), uid, gid) != 0) {
                *why = QStringLiteral("cannot hand ") + entry + QStringLiteral(" to \"nobody\"");
                return false;
            }
        }
        const AsOrdinaryUser reader;
        if (!reader.m_taken) {
            *why = QStringLiteral("running as root without the right to read as \"nobody\"");
            return false;
        }
        DIR* top = ::opendir(QFile::encodeName(folder).constData());
        if (!top) {
            *why = QStringLiteral("running as root, and \"nobody\" cannot reach ") + folder;
            return false;
        }
        ::closedir(top);
        return true;
#else
        *why = QStringLiteral("running as root, where every file can be read");
        return false;
#endif
    }

private:
    bool m_switched = false;
    bool m_taken = false;   // the identity is that user's now
};

// Takes every right to the items away (a file cannot be read, a folder neither listed nor
// entered) and gives them back at the end, so that the test's folder can be removed.
class Unreadable {
public:
    explicit Unreadable(const QStringList& paths) : m_paths(paths)
    {
        for (const QString& path : paths)
            ::chmod(QFile::encodeName(path).constData(), 0);
    }
    ~Unreadable()
    {
        for (const QString& path : std::as_const(m_paths))
            ::chmod(QFile::encodeName(path).constData(), 0700);
    }
    Unreadable(const Unreadable&) = delete;
    Unreadable& operator=(const Unreadable&) = delete;

private:
    QStringList m_paths;
};

// Keeps every transfer figure as well as the endings.
class ProgressSink : public RecordingSink {
public:
    using RecordingSink::RecordingSink;
    void Progress_FTP(qint64 bytes) override { figures << bytes; }
    QList<qint64> figures;
};

// Runs the test's own step when the upload reports a status text: a seam between two of its files.
class StatusHookSink : public RecordingSink {
public:
    using RecordingSink::RecordingSink;
    void Status_FTP(const QString& text) override
    {
        RecordingSink::Status_FTP(text);
        if (onStatus)
            onStatus(text);
    }
    std::function<void(const QString&)> onStatus;
};

// Makes a character device like /dev/zero at path (one that never ends when read); false where
// this process may not make devices.
bool makeEndlessDevice(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

// Binds the device /dev/zero over files, the way a device can stand where its folder lists a
// plain file, and takes the binds away at the end. The binds are made in a mount namespace of
// the test's own thread, kept from every other process.
class BoundDevices {
public:
    BoundDevices() = default;
    ~BoundDevices()
    {
#ifdef __linux__
        for (const QString& path : std::as_const(m_paths))
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
#endif
    }
    BoundDevices(const BoundDevices&) = delete;
    BoundDevices& operator=(const BoundDevices&) = delete;

    // False, with the reason, where binds cannot be made here.
    static bool possible(QString* why)
    {
#ifdef __linux__
        static const bool own = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
                                && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!own)
            *why = QStringLiteral("binding a device over a file needs root and a mount namespace of its own");
        return own;
#else
        *why = QStringLiteral("binding a device over a file is tried on Linux only");
        return false;
#endif
    }

    bool bind(const QString& path)
    {
#ifdef __linux__
        if (::mount("/dev/zero", QFile::encodeName(path).constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_paths << path;
        return true;
#else
        Q_UNUSED(path);
        return false;
#endif
    }

private:
    QStringList m_paths;
};

}   // namespace

class FtpUploadsTest : public ServerTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // pyftpdlib
    void singleUpload_data() { addModeRows(); }
    void singleUpload();
    void uploadInPieces_data();
    void uploadInPieces();
    void localFileThatCannotBeSent_data();
    void localFileThatCannotBeSent();
    void restartedUpload_data() { addModeRows(); }
    void restartedUpload();
    void multiFileSession_data() { addModeRows(); }
    void multiFileSession();
    void treeUpload_data() { addModeRows(true); }
    void treeUpload();
    void unreadableEntriesAreLeftOut_data() { addModeRows(true); }
    void unreadableEntriesAreLeftOut();
    void entriesThatCannotBeSentAreSkipped_data();
    void entriesThatCannotBeSentAreSkipped();
    void treeUploadOfAFolderItCannotSend_data();
    void treeUploadOfAFolderItCannotSend();

    // scripted peer
    void sizeReplies_data();
    void sizeReplies();
    void storeReplies_data();
    void storeReplies();
    void uploadWaitsForTheServer();
    void treeUploadOnTheWire_data();
    void treeUploadOnTheWire();
    void queuedNamesArePlainNames_data();
    void queuedNamesArePlainNames();
    void localWalkEntries();

private:
    QString onServer(const QString& path) const { return m_root + QLatin1Char('/') + path; }
    // The local tree the tree uploads send, and what of it reaches the server.
    void makeLocalTree(const QString& folder);
    QMap<QString, QByteArray> sendableTree(const QString& folder) const;
    // A client set to upload the local folder `site` to the server's /folder: a new session, or
    // a logged-on one standing in that folder already. Null when it could not get there.
    std::unique_ptr<FTPSessionClass> treeUploader(bool tls, bool passive, bool session, const QString& folder,
                                                  const QString& site);

    QByteArray m_big;
};

void FtpUploadsTest::initTestCase()
{
    m_big = randomBytes(900 * 1024 + 3, 30);
    QString error;
    QVERIFY2(startServers(true, &error), qPrintable(error));
}

void FtpUploadsTest::cleanupTestCase() { stopServers(); }

void FtpUploadsTest::init() { resetState(); }

void FtpUploadsTest::makeLocalTree(const QString& folder)
{
    // Nested folders, an empty folder, an empty file, names that look like markers of a walk, and
    // what no upload may follow: a link back up (a loop), a link to a file outside, a pipe.
    for (const char* sub : {"empty", "nested/deeper", "UP", "up"})
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub)));
    const QList<std::pair<const char*, QByteArray>> files{
        {"index.html", m_big},
        {"zero.txt", QByteArray()},
        {"*star.txt", "star"},
        {"UP/inside.txt", "in UP"},
        {"up/inside.txt", "in up"},
        {"nested/n.txt", "nested"},
        {"nested/deeper/deep.bin", randomBytes(7000, 31)},
    };
    for (const auto& [name, bytes] : files)
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), bytes));
    QVERIFY(QFile::link(QStringLiteral(".."), folder + QStringLiteral("/nested/loop")));
    QVERIFY(writeFile(m_work.filePath(QStringLiteral("outside.txt")), "outside"));
    QVERIFY(QFile::link(m_work.filePath(QStringLiteral("outside.txt")), folder + QStringLiteral("/outside.txt")));
    QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe")).constData(), 0600), 0);
}

QMap<QString, QByteArray> FtpUploadsTest::sendableTree(const QString& folder) const
{
    QMap<QString, QByteArray> tree = treeOf(folder);
    for (const char* left : {"nested/loop", "outside.txt", "pipe"})
        tree.remove(QLatin1String(left));
    return tree;
}

// ---- pyftpdlib -----------------------------------------------------------------------------------

void FtpUploadsTest::singleUpload()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.bin")), m_big));
    QVERIFY(writeFile(local.filePath(QStringLiteral("empty.bin")), QByteArray()));
    const QString folder = rowFolder("single");
    QVERIFY(QDir().mkpath(onServer(folder)));
    QVERIFY(writeFile(onServer(folder + QStringLiteral("/fw.bin")), "an older copy, longer than nothing"));

    auto session = loggedOn(portFor(tls), tls);
    QVERIFY(session);
    session->PassiveMode = passive;
    session->SetServerDirectoryPathName(QLatin1Char('/') + folder);
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    // Two uploads on the session: a large file over an older copy, then an empty file.
    for (const char* name : {"fw.bin", "empty.bin"}) {
        session->AddFileName(QLatin1String(name));
        QCOMPARE(run(*session, [&] { session->PutSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
        const QByteArray got = fileBytes(onServer(folder + QLatin1Char('/') + QLatin1String(name)));
        const QByteArray want = fileBytes(local.filePath(QLatin1String(name)));
        QVERIFY2(got == want, name);
    }
    settle(50);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(session->IsLoggedOn());
}

void FtpUploadsTest::uploadInPieces_data()
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<qint64>("piece");   // SendBufferSize; 0: as a new session has it
    QTest::addColumn<int>("size");
    const int usual = int(FTPSessionClass::DefaultSendBufferSize);
    for (const bool tls : {false, true}) {
        const char* mode = tls ? "TLS" : "plain";
        QTest::addRow("%s, usual pieces and a part", mode) << tls << qint64(0) << 5 * usual + 17;
        QTest::addRow("%s, exactly eight pieces", mode) << tls << qint64(4096) << 8 * 4096;
        QTest::addRow("%s, a byte short of one piece", mode) << tls << qint64(4096) << 4095;
        QTest::addRow("%s, a byte over one piece", mode) << tls << qint64(4096) << 4097;
        QTest::addRow("%s, pieces of one byte", mode) << tls << qint64(1) << 300;
    }
}

void FtpUploadsTest::uploadInPieces()
{
    QFETCH(bool, tls);
    QFETCH(qint64, piece);
    QFETCH(int, size);
    QTemporaryDir local;
    const QByteArray content = randomBytes(size, quint32(size));
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.bin")), content));
    const QString folder = rowFolder("pieces");
    QVERIFY(QDir().mkpath(onServer(folder)));

    auto session = loggedOn(portFor(tls), tls);
    QVERIFY(session);
    auto* sink = new ProgressSink(session.get());
    session->FTPStatusInstance.reset(sink);
    if (piece > 0)
        session->SendBufferSize = piece;
    const qint64 step = session->SendBufferSize;
    session->SetServerDirectoryPathName(QLatin1Char('/') + folder);
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("fw.bin"));
    QCOMPARE(run(*session, [&] { session->PutSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
    QVERIFY(fileBytes(onServer(folder + QStringLiteral("/fw.bin"))) == content);
    // The file went out a piece at a time, every byte counted once.
    QVERIFY(!sink->figures.isEmpty());
    qint64 before = 0;
    for (const qint64 figure : sink->figures) {
        QVERIFY2(figure >= before && figure - before <= step, qPrintable(QString::number(figure)));
        before = figure;
    }
    QCOMPARE(before, qint64(size));
}

void FtpUploadsTest::localFileThatCannotBeSent_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localItem");   // what stands locally under the name
    QTest::addColumn<QString>("ending");
    QTest::newRow("missing") << false << "keep.bin"
                             << ""
                             << "error: Cannot Find File: keep.bin";
    QTest::newRow("a folder") << false << "keep.bin"
                              << "folder"
                              << "error: Cannot Find File: keep.bin";
    QTest::newRow("a pipe") << false << "keep.bin"
                            << "pipe"
                            << "error: Cannot open file: keep.bin";
    QTest::newRow("an endless device") << false << "keep.bin"
                                       << "device"
                                       << "error: Cannot open file: keep.bin";
    QTest::newRow("missing, restarted") << true << "keep.bin"
                                        << ""
                                        << "error: Cannot Find File: keep.bin";
}

void FtpUploadsTest::localFileThatCannotBeSent()
{
    QFETCH(bool, restart);
    QFETCH(QString, name);
    QFETCH(QString, localItem);
    QTemporaryDir local;
    const QString path = local.filePath(name);
    if (localItem == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else if (localItem == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (localItem == QLatin1String("file"))
        QVERIFY(writeFile(path, "local"));
    else if (localItem == QLatin1String("device") && !makeEndlessDevice(path))
        QSKIP("this process may not make a device node");
    const QString folder = rowFolder("keep");
    QVERIFY(QDir().mkpath(onServer(folder)));
    QVERIFY(writeFile(onServer(folder + QStringLiteral("/keep.bin")), "the server's copy"));

    auto session = loggedOn(portFor(false));
    QVERIFY(session);
    session->SetServerDirectoryPathName(QLatin1Char('/') + folder);
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(name);
    m_window.log.clear();
    QTEST(run(*session, [&] { restart ? session->RestartPutSingleFile() : session->PutSingleFile(); }), "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    // The server was asked for nothing but the transfer type, and its copy is as it was.
    for (const char* command : {"PASV", "SIZE", "STOR"})
        QVERIFY2(
            !m_window.log.contains(QLatin1String(command))
                && std::none_of(m_window.log.begin(), m_window.log.end(),
                                [command](const QString& line) { return line.startsWith(QLatin1String(command)); }),
            command);
    QCOMPARE(fileBytes(onServer(folder + QStringLiteral("/keep.bin"))), QByteArray("the server's copy"));
    QVERIFY(session->IsLoggedOn());
}

void FtpUploadsTest::restartedUpload()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.bin")), m_big));
    for (const int have : {400003, 0}) {
        const QString folder = rowFolder("restart");
        QVERIFY(QDir().mkpath(onServer(folder)));
        QVERIFY(writeFile(onServer(folder + QStringLiteral("/fw.bin")), m_big.left(have)));
        auto session = loggedOn(portFor(tls), tls);
        QVERIFY(session);
        session->PassiveMode = passive;
        session->FTPTransferType = QStringLiteral("A");   // a resumed upload counts bytes all the same
        session->SetServerDirectoryPathName(QLatin1Char('/') + folder);
        QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
        session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
        session->AddFileName(QStringLiteral("fw.bin"));
        m_window.log.clear();
        QCOMPARE(run(*session, [&] { session->RestartPutSingleFile(); }),
                 QStringLiteral("success: File Transfer Complete."));
        QCOMPARE(session->RestartByteCount, qint64(have));
        QVERIFY(m_window.log.contains(QStringLiteral("TYPE I")));
        QVERIFY(m_window.log.contains(QStringLiteral("REST ") + QString::number(have)));
        QVERIFY(fileBytes(onServer(folder + QStringLiteral("/fw.bin"))) == m_big);
    }
}

void FtpUploadsTest::multiFileSession()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QTemporaryDir local;
    const QStringList names{"a.txt", "big.bin", "zero.bin", "Twin.txt", "twin.txt"};
    QVERIFY(writeFile(local.filePath(QStringLiteral("a.txt")), "alpha\r\n"));
    QVERIFY(writeFile(local.filePath(QStringLiteral("big.bin")), m_big));
    QVERIFY(writeFile(local.filePath(QStringLiteral("zero.bin")), QByteArray()));
    QVERIFY(writeFile(local.filePath(QStringLiteral("Twin.txt")), "upper"));
    QVERIFY(writeFile(local.filePath(QStringLiteral("twin.txt")), "lower"));
    const QString folder = rowFolder("multi");
    QVERIFY(QDir().mkpath(onServer(folder)));

    auto session = newSession(portFor(tls), tls);
    session->PassiveMode = passive;
    session->SetServerDirectoryPathName(QLatin1Char('/') + folder);
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    for (const QString& name : names)
        session->AddFileName(name);
    QCOMPARE(run(*session, [&] { session->StartPutFile(); }), QStringLiteral("success: File Transfer Complete."));
    QCOMPARE(treeOf(onServer(folder)), treeOf(local.path()));
    QCOMPARE(session->GetFileCount(), qint64(-1));
    QVERIFY(!session->IsLoggedOn());
    QCOMPARE(m_window.log.count(QStringLiteral("TYPE I")), 1);   // once per session
    settle(50);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

std::unique_ptr<FTPSessionClass> FtpUploadsTest::treeUploader(bool tls, bool passive, bool session,
                                                              const QString& folder, const QString& site)
{
    auto ftp = session ? newSession(portFor(tls), tls) : loggedOn(portFor(tls), tls);
    if (!ftp)
        return nullptr;
    ftp->PassiveMode = passive;
    ftp->SetServerDirectoryPathName(QLatin1Char('/') + folder);
    if (!session) {
        const QString changed = run(*ftp, [&] { ftp->ChangeDir(); });
        if (changed != QLatin1String("success: Directory Change Complete.")) {
            qWarning("changing to /%s: %s", qPrintable(folder), qPrintable(changed));
            return nullptr;
        }
    }
    ftp->SetLocalDirectoryPathName(site + QLatin1Char('/'));
    return ftp;
}

void FtpUploadsTest::treeUpload()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, session);
    QTemporaryDir local;
    const QString site = local.filePath(QStringLiteral("site"));
    makeLocalTree(site);
    const QString folder = rowFolder("tree");
    if (!session) {
        // The logged-on upload sends into the working directory; one folder is there already.
        QVERIFY(QDir().mkpath(onServer(folder + QStringLiteral("/nested"))));
    }

    auto ftp = treeUploader(tls, passive, session, folder, site);
    QVERIFY(ftp);
    m_window.lines.clear();
    Globals::m_Verbose = false;
    const QString ending = run(*ftp, [&] { session ? ftp->StartPutDir() : ftp->PutDir(); });
    Globals::m_Verbose = true;
    // The ending says that entries were left out, and the log names each, also without verbose
    // logging.
    QCOMPARE(ending, QStringLiteral("success: Directory Transfer Complete. Skipped 3 entries."));
    QCOMPARE(treeOf(onServer(folder)), sendableTree(site));
    settle(50);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    const QString log = m_window.lines.join(QLatin1Char('\n'));
    for (const char* left : {"nested/loop", "outside.txt", "pipe"})
        QVERIFY2(log.contains(QStringLiteral("Skipped \"") + site + QLatin1Char('/') + QLatin1String(left)), left);
    QVERIFY(log.contains(QStringLiteral("Directory Transfer Complete. Skipped 3 entries.")));

    if (session) {
        QVERIFY(!ftp->IsLoggedOn());
    } else {
        // The session stands where the upload started.
        m_window.lines.clear();
        QCOMPARE(run(*ftp, [&] { ftp->GetWorkingDir(); }),
                 QStringLiteral("success: The working directory has been transferred."));
        QVERIFY(m_window.lines.join('\n').contains(QStringLiteral("257 \"/") + folder + QLatin1Char('"')));
    }
}

void FtpUploadsTest::unreadableEntriesAreLeftOut()
{
    QFETCH(bool, tls);
    QFETCH(bool, passive);
    QFETCH(bool, session);
    // None of these can be read: a file that sorts first, a folder with a file in it, and a file
    // a level down. The rest of the tree goes.
    QTemporaryDir local;
    const QString site = local.filePath(QStringLiteral("site"));
    for (const char* sub : {"locked", "nested"})
        QVERIFY(QDir().mkpath(site + QLatin1Char('/') + QLatin1String(sub)));
    const QList<std::pair<const char*, QByteArray>> files{
        {"a-unreadable.txt", "closed"},      {"b.txt", "b"}, {"locked/inside.txt", "inside"}, {"nested/n.txt", "n"},
        {"nested/unreadable.bin", "closed"}, {"z.txt", "z"},
    };
    for (const auto& [name, bytes] : files)
        QVERIFY(writeFile(site + QLatin1Char('/') + QLatin1String(name), bytes));
    QString why;
    if (!AsOrdinaryUser::handOver(local.path(), &why))
        QSKIP(qPrintable(why));
    const QStringList left{"a-unreadable.txt", "locked", "nested/unreadable.bin"};
    QStringList paths;
    for (const QString& name : left)
        paths << site + QLatin1Char('/') + name;
    const Unreadable closed(paths);

    const QString folder = rowFolder("unreadable");
    if (!session)
        QVERIFY(QDir().mkpath(onServer(folder)));
    auto ftp = treeUploader(tls, passive, session, folder, site);
    QVERIFY(ftp);
    m_window.log.clear();
    Globals::m_Verbose = false;
    QString ending;
    {
        const AsOrdinaryUser reader;
        ending = run(*ftp, [&] { session ? ftp->StartPutDir() : ftp->PutDir(); });
    }
    Globals::m_Verbose = true;

    // Each is named with its reason at the usual log level and counted in the ending; nothing
    // of them reaches the server, all else does.
    QCOMPARE(ending, QStringLiteral("success: Directory Transfer Complete. Skipped 3 entries."));
    const QMap<QString, QByteArray> sent{{"b.txt", "b"}, {"nested", "<folder>"}, {"nested/n.txt", "n"}, {"z.txt", "z"}};
    QCOMPARE(treeOf(onServer(folder)), sent);
    for (const QString& path : std::as_const(paths)) {
        const QString kind = QFileInfo(path).isDir() ? QStringLiteral("folder") : QStringLiteral("file");
        const QString notice = QStringLiteral("Skipped \"%1\": a %2 that cannot be read.").arg(path, kind);
        QVERIFY2(m_window.log.count(notice) == 1, qPrintable(notice));
    }
    QVERIFY(m_window.log.contains(QStringLiteral("Directory Transfer Complete. Skipped 3 entries.")));
    settle(50);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
}

void FtpUploadsTest::entriesThatCannotBeSentAreSkipped_data()
{
    QTest::addColumn<bool>("session");
    // What becomes of each victim: "pipe", "device", "bound" (a device bound over it), "removed",
    // "folder", "link" (to a file outside the tree) or "unreadable".
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("atTurn");   // false: so before the walk; true: made so once the first file is sent
    QTest::addColumn<QString>("reason");
    const QString special = QStringLiteral("a special file (a device, a pipe or a socket)");
    const struct {
        const char* name;
        const char* change;
        bool atTurn;
        QString reason;
    } kinds[] = {
        {"a pipe in the tree", "pipe", false, special},
        {"a device in the tree", "device", false, special},
        {"a device bound over it in the tree", "bound", false, special},
        {"a pipe in its place at its turn", "pipe", true, special},
        {"a device in its place at its turn", "device", true, special},
        {"removed before its turn", "removed", true, QStringLiteral("it no longer exists")},
        {"a folder in its place at its turn", "folder", true, QStringLiteral("it is a folder now, no longer a file")},
        {"a link out of the tree in its place at its turn", "link", true,
         QStringLiteral("a symbolic link, which the upload does not follow")},
        {"unreadable at its turn", "unreadable", true, QStringLiteral("a file that cannot be read")},
    };
    for (const bool session : {false, true}) {
        for (const auto& kind : kinds) {
            QTest::addRow("%s, %s", session ? "session" : "logged on", kind.name)
                << session << QString::fromLatin1(kind.change) << kind.atTurn << kind.reason;
        }
    }
}

void FtpUploadsTest::entriesThatCannotBeSentAreSkipped()
{
    QFETCH(bool, session);
    QFETCH(QString, change);
    QFETCH(bool, atTurn);
    QFETCH(QString, reason);
    // Two victims side by side before a folder, and the tree's last file; a.txt goes first.
    QTemporaryDir local;
    const QString site = local.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/sub")));
    for (const char* name : {"a.txt", "b1.txt", "b2.txt", "sub/c.txt", "z.txt"})
        QVERIFY(writeFile(site + QLatin1Char('/') + QLatin1String(name), QByteArray(name).left(1)));
    const QStringList victims{site + QStringLiteral("/b1.txt"), site + QStringLiteral("/b2.txt"),
                              site + QStringLiteral("/z.txt")};
    // What takes a victim's place does so by a rename, made beforehand: making a device needs
    // rights that reading as an ordinary user gives up.
    QVERIFY(writeFile(local.filePath(QStringLiteral("outside.txt")), "outside"));
    QStringList spares;
    for (int i = 0; i < victims.size(); ++i) {
        const QString spare = local.filePath(QStringLiteral("spare%1").arg(i));
        if (change == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(spare).constData(), 0600), 0);
        else if (change == QLatin1String("device") && !makeEndlessDevice(spare))
            QSKIP("this process may not make a device node");
        else if (change == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(spare));
        else if (change == QLatin1String("link"))
            QVERIFY(QFile::link(local.filePath(QStringLiteral("outside.txt")), spare));
        spares << spare;
    }
    const bool unreadable = change == QLatin1String("unreadable");
    QString why;
    if (unreadable && !AsOrdinaryUser::handOver(local.path(), &why))
        QSKIP(qPrintable(why));
    const bool bound = change == QLatin1String("bound");
    if (bound && !BoundDevices::possible(&why))
        QSKIP(qPrintable(why));
    BoundDevices devices;
    const auto spoil = [&] {
        for (int i = 0; i < victims.size(); ++i) {
            const QByteArray victim = QFile::encodeName(victims[i]);
            if (change == QLatin1String("removed")) {
                QFile::remove(victims[i]);
            } else if (bound) {
                QVERIFY(devices.bind(victims[i]));
            } else if (unreadable) {
                ::chmod(victim.constData(), 0);
            } else {
                if (change == QLatin1String("folder"))
                    QFile::remove(victims[i]);   // a folder is renamed over nothing else
                QCOMPARE(::rename(QFile::encodeName(spares[i]).constData(), victim.constData()), 0);
            }
        }
    };
    if (!atTurn)
        spoil();

    const QString folder = rowFolder("turn");
    if (!session)
        QVERIFY(QDir().mkpath(onServer(folder)));
    auto ftp = treeUploader(false, true, session, folder, site);
    QVERIFY(ftp);
    auto* sink = new StatusHookSink(ftp.get());
    ftp->FTPStatusInstance.reset(sink);
    bool spoiled = !atTurn;
    sink->onStatus = [&](const QString& text) {
        if (!spoiled && text == QLatin1String("Send file a.txt")) {
            spoiled = true;
            spoil();
        }
    };
    m_window.log.clear();
    Globals::m_Verbose = false;
    QString ending;
    {
        std::optional<AsOrdinaryUser> reader;
        if (unreadable)
            reader.emplace();
        ending = run(*ftp, [&] { session ? ftp->StartPutDir() : ftp->PutDir(); });
    }
    Globals::m_Verbose = true;

    // Each victim is named with its reason at the usual log level and counted; the rest arrives.
    QVERIFY(spoiled);
    QCOMPARE(ending, QStringLiteral("success: Directory Transfer Complete. Skipped 3 entries."));
    const QMap<QString, QByteArray> sent{{"a.txt", "a"}, {"sub", "<folder>"}, {"sub/c.txt", "s"}};
    QCOMPARE(treeOf(onServer(folder)), sent);
    for (const QString& victim : victims) {
        const QString notice = QStringLiteral("Skipped \"%1\": %2.").arg(victim, reason);
        QVERIFY2(m_window.log.count(notice) == 1, qPrintable(notice));
    }
    settle(50);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
}

void FtpUploadsTest::treeUploadOfAFolderItCannotSend_data()
{
    QTest::addColumn<bool>("readable");   // false: the folder is there but cannot be read
    QTest::addColumn<QString>("ending");
    QTest::newRow("missing") << true << "error: Cannot find this path: %1";
    QTest::newRow("unreadable") << false << "error: Cannot read this folder: %1";
}

void FtpUploadsTest::treeUploadOfAFolderItCannotSend()
{
    QFETCH(bool, readable);
    QFETCH(QString, ending);
    QTemporaryDir local;
    const QString top = local.filePath(readable ? QStringLiteral("missing/") : QStringLiteral("site/"));
    if (!readable) {
        QVERIFY(QDir().mkpath(top));
        QVERIFY(writeFile(top + QStringLiteral("f.txt"), "f"));
        QString why;
        if (!AsOrdinaryUser::handOver(local.path(), &why))
            QSKIP(qPrintable(why));
    }
    const Unreadable closed(readable ? QStringList() : QStringList{top});
    std::optional<AsOrdinaryUser> reader;
    if (!readable)
        reader.emplace();
    ending = ending.arg(top);

    auto logged = loggedOn(portFor(false));
    QVERIFY(logged);
    logged->SetLocalDirectoryPathName(top);
    m_window.log.clear();
    QCOMPARE(run(*logged, [&] { logged->PutDir(); }), ending);
    // The session, before anything was sent, is in step for the next operation.
    QVERIFY(!m_window.log.contains(QStringLiteral("TYPE I")));
    QCOMPARE(run(*logged, [&] { logged->GetWorkingDir(); }),
             QStringLiteral("success: The working directory has been transferred."));

    // The session form finds out before it connects.
    auto session = newSession(portFor(false));
    session->SetLocalDirectoryPathName(top);
    m_window.log.clear();
    QCOMPARE(run(*session, [&] { session->StartPutDir(); }), ending);
    settle(300);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(!m_window.log.join('\n').contains(QStringLiteral("USER")));
}

// ---- Scripted peer -------------------------------------------------------------------------------

void FtpUploadsTest::sizeReplies_data()
{
    QTest::addColumn<QByteArray>("sizeReply");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QByteArray>("sent");   // what the data connection carried
    QTest::newRow("213 4") << QByteArray("213 4") << "success: File Transfer Complete." << QByteArray("456789");
    QTest::newRow("213 0") << QByteArray("213 0") << "success: File Transfer Complete." << QByteArray("0123456789");
    QTest::newRow("213 10, nothing left") << QByteArray("213 10") << "success: File Transfer Complete." << QByteArray();
    QTest::newRow("blanks around the number")
        << QByteArray("213  4 ") << "success: File Transfer Complete." << QByteArray("456789");
    QTest::newRow("213 alone") << QByteArray("213") << "error: Error: The size of the server's file cannot be read: 213"
                               << QByteArray();
    QTest::newRow("a further word") << QByteArray("213 4 bytes")
                                    << "error: Error: The size of the server's file cannot be read: 213 4 bytes"
                                    << QByteArray();
    QTest::newRow("not a number") << QByteArray("213 4x")
                                  << "error: Error: The size of the server's file cannot be read: 213 4x"
                                  << QByteArray();
    QTest::newRow("control bytes") << QByteArray("213 4\x07\r5")
                                   << "error: Error: The size of the server's file cannot be read: 213 4\uFFFD\uFFFD5"
                                   << QByteArray();
    QTest::newRow("larger than the local file")
        << QByteArray("213 11") << "error: Error: The server's file is larger than the local file fw.bin."
        << QByteArray();
    QTest::newRow("no such file") << QByteArray("550 No such file.") << "error: Error: 550 No such file."
                                  << QByteArray();
}

void FtpUploadsTest::sizeReplies()
{
    QFETCH(QByteArray, sizeReply);
    QFETCH(QString, ending);
    ScriptedPeer peer;
    peer.script = [&](const QByteArray& command) {
        if (command.startsWith("SIZE "))
            peer.reply(sizeReply + "\r\n");
        else if (command.startsWith("REST "))
            peer.reply("350 Restarting.\r\n");
        else if (command.startsWith("STOR "))
            peer.receive();
        else
            return false;
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    QTemporaryDir local;
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.bin")), "0123456789"));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("fw.bin"));
    QTEST(run(*session, [&] { session->RestartPutSingleFile(); }), "ending");
    settle(200);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    const bool stored = ending.startsWith(QLatin1String("success"));
    QCOMPARE(peer.commands.contains("STOR fw.bin"), stored);
    QTEST(peer.uploads.value(0), "sent");
    if (stored)
        QVERIFY(peer.commands.contains("REST " + sizeReply.mid(4).trimmed()));
}

void FtpUploadsTest::storeReplies_data()
{
    QTest::addColumn<QByteArray>("reply");   // to "STOR"; empty: the peer receives the file
    QTest::addColumn<QString>("ending");
    QTest::newRow("150, 226") << QByteArray() << "success: File Transfer Complete.";
    QTest::newRow("refused") << QByteArray("553 Not allowed.\r\n") << "error: Error: 553 Not allowed.";
    QTest::newRow("226 before the data") << QByteArray(
        "150 Go.\r\n226 Done.\r\n") << "error: Error: The server ended the transfer before the whole file was sent.";
}

void FtpUploadsTest::storeReplies()
{
    QFETCH(QByteArray, reply);
    ScriptedPeer peer;
    peer.script = [&](const QByteArray& command) {
        if (!command.startsWith("STOR "))
            return false;
        if (reply.isEmpty())
            peer.receive();
        else
            peer.reply(reply);   // what the client sends stays unread
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    session->Timeout = 5000;
    QTemporaryDir local;
    const QByteArray content = m_big + m_big + m_big;
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.bin")), content));
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("fw.bin"));
    QTEST(run(*session, [&] { session->PutSingleFile(); }), "ending");
    settle(300);
    QCOMPARE(sinkOf(*session).endings.size(), 1);   // one outcome, whatever the data connection does next
    if (reply.isEmpty())
        QVERIFY(peer.uploads.value(0) == content);
}

void FtpUploadsTest::uploadWaitsForTheServer()
{
    // The server takes nothing for a while: the client reads no more of its file than the
    // connection holds, and sends the rest, byte for byte, once the server reads again.
    QTemporaryDir local;
    const QByteArray content = randomBytes(32 * 1024 * 1024 + 5, 32);
    QVERIFY(writeFile(local.filePath(QStringLiteral("fw.bin")), content));
    ScriptedPeer peer;
    QPointer<QTcpSocket> held;
    QByteArray received;
    peer.script = [&](const QByteArray& command) {
        if (!command.startsWith("STOR "))
            return false;
        peer.reply("150 Ok to send data.\r\n");
        peer.withData([&held](QTcpSocket* socket) {
            socket->setReadBufferSize(64 * 1024);   // once full, nothing more is taken from the network
            held = socket;
        });
        return true;
    };
    QVERIFY(peer.listening());
    auto session = loggedOn(peer.port());
    QVERIFY(session);
    auto* sink = new ProgressSink(session.get());
    session->FTPStatusInstance.reset(sink);
    session->SetLocalDirectoryPathName(local.path() + QLatin1Char('/'));
    session->AddFileName(QStringLiteral("fw.bin"));

    // Once the figure has stood still for a few looks, the server starts reading.
    qint64 stalledAt = -1;
    qint64 last = -1;
    int still = 0;
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 figure = sink->figures.value(sink->figures.size() - 1, 0);
        still = (figure > 0 && figure == last) ? still + 1 : 0;
        last = figure;
        if (still < 3 || !held)
            return;
        watch.stop();
        stalledAt = figure;
        QTcpSocket* socket = held;
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, &received] { received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, [socket, &received, &peer] {
            received += socket->readAll();
            peer.reply("226 Transfer complete.\r\n");
        });
        socket->setReadBufferSize(0);
        received += socket->readAll();
    });
    watch.start();
    QCOMPARE(run(*session, [&] { session->PutSingleFile(); }), QStringLiteral("success: File Transfer Complete."));
    QVERIFY2(stalledAt > 0 && stalledAt < content.size() / 2, qPrintable(QString::number(stalledAt)));
    QVERIFY(received == content);
}

void FtpUploadsTest::treeUploadOnTheWire_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("passive");
    QTest::newRow("logged on, passive") << false << true;
    QTest::newRow("logged on, active") << false << false;
    QTest::newRow("session, passive") << true << true;
}

void FtpUploadsTest::treeUploadOnTheWire()
{
    QFETCH(bool, session);
    QFETCH(bool, passive);
    // site holds the folder img (with a.png) and index.html; the server lacks img and, for the
    // session, the directory /up.
    QTemporaryDir local;
    const QString site = local.filePath(QStringLiteral("site"));
    QVERIFY(QDir().mkpath(site + QStringLiteral("/img")));
    QVERIFY(writeFile(site + QStringLiteral("/img/a.png"), "png"));
    QVERIFY(writeFile(site + QStringLiteral("/index.html"), "html"));
    ScriptedPeer peer;
    QSet<QByteArray> made;
    peer.script = [&](const QByteArray& command) {
        if (command.startsWith("CWD ")) {
            peer.reply(made.contains(command.mid(4)) ? "250 Okay.\r\n" : "550 No such directory.\r\n");
        } else if (command.startsWith("MKD ")) {
            made.insert(command.mid(4));
            peer.reply("257 \"" + command.mid(4) + "\" created.\r\n");
        } else if (command.startsWith("STOR ")) {
            peer.receive();
        } else {
            return false;
        }
        return true;
    };
    QVERIFY(peer.listening());
    auto ftp = session ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(ftp);
    ftp->PassiveMode = passive;
    ftp->SetServerDirectoryPathName(QStringLiteral("/up"));
    ftp->SetLocalDirectoryPathName(site + QLatin1Char('/'));
    peer.commands.clear();
    QCOMPARE(run(*ftp, [&] { session ? ftp->StartPutDir() : ftp->PutDir(); }),
             QStringLiteral("success: Directory Transfer Complete."));

    QList<QByteArray> expected;
    const QByteArray open = passive ? "PASV" : "PORT";
    if (session)
        expected << "USER tester"
                 << "PASS secret"
                 << "FEAT"
                 << "CWD /up"
                 << "MKD /up"
                 << "CWD /up";
    expected << "TYPE I" << open << "CWD img"
             << "MKD img"
             << "CWD img" << open << "STOR a.png" << open << "CDUP" << open << "STOR index.html";
    if (session)
        expected << open << "CDUP"
                 << "QUIT";   // the logged-on upload stays where it started
    QCOMPARE(withoutPortNumbers(peer.commands), expected);
    QCOMPARE(peer.uploads, (QList<QByteArray>{"png", "html"}));

    if (!session) {
        // Again on the same session: the walk is this upload's own, nothing of the first shifts it.
        peer.commands.clear();
        peer.uploads.clear();
        QCOMPARE(run(*ftp, [&] { ftp->PutDir(); }), QStringLiteral("success: Directory Transfer Complete."));
        QCOMPARE(withoutPortNumbers(peer.commands), (QList<QByteArray>{"TYPE I", open, "CWD img", open, "STOR a.png",
                                                                       open, "CDUP", open, "STOR index.html"}));
        QCOMPARE(peer.uploads, (QList<QByteArray>{"png", "html"}));
    }
}

void FtpUploadsTest::queuedNamesArePlainNames_data()
{
    QTest::addColumn<QString>("operation");   // "single", "restart" or "session"
    QTest::addColumn<QStringList>("names");   // queued in this order
    QTest::addColumn<QString>("ending");
    const QString refusal = QStringLiteral("error: Error: A queued upload name must be a plain file name, not \"%1\".");
    QTest::newRow("single, up and out") << "single" << QStringList{"../secret.txt"} << refusal.arg("../secret.txt");
    QTest::newRow("single, into a folder") << "single" << QStringList{"sub/inner.txt"} << refusal.arg("sub/inner.txt");
    QTest::newRow("restart, absolute") << "restart" << QStringList{"/etc/passwd"} << refusal.arg("/etc/passwd");
    QTest::newRow("single, dot-dot") << "single" << QStringList{".."} << refusal.arg("..");
    QTest::newRow("session, one bad name among good ones")
        << "session" << QStringList{"good.txt", "../secret.txt", "good.txt"} << refusal.arg("../secret.txt");
    QTest::newRow("session, backslash") << "session" << QStringList{"..\\secret.txt"} << refusal.arg("..\\secret.txt");
}

void FtpUploadsTest::queuedNamesArePlainNames()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, names);
    const bool session = operation == QLatin1String("session");
    QTemporaryDir outer;
    const QString folder = outer.filePath(QStringLiteral("local"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
    QVERIFY(writeFile(outer.filePath(QStringLiteral("secret.txt")), "outside the folder"));
    QVERIFY(writeFile(folder + QStringLiteral("/sub/inner.txt"), "in a subfolder"));
    QVERIFY(writeFile(folder + QStringLiteral("/good.txt"), "good"));
    ScriptedPeer peer;
    peer.script = [&peer](const QByteArray& command) {
        if (!command.startsWith("STOR "))
            return false;
        peer.receive();
        return true;
    };
    QVERIFY(peer.listening());
    auto ftp = session ? newSession(peer.port()) : loggedOn(peer.port());
    QVERIFY(ftp);
    ftp->SetLocalDirectoryPathName(folder + QLatin1Char('/'));
    for (const QString& name : names)
        ftp->AddFileName(name);
    peer.commands.clear();
    QTEST(run(*ftp,
              [&] {
                  if (session)
                      ftp->StartPutFile();
                  else if (operation == QLatin1String("restart"))
                      ftp->RestartPutSingleFile();
                  else
                      ftp->PutSingleFile();
              }),
          "ending");
    settle(200);
    QCOMPARE(sinkOf(*ftp).endings.size(), 1);
    // Refused before anything was sent; not even the good names of a session went.
    QCOMPARE(peer.commands, QList<QByteArray>());
    QVERIFY(peer.uploads.isEmpty());
    QCOMPARE(ftp->IsLoggedOn(), !session);
    if (session)
        QVERIFY(!peer.control);
}

void FtpUploadsTest::localWalkEntries()
{
    QTemporaryDir local;
    const QString site = local.filePath(QStringLiteral("site"));
    makeLocalTree(site);
    FTPSessionClass session;
    session.FTPStatusInstance = std::make_unique<RecordingSink>(&session);
    QVERIFY(session.GetFiles(QString(), site));
    QStringList walk;
    for (const FTPLocalEntry& entry : std::as_const(session.LocalWalk)) {
        if (entry.kind == FTPLocalEntry::Folder)
            walk << QStringLiteral("[") + entry.name;
        else if (entry.kind == FTPLocalEntry::EndOfFolder)
            walk << QStringLiteral("]");
        else
            walk << entry.name + QStringLiteral(" ") + QDir(site).relativeFilePath(entry.path);
    }
    // Folders nest like brackets; files carry their path; markers look like no name.
    QCOMPARE(walk, (QStringList{"[site", "*star.txt *star.txt", "[UP", "inside.txt UP/inside.txt", "]", "[empty", "]",
                                "index.html index.html", "[nested", "[deeper", "deep.bin nested/deeper/deep.bin", "]",
                                "n.txt nested/n.txt", "]", "[up", "inside.txt up/inside.txt", "]", "zero.txt zero.txt",
                                "]"}));

    // A second walk starts afresh in the upload; the stack of local items is last in, first out.
    session.AddFile(QFileInfo(QStringLiteral("/a")));
    session.AddFile(QFileInfo(QStringLiteral("/b")));
    QCOMPARE(session.GetNextFolderItem().filePath(), QStringLiteral("/b"));
    QCOMPARE(session.GetNextFolderItem().filePath(), QStringLiteral("/a"));
    QCOMPARE(session.GetNextFolderItem().filePath(), QString());
}

QTEST_GUILESS_MAIN(FtpUploadsTest)
#include "tst_ftp_uploads.moc"
