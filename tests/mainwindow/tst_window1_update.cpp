// The "Firmware" tab's two runs as the user starts them: "Copy New Files from Quorvane" against
// pyftpdlib on 127.0.0.1 playing the maker's server, and "Send Firmware to WQP640" into the
// simulated tuner's boot loader.

#include "MainWindowFixture.h"
#include "UpdateTestSupport.h"

#include "firmware/MCULoader.h"
#include "platform/ExchangeLock.h"
#include "windows/ProgressWin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr int kRunMs = 120000;   // a generous limit for one run on a loaded machine

const QString kUpToDate = QStringLiteral("Your folder has the most recent WQP640 firmware files from Quorvane.");
const QString kNothingCopied = QStringLiteral("No new files were copied from Quorvane.");
const QString kMissing = QStringLiteral("One or more required firmware files is missing.");

// "name:kind" pairs as files with their contents ("notes" is a release-notes file).
QMap<QString, QByteArray> filesOf(const QStringList& pairs)
{
    QMap<QString, QByteArray> files;
    for (const QString& pair : pairs) {
        const qsizetype colon = pair.lastIndexOf(QLatin1Char(':'));
        const QString kind = pair.mid(colon + 1);
        files.insert(pair.left(colon), kind == QLatin1String("notes") ? QByteArray("{\\rtf1 Release notes.}")
                                                                      : update::firmwareFile(kind));
    }
    return files;
}

// The activity log's messages, without their time stamps.
QStringList logOf(Window1* w)
{
    QStringList lines = w->StatusField()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.mid(9);   // "hh:mm:ss "
    return lines;
}

// Whether `wanted` appear in the log in this order (other lines between them).
bool inOrder(const QStringList& log, const QStringList& wanted)
{
    qsizetype at = 0;
    for (const QString& line : wanted) {
        at = log.indexOf(line, at);
        if (at < 0) {
            qWarning().noquote() << "missing or out of order:" << line << "\nlog:\n" << log.join(QLatin1Char('\n'));
            return false;
        }
        ++at;
    }
    return true;
}

// Calls `painted` whenever the widget is painted.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_painted;
};

}   // namespace

class TestWindow1Update : public QObject {
    Q_OBJECT
    MainWindowFixture f;
    update::Server m_server;
    std::unique_ptr<QTemporaryDir> m_folder;   // the firmware folder
    QStringList m_progressAtBox;               // the progress log whenever a message box showed

    QString folder() const { return m_folder->path() + QLatin1Char('/'); }

