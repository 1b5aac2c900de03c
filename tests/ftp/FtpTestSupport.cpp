/*
 * Gives the FTP client tests their peers and their tools. A throwaway certificate authority is
 * made with openssl, then a plain and a TLS server are launched as child processes over the same
 * root folder. Sessions get a recording sink, and an operation is run by clearing the global
 * outcome flags, starting it and pumping events until a flag rises or time runs out. The remaining
 * helpers build or read back files, listing lines and test data rows, and the fixture ties the
 * parts together. Because the outcome flags are global, only one operation can be awaited at a
 * time.
 */
#include "FtpTestSupport.h"

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"
#include "platform/Platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <cstdlib>

namespace FtpTest {

namespace {

// Succeeds only when the program ends by itself within 60 seconds with exit code 0. The arguments
// may use bare file names, since folder becomes the working directory.
bool run(const QString& program, const QStringList& arguments, const QString& folder, QString* error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Merging puts openssl's complaints, which go to standard error, into the text that readAll()
    // returns below. errorString() covers the case where the program could not be started and
    // printed nothing.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                     + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

}   // namespace

bool TestPki::make(const QString& folder, QString* error)
{
    const QDir dir(folder);
    caCertificate = dir.filePath(QStringLiteral("ca.pem"));
    serverCertificate = dir.filePath(QStringLiteral("server.pem"));
    serverKey = dir.filePath(QStringLiteral("server.key"));
    const QString openssl = QStringLiteral("openssl");
    QFile extensions(dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + extensions.fileName();
        return false;
    }
    extensions.write("basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n"
                     "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Closing flushes QFile's buffer, so that openssl finds the whole text when the third step
    // reads server.ext.
    extensions.close();
    return run(openssl,
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"), QStringLiteral("ca.pem"),
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                QStringLiteral("/CN=WQP640 Utility Test Authority"), QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               folder, error)
           && run(openssl,
                  {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   QStringLiteral("server.key"), QStringLiteral("-out"), QStringLiteral("server.csr"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                  folder, error)
           && run(openssl,
                  {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                   QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                   QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                   QStringLiteral("server.ext")},
                  folder, error);
}

QString serverScript() { return QStringLiteral(WQP_FTP_SERVER_SCRIPT); }

ServerProcess::~ServerProcess() { stop(); }

// Launches the server and returns true only once its port is known. A server already running in
// this object is stopped first, so the object can be started again with other options.
bool ServerProcess::start(const ServerOptions& options, QString* error)
{
    stop();
    QStringList arguments{options.script.isEmpty() ? serverScript() : options.script,
                          QStringLiteral("--root"),
                          options.root,
                          QStringLiteral("--user"),
                          options.user,
                          QStringLiteral("--password"),
                          options.password};
    if (options.writable)
        arguments << QStringLiteral("--writable");
    if (!options.anonymousPermissions.isEmpty())
        arguments << QStringLiteral("--anonymous-perm") << options.anonymousPermissions;
    // Session reuse and the refusal of PROT P are passed on only together with a certificate;
    // without tls both options have no effect.
    if (options.tls) {
        arguments << QStringLiteral("--cert") << options.tls->serverCertificate << QStringLiteral("--key")
                  << options.tls->serverKey;
        if (options.requireSessionReuse)
            arguments << QStringLiteral("--require-reuse");
        if (options.refuseProtP)
            arguments << QStringLiteral("--refuse-prot");
    }
    m_process = std::make_unique<QProcess>();
    // Only standard output is captured, so log text on standard error cannot get in front of the
    // port line that is parsed below.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process->waitForStarted(30000)) {
        *error = QStringLiteral("cannot start the FTP server: ") + m_process->errorString();
        return false;
    }
    // The server prints its port once it accepts connections.
    QDeadlineTimer deadline(60000);
    QByteArray output;
    while (!output.contains('\n')) {
        if (deadline.hasExpired() || m_process->state() != QProcess::Running) {
            *error = QStringLiteral("the FTP server did not come up: ") + QString::fromLocal8Bit(output);
            return false;
        }
        // Waits in slices of 200 ms so that the loop soon notices a server that has exited,
        // instead of sitting out the full minute. Output may arrive in pieces and is gathered
        // until a line end appears.
        m_process->waitForReadyRead(200);
        output += m_process->readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) {
        *error = QStringLiteral("unexpected output of the FTP server: ") + QString::fromLocal8Bit(line);
        return false;
    }
    // For example "PORT 40021" gives "40021" after the first five characters, hence port 40021.
    // Text that is not a number converts to 0, which counts as a failed start.
    m_port = quint16(line.mid(5).toUInt());
    return m_port != 0;
}

// Does nothing when no process exists, so repeated calls and the call from the destructor are
// harmless. A server that ignores the closed input for 5 seconds is killed.
void ServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();   // the server exits when its input closes
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    m_port = 0;
}

// Both servers serve the same root, so a change made through one is visible through the other.
// options.tls has to be null for the first server to be the plain one; the copy for the second
// points at this object's own pki, which must therefore be made first.
bool ServerPair::start(const QString& folder, const ServerOptions& options, QString* error)
{
    if (!QDir().mkpath(folder) || !pki.make(folder, error))
        return false;
    authority = QSslCertificate::fromPath(pki.caCertificate);
    ServerOptions secure = options;
    secure.tls = &pki;
    secure.requireSessionReuse = true;
    return plain.start(options, error) && tls.start(secure, error);
}

void ServerPair::stop()
{
    plain.stop();
    tls.stop();
}

// The flags are tested before the deadline, so an outcome that arrives during the last slice of
// events still counts. They must be cleared before the operation starts, or an old outcome ends
// the wait at once.
bool waitForFtpOutcome(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!Globals::FTPDone && !Globals::FTPError) {
        if (deadline.hasExpired())
            return false;
        Platform::DoEvents(5);
    }
    return true;
}

// The ending is recorded before the base class acts on it, so the entry is already there for
// whatever follows from that call.
void RecordingSink::Error_FTP(const QString& text)
{
    endings << QStringLiteral("error: ") + text;
    FTPStatusClass::Error_FTP(text);
}

void RecordingSink::Successful_FTP(const QString& text)
{
    endings << QStringLiteral("success: ") + text;
    FTPStatusClass::Successful_FTP(text);
}

// The cast is unchecked: it holds only for a session whose sink is a RecordingSink, as
// newSession() installs it.
RecordingSink& sinkOf(FTPSessionClass& session) { return static_cast<RecordingSink&>(*session.FTPStatusInstance); }

QString run(FTPSessionClass& session, const std::function<void()>& start, int waitMs)
{
    // Flags and endings are cleared before start() because an operation may end inside that call;
    // clearing afterwards would lose its result.
    Globals::FTPDone = false;
    Globals::FTPError = false;
    sinkOf(session).endings.clear();
    start();
    if (!waitForFtpOutcome(waitMs))
        return QStringLiteral("no ending");
    // Returns the first ending. Later ones stay in the sink until the next run, where a test can
    // look for an unwanted second ending.
    return sinkOf(session).endings.value(0, QStringLiteral("no ending"));
}

std::unique_ptr<FTPSessionClass> newSession(quint16 port, bool tls, const QList<QSslCertificate>& authority)
{
    auto session = std::make_unique<FTPSessionClass>();
    session->SetLoginInfo(QStringLiteral("127.0.0.1"), QStringLiteral("tester"), QStringLiteral("secret"));
    session->CommandPort = port;
    session->FTPS = tls;
    session->TLSCACertificates = authority;
    // The session owns the sink, and the sink is given a plain pointer back to the session, so it
    // must not be kept beyond the session's life.
    session->FTPStatusInstance = std::make_unique<RecordingSink>(session.get());
    return session;
}

// Success is judged by the exact text of the ending, so a change to the client's message makes
// every log-on here return null.
std::unique_ptr<FTPSessionClass> loggedOn(quint16 port, bool tls, const QList<QSslCertificate>& authority)
{
    auto session = newSession(port, tls, authority);
    const QString ending = run(*session, [&] { session->Logon(); });
    if (ending != QStringLiteral("success: Connected to Quorvane server.")) {
        qWarning("log-on: %s", qPrintable(ending));
        return nullptr;
    }
    return session;
}

void settle(int ms) { Platform::DoEvents(ms); }

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The map is sorted by relative path, so two snapshots can be compared directly whatever order the
// folder was read in. With path "/w/root", the entry "/w/root/a/b.txt" gets the key "a/b.txt".
QMap<QString, QByteArray> treeOf(const QString& path)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(path);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray content = "<special>";   // a pipe is never opened: that would wait for a writer
        // Links are tested first because isDir() and isFile() follow them: a link to a folder
        // would otherwise be reported as "<folder>".
        if (info.isSymLink())
            content = "<link>";
        else if (info.isDir())
            content = "<folder>";
        else if (info.isFile())
            content = fileBytes(entry);
        tree.insert(base.relativeFilePath(entry), content);
    }
    return tree;
}

