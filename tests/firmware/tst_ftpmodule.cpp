// The update run's blocking FTP calls and the choice of the newest firmware file on the server,
// against pyftpdlib on 127.0.0.1.

#include "ScriptedPeer.h"
#include "UpdateTestSupport.h"

#include "firmware/FirmwareRuns.h"
#include "firmware/MCULoader.h"
#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "link/Globals.h"
#include "platform/Platform.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <stdexcept>
#include <utility>

namespace {

// The main window as the FTP calls see it: the activity log and the newest local version.
class TabStandIn : public StandInWindow {
public:
    QString LocalFirmwareDigits() const override { return digits; }
    QString digits;
};

// Logs anyone on, but greets 300 ms late and answers "QUIT" 100 ms late: one session's log-off
// reply comes while the next session still waits for its greeting. With holdQuit, "QUIT" waits
// until the test releases it.
class LateServer : public QTcpServer {
public:
    bool holdQuit = false;

    LateServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection())
                serve(socket);
        });
    }

    // Answers the held "QUIT" and those to come.
    void releaseQuit()
    {
        holdQuit = false;
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_heldQuits, {})) {
            if (socket)
                socket->write("221 Goodbye.\r\n");
        }
    }

private:
    QList<QPointer<QTcpSocket>> m_heldQuits;

    void serve(QTcpSocket* socket)
    {
        QTimer::singleShot(300, socket, [socket] { socket->write("220 Late server.\r\n"); });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            while (socket->canReadLine()) {
                const QByteArray line = socket->readLine().trimmed();
                if (line.startsWith("USER"))
                    socket->write("331 Password, please.\r\n");
                else if (line.startsWith("PASS"))
                    socket->write("230 Logged on.\r\n");
                else if (line.startsWith("QUIT") && holdQuit)
                    m_heldQuits << socket;
                else if (line.startsWith("QUIT"))
                    QTimer::singleShot(100, socket, [socket] { socket->write("221 Goodbye.\r\n"); });
                else
                    socket->write("502 Not here.\r\n");
            }
        });
    }
};

}   // namespace

class TestFtpModule : public QObject {
    Q_OBJECT
    update::Server m_server;
    std::unique_ptr<TabStandIn> m_window;
    std::unique_ptr<QTemporaryDir> m_folder;