    // The program started against the simulated tuner on the "Firmware" page, with these files
    // in its firmware folder.
    Window1* startWindow(const QStringList& localFiles, const std::function<void(TunerState&)>& tuner = {})
    {
        for (const QString& name : localFiles)
            writeFile(m_folder->filePath(name), update::firmwareFile(QStringLiteral("good")));
        if (!f.startTuner(tuner))
            return nullptr;
        f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "1"}, {"FolderPath", folder()}});
        Window1* w = Window1::instance();
        Globals::m_Verbose = true;
        return w;
    }

    static bool runCopy(Window1* w)
    {
        w->CopyNewFilesButton()->click();
        return waitUntil([w] { return w->CopyNewFilesButton()->isEnabled(); }, kRunMs);
    }

    static bool runSend(Window1* w)
    {
        w->SendWQP640Button()->click();
        return waitUntil([w] { return w->SendWQP640Button()->isEnabled(); }, kRunMs);
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    void init()
    {
        f.reset();
        m_server.pointProgramHere();
        Platform::setTimeScale(0.5);   // shorter pauses, replies still in good time under load
        m_folder = std::make_unique<QTemporaryDir>();
        m_server.offer({});
        m_progressAtBox.clear();
        Platform::Responder responder;
        responder.message = [this](const Platform::MessageRequest& r) {
            f.messages << r.message;
            if (ProgressWin* progress = ProgressWin::existing())
                m_progressAtBox << progress->ActivityLog()->toPlainText();
            return 0;
        };
        Platform::setResponder(responder);
    }

    void cleanup()
    {
        f.finish();
        m_folder.reset();
    }

    void copyNewFiles_data()
    {
        QTest::addColumn<QStringList>("local");     // firmware files in the folder before the run
        QTest::addColumn<QStringList>("offered");   // "name:kind" on the server
        QTest::addColumn<QStringList>("after");     // the folder's entries after the run
        QTest::addColumn<QStringList>("lines");     // log lines in this order, "%1" the folder
        QTest::addColumn<QString>("available");
        const QString notes = QStringLiteral("wqp640fwnotes.rtf");
        const QStringList fetched{
            "Connected to Quorvane server.", "Copying files to \"%1\"", "Copied \"wqp640fw0150.hex\" from Quorvane",
            "Copied \"wqp640fwnotes.rtf\" from Quorvane", "Copied 2 files from Quorvane to \"%1\""};
        QTest::newRow("newer file and its notes")
            << QStringList{"wqp640fw0139.hex"}
            << QStringList{"wqp640fw0139.hex:good", "wqp640fw0150.hex:good", "wqp640fwnotes.rtf:notes"}
            << QStringList{"wqp640fw0139.hex", "wqp640fw0150.hex", notes} << fetched << "01.50";
        QTest::newRow("nothing newer") << QStringList{"wqp640fw0150.hex"}
                                       << QStringList{"wqp640fw0150.hex:good", "wqp640fwnotes.rtf:notes"}
                                       << QStringList{"wqp640fw0150.hex"} << QStringList{kUpToDate} << "01.50";
        QTest::newRow("no local firmware")
            << QStringList() << QStringList{"wqp640fw0001.hex:good", "wqp640fwnotes.rtf:notes"}
            << QStringList{"wqp640fw0001.hex", notes} << QStringList{"Copied 2 files from Quorvane to \"%1\""}
            << "00.01";
        QTest::newRow("unrelated names ignored")
            << QStringList{"wqp640fw0139.hex"}
            << QStringList{"wqp640fw0150.hex:good",  "wqp640fw0300.hex.txt:good", "wqp640fw0400x.hex:good",
                           "wqp640fw 0500.hex:good", "x-wqp640fw0600.hex:good",   "wqp640fwnotes.rtf:notes"}
            << QStringList{"wqp640fw0139.hex", "wqp640fw0150.hex", notes} << fetched << "01.50";
        for (const auto& [kind, reason] : {std::pair{"not hex", "Missing intel hex end-of-file record"},
                                           std::pair{"truncated", "Missing intel hex end-of-file record"},
                                           std::pair{"word sum", "Input hex file is corrupt, check sum is not zero"}}) {
            QStringList lines;
            for (int attempt = 0; attempt < 3; ++attempt)
                lines << reason << "\"wqp640fw0150.hex\" verification failed"
                      << "Deleted file \"wqp640fw0150.hex\"";
            lines << "Unable to copy file \"wqp640fw0150.hex\"" << kNothingCopied;
            QTest::newRow(qPrintable(QStringLiteral("rejected: ") + QLatin1String(kind)))
                << QStringList{"wqp640fw0139.hex"}
                << QStringList{QStringLiteral("wqp640fw0150.hex:") + QLatin1String(kind), "wqp640fwnotes.rtf:notes"}
                << QStringList{"wqp640fw0139.hex"} << lines << "01.39";
        }
        QTest::newRow("rejected once, then good")
            << QStringList{"wqp640fw0139.hex"} << QStringList{"wqp640fw0150.hex:word sum", "wqp640fwnotes.rtf:notes"}
            << QStringList{"wqp640fw0139.hex", "wqp640fw0150.hex", notes}
            << QStringList{"\"wqp640fw0150.hex\" verification failed", "Deleted file \"wqp640fw0150.hex\"",
                           "Copied \"wqp640fw0150.hex\" from Quorvane", "\"wqp640fw0150.hex\" verification succeeded",
                           "Copied 2 files from Quorvane to \"%1\""}
            << "01.50";
    }

    // Only a newer firmware file that passed its check lands in the folder, and only then its
    // release notes; a rejected file leaves the folder as it was.
    void copyNewFiles()
    {
        QFETCH(QStringList, local);
        QFETCH(QStringList, offered);
        QFETCH(QStringList, after);
        QFETCH(QStringList, lines);
        QFETCH(QString, available);
        m_server.offer(filesOf(offered));
        Window1* w = startWindow(local);
        QVERIFY(w);
        // The server's file is mended once the first copy of it has been rejected.
        bool mended = QTest::currentDataTag() != QLatin1String("rejected once, then good");
        connect(w->StatusField(), &QTextEdit::textChanged, this, [&] {
            if (!mended && w->StatusField()->toPlainText().contains(QLatin1String("verification failed"))) {
                mended = true;
                m_server.offer(filesOf({"wqp640fw0150.hex:good", "wqp640fwnotes.rtf:notes"}));
            }
        });

        QVERIFY(runCopy(w));

        for (QString& line : lines)
            line.replace(QLatin1String("%1"), folder());
        const QStringList log = logOf(w);
        QVERIFY(inOrder(log, lines));
        // One summary line per run.
        QCOMPARE(log.filter(QStringLiteral(" files from Quorvane to ")).size() + log.count(kUpToDate)
                     + log.count(kNothingCopied),
                 1);
        QVERIFY(inOrder(log, {"WQP640 version 01.78. RS-232 speed 38400 bps."}));
        QCOMPARE(update::folderEntries(m_folder->path()), after);
        QCOMPARE(w->MCUavailableTextLabel()->text(), available);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(w->SendWQP640Button()->isEnabled());
    }

    void stopsEarly_data()
    {
        QTest::addColumn<QString>("server");   // "closed", "no folder", "no listing"
        QTest::addColumn<QString>("message");
        QTest::newRow("server unreachable") << "closed"
                                            << "Logon to Quorvane FTP server failed";
        QTest::newRow("no firmware folder") << "no folder"
                                            << "Could not find /WQP640/firmware directory on Quorvane server";
        QTest::newRow("listing refused") << "no listing"
                                         << "Error getting directory listing from ftp server.";
    }

    // A log-on, folder or listing failure stops the run with its message; the buttons come back.
    void stopsEarly()
    {
        QFETCH(QString, server);
        QFETCH(QString, message);
        update::Server refusing;
        QTcpServer closed;
        if (server == QLatin1String("closed")) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            FTP::CommandPort = closed.serverPort();
            closed.close();
        } else if (server == QLatin1String("no folder")) {
            QVERIFY(QDir(m_server.firmwareFolder()).removeRecursively());
        } else {
            QString error;
            QVERIFY2(refusing.start(&error, QStringLiteral("e")), qPrintable(error));   // may enter, not list
        }
        Window1* w = startWindow({"wqp640fw0139.hex"});
        QVERIFY(w);
        const qsizetype identified = logOf(w).filter(QStringLiteral("WQP640 version")).size();

        QVERIFY(runCopy(w));

        QCOMPARE(f.messages, QStringList{message});
        QCOMPARE(logOf(w).filter(QStringLiteral("WQP640 version")).size(), identified);   // no re-identification
        QVERIFY(w->SendWQP640Button()->isEnabled());
        QCOMPARE(update::folderEntries(m_folder->path()), QStringList{"wqp640fw0139.hex"});
    }

    // From the click on "Copy New Files" to the end of its run, the tab's other actions stay
    // disabled, also when an identification in between enables the tuner's controls.
    void actionsHeldDuringARun()
    {
        m_server.offer(filesOf({"wqp640fw0150.hex:good", "wqp640fwnotes.rtf:notes"}));
        Window1* w = startWindow({"wqp640fw0139.hex"});
        QVERIFY(w);
        const QList<QWidget*> actions{w->SendWQP640Button(), w->GetRevButton(), w->DefaultButton(), w->BrowseButton(),
                                      w->FolderPath()};
        QStringList enabledDuringRun;
        bool checked = false;
        connect(w->StatusField(), &QTextEdit::textChanged, this, [&] {
            if (w->CopyNewFilesButton()->isEnabled())
                return;   // the run is over
            for (QWidget* action : actions) {
                if (action->isEnabled())
                    enabledDuringRun << action->objectName();
            }
            // A "Check Versions Now" clicked just before comes due while the run waits.
            if (!checked && w->StatusField()->toPlainText().contains(QLatin1String("Connected to Quorvane server."))) {
                checked = true;
                w->WQP640VersionsTimer()->start(0);
            }
        });

        QVERIFY(runCopy(w));

        const QStringList log = logOf(w);
        QVERIFY(inOrder(log, {"Connected to Quorvane server.", "WQP640 version 01.78. RS-232 speed 38400 bps.",
                              "Copied 2 files from Quorvane to \"" + folder() + '"'}));
        QCOMPARE(enabledDuringRun, QStringList());
        for (QWidget* action : actions)
            QVERIFY2(action->isEnabled(), qPrintable(action->objectName()));
    }

    // The whole road: a newer file fetched from the server, checked, and loaded into the tuner,
    // which then runs it; the line speed the tuner had before comes back.
    void fetchedFileLoadsIntoTheTuner()
    {
        m_server.offer(filesOf({"wqp640fw0180.hex:good", "wqp640fwnotes.rtf:notes"}));
        Window1* w = startWindow({"wqp640fw0139.hex"}, [](TunerState& s) {
            s.bitsPerSecond = 9600;
            s.boot.newVersion = "01.80";
        });
        QVERIFY(w);
        QVERIFY(runCopy(w));
        QCOMPARE(w->MCUavailableTextLabel()->text(), QStringLiteral("01.80"));

        QVERIFY(runSend(w));

        const QStringList log = logOf(w);
        QVERIFY(inOrder(log, {"Loading firmware from " + folder(), "Setting Baud Rate to 38400",
                              "Sending firmware file \"wqp640fw0180.hex\" to WQP640", "Firmware load is complete",
                              "Setting Baud Rate to 9600", "WQP640 version 01.80. RS-232 speed 9600 bps.", "Ready"}));
        QCOMPARE(log.last(), QStringLiteral("Ready"));
        QCOMPARE(w->MCUinstalledText()->text(), QStringLiteral("01.80"));
        QCOMPARE(f.sim->withState([](TunerState& s) { return s.version; }), QByteArray("01.80"));
        QCOMPARE(f.sim->withState([](TunerState& s) { return s.bitsPerSecond; }), 9600);
        QCOMPARE(Globals::m_dwBaudRate, 9600.0);
        QCOMPARE(ProgressWin::existing(), nullptr);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(w->CopyNewFilesButton()->isEnabled());
    }

    void sendFirmware_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QStringList>("lines");      // activity-log lines in this order
        QTest::addColumn<QStringList>("messages");   // message boxes
        QTest::addColumn<QString>("installed");
        QTest::addColumn<int>("speed");   // the line's speed after the run; 0: never switched
        QTest::newRow("trace mode keeps the window open")
            << "trace" << QStringList{"Firmware load is complete", "Setting Baud Rate to 9600", "Ready"}
            << QStringList() << "01.80" << 9600;
        // The boot loader answers at 38400 bit/s; the new firmware starts at its own 19200 and is
        // then asked for the speed the run began with.
        QTest::newRow("tuner waits in its boot loader")
            << "boot loader"
            << QStringList{"Sending firmware file \"wqp640fw0180.hex\" to WQP640", "Firmware load is complete",
                           "Setting Baud Rate to 38400", "WQP640 version 01.80. RS-232 speed 38400 bps.", "Ready"}
            << QStringList() << "01.80" << 38400;
        QTest::newRow("tuner reports another version")
            << "other version"
            << QStringList{"Firmware verification failed", "Setting Baud Rate to 9600",
                           "WQP640 version 01.79. RS-232 speed 9600 bps.", "Ready"}
            << QStringList{"Loaded firmware revision \"01.80\". WQP640 responded with version \"01.79\""} << "01.79"
            << 9600;
        QTest::newRow("no firmware file")
            << "no file" << QStringList{kMissing, "Copy new files from Quorvane server", "Ready"}
            << QStringList{kMissing + "\n\nCopy new files from Quorvane server"} << "01.78" << 9600;
        QTest::newRow("tuner silent") << "silent" << QStringList{"WQP640 is not responding.", "Ready"} << QStringList()
                                      << "--" << 0;
    }

    // A send ends with the line at its previous speed, "Ready" and the buttons back, whatever
    // happened; a failure the loader reported is not reported again.
    void sendFirmware()
    {
        QFETCH(QString, variant);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, messages);
        QFETCH(QString, installed);
        QFETCH(int, speed);
        const bool noFile = variant == QLatin1String("no file");
        Window1* w = startWindow(noFile ? QStringList() : QStringList{"wqp640fw0180.hex"}, [&](TunerState& s) {
            s.bitsPerSecond = 9600;
            s.boot.newVersion = variant == QLatin1String("other version") ? "01.79" : "01.80";
            if (variant == QLatin1String("boot loader")) {
                s.program = TunerState::BootLoader;
                s.bitsPerSecond = 38400;
                s.boot.mainBitsPerSecond = 19200;
            }
        });
        QVERIFY(w);
        Globals::m_TraceMode = variant == QLatin1String("trace");
        if (variant == QLatin1String("silent"))
            f.sim->withState([](TunerState& s) { s.poweredOff = true; });
        f.sim->clearLog();

        QVERIFY(runSend(w));

        const QStringList log = logOf(w);
        QVERIFY(inOrder(log, lines));
        QCOMPARE(log.last(), QStringLiteral("Ready"));
        QCOMPARE(log.filter(QStringLiteral("Firmware load failed")).size(), 0);
        QCOMPARE(f.messages, messages);
        QCOMPARE(w->MCUinstalledText()->text(), installed);
        QVERIFY(w->CopyNewFilesButton()->isEnabled());
        if (speed != 0) {
            QCOMPARE(Globals::m_dwBaudRate, double(speed));
            QCOMPARE(f.sim->withState([](TunerState& s) { return s.bitsPerSecond; }), speed);
        } else {
            const QList<QByteArray> sent = f.sim->commands();
            QVERIFY(std::none_of(sent.begin(), sent.end(), [](const QByteArray& c) { return c.startsWith("BR"); }));
        }
        if (noFile)
            QVERIFY(m_progressAtBox.value(0).endsWith(kMissing + QLatin1Char('\n')));

        ProgressWin* progress = ProgressWin::existing();
        QCOMPARE(progress != nullptr, Globals::m_TraceMode);
        if (progress) {
            QVERIFY(progress->CloseIt()->isEnabled());
            QVERIFY(progress->ActivityLog()->toPlainText().endsWith(
                QLatin1String("Click \"Close\" to close this window\n")));
            QCOMPARE(progress->ProgressBar1()->value(), progress->ProgressBar1()->maximum());
            progress->CloseIt()->click();
            QTRY_COMPARE(ProgressWin::existing(), nullptr);
        }
    }

    void loadBrokenOffMidSend_data()
    {
        QTest::addColumn<bool>("trace");
        QTest::newRow("trace mode") << true;
        QTest::newRow("trace mode off") << false;
    }

    // The boot loader stops answering at the second block. The failure names that block, the
    // trace window's bar stays where the load got, and the main window is drawn while the tuner
    // is identified again afterwards. Once the boot loader answers again, the next send loads
    // the firmware: its probes go out at the boot loader's speed.
    void loadBrokenOffMidSend()
    {
        QFETCH(bool, trace);
        Window1* w = startWindow({"wqp640fw0180.hex"}, [](TunerState& s) {
            s.bitsPerSecond = 9600;
            s.boot.newVersion = "01.80";
            BootLoaderState::Fault hang;
            hang.kind = BootLoaderState::Fault::Hang;
            hang.frame = 1;   // the second block, at 0x880 + 128 = 2304 (the image has two)
            s.boot.faults.append(hang);
        });
        QVERIFY(w);
        Globals::m_TraceMode = trace;

        // Once the load has failed and the run identifies the tuner again, the main window is
        // asked to repaint; the paint must come while that identification still runs.
        const QString failed = QStringLiteral("Firmware Block write failed at address: 2304");
        const auto identifying = [&] {
            return ExchangeLock::line().isHeld() && Globals::FirmwareStatusIs("Unknown") && logOf(w).contains(failed)
                   && !logOf(w).contains(QStringLiteral("WQP640 is not responding."));
        };
        bool asked = false;
        int paintsDuring = 0;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, this, [&] {
            ProgressWin* progress = ProgressWin::existing();
            const bool progressGone = trace || !progress || !progress->isVisible();
            if (!asked && progressGone && identifying()) {
                asked = true;
                w->update();
            }
        });
        PaintCounter painted(w, [&] {
            if (asked && identifying())
                ++paintsDuring;
        });
        watch.start();
        QVERIFY(runSend(w));
        watch.stop();

        const QStringList log = logOf(w);
        QCOMPARE(log.count(failed), 1);
        QVERIFY(asked);
        QVERIFY(paintsDuring > 0);
        if (trace) {
            ProgressWin* progress = ProgressWin::existing();
            QVERIFY(progress);
            QCOMPARE(progress->ProgressBar1()->value(), 2304);   // the first block went through
            QVERIFY(progress->ProgressBar1()->value() < progress->ProgressBar1()->maximum());
            progress->CloseIt()->click();
            QTRY_COMPARE(ProgressWin::existing(), nullptr);
        }

        // The boot loader starts again and waits for a load.
        f.sim->withState([](TunerState& s) {
            s.boot.hung = false;
            s.boot.downloading = false;
            s.boot.frame.clear();
        });
        f.messages.clear();
        Globals::m_TraceMode = false;
        QVERIFY(runSend(w));
        QVERIFY(logOf(w).contains(QStringLiteral("Firmware load is complete")));
        QCOMPARE(f.messages, QStringList());
        QCOMPARE(w->MCUinstalledText()->text(), QStringLiteral("01.80"));
    }

    // Without a tuner identified, the progress window's header says so in words.
    void headerWithoutATuner()
    {
        Platform::setTimeScale(0.1);
        Window1* w = startWindow({"wqp640fw0180.hex"}, [](TunerState& s) { s.poweredOff = true; });
        QVERIFY(w);
        Globals::m_TraceMode = true;
        w->SendAllTimer_Action();   // the button is off without a tuner; the run is what counts
        ProgressWin* progress = ProgressWin::existing();
        QVERIFY(progress);
        const QStringList lines = progress->ActivityLog()->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.value(1), QStringLiteral("WQP640 version --.  RS232 speed unknown (tuner not identified)."));
        QVERIFY(progress->ProgressBar1()->value() <= 0);   // nothing was loaded
        progress->CloseIt()->click();
        QTRY_COMPARE(ProgressWin::existing(), nullptr);
    }

    // With no tuner answering, a Copy New Files run still ends with "Send Firmware" enabled, as
    // every run does: the send is the way into a tuner that waits silently for a load. That send
    // goes straight to the loader, which says once that the tuner did not enter its load mode.
    void noTunerAnswering()
    {
        Platform::setTimeScale(0.1);   // every wait for the tuner runs out: nothing answers
        Window1* w = startWindow({"wqp640fw0180.hex"}, [](TunerState& s) { s.poweredOff = true; });
        QVERIFY(w);
        QVERIFY(!w->SendWQP640Button()->isEnabled());
        QVERIFY(runCopy(w));
        QVERIFY(inOrder(logOf(w), {kUpToDate, "WQP640 is not responding."}));
        QCOMPARE(w->MCUinstalledText()->text(), QStringLiteral("--"));

        QVERIFY(runSend(w));

        const QStringList log = logOf(w);
        QVERIFY(inOrder(log, {"Loading firmware from " + folder(), "Preparing WQP640 for MCU firmware download",
                              "WQP640 is not responding.", "Ready"}));
        QCOMPARE(log.last(), QStringLiteral("Ready"));
        QCOMPARE(log.filter(QStringLiteral("Firmware load failed")).size(), 0);
        QCOMPARE(f.messages, QStringList{"WQP640 failed to enter firmware load mode"});
        QCOMPARE(ProgressWin::existing(), nullptr);
        QVERIFY(w->CopyNewFilesButton()->isEnabled());
    }

    // A fault that breaks off the send leaves no stuck window: "Close" works, the line is back at
    // its speed and the buttons are back.
    void faultBreaksOffTheSend()
    {
        Window1* w = startWindow({"wqp640fw0180.hex"}, [](TunerState& s) {
            s.bitsPerSecond = 9600;
            s.boot.newVersion = "01.79";   // the loader's closing check shows a message box
        });
        QVERIFY(w);
        Platform::Responder responder;
        responder.message = [](const Platform::MessageRequest&) -> int { throw std::runtime_error("broken"); };
        Platform::setResponder(responder);
        w->SendWQP640Button()->click();
        w->SendAllTimer()->stop();

        QVERIFY_THROWS_EXCEPTION(std::runtime_error, w->SendAllTimer_Action());

        ProgressWin* progress = ProgressWin::existing();
        QVERIFY(progress);
        QVERIFY(progress->CloseIt()->isEnabled());
        progress->CloseIt()->click();
        QTRY_COMPARE(ProgressWin::existing(), nullptr);
        QCOMPARE(Globals::m_dwBaudRate, 9600.0);
        QCOMPARE(f.sim->withState([](TunerState& s) { return s.bitsPerSecond; }), 9600);
        QVERIFY(w->SendWQP640Button()->isEnabled());
        QVERIFY(w->CopyNewFilesButton()->isEnabled());
    }
};

QTEST_MAIN(TestWindow1Update)
#include "tst_window1_update.moc"