QByteArray fileLine(const QByteArray& name, qsizetype size)
{
    return "-rw-r--r-- 1 owner group " + QByteArray::number(size) + " Mar 03 09:15 " + name + "\r\n";
}

QByteArray folderLine(const QByteArray& name) { return "drwxr-xr-x 2 owner group 4096 Mar 03 09:15 " + name + "\r\n"; }

// An active transfer's port differs from run to run, so "PORT 127,0,0,1,156,69" becomes plain
// "PORT" and command lists can be compared with fixed ones. Other commands pass unchanged.
QList<QByteArray> withoutPortNumbers(const QList<QByteArray>& commands)
{
    QList<QByteArray> result;
    for (const QByteArray& command : commands)
        result << (command.startsWith("PORT ") ? QByteArray("PORT") : command);
    return result;
}

// Gives four rows, such as "plain, passive", or eight with bothForms, such as "session, TLS,
// active". Values must be streamed in the order in which the columns were added, which is why
// session comes last.
void addModeRows(bool bothForms)
{
    QTest::addColumn<bool>("tls");
    QTest::addColumn<bool>("passive");
    if (bothForms)
        QTest::addColumn<bool>("session");
    for (const bool session : {false, true}) {
        if (session && !bothForms)
            break;
        for (const bool tls : {false, true}) {
            for (const bool passive : {true, false}) {
                QByteArray tag = QByteArray(tls ? "TLS" : "plain") + (passive ? ", passive" : ", active");
                if (bothForms)
                    tag.prepend(session ? "session, " : "logged on, ");
                auto& row = QTest::newRow(tag.constData()) << tls << passive;
                if (bothForms)
                    row << session;
            }
        }
    }
}

