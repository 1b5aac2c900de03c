// The floor of a tree download: a minimal client that sends, in the same order, the commands the
// program's FTP client sends for a tree download on a logged-on session, and waits for nothing but
// the server. Blocking commands and replies, an event loop only while a transfer runs, no status reports, each file
// written straight to its final name. bench_ftp.py --mode tree times it beside ftp_fetch --tree and lftp's mirror: what
// ftp_fetch takes beyond it is ours.
//
//   ftp_tree_floor [--tls --ca FILE] HOST PORT USER PASSWORD DIRECTORY FOLDER
//
// DIRECTORY is the server's directory (an absolute path); it arrives as FOLDER/<its last name>.
// Exit code 0 when the whole tree arrived.

#include "FloorSockets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace FloorSockets;

class Client {
public:
    Client(const QString& host, bool tls, const QString& authority) : m_host(host), m_tls(tls)
    {
        if (tls)
            m_config = tlsConfiguration(authority);
    }

    void logOn(quint16 port, const QByteArray& user, const QByteArray& password)
    {
        m_control.reset(m_tls ? new QSslSocket : new QTcpSocket);
        m_control->connectToHost(m_host, port);
        if (!m_control->waitForConnected(kWaitMs))
            fail("no connection");
        expect(reply(), '2');
        if (m_tls) {
            encryptControl(*m_control, *m_config);
            expect(command("PBSZ 0"), '2');
            expect(command("PROT P"), '2');
        }
        const QByteArray afterUser = command("USER " + user);
        if (afterUser.startsWith('3'))   // a 230 logs on without a password
            expect(command("PASS " + password), '2');
        else
            expect(afterUser, '2');
        send("FEAT");
        bool utf8 = false;
        for (const QByteArray& line : replyLines(*m_control))
            utf8 = utf8 || line.trimmed().toUpper() == "UTF8";
        if (utf8)
            command("OPTS UTF8 ON");   // a refusal leaves the names as they are
    }

    // The walk of the program's tree download: the directory's data connection, "CWD", "PWD" and
    // "LIST -a"; per file (last listed first) "TYPE I", a data connection, "SIZE" and "RETR"; a
    // directory without files still gets its "TYPE I" and data connection; then each
    // subdirectory (last listed first), and "CDUP" ("PWD" after it below the top).
    void walk(const QByteArray& path, const QString& folder, bool top)
    {
        openData();
        expect(command("CWD " + path), '2');
        expect(command("PWD"), '2');
        QDir().mkpath(folder);
        const QByteArray listing = transfer("LIST -a");
        QList<QByteArray> files;
        QList<QByteArray> folders;
        for (const QByteArray& raw : listing.split('\n')) {
            const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 9)
                continue;
            const QByteArray name = fields.mid(8).join(' ');
            if (line.startsWith('-'))
                files << name;
            else if (line.startsWith('d') && name != "." && name != "..")
                folders << name;
        }
        if (files.isEmpty()) {
            expect(command("TYPE I"), '2');
            openData();
        }
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            expect(command("TYPE I"), '2');
            openData();
            const QByteArray remote = path + '/' + files[i];
            command("SIZE " + remote);   // a refusal changes nothing
            QFile file(folder + QLatin1Char('/') + QString::fromUtf8(files[i]));
            if (!file.open(QIODevice::WriteOnly) || file.write(transfer("RETR " + remote)) < 0)
                fail("cannot write " + files[i]);
        }
        for (qsizetype i = folders.size() - 1; i >= 0; --i)
            walk(path + '/' + folders[i], folder + QLatin1Char('/') + QString::fromUtf8(folders[i]), false);
        expect(command("CDUP"), '2');
        if (!top)
            expect(command("PWD"), '2');
    }

    void quit()
    {
        send("QUIT");
        m_control->waitForBytesWritten(kWaitMs);
    }

private:
    void send(const QByteArray& text)
    {
        m_control->write(text + "\r\n");
        m_control->flush();
    }
    QByteArray reply() { return FloorSockets::reply(*m_control); }
    QByteArray command(const QByteArray& text)
    {
        send(text);
        return reply();
    }
    static void expect(const QByteArray& line, char kind)
    {
        if (line.isEmpty() || line[0] != kind)
            fail(line);
    }

    // "PASV" and a connection to the port it names.
    void openData()
    {
        const QByteArray pasv = command("PASV");
        expect(pasv, '2');
        m_data.reset(m_tls ? new QSslSocket : new QTcpSocket);
        m_data->connectToHost(m_host, passivePort(pasv));
        if (!m_data->waitForConnected(kWaitMs))
            fail("no data connection");
    }

    // A listing or a file over the open data connection.
    QByteArray transfer(const QByteArray& text)
    {
        expect(command(text), '1');
        if (m_tls)
            encryptData(*m_data, *m_config, *m_control);
        QByteArray bytes;
        readToEnd(*m_data, [&] { bytes += m_data->readAll(); });
        m_data->abort();
        expect(reply(), '2');
        return bytes;
    }

    QString m_host;
    bool m_tls = false;
    std::optional<QSslConfiguration> m_config;
    std::unique_ptr<QTcpSocket> m_control;
    std::unique_ptr<QTcpSocket> m_data;
};

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool tls = false;
    QString authority;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--tls"))
            tls = true;
        else if (option == QLatin1String("--ca") && !args.isEmpty())
            authority = args.takeFirst();
    }
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: ftp_tree_floor [--tls --ca FILE] HOST PORT USER PASSWORD DIRECTORY FOLDER\n");
        return 2;
    }
    Client client(args[0], tls, authority);
    client.logOn(quint16(args[1].toUInt()), args[2].toUtf8(), args[3].toUtf8());
    const QByteArray top = args[4].toUtf8();
    client.walk(top, args[5] + QLatin1Char('/') + QString::fromUtf8(top.mid(top.lastIndexOf('/') + 1)), true);
    client.quit();
    return 0;
}