    bool logOnAndEnterFirmwareFolder()
    {
        return FTP::FTPLogon() && FTP::FTPChangeDir(QStringLiteral("/WQP640/firmware"));
    }

private slots:
    void initTestCase()
    {
        FTPEnvironment::Install(&programFtpEnvironment());
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    void init()
    {
        Globals::ResetToDefaults();
        Globals::m_Verbose = true;
        m_window = std::make_unique<TabStandIn>();
        m_folder = std::make_unique<QTemporaryDir>();
        Globals::m_FolderPath = m_folder->path() + QLatin1Char('/');
        m_server.offer({});
    }

    void cleanup()
    {
        m_window.reset();
        m_folder.reset();
    }

    void newestOnServer_data()
    {
        QTest::addColumn<QStringList>("offered");   // files on the server
        QTest::addColumn<QStringList>("listed");    // the names handed over; empty: the offered ones
        QTest::addColumn<QString>("local");         // version digits of the newest local file
        QTest::addColumn<QString>("fetched");       // empty: nothing
        QTest::addColumn<qint64>("count");
        const QStringList none;
        QTest::newRow("newer one") << QStringList{"wqp640fw0139.hex", "wqp640fw0150.hex"} << none << "0139"
                                   << "wqp640fw0150.hex" << qint64(1);
        QTest::newRow("same version") << QStringList{"wqp640fw0150.hex"} << none << "0150"
                                      << "" << qint64(0);
        QTest::newRow("older only") << QStringList{"wqp640fw0139.hex"} << none << "150"
                                    << "" << qint64(0);
        QTest::newRow("no local file") << QStringList{"wqp640fw0001.hex"} << none << ""
                                       << "wqp640fw0001.hex" << qint64(1);
        QTest::newRow("capitals") << QStringList{"WQP640FW0150.HEX"} << none << "0139"
                                  << "WQP640FW0150.HEX" << qint64(1);
        QTest::newRow("blanks around a listed name")
            << QStringList{"wqp640fw0150.hex"} << QStringList{"", " wqp640fw0150.hex \t"} << "0139"
            << "wqp640fw0150.hex" << qint64(1);
        QTest::newRow("equal values: the first listed") << QStringList{"wqp640fw150.hex", "wqp640fw0150.hex"}
                                                        << QStringList{"wqp640fw0150.hex", "wqp640fw150.hex"} << ""
                                                        << "wqp640fw0150.hex" << qint64(1);
        QTest::newRow("no firmware names")
            << QStringList{"wqp640fw.hex",         "wqp640fwabc.hex",   "wqp640fwnotes.rtf", "wqp640fw0150b.hex",
                           "wqp640fw0150.hex.txt", "wqp640fw 0150.hex", "readme.txt"}
            << none << ""
            << "" << qint64(0);
        // Names no server folder can hold, as a hostile listing may send them.
        QTest::newRow("hostile names") << QStringList{"wqp640fw0100.hex"}
                                       << QStringList{"../wqp640fw0900.hex", "wqp640fw0900.hex/../../x.hex",
                                                      "/tmp/wqp640fw0900.hex", "wqp640fw09\r00.hex",
                                                      "wqp640fw0900\n.hex"}
                                       << ""
                                       << "" << qint64(0);
    }

    // The listed firmware file with the highest version is fetched, checked and put in place
    // when it is newer than the newest local one.
    void newestOnServer()
    {
        QFETCH(QStringList, offered);
        QFETCH(QStringList, listed);
        QFETCH(QString, local);
        QFETCH(QString, fetched);
        QFETCH(qint64, count);
        QMap<QString, QByteArray> files;
        for (int i = 0; i < offered.size(); ++i)
            files.insert(offered[i], update::firmwareFile(QStringLiteral("good"), i));
        m_server.offer(files);
        m_window->digits = local;
        QVERIFY(logOnAndEnterFirmwareFolder());
        FTP::Session->SetLocalDirectoryPathName(Globals::m_FolderPath);

        qint64 started = 0;
        const bool arrived =
            FTP::FTPGetNewHexVersion(listed.isEmpty() ? offered : listed, QStringLiteral("wqp640fw"), started);

        QCOMPARE(arrived, !fetched.isEmpty());
        QCOMPARE(started, count);
        QCOMPARE(update::folderEntries(m_folder->path()), fetched.isEmpty() ? QStringList() : QStringList{fetched});
        if (!fetched.isEmpty()) {
            QCOMPARE(FTP::strFileName, fetched);
            QFile file(m_folder->filePath(fetched));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), files.value(fetched));
            QVERIFY(m_window->log.contains(QLatin1Char('"') + fetched + QStringLiteral("\" verification succeeded")));
            // The verbose log names each command once, the first download's too.
            QCOMPARE(m_window->log.count(QStringLiteral("Copying files to \"") + Globals::m_FolderPath + '"'), 1);
            QCOMPARE(m_window->log.count(QStringLiteral("SIZE ") + fetched), 1);
            QCOMPARE(m_window->log.count(QStringLiteral("RETR ") + fetched), 1);
            QCOMPARE(m_window->log.count(QStringLiteral("TYPE I")), 1);
        }
    }

    void anOversizedFileIsRefusedOnce_data()
    {
        QTest::addColumn<QString>("permissions");   // the anonymous user's on the server
        QTest::addColumn<bool>("partWay");          // the transfer is stopped once past the limit
        QTest::newRow("server gives the size") << QString() << false;
        // Without the right to list, the server answers "SIZE" with a refusal.
        QTest::newRow("server gives no size") << QStringLiteral("er") << true;
    }

    // A file larger than the loader takes can never pass its check: it is refused once, with
    // the reason, before it is fetched when the server says how large it is and otherwise as
    // soon as more has arrived. It is never checked, and nothing of it stays.
    void anOversizedFileIsRefusedOnce()
    {
        QFETCH(QString, permissions);
        QFETCH(bool, partWay);
        update::Server server;
        QString error;
        QVERIFY2(server.start(&error, permissions), qPrintable(error));
        const auto restore = qScopeGuard([this] { m_server.pointProgramHere(); });
        const QString name = QStringLiteral("wqp640fw0150.hex");
        QByteArray big = update::firmwareFile(QStringLiteral("good"));
        big.append(QByteArray(MCULoader::MaxFileSize + 1 - big.size(), '\n'));
        server.offer({{name, big}});
        m_window->digits = QStringLiteral("0139");
        QVERIFY(logOnAndEnterFirmwareFolder());
        FTP::Session->SetLocalDirectoryPathName(Globals::m_FolderPath);

        qint64 count = 0;
        QVERIFY(!FTP::FTPGetNewHexVersion({name}, QStringLiteral("wqp640fw"), count));

        const QString reason = partWay ? MCULoader::TooLargeReason(name) : MCULoader::TooLargeReason(name, big.size());
        QVERIFY(reason.contains(QString::number(partWay ? MCULoader::MaxFileSize : big.size())));
        QCOMPARE(m_window->log.count(reason), 1);
        QCOMPARE(m_window->log.filter(QStringLiteral("verification")).size(), 0);
        QCOMPARE(update::folderEntries(m_folder->path()), QStringList());
        FTP::FTPLogoff();
    }

    void anEndlessStreamIsStopped_data()
    {
        QTest::addColumn<QByteArray>("sizeReply");
        QTest::addColumn<QByteArray>("announcement");   // the reply that opens the transfer
        QTest::addColumn<bool>("fetched");              // "RETR" is sent
        QTest::addColumn<bool>("partWay");              // stopped past the limit: no size is known
        const QByteArray plain("150 Here it comes.\r\n");
        const QByteArray huge = QByteArray::number(qint64(1) << 40);
        QTest::newRow("no size given") << QByteArray("502 Not implemented.\r\n") << plain << true << true;
        QTest::newRow("150 names a size too large")
            << QByteArray("502 Not implemented.\r\n")
            << "150 Opening BINARY mode data connection for wqp640fw0150.hex (" + huge + " bytes).\r\n"
            << true << false;
        QTest::newRow("SIZE names a size too large") << "213 " + huge + "\r\n" << plain << false << false;
    }

    // A server that offers a firmware file and then sends without end: the transfer stops once
    // it passes the loader's limit, the file is refused with the reason, and the firmware folder
    // is left as it was.
    void anEndlessStreamIsStopped()
    {
        QFETCH(QByteArray, sizeReply);
        QFETCH(QByteArray, announcement);
        QFETCH(bool, fetched);
        QFETCH(bool, partWay);
        FtpTest::ScriptedPeer peer;
        qint64 sent = 0;
        peer.script = [&](const QByteArray& command) {
            if (command.startsWith("SIZE ")) {
                peer.reply(sizeReply);
            } else if (command.startsWith("RETR ")) {
                peer.reply(announcement);
                peer.withData([&sent](QTcpSocket* data) {
                    const QByteArray piece(256 * 1024, ':');
                    const auto more = [data, piece, &sent] {
                        if (data->state() == QAbstractSocket::ConnectedState && data->bytesToWrite() < piece.size())
                            sent += data->write(piece);
                    };
                    QObject::connect(data, &QTcpSocket::bytesWritten, data, more);
                    more();
                });
            } else {
                return false;
            }
            return true;
        };
        QVERIFY(peer.listening());
        FTP::CommandPort = peer.port();
        const auto restore = qScopeGuard([this] { m_server.pointProgramHere(); });
        m_window->digits = QStringLiteral("0139");
        QVERIFY(logOnAndEnterFirmwareFolder());
        FTP::Session->SetLocalDirectoryPathName(Globals::m_FolderPath);

        qint64 count = 0;
        const QString name = QStringLiteral("wqp640fw0150.hex");
        QVERIFY(!FTP::FTPGetNewHexVersion({name}, QStringLiteral("wqp640fw"), count));

        const qint64 size = FTP::Session->RefusedDownloadSize();
        QVERIFY(size > MCULoader::MaxFileSize);
        QCOMPARE(FTP::Session->RefusedDownloadPartWay(), partWay);
        // Stopped part-way, the file's size is not known: only that it is past the limit.
        QCOMPARE(m_window->log.count(partWay ? MCULoader::TooLargeReason(name) : MCULoader::TooLargeReason(name, size)),
                 1);
        QCOMPARE(peer.commands.contains("RETR " + name.toLatin1()), fetched);
        // Stopped at once: what the peer got out is the limit and what the connection holds.
        QVERIFY2(sent < MCULoader::MaxFileSize + 32 * 1024 * 1024, qPrintable(QString::number(sent)));
        QCOMPARE(update::folderEntries(m_folder->path()), QStringList());
    }

    void aFetchThatFailsSaysWhy_data()
    {
        QTest::addColumn<QString>("failure");     // what the server does with the files
        QTest::addColumn<QStringList>("lines");   // the log after the log-on, "%1" the firmware folder
        const QString nothing = QStringLiteral("No new files were copied from Quorvane.");
        QTest::newRow("cut short before 226")
            << "cut short"
            << QStringList{"Copying files to \"%1\"",
                           "Could not copy \"wqp640fw0150.hex\" from Quorvane: The transfer of wqp640fw0150.hex ended "
                           "after 16890 of its 33780 bytes; the local file was left as it was.",
                           nothing, "Ready"};
        QTest::newRow("refused") << "refused"
                                 << QStringList{
                                        "Copying files to \"%1\"",
                                        "Could not copy \"wqp640fw0150.hex\" from Quorvane: 550 Permission denied.",
                                        nothing, "Ready"};
        // The transfer is stopped part-way, which gives up the control connection too.
        QTest::newRow("endless") << "endless"
                                 << QStringList{"Copying files to \"%1\"",
                                                "\"wqp640fw0150.hex\" is more than 8388608 bytes, larger than a "
                                                "firmware file can be",
                                                nothing, "Ready"};
        QTest::newRow("release notes refused")
            << "notes refused"
            << QStringList{"Copying files to \"%1\"", "Copied \"wqp640fw0150.hex\" from Quorvane",
                           "Could not copy \"wqp640fwnotes.rtf\" from Quorvane: 550 Permission denied.",
                           "Copied 1 files from Quorvane to \"%1\"", "Ready"};
    }

    // The whole run, as the user sees it without verbose logging: a fetched file that did not
    // arrive is named with the reason, and the run ends with its "Ready" however the transfer
    // ended.
    void aFetchThatFailsSaysWhy()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, lines);
        const QByteArray firmware = update::firmwareFile(QStringLiteral("good"));
        FtpTest::ScriptedPeer peer;
        peer.script = [&](const QByteArray& command) {
            const bool notes = command.endsWith("wqp640fwnotes.rtf");
            if (command == "NLST") {
                peer.transfer("wqp640fw0139.hex\r\nwqp640fw0150.hex\r\nwqp640fwnotes.rtf\r\n");
            } else if (command.startsWith("SIZE ")) {
                if (failure == QLatin1String("endless"))
                    peer.reply("502 Not implemented.\r\n");
                else if (failure == QLatin1String("notes refused"))
                    peer.reply("213 " + QByteArray::number(firmware.size()) + "\r\n");
                else
                    peer.reply("213 33780\r\n");
            } else if (!command.startsWith("RETR ")) {
                return false;
            } else if (failure == QLatin1String("cut short")) {
                peer.transfer(QByteArray(16890, ':'));
            } else if (failure == QLatin1String("refused") || notes) {
                peer.reply("550 Permission denied.\r\n");
            } else if (failure == QLatin1String("notes refused")) {
                peer.transfer(firmware);
            } else {
                peer.reply("150 Here it comes.\r\n");
                peer.withData([](QTcpSocket* data) {
                    const QByteArray piece(256 * 1024, ':');
                    const auto more = [data, piece] {
                        if (data->state() == QAbstractSocket::ConnectedState && data->bytesToWrite() < piece.size())
                            data->write(piece);
                    };
                    QObject::connect(data, &QTcpSocket::bytesWritten, data, more);
                    more();
                });
            }
            return true;
        };
        QVERIFY(peer.listening());
        FTP::CommandPort = peer.port();
        const auto restore = qScopeGuard([this] { m_server.pointProgramHere(); });
        m_window->digits = QStringLiteral("0139");
        Globals::m_Verbose = false;

        FirmwareRuns::DoMacDownload();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->log.contains(QStringLiteral("Ready")), 30000);
        FtpTest::settle(100);

        for (QString& line : lines)
            line.replace(QLatin1String("%1"), Globals::m_FolderPath);
        const qsizetype connected = m_window->log.indexOf(QStringLiteral("Connected to Quorvane server."));
        QVERIFY(connected >= 0);
        QCOMPARE(m_window->log.mid(connected + 1), lines);
        const QStringList kept =
            failure == QLatin1String("notes refused") ? QStringList{"wqp640fw0150.hex"} : QStringList();
        QCOMPARE(update::folderEntries(m_folder->path()), kept);
    }

    // Each call returns once its own operation has ended; failures come back as results.
    void blockingCallsAndTheirFailures()
    {
        m_server.offer({{QStringLiteral("wqp640fw0150.hex"), update::firmwareFile(QStringLiteral("good"))}});
        delete FTP::Session.data();
        QVERIFY_THROWS_EXCEPTION(std::logic_error, FTP::FTPChangeDir(QStringLiteral("/")));

        QVERIFY(FTP::FTPLogon());
        QVERIFY(m_window->log.contains(QStringLiteral("Connected to Quorvane server.")));
        QVERIFY(!FTP::FTPChangeDir(QStringLiteral("/WQP640/nothing-here")));
        QVERIFY(FTP::FTPChangeDir(QStringLiteral("/WQP640/firmware")));
        QCOMPARE(FTP::FTPGetDirectory(), QStringLiteral("wqp640fw0150.hex\n"));

        FTP::Session->SetLocalDirectoryPathName(Globals::m_FolderPath);
        QVERIFY(!FTP::FTPGetFile(QStringLiteral("wqp640fw0999.hex")));
        QCOMPARE(Globals::FTPFile, QStringLiteral("wqp640fw0999.hex"));
        QVERIFY(update::folderEntries(m_folder->path()).isEmpty());

        // The folder vanishes under the session: the listing fails.
        QVERIFY(QDir(m_server.firmwareFolder()).removeRecursively());
        QCOMPARE(FTP::FTPGetDirectory(), QStringLiteral("ERROR"));

        // Nothing listens: the log-on fails once the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        FTP::CommandPort = closed.serverPort();
        closed.close();
        const bool loggedOn = FTP::FTPLogon();
        m_server.pointProgramHere();
        QVERIFY(!loggedOn);
    }

    // The log-off is only started: the call returns before the server has answered, and its
    // "Ready" comes with the answer.
    void logOffIsOnlyStarted()
    {
        LateServer server;
        server.holdQuit = true;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        FTP::CommandPort = server.serverPort();
        const auto restore = qScopeGuard([this] { m_server.pointProgramHere(); });
        QVERIFY(FTP::FTPLogon());

        FTP::FTPLogoff();
        QVERIFY(!Globals::FTPDone);
        QVERIFY(!m_window->log.contains(QStringLiteral("Ready")));

        server.releaseQuit();
        QTRY_VERIFY_WITH_TIMEOUT(m_window->log.contains(QStringLiteral("Ready")), 10000);
        QVERIFY(Globals::FTPDone);
    }

    // A new log-on closes the session it replaces: that session's late log-off reply cannot end
    // the new log-on's wait, and the new session is logged on when the call returns.
    void replacedSessionEndsNoWait()
    {
        LateServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        FTP::CommandPort = server.serverPort();
        const auto restore = qScopeGuard([this] { m_server.pointProgramHere(); });

        QVERIFY(FTP::FTPLogon());
        const QPointer<FTPSessionClass> first = FTP::Session;
        FTP::FTPLogoff();
        QVERIFY(FTP::FTPLogon());
        QVERIFY(FTP::Session != first);
        QVERIFY(FTP::Session->IsLoggedOn());
        QTRY_VERIFY(!first);   // closed and released
        QVERIFY(!m_window->log.contains(QStringLiteral("Ready")));
    }
};

QTEST_MAIN(TestFtpModule)
#include "tst_ftpmodule.moc"
