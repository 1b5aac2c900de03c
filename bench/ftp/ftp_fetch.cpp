// Fetches one file with the program's FTP client, or sends one, as a process of its own, so that
// the benchmark (bench_ftp.py) times it exactly as it times curl: log-on, passive transfer, log-off.
//
//   ftp_fetch [--upload] [--tree] [--cwd DIR] [--tls --ca FILE] [--active] [--phases] [--repeat N]
//             HOST PORT USER PASSWORD NAME FOLDER
//
// Exit code 0 when the file is in FOLDER (with --upload: when FOLDER/NAME has been stored on the
// server under NAME; with --tree: when the server's directory NAME, an absolute path, has arrived
// in FOLDER with everything below it; with both: when everything below the local folder FOLDER
// has been stored in the server's existing directory NAME); otherwise the ending is printed on
// standard error. --cwd changes to the server's folder DIR before the transfers.
// --phases prints the time of each phase on standard error. --repeat N downloads the file N times
// on the one logged-on session (uploads it N times) and prints the seconds of each transfer on
// standard output (the warm figures, beside curl's for several transfers on one connection).

#include "ftp/FTPSessionClass.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// Keeps the ending of each operation; reports nothing else.
class Outcome : public FTPStatusSink {
public:
    using FTPStatusSink::FTPStatusSink;
    void Error_FTP(const QString& text) override
    {
        error = text;
        ended = true;
    }
    void Successful_FTP(const QString&) override { ended = true; }
    bool ended = false;
    QString error;
};

// Starts an operation and lets events run until it ends; false (with the reason printed) on an
// error ending.
template <class Start>
bool run(Outcome& outcome, Start start)
{
    outcome.ended = false;
    outcome.error.clear();
    start();
    while (!outcome.ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (outcome.error.isEmpty())
        return true;
    std::fprintf(stderr, "ftp_fetch: %s\n", qPrintable(outcome.error));
    return false;
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool tls = false;
    bool active = false;
    bool phases = false;
    bool upload = false;
    bool tree = false;
    int repeat = 1;
    QString authority;
    QString serverFolder;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--tls"))
            tls = true;
        else if (option == QLatin1String("--active"))
            active = true;
        else if (option == QLatin1String("--phases"))
            phases = true;
        else if (option == QLatin1String("--upload"))
            upload = true;
        else if (option == QLatin1String("--tree"))
            tree = true;
        else if (option == QLatin1String("--cwd") && !args.isEmpty())
            serverFolder = args.takeFirst();
        else if (option == QLatin1String("--repeat") && !args.isEmpty())
            repeat = std::max(1, args.takeFirst().toInt());
        else if (option == QLatin1String("--ca") && !args.isEmpty())
            authority = args.takeFirst();
    }
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: ftp_fetch [--upload] [--tree] [--cwd DIR] [--tls --ca FILE] [--active] [--phases] "
                             "[--repeat N] HOST PORT USER PASSWORD NAME FOLDER\n");
        return 2;
    }

    FTPSessionClass session;
    auto sink = std::make_unique<Outcome>(&session);
    Outcome& outcome = *sink;
    session.FTPStatusInstance = std::move(sink);
    session.SetLoginInfo(args[0], args[2], args[3]);
    session.CommandPort = args[1].toLongLong();
    session.FTPS = tls;
    session.PassiveMode = !active;
    if (!authority.isEmpty())
        session.TLSCACertificates = QSslCertificate::fromPath(authority);
    session.SetTimeoutSeconds(60);

    QElapsedTimer clock;
    clock.start();
    const auto phase = [&](const char* name) {
        if (phases)
            std::fprintf(stderr, "%-9s %8.3f s\n", name, double(clock.nsecsElapsed()) / 1e9);
    };
    if (!run(outcome, [&] { session.Logon(); }))
        return 1;
    phase("log-on");
    if (!serverFolder.isEmpty()) {
        session.SetServerDirectoryPathName(serverFolder);
        if (!run(outcome, [&] { session.ChangeDir(); }))
            return 1;
    }
    session.SetLocalDirectoryPathName(args[5] + QLatin1Char('/'));
    for (int round = 0; round < repeat; ++round) {
        QElapsedTimer transfer;
        transfer.start();
        if (tree && upload) {
            // The tree upload of a logged-on session sends into the working directory.
            session.SetServerDirectoryPathName(args[4]);
            if (!run(outcome, [&] { session.ChangeDir(); }) || !run(outcome, [&] { session.PutDir(); }))
                return 1;
        } else if (tree) {
            session.SetServerDirectoryPathName(args[4]);
            if (!run(outcome, [&] { session.GetDir(); }))
                return 1;
            session.SetLocalDirectoryPathName(args[5] + QLatin1Char('/'));
        } else {
            session.AddFileName(args[4]);
            if (!run(outcome, [&] { upload ? session.PutSingleFile() : session.GetSingleFile(); }))
                return 1;
        }
        if (repeat > 1)
            std::printf("%.6f\n", double(transfer.nsecsElapsed()) / 1e9);
    }
    phase(tree ? (upload ? "tree up" : "tree") : upload ? "upload" : "download");
    run(outcome, [&] { session.Logoff(); });
    phase("log-off");
    return 0;
}
