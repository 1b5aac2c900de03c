// Loading firmware into the simulated tuner through its boot loader: the whole sequence, the
// resynchronisation of a block, and the failures a load can meet.

#include "FirmwareTestSupport.h"
#include "TunerSim.h"
#include "firmware/MCULoader.h"
#include "link/Progress.h"
#include "platform/Platform.h"
#include "windows/ProgressWin.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>

using Bytes = QMap<std::uint32_t, std::uint8_t>;
using Fault = BootLoaderState::Fault;
Q_DECLARE_METATYPE(Fault::Kind)

namespace {

const QString kFileName = QStringLiteral("wqp640fw0180.hex");

// A firmware image with `blocks` rows above the first one (1002 fills the window), random bytes,
// the reconciliation word left 0000, a gap the file does not cover, and some bytes outside the
// window (reset vector, configuration) that the tuner must never get.
Bytes makeFirmware(int blocks, quint32 seed)
{
    QRandomGenerator random(seed);
    Bytes bytes;
    const std::uint32_t end = 0x880 + std::uint32_t(blocks) * 128;
    for (std::uint32_t a = 0x800; a < std::min<std::uint32_t>(end, 0x1FD80); ++a) {
        if (a >= 0x900 && a < 0x9C0)
            continue;   // left to the erased state
        bytes[a] = std::uint8_t(random.bounded(256));
    }
    bytes[0x800] = 0;
    bytes[0x801] = 0;
    // The last row is used up to its end (the window's very last byte never reaches the image).
    bytes[end - 2] = 0x5A;
    bytes[end - 1] = 0x5A;
    for (std::uint32_t a : {0x0000u, 0x0001u, 0x07F0u, 0x300000u, 0x300001u})
        bytes[a] = 0x42;
    return bytes;
}

bool logHas(const QStringList& log, const QString& line) { return log.contains(line); }

// The progress report as the loader fills it: its lines, each of which may set something off.
struct ProgressRecorder : Progress {
    QStringList lines;
    std::function<void(const QString& line)> onLine;
    int bar = 0;

    void open(const QString&) override { }
    void show() override { }
    void line(const QString& text) override
    {
        for (const QString& l : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            lines << l;
            if (onLine)
                onLine(l);
        }
    }
    void range(int maximum) override { bar = maximum; }
    int maximum() const override { return bar; }
    void value(qint64) override { }
    void repaint() override { }
    void setClosable(bool) override { }
    void close() override { }
};

}   // namespace

