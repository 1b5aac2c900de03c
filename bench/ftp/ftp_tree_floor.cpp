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

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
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

[[noreturn]] void fail(const QByteArray& what)
{
    std::fprintf(stderr, "ftp_tree_floor: %s\n", what.constData());
    std::exit(1);
}

class Client {
public:
    Client(const QString& host, bool tls, const QString& authority) : m_host(host), m_tls(tls)
    {
        if (!tls)
            return;
        m_config = QSslConfiguration::defaultConfiguration();
        m_config->setProtocol(QSsl::TlsV1_2OrLater);
        m_config->setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!authority.isEmpty())
            m_config->addCaCertificates(QSslCertificate::fromPath(authority));
        m_config->setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    }

    void logOn(quint16 port, const QByteArray& user, const QByteArray& password)
    {
        m_control.reset(m_tls ? new QSslSocket : new QTcpSocket);
        m_control->connectToHost(m_host, port);
        if (!m_control->waitForConnected(kWaitMs))
            fail("no connection");
        expect(reply(), '2');
        if (m_tls) {
            expect(command("AUTH TLS"), '2');
            auto* ssl = static_cast<QSslSocket*>(m_control.get());
            ssl->setSslConfiguration(*m_config);
            ssl->startClientEncryption();
            if (!ssl->waitForEncrypted(kWaitMs))
                fail("no TLS on the control connection");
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
        for (const QByteArray& line : replyLines())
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
    // Every line of the next reply, its final line last.
    QList<QByteArray> replyLines()
    {
        QList<QByteArray> lines;
        for (;;) {
            while (!m_control->canReadLine())
                if (!m_control->waitForReadyRead(kWaitMs))
                    fail("no reply");
            const QByteArray line = m_control->readLine().trimmed();
            lines << line;
            if (line.size() >= 4 && line[3] == ' ' && line.left(3).toInt() > 0)
                return lines;
        }
    }
    QByteArray reply() { return replyLines().constLast(); }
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
        const qsizetype open = pasv.indexOf('(');
        const QList<QByteArray> numbers = pasv.mid(open + 1, pasv.indexOf(')') - open - 1).split(',');
        if (open < 0 || numbers.size() != 6)
            fail("no passive address");
        m_data.reset(m_tls ? new QSslSocket : new QTcpSocket);
        m_data->connectToHost(m_host, quint16(numbers[4].toUInt() * 256 + numbers[5].toUInt()));
        if (!m_data->waitForConnected(kWaitMs))
            fail("no data connection");
    }

    // A listing or a file over the open data connection.
    QByteArray transfer(const QByteArray& text)
    {
        expect(command(text), '1');
        if (m_tls) {
            auto* ssl = static_cast<QSslSocket*>(m_data.get());
            QSslConfiguration config = *m_config;
            config.setSessionTicket(static_cast<QSslSocket*>(m_control.get())->sslConfiguration().sessionTicket());
            ssl->setSslConfiguration(config);
            ssl->startClientEncryption();
            if (!ssl->waitForEncrypted(kWaitMs))
                fail("no TLS on the data connection");
        }
        // Read as the bytes come; the end is the server's close, or over TLS its close_notify,
        // after which a server may wait for ours and leave the connection open.
        QByteArray bytes;
        QEventLoop loop;
        const auto drain = [&] { bytes += m_data->readAll(); };
        QObject::connect(m_data.get(), &QTcpSocket::readyRead, drain);
        QObject::connect(m_data.get(), &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(m_data.get(), &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
        drain();
        if (m_data->state() == QAbstractSocket::ConnectedState)
            loop.exec();
        drain();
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
