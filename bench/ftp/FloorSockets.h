#pragma once
// What the floor clients share: blocking FTP over bare Qt sockets, with nothing of our FTP
// client in between. Every wait is kWaitMs at most; anything unexpected ends the program with a
// line on stderr, named after it.

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>

namespace FloorSockets {

inline constexpr int kWaitMs = 30000;

[[noreturn]] inline void fail(const QByteArray& what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), what.constData());
    std::exit(1);
}

// Every line of the next reply, its final line last (multi-line replies read through).
inline QList<QByteArray> replyLines(QTcpSocket& control)
{
    QList<QByteArray> lines;
    for (;;) {
        while (!control.canReadLine())
            if (!control.waitForReadyRead(kWaitMs))
                fail("no reply");
        const QByteArray line = control.readLine().trimmed();
        lines << line;
        if (line.size() >= 4 && line[3] == ' ' && line.left(3).toInt() > 0)
            return lines;
    }
}

inline QByteArray reply(QTcpSocket& control) { return replyLines(control).constLast(); }

// The client's TLS: the server's certificate checked, against `authority` too when given, and the
// session kept for the data connections.
inline QSslConfiguration tlsConfiguration(const QString& authority)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!authority.isEmpty())
        config.addCaCertificates(QSslCertificate::fromPath(authority));
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    return config;
}

// "AUTH TLS" and the handshake on the control connection, which must be a QSslSocket.
inline void encryptControl(QTcpSocket& control, const QSslConfiguration& config)
{
    control.write("AUTH TLS\r\n");
    if (!reply(control).startsWith('2'))
        fail("AUTH TLS refused");
    auto& ssl = static_cast<QSslSocket&>(control);
    ssl.setSslConfiguration(config);
    ssl.startClientEncryption();
    if (!ssl.waitForEncrypted(kWaitMs))
        fail("no TLS on the control connection");
}

// The handshake on a data connection, resuming the control connection's session.
inline void encryptData(QTcpSocket& data, QSslConfiguration config, QTcpSocket& control)
{
    config.setSessionTicket(static_cast<QSslSocket&>(control).sslConfiguration().sessionTicket());
    auto& ssl = static_cast<QSslSocket&>(data);
    ssl.setSslConfiguration(config);
    ssl.startClientEncryption();
    if (!ssl.waitForEncrypted(kWaitMs))
        fail("no TLS on the data connection");
}

// The port of a "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" reply: p1 * 256 + p2. Read by
// hand, as a regular expression would load and compile more than a download itself needs.
inline quint16 passivePort(const QByteArray& pasv)
{
    const qsizetype open = pasv.indexOf('(');
    const QList<QByteArray> numbers = pasv.mid(open + 1, pasv.indexOf(')') - open - 1).split(',');
    if (open < 0 || numbers.size() != 6)
        fail("no passive address");
    return quint16(numbers[4].toUInt() * 256 + numbers[5].toUInt());
}

// Hands the data connection's bytes to `drain` as they come, until the server closes it (or over
// TLS sends its close_notify, after which a server may wait for ours and leave it open).
template <typename Drain> void readToEnd(QTcpSocket& data, Drain drain)
{
    QEventLoop loop;
    QObject::connect(&data, &QTcpSocket::readyRead, drain);
    QObject::connect(&data, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&data, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    drain();
    if (data.state() == QAbstractSocket::ConnectedState)
        loop.exec();
    drain();
}

}   // namespace FloorSockets
