// The least a Qt program holds to download one file over FTP: QtCore and QtNetwork, one
// QCoreApplication, the control connection and one passive data connection whose bytes are read
// into one small buffer and dropped. No FTP client of ours, no file written. bench_ftp.py
// measures its peak resident memory beside ftp_fetch's and curl's: what stays above it is ours.
//
//   ftp_floor [--tls --ca FILE] [--buffer BYTES] HOST PORT USER PASSWORD NAME
//
// Prints the number of bytes received; exit code 0 when the server confirmed the transfer.
// --buffer limits the data socket's read buffer (default 64 KiB; 0: no limit, Qt's default).

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int kWaitMs = 30000;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "ftp_floor: %s\n", what);
    std::exit(1);
}

// The final line of the next reply (multi-line replies read through).
QByteArray reply(QTcpSocket& control)
{
    for (;;) {
        while (!control.canReadLine())
            if (!control.waitForReadyRead(kWaitMs))
                fail("no reply");
        const QByteArray line = control.readLine().trimmed();
        if (line.size() >= 4 && line[3] == ' ' && line.left(3).toInt() > 0)
            return line;
    }
}

QByteArray command(QTcpSocket& control, const QByteArray& text, char expected)
{
    control.write(text + "\r\n");
    const QByteArray line = reply(control);
    if (line[0] != expected)
        fail(line.constData());
    return line;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool tls = false;
    QString authority;
    qint64 buffer = 64 * 1024;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--tls"))
            tls = true;
        else if (option == QLatin1String("--ca") && !args.isEmpty())
            authority = args.takeFirst();
        else if (option == QLatin1String("--buffer") && !args.isEmpty())
            buffer = args.takeFirst().toLongLong();
    }
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: ftp_floor [--tls --ca FILE] [--buffer BYTES] HOST PORT USER PASSWORD NAME\n");
        return 2;
    }
    const QString host = args[0];

    // Made only for TLS: the first TLS object loads the TLS back end.
    std::optional<QSslConfiguration> config;
    std::unique_ptr<QTcpSocket> control(tls ? new QSslSocket : new QTcpSocket);
    control->connectToHost(host, quint16(args[1].toUInt()));
    if (!control->waitForConnected(kWaitMs))
        fail("no connection");
    if (reply(*control)[0] != '2')
        fail("no greeting");
    if (tls) {
        command(*control, "AUTH TLS", '2');
        config = QSslConfiguration::defaultConfiguration();
        config->setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!authority.isEmpty())
            config->addCaCertificates(QSslCertificate::fromPath(authority));
        config->setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        auto* ssl = static_cast<QSslSocket*>(control.get());
        ssl->setSslConfiguration(*config);
        ssl->startClientEncryption();
        if (!ssl->waitForEncrypted(kWaitMs))
            fail("no TLS on the control connection");
    }
    command(*control, "USER " + args[2].toUtf8(), '3');
    command(*control, "PASS " + args[3].toUtf8(), '2');
    if (tls) {
        command(*control, "PBSZ 0", '2');
        command(*control, "PROT P", '2');
    }
    command(*control, "TYPE I", '2');
    const QByteArray pasv = command(*control, "PASV", '2');
    // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the port is p1 * 256 + p2. Read by hand, as
    // a regular expression would load and compile more than the download itself needs.
    const qsizetype open = pasv.indexOf('(');
    const QList<QByteArray> numbers = pasv.mid(open + 1, pasv.indexOf(')') - open - 1).split(',');
    if (open < 0 || numbers.size() != 6)
        fail("no passive address");
    const quint16 port = quint16(numbers[4].toUInt() * 256 + numbers[5].toUInt());

    std::unique_ptr<QTcpSocket> data(tls ? new QSslSocket : new QTcpSocket);
    if (buffer > 0)
        data->setReadBufferSize(buffer);
    data->connectToHost(host, port);
    if (!data->waitForConnected(kWaitMs))
        fail("no data connection");
    control->write("RETR " + args[4].toUtf8() + "\r\n");
    if (reply(*control)[0] != '1')
        fail("transfer refused");
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(data.get());
        config->setSessionTicket(static_cast<QSslSocket*>(control.get())->sslConfiguration().sessionTicket());
        ssl->setSslConfiguration(*config);
        ssl->startClientEncryption();
        if (!ssl->waitForEncrypted(kWaitMs))
            fail("no TLS on the data connection");
    }
    // The bytes as the event loop delivers them, into one buffer, dropped.
    qint64 received = 0;
    QEventLoop loop;
    const auto drain = [&] {
        static char piece[64 * 1024];
        qint64 n;
        while ((n = data->read(piece, sizeof piece)) > 0)
            received += n;
    };
    QObject::connect(data.get(), &QTcpSocket::readyRead, drain);
    QObject::connect(data.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(data.get(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    drain();
    if (data->state() == QAbstractSocket::ConnectedState)
        loop.exec();
    drain();
    data.reset();
    const QByteArray done = reply(*control);
    control->write("QUIT\r\n");
    control->waitForBytesWritten(kWaitMs);
    std::printf("%lld\n", static_cast<long long>(received));
    return done[0] == '2' ? 0 : 1;
}
