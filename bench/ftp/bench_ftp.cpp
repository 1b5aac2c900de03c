// Downloads a 100 MB file from the local test server over loopback, plain and with explicit TLS,
// with the FTP client and with curl in the same run, and prints both throughputs. Both use
// passive mode against the same local server (bench_server.py).
//
//   bench_ftp [megabytes] [rounds]      (defaults: 100 MB, 3 rounds; the best round counts)

#include "FtpTestSupport.h"

#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Both servers are set up with this pair and both clients log on with it. curlDownload puts it
// unescaped into a URL, so it must stay free of characters such as '@', ':' and '/'.
const char kUser[] = "tester";
const char kPassword[] = "secret";

// A default-made Timing is the failure value: clientDownload returns it on an error, a timeout or
// a wrong size, and best() skips its -1 fields.
struct Timing {
    double total = -1;      // seconds, log-on included
    double transfer = -1;   // seconds, the download alone
};

// Uses a new session for each call, so every round pays for connection and log-on again. One clock
// runs through both steps: with log-on done at 0.5 s and the file at 2.0 s, total is 2.0 and
// transfer 1.5.
Timing clientDownload(quint16 port, bool tls, const QList<QSslCertificate>& authority, const QString& folder,
                      const QString& name, qint64 size)
{
    FTPSessionClass session;
    session.SetLoginInfo(QStringLiteral("127.0.0.1"), QLatin1String(kUser), QLatin1String(kPassword));
    session.CommandPort = port;
    session.FTPS = tls;
    session.TLSCACertificates = authority;
    session.SetTimeoutSeconds(60);
    QElapsedTimer clock;
    clock.start();
    // Cleared before each operation starts, since the check after the wait reads FTPError: a value
    // left from an earlier round or from the log-on would be taken for this one's ending.
    Globals::FTPDone = Globals::FTPError = false;
    session.Logon();
    if (!FtpTest::waitForFtpOutcome(60000) || Globals::FTPError)
        return {};
    const qint64 loggedOn = clock.nsecsElapsed();
    session.SetLocalDirectoryPathName(folder + QLatin1Char('/'));
    session.AddFileName(name);
    Globals::FTPDone = Globals::FTPError = false;
    session.GetSingleFile();
    if (!FtpTest::waitForFtpOutcome(600000) || Globals::FTPError)
        return {};
    // Read before the size check and the log-off, so neither counts in the figures.
    const qint64 done = clock.nsecsElapsed();
    if (QFileInfo(QDir(folder).filePath(name)).size() != size)
        return {};
    session.Logoff();
    return {double(done) / 1e9, double(done - loggedOn) / 1e9};
}

// Returns the wall time of a whole curl process, its start included, or -1 on failure.
double curlDownload(quint16 port, bool tls, const QString& authority, const QString& target, const QString& name,
                    qint64 size)
{
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-o"), target};
    if (tls)
        arguments << QStringLiteral("--ssl-reqd") << QStringLiteral("--cacert") << authority;
    arguments << QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4")
                     .arg(QLatin1String(kUser), QLatin1String(kPassword), QString::number(port), name);
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    // -s hides the progress meter and -S keeps the error messages, which this passes on to the
    // benchmark's own output.
    curl.setProcessChannelMode(QProcess::ForwardedChannels);
    curl.start(QStringLiteral("/usr/bin/curl"), arguments);
    // waitForFinished is also false when curl could not be started.
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0)
        return -1;
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    return QFileInfo(target).size() == size ? seconds : -1;
}

// The smallest time above zero: {-1, 2.5, 2.1} gives 2.1. An empty list or one of failures only
// gives -1, which main reports as a failed download.
double best(const QList<double>& values)
{
    double result = -1;
    for (double v : values) {
        if (v > 0 && (result < 0 || v < result))
            result = v;
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    const int rounds = argc > 2 ? QByteArray(argv[2]).toInt() : 3;
    // A megabyte is 1024 * 1024 bytes here, so the default 100 makes 104,857,600. Both downloads
    // are checked against this size.
    const qint64 size = megabytes * 1024 * 1024;
    FtpTest::StandInWindow window;

    // Declared before the servers, so it is destroyed, and its folder removed, after them.
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("root"));
    const QString pki = work.filePath(QStringLiteral("pki"));
    QDir().mkpath(root);
    QDir().mkpath(pki);
    const QString name = QStringLiteral("bench.bin");
    {
        // The enclosing block closes the file, writing out what is still buffered, before a server
        // starts.
        QFile file(QDir(root).filePath(name));
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write the test file\n");
            return 1;
        }
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 i = 0; i < megabytes; ++i) {
            // The count is in 32-bit words: 1,048,576 bytes are 262,144 of them.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block);
        }
    }

    QString error;
    FtpTest::TestPki certificates;
    if (!certificates.make(pki, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(certificates.caCertificate);

    // The benchmark's own server answers a data connection's TLS handshake whenever the client
    // starts it (curl starts it before the transfer command), so both clients meet the same server.
    FtpTest::ServerOptions options;
    options.script = QStringLiteral(WQP_FTP_BENCH_SERVER);
    options.root = root;
    options.user = QLatin1String(kUser);
    options.password = QLatin1String(kPassword);
    FtpTest::ServerProcess plain;
    FtpTest::ServerProcess secure;
    if (!plain.start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The plain server is already running by now, so only the second one gets the certificates.
    options.tls = &certificates;
    if (!secure.start(options, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    std::printf("Download of %lld MB over loopback (best of %d rounds)\n", megabytes, rounds);
    std::printf("%-6s %14s %14s %14s %8s\n", "mode", "client MB/s", "(transfer)", "curl MB/s", "ratio");
    for (const bool tls : {false, true}) {
        const quint16 port = tls ? secure.port() : plain.port();
        QList<double> clientTotal;
        QList<double> clientTransfer;
        QList<double> curlTotal;
        for (int round = 0; round < rounds; ++round) {
            // A new folder for each download, deleted with its file when the round ends, so no
            // round overwrites an earlier copy and the copies don't pile up.
            QTemporaryDir target(work.filePath(QStringLiteral("dl-XXXXXX")));
            const Timing timing = clientDownload(port, tls, authority, target.path(), name, size);
            clientTotal << timing.total;
            clientTransfer << timing.transfer;
            QTemporaryDir curlTarget(work.filePath(QStringLiteral("curl-XXXXXX")));
            curlTotal << curlDownload(port, tls, certificates.caCertificate, curlTarget.filePath(name), name, size);
        }
        const double mb = double(megabytes);
        // The best total and the best transfer are chosen separately and may come from different
        // rounds.
        const double ours = best(clientTotal);
        const double transfer = best(clientTransfer);
        const double theirs = best(curlTotal);
        if (ours < 0 || theirs < 0) {
            std::printf("%-6s download failed (client %s, curl %s)\n", tls ? "TLS" : "plain", ours < 0 ? "failed" : "ok",
                        theirs < 0 ? "failed" : "ok");
            continue;
        }
        // Times turn into throughput, so the ratio is curl's time over the client's: 0.6 s against
        // 0.5 s gives 1.20, and above 1 the client is faster.
        std::printf("%-6s %14.1f %14.1f %14.1f %8.2f\n", tls ? "TLS" : "plain", mb / ours, mb / transfer, mb / theirs,
                    theirs / ours);
    }
    std::printf("client MB/s counts connection, log-on and download, as curl's does; (transfer) the download alone.\n");
    return 0;
}