// The same seed and size give the same bytes, so a failing test can be repeated. Values cover 0 to
// 255, including zero bytes and line ends.
QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// m_root is built from m_work, so m_work has to stay declared before it in the class. m_servers is
// declared after both and is thus destroyed first, ending the servers before their folder is
// removed.
ServerTest::ServerTest() : m_root(m_work.filePath(QStringLiteral("root")))
{
    FTPEnvironment::Install(&programFtpEnvironment());
}

bool ServerTest::startServers(bool writable, QString* error)
{
    if (!m_work.isValid() || !QDir().mkpath(m_root)) {
        *error = QStringLiteral("cannot make the work folder ") + m_root;
        return false;
    }
    ServerOptions options;
    options.root = m_root;
    options.writable = writable;
    // The certificates go into a folder beside the root, not inside it, so they do not turn up in
    // listings or in treeOf(m_root).
    return m_servers.start(m_work.filePath(QStringLiteral("pki")), options, error);
}

void ServerTest::resetState()
{
    Globals::ResetToDefaults();
    // Set after the reset, so that the defaults cannot override it.
    Globals::m_Verbose = true;
    m_window.lines.clear();
    m_window.log.clear();
}

std::unique_ptr<FTPSessionClass> ServerTest::newSession(quint16 port, bool tls)
{
    // The qualification is needed: inside the class the member of the same name hides the free
    // function.
    return FtpTest::newSession(port, tls, m_servers.authority);
}

std::unique_ptr<FTPSessionClass> ServerTest::loggedOn(quint16 port, bool tls)
{
    return FtpTest::loggedOn(port, tls, m_servers.authority);
}

}   // namespace FtpTest
