#pragma once
// Shared by the FTP client's tests: a stand-in main window for the activity log, a test
// certificate authority made at run time, the local FTP server process and the fixture of the
// test programs that run operations against the two local servers.

#include "ftp/FTPStatusClass.h"
#include "link/Window1Api.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class FTPSessionClass;

#include "StandInWindow.h"

namespace FtpTest {

// Collects the activity log instead of a main window.
using StandInWindow = ::StandInWindow;

// A test authority and a server certificate for 127.0.0.1 and localhost, made with openssl.
struct TestPki {
    QString caCertificate;       // PEM file of the authority
    QString serverCertificate;   // PEM file of the server certificate
    QString serverKey;           // PEM file of its key
    // Makes all three in folder; false (with a reason) when openssl fails.
    bool make(const QString& folder, QString* error);
};

struct ServerOptions {
    QString script;   // the server program; empty: the test server (pyftpdlib)
    QString root;
    QString user = QStringLiteral("tester");
    QString password = QStringLiteral("secret");
    const TestPki* tls = nullptr;   // explicit TLS, required on both channels
    bool requireSessionReuse = false;
    bool refuseProtP = false;
    bool writable = false;          // the user may also change the tree (MKD, RMD, DELE, RNFR, STOR, SITE CHMOD)
    QString anonymousPermissions;   // pyftpdlib's letters; empty: change folder, list, read
};

// The local FTP server (pyftpdlib under Debian's python), on a free port of 127.0.0.1.
class ServerProcess {
public:
    ~ServerProcess();
    bool start(const ServerOptions& options, QString* error);
    void stop();
    quint16 port() const { return m_port; }

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

// The test authority and the two local servers of a test program: plain, and explicit TLS
// required on both channels with the control connection's TLS session resumed.
struct ServerPair {
    TestPki pki;
    QList<QSslCertificate> authority;
    ServerProcess plain;
    ServerProcess tls;
    // Makes the authority in folder and starts both servers with options (its root set).
    bool start(const QString& folder, const ServerOptions& options, QString* error);
    void stop();
    quint16 port(bool secure) const { return secure ? tls.port() : plain.port(); }
};

// Lets events run until Globals::FTPDone or Globals::FTPError is set or timeoutMs has passed;
// true when one of them is set.
bool waitForFtpOutcome(int timeoutMs);

// Path of the server script.
QString serverScript();

const int kWaitMs = 60000;

// Keeps every ending, so that a test can tell which one came and that no second one followed.
class RecordingSink : public FTPStatusClass {
public:
    using FTPStatusClass::FTPStatusClass;
    void Error_FTP(const QString& text) override;
    void Successful_FTP(const QString& text) override;
    QStringList endings;
};

// The session's sink, which the test replaced by a RecordingSink.
RecordingSink& sinkOf(FTPSessionClass& session);

// Starts an operation and waits for its ending; returns the ending ("success: ..." or
// "error: ...") or "no ending".
QString run(FTPSessionClass& session, const std::function<void()>& start, int waitMs = kWaitMs);

// A session of the user "tester" (password "secret") on 127.0.0.1 at port, with a RecordingSink,
// trusting authority for explicit TLS when tls is set.
std::unique_ptr<FTPSessionClass> newSession(quint16 port, bool tls, const QList<QSslCertificate>& authority);
// The same, logged on; null (with a warning) when the log-on fails.
std::unique_ptr<FTPSessionClass> loggedOn(quint16 port, bool tls, const QList<QSslCertificate>& authority);

// Lets events run for ms milliseconds.
void settle(int ms);
QByteArray fileBytes(const QString& path);   // "<missing>" when it cannot be read
bool writeFile(const QString& path, const QByteArray& bytes);
// Every entry below path: relative path -> "<folder>", "<link>" (a symbolic link), "<special>" (a
// pipe, a device) or the content.
QMap<QString, QByteArray> treeOf(const QString& path);

// Listing lines in the Unix form.
QByteArray fileLine(const QByteArray& name, qsizetype size = 5);
QByteArray folderLine(const QByteArray& name);
// The commands of a scripted peer with the address of every PORT left out.
QList<QByteArray> withoutPortNumbers(const QList<QByteArray>& commands);
// Data rows "tls" and "passive": plain and TLS, each passive and active; with bothForms also the
// column "session" (a full session, or the operation on a logged-on session), each form with the four.
void addModeRows(bool bothForms = false);
QByteArray randomBytes(int size, quint32 seed);

// The fixture of a test program whose operations run against the two local servers: the stand-in
// main window, a work folder, the servers' root in it (m_root, made by startServers) and the
// servers. The test program derives from it and calls these from its initTestCase(),
// cleanupTestCase() and init().
class ServerTest : public QObject {
    Q_OBJECT

protected:
    ServerTest();

    // Starts both servers on m_root, its account allowed to change the tree when writable.
    bool startServers(bool writable, QString* error);
    void stopServers() { m_servers.stop(); }
    // The program's globals at their defaults with the verbose log, and an empty activity log.
    void resetState();

    std::unique_ptr<FTPSessionClass> newSession(quint16 port, bool tls = false);
    std::unique_ptr<FTPSessionClass> loggedOn(quint16 port, bool tls = false);
    quint16 portFor(bool tls) const { return m_servers.port(tls); }

    StandInWindow m_window;
    QTemporaryDir m_work;
    QString m_root;
    ServerPair m_servers;
};

}   // namespace FtpTest
