// The least a Qt program holds to download one file over FTP: QtCore and QtNetwork, one
// QCoreApplication, the control connection and one passive data connection whose bytes are read
// into one small buffer and dropped. No FTP client of ours, no file written. bench_ftp.py
// measures its peak resident memory beside ftp_fetch's and curl's: what stays above it is ours.
//
//   ftp_floor [--tls --ca FILE] [--buffer BYTES] HOST PORT USER PASSWORD NAME
//
// Prints the number of bytes received; exit code 0 when the server confirmed the transfer.
// --buffer limits the data socket's read buffer (default 64 KiB; 0: no limit, Qt's default).

#include "FloorSockets.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace FloorSockets;

QByteArray command(QTcpSocket& control, const QByteArray& text, char expected)
{
    control.write(text + "\r\n");
    const QByteArray line = reply(control);
    if (line[0] != expected)
        fail(line);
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
        config = tlsConfiguration(authority);
        encryptControl(*control, *config);
    }
    command(*control, "USER " + args[2].toUtf8(), '3');
    command(*control, "PASS " + args[3].toUtf8(), '2');
    if (tls) {
        command(*control, "PBSZ 0", '2');
        command(*control, "PROT P", '2');
    }
    command(*control, "TYPE I", '2');
    const quint16 port = passivePort(command(*control, "PASV", '2'));

    std::unique_ptr<QTcpSocket> data(tls ? new QSslSocket : new QTcpSocket);
    if (buffer > 0)
        data->setReadBufferSize(buffer);
    data->connectToHost(host, port);
    if (!data->waitForConnected(kWaitMs))
        fail("no data connection");
    control->write("RETR " + args[4].toUtf8() + "\r\n");
    if (reply(*control)[0] != '1')
        fail("transfer refused");
    if (tls)
        encryptData(*data, *config, *control);
    // The bytes as the event loop delivers them, into one buffer, dropped.
    qint64 received = 0;
    readToEnd(*data, [&] {
        static char piece[64 * 1024];
        qint64 n;
        while ((n = data->read(piece, sizeof piece)) > 0)
            received += n;
    });
    data.reset();
    const QByteArray done = reply(*control);
    control->write("QUIT\r\n");
    control->waitForBytesWritten(kWaitMs);
    std::printf("%lld\n", static_cast<long long>(received));
    return done[0] == '2' ? 0 : 1;
}
