#pragma once
// Shared by the FTP client's tests and its benchmark: a stand-in main window for the activity
// log, a test certificate authority made at run time, and the local FTP server process.

#include "link/Window1Api.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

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

// Lets events run until Globals::FTPDone or Globals::FTPError is set or timeoutMs has passed;
// true when one of them is set.
bool waitForFtpOutcome(int timeoutMs);

// Path of the server script.
QString serverScript();

} // namespace FtpTest