class TestMCULoader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    TunerSim* m_sim = nullptr;
    StandInWindow* m_window = nullptr;

    void useFirmware(const Bytes& bytes) { writeFile(m_dir.filePath(kFileName), hex::fileFor(bytes)); }

    std::vector<std::uint8_t> flashed()
    {
        return m_sim->withState([](TunerState& s) { return s.boot.flash; });
    }

    void putTunerInBootLoader()
    {
        m_sim->withState([](TunerState& s) { s.program = TunerState::BootLoader; });
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
    }

    void faultFrames(Fault::Kind kind, int first, int count)
    {
        m_sim->withState([&](TunerState& s) {
            for (int frame = first; frame < first + count; ++frame) {
                Fault fault;
                fault.kind = kind;
                fault.frame = frame;
                s.boot.faults.append(fault);
            }
        });
    }

    bool sentToTuner(const QByteArray& command)
    {
        const auto log = m_sim->log();
        return std::any_of(log.begin(), log.end(), [&](const TunerSim::LogEntry& e) { return e.data == command; });
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        installProgress(&ProgressWin::report());
    }
    void cleanupTestCase() { uninstallProgress(&ProgressWin::report()); }

    void init()
    {
        // The loader's waits at a fifth of their length, except where a test counts filler bytes
        // or block attempts: the wait for the boot loader's answer to one filler byte is 5 ticks
        // (83 ms), and a simulator thread that a busy machine, or the sanitizer build's slower
        // code, keeps waiting a few time slices misses a shorter one. One filler byte too many
        // puts every later frame one byte off, and which frames the faults hit, the count and
        // even the outcome come out otherwise. Those tests run with the loader's own waits.
        static const QList<QByteArray> countsAttempts = {"resynchronisesABlock", "retriesABlockUpToFiveTimes",
                                                         "traceShowsTheExchange",
                                                         "resynchronisationIgnoresAStaleAnswer"};
        Platform::setTimeScale(countsAttempts.contains(QTest::currentTestFunction()) ? 1.0 : 0.2);
        m_sim = new TunerSim;
        m_sim->withState([](TunerState& s) { s.boot.newVersion = "01.80"; });
        QVERIFY(m_sim->start());
        m_window = new StandInWindow;
        m_window->port.setPort(m_sim->slavePath());
        m_window->port.setBaud(12);
        QVERIFY(m_window->port.Open());

        Globals::m_FolderPath = m_dir.path() + QLatin1Char('/');
        VersionedFilename::m_mstrPath = kFileName;
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        Globals::m_dwBaudRate = 38400;
        Globals::m_dwMcuVersion = 178;
        Globals::m_strMcuVersion = QStringLiteral("01.78");
        Globals::m_Verbose = true;
        Globals::m_TraceMode = false;
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        delete m_sim;
        m_sim = nullptr;
    }

    void loadsAnImage_data()
    {
        QTest::addColumn<int>("blocks");   // image blocks above the first row
        QTest::addColumn<bool>("inBootLoader");
        QTest::addColumn<bool>("probesAnswered");
        QTest::addColumn<int>("portSpeed");   // the speed the port was left at, bit/s
        QTest::newRow("from the main firmware") << 1002 << false << true << 38400;
        QTest::newRow("tuner already in its boot loader") << 1002 << true << true << 38400;
        // The status says boot loader: the download request goes out without a probe's answer.
        QTest::newRow("boot loader that answers no probe") << 6 << true << false << 38400;
        QTest::newRow("first row only: the closing block alone") << 0 << false << true << 38400;
        // An identification that found nothing (the boot loader does not answer it) left the
        // port at another speed: the probes still go out at the boot loader's 38400 bit/s.
        QTest::newRow("boot loader, port left at 4800") << 6 << true << true << 4800;
        QTest::newRow("boot loader, port left at 19200, status unknown") << 6 << true << true << 19200;
    }

    void loadsAnImage()
    {
        QFETCH(int, blocks);
        QFETCH(bool, inBootLoader);
        QFETCH(bool, probesAnswered);
        QFETCH(int, portSpeed);
        MessageRecorder recorder;
        const Bytes firmware = makeFirmware(blocks, 7);
        useFirmware(firmware);
        if (inBootLoader)
            putTunerInBootLoader();
        m_window->port.setBaud(SerialPort::codeForBitsPerSecond(portSpeed));
        if (portSpeed == 19200)
            Globals::m_FirmwareStatus = QStringLiteral("Unknown");
        m_sim->withState([&](TunerState& s) { s.boot.probesUnanswered = !probesAnswered; });

        QVERIFY(MCULoader::Load());
        QVERIFY(recorder.messages.isEmpty());
        QVERIFY(!MCULoader::m_fFailureReported);

        const std::vector<std::uint8_t> expected = expectedImage(firmware);
        const std::vector<std::uint8_t> flash = flashed();
        QCOMPARE(flash.size(), expected.size());
        const auto mismatch = std::mismatch(flash.begin(), flash.end(), expected.begin());
        QVERIFY2(mismatch.first == flash.end(),
                 qPrintable(
                     QStringLiteral("first difference at 0x%1").arg(0x800 + (mismatch.first - flash.begin()), 0, 16)));

        const TunerState tuner = m_sim->snapshot();
        QCOMPARE(tuner.program, TunerState::MainFirmware);
        QCOMPARE(tuner.boot.blocksStored, blocks);
        QCOMPARE(tuner.boot.framesRefused, 0);
        QCOMPARE(sentToTuner("LPF"), !inBootLoader);
        // The power-on command is the loader's last word and gets no reply: the simulator may not
        // have read it yet.
        QTRY_VERIFY(sentToTuner("PS1"));
        if (!probesAnswered) {
            QByteArray received;   // the boot loader takes the line byte by byte, not command by command
            for (const TunerSim::LogEntry& e : m_sim->log())
                received += e.data;
            QCOMPARE(received.left(received.indexOf('D')).count('.'), qsizetype(30));
        }

        QCOMPARE(Globals::m_FirmwareStatus, QStringLiteral("Main"));
        QCOMPARE(Globals::m_strMcuVersion, QStringLiteral("01.80"));
        QCOMPARE(m_window->installed, QStringLiteral("01.80"));
        QVERIFY(MCULoader::m_firmwareBuffer.empty());
        // The window's last byte never counts: a full image ends one below the window's end.
        QCOMPARE(ProgressWin::instance()->ProgressBar1()->maximum(), blocks == 1002 ? 0x1FD7F : 0x880 + blocks * 128);
        if (blocks == 0)
            QCOMPARE(ProgressWin::instance()->ProgressBar1()->value(), 0);
        const QStringList& log = m_window->log;
        QVERIFY(logHas(log, QStringLiteral("Sending firmware file \"wqp640fw0180.hex\" to WQP640")));
        QVERIFY(logHas(log, QStringLiteral("Loaded firmware version 01.80\nWQP640 responded with version 01.80")));
        QCOMPARE(log.last(), QStringLiteral("Firmware load is complete"));
    }

    void resynchronisesABlock_data()
    {
        QTest::addColumn<Fault::Kind>("kind");
        QTest::addColumn<char>("answer");
        QTest::addColumn<int>("delayMs");              // at the loader's own time, before the time scale
        QTest::addColumn<QString>("resynchronized");   // the expected line; "" for none

        QTest::newRow("byte lost: one filler completes the frame")
            << Fault::LoseByte << '?' << 0
            << QStringLiteral("Resynchronized at block 3, response N, sent 1, 2 attempts");
        QTest::newRow("garbled frame refused")
            << Fault::CorruptFrame << '?' << 0
            << QStringLiteral("Resynchronized at block 3, response N, sent 132, 2 attempts");
        QTest::newRow("answer missed") << Fault::MissAnswer << '?' << 0
                                       << QStringLiteral("Resynchronized at block 3, response N, sent 132, 2 attempts");
        QTest::newRow("wrong answer") << Fault::WrongAnswer << 'X' << 0
                                      << QStringLiteral("Resynchronized at block 3, response N, sent 132, 2 attempts");
        QTest::newRow("answer after the wait")
            << Fault::LateAnswer << '?' << 3000 << QStringLiteral("Resynchronized at block 3");
        QTest::newRow("lower-case answer is accepted") << Fault::WrongAnswer << 'a' << 0 << QString();
    }

    void resynchronisesABlock()
    {
        QFETCH(Fault::Kind, kind);
        QFETCH(char, answer);
        QFETCH(int, delayMs);
        QFETCH(QString, resynchronized);
        MessageRecorder recorder;
        const Bytes firmware = makeFirmware(8, 11);
        useFirmware(firmware);
        m_sim->withState([&](TunerState& s) {
            Fault fault;
            fault.kind = kind;
            fault.frame = 3;
            fault.answer = answer;
            fault.delayMs = Platform::scaledMs(delayMs);
            s.boot.faults.append(fault);
        });
        const std::uint32_t retriesBefore = MCULoader::m_dwTotalBlockRetries;

        QVERIFY(MCULoader::Load());
        QVERIFY(recorder.messages.isEmpty());
        QVERIFY(flashed() == expectedImage(firmware));
        QCOMPARE(m_sim->snapshot().program, TunerState::MainFirmware);

        const auto line = std::find_if(m_window->log.begin(), m_window->log.end(),
                                       [](const QString& l) { return l.startsWith(QStringLiteral("Resynchronized")); });
        if (resynchronized.isEmpty()) {
            QVERIFY(line == m_window->log.end());
            QCOMPARE(MCULoader::m_dwTotalBlockRetries, retriesBefore);
        } else {
            QVERIFY(line != m_window->log.end());
            QVERIFY2(line->startsWith(resynchronized), qPrintable(*line));
            QVERIFY(MCULoader::m_dwTotalBlockRetries > retriesBefore);
            // Retry statistics cover every load since the start.
            QVERIFY(
                logHas(m_window->log,
                       QStringLiteral("Total number of block retries was %1").arg(MCULoader::m_dwTotalBlockRetries)));
        }
    }

    // A block goes out at most five times: each lost byte costs one attempt and one filler byte.
    void retriesABlockUpToFiveTimes_data()
    {
        QTest::addColumn<int>("lostFrames");
        QTest::addColumn<QString>("line");
        QTest::newRow("accepted at the third attempt")
            << 2 << QStringLiteral("Resynchronized at block 0, response N, sent 1, 3 attempts");
        QTest::newRow("accepted at the fifth attempt")
            << 4 << QStringLiteral("Resynchronized at block 0, response N, sent 1, 5 attempts");
        QTest::newRow("five attempts fail") << 5 << QStringLiteral("Firmware Block write failed at address: 2176");
    }

    void retriesABlockUpToFiveTimes()
    {
        QFETCH(int, lostFrames);
        QFETCH(QString, line);
        MessageRecorder recorder;
        Bytes firmware = makeFirmware(2, 5);
        firmware[0x880 + 60] = 0x11;   // the byte the line loses; its loss spoils the frame's sum
        useFirmware(firmware);
        faultFrames(Fault::LoseByte, 0, lostFrames);
        const std::uint32_t totalBefore = MCULoader::m_dwTotalBlockRetries;
        const std::uint32_t highestBefore = MCULoader::m_dwHighestBlockRetries;

        const bool accepted = lostFrames < 5;
        QCOMPARE(MCULoader::Load(), accepted);
        QVERIFY2(logHas(m_window->log, line), qPrintable(m_window->log.join(QLatin1Char('|'))));
        QCOMPARE(MCULoader::m_dwTotalBlockRetries, totalBefore + std::uint32_t(lostFrames));
        QCOMPARE(MCULoader::m_dwHighestBlockRetries, std::max(highestBefore, std::uint32_t(lostFrames)));
        QVERIFY(logHas(m_window->log,
                       QStringLiteral("Total number of block retries was %1").arg(MCULoader::m_dwTotalBlockRetries)));
        QVERIFY(logHas(
            m_window->log,
            QStringLiteral("Greatest number of retries for any block was %1").arg(MCULoader::m_dwHighestBlockRetries)));

        const TunerState tuner = m_sim->snapshot();
        if (accepted) {
            QVERIFY(recorder.messages.isEmpty());
            QVERIFY(flashed() == expectedImage(firmware));
            QCOMPARE(tuner.boot.framesRefused, lostFrames);
        } else {
            QCOMPARE(tuner.boot.framesReceived, 5);   // the block was sent five times, then given up
            QCOMPARE(tuner.boot.blocksStored, 0);
            QCOMPARE(m_window->installed, QStringLiteral("01.78"));
        }
    }

    // In trace mode the progress window shows the whole exchange, every block as sent.
    void traceShowsTheExchange()
    {
        MessageRecorder recorder;
        Bytes firmware = makeFirmware(1, 9);
        firmware[0x880 + 60] = 0x11;
        useFirmware(firmware);
        faultFrames(Fault::LoseByte, 0, 1);
        Globals::m_TraceMode = true;
        ProgressWin::instance()->ActivityLog()->clear();

        const bool loaded = MCULoader::Load();
        Globals::m_TraceMode = false;
        QVERIFY(loaded);

        const std::vector<std::uint8_t> image = expectedImage(firmware);
        const auto frame = [&](size_t from, const QByteArray& address) {
            QByteArray bytes(reinterpret_cast<const char*>(image.data() + from), 128);
            bytes += address;
            std::uint8_t sum = 0;
            for (char c : bytes)
                sum = std::uint8_t(sum + std::uint8_t(c));
            bytes += char(std::uint8_t(-sum));
            return QStringLiteral("Send 132 bytes 0x") + QString::fromLatin1(bytes.toHex().toUpper());
        };
        const QString block = QRegularExpression::escape(frame(0x80, QByteArray("\x80\x08\x00", 3)));
        const QString closing = QRegularExpression::escape(frame(0, QByteArray("\x00\x08\x02", 3)));
        const QStringList expected{
            QStringLiteral("Verifying file \"wqp640fw0180\\.hex\""),
            QStringLiteral("\"wqp640fw0180\\.hex\" verification succeeded"),
            QStringLiteral("Preparing WQP640 for firmware download"),
            QStringLiteral("Send \"LPF;\""),
            QStringLiteral("Timer Elapsed 2000 ms"),
            QStringLiteral("Send \"D\""),
            QStringLiteral("Response \"D\" \\d+ ms"),
            QStringLiteral("Sending firmware file \"wqp640fw0180\\.hex\" to WQP640"),
            block,
            QStringLiteral("Response \"\" \\d+ ms"),
            block,
            QStringLiteral("Response \"A\" \\d+ ms"),
            closing,
            QStringLiteral("Response \"B\" \\d+ ms"),
            QStringLiteral("Waiting 2 seconds for reset to complete"),
            QStringLiteral("Waiting for the WQP640 to restart: attempt 1 of 11"),
            QStringLiteral("Verifying firmware load"),
            QStringLiteral("Loaded firmware version 01\\.80"),
            QStringLiteral("WQP640 responded with version 01\\.80"),
            QStringLiteral("Firmware load is complete"),
        };
        const QStringList shown =
            ProgressWin::instance()->ActivityLog()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), expected.size());
        for (qsizetype i = 0; i < shown.size(); ++i)
            QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(expected[i])).match(shown[i]).hasMatch(),
                     qPrintable(QStringLiteral("line %1: %2").arg(i).arg(shown[i].left(80))));
        QVERIFY(logHas(m_window->log, QStringLiteral("Regained synchronization with N after 1 bytes")));
    }

    // An answer that arrived after the wait for it and still lies unread must not pass for the
    // boot loader's answer to the first filler byte: the boot loader would then be one byte into
    // its next frame.
    void resynchronisationIgnoresAStaleAnswer()
    {
        m_sim->withState([](TunerState& s) {
            s.program = TunerState::BootLoader;
            s.boot.downloading = true;
            s.boot.flash.assign(BootLoaderState::FlashHigh - BootLoaderState::FlashLow, 0xFF);
        });
        m_sim->send("A");
        QTRY_VERIFY(m_window->port.LookAhead() == "A");

        std::uint32_t sent = 0;
        QByteArray answer;
        QVERIFY(MCULoader::SynchronizeToBlockBoundary(132, sent, answer));
        QCOMPARE(sent, 132u);
        QCOMPARE(answer, QByteArray("N"));   // a frame of filler bytes is refused
    }

    // The restarted tuner is looked for eleven times before the load counts as failed; the
    // progress window says which attempt is running, and a tuner that comes back at one of them
    // ends the wait there.
    void restartWaitSaysWhichAttempt_data()
    {
        QTest::addColumn<int>("backAt");   // the attempt at which the tuner answers; 0: never
        QTest::newRow("answers at once") << 1;
        QTest::newRow("back at the third attempt") << 3;
        QTest::newRow("line lost for good") << 0;
    }

    void restartWaitSaysWhichAttempt()
    {
        QFETCH(int, backAt);
        MessageRecorder recorder;
        useFirmware(makeFirmware(2, 5));
        const auto attemptLine = [](int attempt) {
            return QStringLiteral("Waiting for the WQP640 to restart: attempt %1 of 11").arg(attempt);
        };
        ProgressRecorder report;
        report.onLine = [&](const QString& line) {
            const auto power = [&](bool on) { m_sim->withState([on](TunerState& s) { s.poweredOff = !on; }); };
            if (line == QLatin1String("Waiting 2 seconds for reset to complete") && backAt != 1)
                power(false);
            if (backAt > 1 && line == attemptLine(backAt))
                power(true);
        };
        installProgress(&report);
        const auto restore = qScopeGuard([] { installProgress(&ProgressWin::report()); });

        const bool loaded = MCULoader::Load();
        QCOMPARE(loaded, backAt != 0);
        const int attempts = backAt != 0 ? backAt : 11;
        QStringList expected{QStringLiteral("Waiting 2 seconds for reset to complete")};
        for (int attempt = 1; attempt <= attempts; ++attempt)
            expected << attemptLine(attempt);
        if (loaded)
            expected << QStringLiteral("Verifying firmware load");
        const qsizetype from = report.lines.indexOf(expected.first());
        QVERIFY(from >= 0);
        QCOMPARE(report.lines.mid(from, expected.size()), expected);
        QCOMPARE(recorder.messages, loaded ? QStringList() : QStringList{QStringLiteral("Firmware load failed")});
        QCOMPARE(logHas(m_window->log, QStringLiteral("WQP640 is not responding")), !loaded);
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<int>("scenario");
        QTest::addColumn<QString>("line");      // expected activity-log line ("" for none)
        QTest::addColumn<QString>("message");   // expected message box ("" for none)
        QTest::addColumn<bool>("tunerTouched");
        QTest::addColumn<bool>("reportedInFull");   // the caller adds no "Firmware load failed"

        QTest::newRow("no reconciliation possible")
            << 0 << QStringLiteral("Input hex file is corrupt, check sum is not zero") << QString() << false << true;
        QTest::newRow("no boot loader answers")
            << 1 << QString() << QStringLiteral("WQP640 failed to enter firmware load mode") << true << true;
        QTest::newRow("boot loader stops answering")
            << 2 << QStringLiteral("Firmware Block write failed at address: 2560") << QString() << true << true;
        QTest::newRow("closing block not acknowledged")
            << 3 << QStringLiteral("WQP640 did not acknowledge end of download")
            << QStringLiteral("WQP640 did not acknowledge end of download.  Firmware load failed. Verify file source "
                              "and revision.")
            << true << true;
        QTest::newRow("restarted tuner reports another version")
            << 4 << QStringLiteral("Firmware verification failed")
            << QStringLiteral("Loaded firmware revision \"01.80\". WQP640 responded with version \"01.79\"") << true
            << true;
        QTest::newRow("restarted tuner does not answer") << 5 << QStringLiteral("WQP640 is not responding")
                                                         << QStringLiteral("Firmware load failed") << true << false;
        QTest::newRow("file fails its check")
            << 6 << QStringLiteral("Verification of firmware file \"wqp640fw0180.hex\" failed") << QString() << false
            << false;
        QTest::newRow("no answer to the download request")
            << 7 << QString() << QStringLiteral("WQP640 did not respond to firmware load request") << true << true;
        QTest::newRow("wrong answer to the download request, then silence")
            << 8 << QString() << QStringLiteral("WQP640 responded incorrectly to firmware load request") << true
            << true;
    }

    void failuresAreReported()
    {
        QFETCH(int, scenario);
        QFETCH(QString, line);
        QFETCH(QString, message);
        QFETCH(bool, tunerTouched);
        QFETCH(bool, reportedInFull);
        MessageRecorder recorder;
        useFirmware(makeFirmware(6, 3));
        QString installedAfter = QStringLiteral("01.78");
        const auto hangAt = [&](int frame) {
            m_sim->withState([&](TunerState& s) {
                Fault fault;
                fault.kind = Fault::Hang;
                fault.frame = frame;
                s.boot.faults.append(fault);
            });
        };
        switch (scenario) {
        case 0: useFirmware(Bytes{{0x900, 0x12}, {0x901, 0x34}}); break;
        case 1:
            Globals::m_FirmwareStatus = QStringLiteral("Unknown");   // nothing sends "LPF;"
            Globals::m_strMcuVersion = QStringLiteral("--");
            installedAfter = QStringLiteral("--");
            break;
        case 2:
            hangAt(3);   // the block at 0x880 + 3 * 128
            break;
        case 3:
            hangAt(6);   // the closing block follows the six image blocks
            break;
        case 4:
            m_sim->withState([](TunerState& s) { s.boot.newVersion = "01.79"; });
            installedAfter = QStringLiteral("01.79");
            break;
        case 5:
            // A flash fault leaves a word sum other than zero: the tuner stays in its boot loader.
            // A block retry first, so that there are statistics this exit must not report.
            {
                Bytes firmware = makeFirmware(6, 3);
                firmware[0x880 + 60] = 0x11;
                useFirmware(firmware);
            }
            faultFrames(Fault::LoseByte, 0, 1);
            faultFrames(Fault::FlashError, 3, 1);
            installedAfter = QStringLiteral("Loading");   // this exit leaves the field to the caller
            break;
        case 6:
            writeFile(m_dir.filePath(kFileName), hex::record(0x00, 0x0800, "\x01"));   // no end record
            break;
        case 7: m_sim->withState([](TunerState& s) { s.boot.requestAnswer = '\0'; }); break;
        case 8: m_sim->withState([](TunerState& s) { s.boot.requestAnswer = 'N'; }); break;
        }

        QVERIFY(!MCULoader::Load());
        QCOMPARE(MCULoader::m_fFailureReported, reportedInFull);
        QCOMPARE(recorder.messages, message.isEmpty() ? QStringList() : QStringList{message});
        if (!line.isEmpty())
            QVERIFY2(logHas(m_window->log, line), qPrintable(m_window->log.join(QLatin1Char('|'))));
        QVERIFY(!logHas(m_window->log, QStringLiteral("Firmware load is complete")));
        QCOMPARE(m_window->installed, installedAfter);
        QCOMPARE(!m_sim->log().isEmpty(), tunerTouched);
        if (scenario == 5) {
            // The boot loader takes the line byte by byte, so the command may come in pieces.
            const auto received = [this] {
                QByteArray all;
                for (const TunerSim::LogEntry& e : m_sim->log())
                    all += e.data;
                return all;
            };
            QTRY_VERIFY(received().endsWith("PS1;"));
            QVERIFY(MCULoader::m_dwTotalBlockRetries != 0);
            QVERIFY(
                !logHas(m_window->log,
                        QStringLiteral("Total number of block retries was %1").arg(MCULoader::m_dwTotalBlockRetries)));
        }
    }
};

QTEST_MAIN(TestMCULoader)
#include "tst_mculoader.moc"
