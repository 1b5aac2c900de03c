#include "firmware/MCULoader.h"

#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/Progress.h"
#include "link/RadioState.h"
#include "link/Window1Api.h"
#include "platform/Dialogs.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace MCULoader {

// ---- Module state ----------------------------------------------------------------------------

std::unique_ptr<QFile> bs;
bool m_fIsReadOK = false;
bool m_fIsEndOfFile = false;
std::uint8_t m_bCheckSum = 0;
std::uint8_t m_bcb = 0;
std::array<std::uint8_t, 256> m_abData{};
std::uint32_t m_dwOffset = 0;
std::uint32_t m_dwAddressLimitLow = 0;
std::uint32_t m_dwAddressLimitHigh = 0;
std::vector<std::uint8_t> m_firmwareBuffer;
qint64 m_pbStart = 0;
qint64 m_pbEnd = 0;

std::array<std::uint8_t, 132> m_blockBuffer{};
std::uint32_t m_dwLoadAddress = 0;
std::uint32_t m_dwHighestUsedAddress = 0;
std::uint32_t m_dwCurrentBlockRetries = 0;
std::uint32_t m_dwHighestBlockRetries = 0;
std::uint32_t m_dwTotalBlockRetries = 0;

QByteArray tcResponse;
bool m_fFailureReported = false;

namespace {

constexpr std::uint32_t ImageLow = 0x800;
constexpr std::uint32_t ImageHigh = 0x1FD80;
constexpr qint64 ImageSize = ImageHigh - ImageLow;   // 0x1F580
constexpr std::uint32_t BlockLength = 132;
constexpr double BootLoaderSpeed = 38400;   // bit/s, the boot loader's only line speed
constexpr int RestartAttempts = 11;         // identifications of the restarted tuner ...
constexpr int RestartRetryPauseMs = 500;    // ... this far apart

// The trace line of a block's answer (with its line end), held until the next block is on its
// way or any other line comes: the window then shows both lines with one repaint, while a block
// is on the line rather than between two blocks.
QString s_heldTraceLine;

// Shows the held line, then `text` as a trace line when there is one.
void showTraceLines(const QString& text = QString())
{
    QString lines = std::exchange(s_heldTraceLine, QString());
    if (!text.isEmpty())
        lines += text + QLatin1Char('\n');
    if (lines.isEmpty())
        return;
    progress().show();
    progress().line(lines);
    progress().repaint();
}

void showHeldTraceLine() { showTraceLines(); }

// The progress bar's value after the last acknowledged pair of blocks (0: none), likewise shown
// once the next block is on its way.
std::uint32_t s_heldProgress = 0;

void showHeldProgress()
{
    if (s_heldProgress == 0)
        return;
    progress().show();
    progress().value(std::exchange(s_heldProgress, 0));
    progress().repaint();
    Platform::DoEvents(-1);
}

void log(const QString& text)
{
    showHeldTraceLine();
    Globals::SetStatusText(text, false);
}

void verboseLog(const QString& text)
{
    showHeldTraceLine();
    Globals::SetStatusText(text, true);
}

// A line in the progress window's log, shown at once.
void progressLine(const QString& text)
{
    showHeldTraceLine();
    progress().show();
    progress().line(text + QLatin1Char('\n'));
    progress().repaint();
}

// A protocol trace line in the progress window, only in trace mode.
void traceLine(const QString& text) { showTraceLines(Globals::m_TraceMode ? text : QString()); }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Milliseconds since a microsecond stamp, as a whole number.
QString elapsedMs(qint64 sinceUs)
{
    return QString::number(std::llround(double(Platform::Microseconds() - sinceUs) / 1000.0));
}

// A file name without any folder part: the only kind the firmware folder is asked for.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString firmwareFilePath(const QString& name) { return QDir(Globals::m_FolderPath).filePath(name); }

// Opens the file of a pass into bs; refuses what is not a regular file of a sensible size.
bool openPass(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (TooLarge(info.size())) {
        log(TooLargeReason(info.fileName(), info.size()));
        return false;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    bs = std::move(file);
    return true;
}

void closePass() { bs.reset(); }

// One turn of a wait for the boot loader's answer: up to ms (scaled) milliseconds, over as soon
// as a byte is there, so that the next block does not wait out the rest of the turn. Then at
// most one byte is read.
QByteArray awaitByte(SerialPort& port, int ms)
{
    const int waitMs = Platform::scaledMs(ms);
    const qint64 until = Platform::Microseconds() + qint64(waitMs) * 1000;
    if (!port.waitForData(waitMs)) {
        const qint64 left = until - Platform::Microseconds();   // a closed port answers at once
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(left));
    }
    return port.Read(1);
}

bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}   // namespace

// ---- Image reader ----------------------------------------------------------------------------

bool TooLarge(qint64 size) { return size > MaxFileSize; }

QString TooLargeReason(const QString& name, qint64 size)
{
    return quoted(name)
           + QStringLiteral(" is %1 bytes, larger than a firmware file can be (%2 bytes at most)")
                 .arg(size)
                 .arg(MaxFileSize);
}

QString TooLargeReason(const QString& name)
{
    return quoted(name) + QStringLiteral(" is more than %1 bytes, larger than a firmware file can be").arg(MaxFileSize);
}

int ReadChar()
{
    for (;;) {
        char c = 0;
        if (!bs || !bs->getChar(&c)) {
            log(QStringLiteral("End File record was not found"));
            m_fIsReadOK = false;
            return -1;
        }
        Platform::YieldToNextThread();
        if (c != '\n' && c != '\r')
            return std::uint8_t(c);
    }
}

std::uint8_t NibbleToBin(int c)
{
    const int digit = (c >= 0 && c < 256) ? LinkText::hexDigitValue(char(c)) : -1;
    if (digit >= 0)
        return std::uint8_t(digit);
    // One report per pass: a character wanted past the end of the file has been reported
    // already, and the record ends at the first bad character.
    if (m_fIsReadOK)
        Platform::MsgBox(QStringLiteral("ERROR: Bad character in BIN file"));
    m_fIsReadOK = false;
    return 0;
}

std::uint8_t ReadByte()
{
    const std::uint8_t high = NibbleToBin(ReadChar());
    if (!m_fIsReadOK)
        return 0;
    const std::uint8_t low = NibbleToBin(ReadChar());
    const std::uint8_t value = std::uint8_t(high * 16 + low);
    m_bCheckSum = std::uint8_t(m_bCheckSum + value);
    return value;
}

std::uint16_t ReadWord()
{
    const std::uint8_t first = ReadByte();
    if (!m_fIsReadOK)
        return 0;
    const std::uint8_t second = ReadByte();
    return std::uint16_t(first * 256 + second);
}

int SkipToColon()
{
    m_fIsReadOK = true;
    for (;;) {
        const int c = ReadChar();
        if (!bs || bs->atEnd()) {
            m_fIsReadOK = false;
            return -1;
        }
        if (c == ':')
            return c;
        Platform::YieldToNextThread();
    }
}

bool ReadLine()
{
    for (;;) {
        m_bCheckSum = 0;
        if (SkipToColon() < 0) {
            log(QStringLiteral("Missing intel hex end-of-file record"));
            return m_fIsReadOK;
        }
        // A bad character ends the record and the pass (it has been reported once).
        m_bcb = ReadByte();
        const std::uint16_t address = m_fIsReadOK ? ReadWord() : 0;
        const std::uint8_t type = m_fIsReadOK ? ReadByte() : 0;
        if (!m_fIsReadOK)
            return false;
        for (int k = 0; k <= m_bcb; ++k) {   // the data bytes, then the checksum byte
            m_abData[size_t(k)] = ReadByte();
            if (!m_fIsReadOK)
                return false;
            Platform::YieldToNextThread();
        }
        if (m_bCheckSum != 0) {
            log(QStringLiteral("intel hex line checksum error"));
            m_fIsReadOK = false;
            return false;
        }

        switch (type) {
        case 0x00: {
            const std::uint32_t a = m_dwOffset + address;
            if (a >= m_dwAddressLimitLow && a < m_dwAddressLimitHigh) {
                const qint64 h = qint64(a - m_dwAddressLimitLow) + m_pbStart;
                const qint64 end = std::min({h + m_bcb, m_pbEnd, qint64(m_firmwareBuffer.size())});
                for (qint64 i = h; i < end; ++i) {
                    m_firmwareBuffer[size_t(i)] = m_abData[size_t(i - h)];
                    Platform::YieldToNextThread();
                }
            }
            break;
        }
        case 0x01:
            // An end record carries no data; one that does is damaged like any miscounted record.
            if (m_bcb != 0) {
                log(QStringLiteral("intel hex end-of-file record has a wrong byte count"));
                m_fIsReadOK = false;
                break;
            }
            m_fIsEndOfFile = true;
            break;
        case 0x02:
        case 0x04:
            // An address record must carry exactly the two bytes of its address.
            if (m_bcb != 2) {
                log(QStringLiteral("intel hex extended address record has a wrong byte count"));
                m_fIsReadOK = false;
                break;
            }
            m_dwOffset = (std::uint32_t(m_abData[0]) * 256 + m_abData[1]) * (type == 0x02 ? 16u : 65536u);
            break;
        case 0x03:
        case 0x05: break;
        default:
            log(QStringLiteral("Unrecognized intel hex record type"));
            m_fIsReadOK = false;
            break;
        }

        Platform::YieldToNextThread();
        if (!m_fIsReadOK || m_fIsEndOfFile || type == 0x00)
            return m_fIsReadOK;
    }
}

bool Verify(const QString& path)
{
    if (!openPass(path))
        return false;
    m_dwAddressLimitHigh = 0;   // no data record lands in the image during a check
    m_fIsReadOK = true;
    m_fIsEndOfFile = false;
    bool result = false;
    for (;;) {
        result = ReadLine();
        if (!result)
            break;
        Platform::YieldToNextThread();
        if (bs->atEnd() || m_fIsEndOfFile)
            break;
    }
    closePass();
    // A file that stops right after a data record has lost its end.
    if (result && !m_fIsEndOfFile) {
        log(QStringLiteral("Missing intel hex end-of-file record"));
        result = false;
    }
    return result;
}

bool ValidateIntelHex(const QString& name)
{
    const bool result = isPlainFileName(name) && Verify(firmwareFilePath(name));
    if (result) {
        progressLine(quoted(name) + QStringLiteral(" verification succeeded"));
        verboseLog(QStringLiteral(" firmware file ") + quoted(name) + QStringLiteral(" verified"));
    } else {
        progressLine(quoted(name) + QStringLiteral(" verification failed"));
        log(QStringLiteral("Verification of firmware file ") + quoted(name) + QStringLiteral(" failed"));
    }
    return result;
}

bool FillFirmwareBuffer()
{
    const QString name = VersionedFilename::m_mstrPath;
    return isPlainFileName(name) && BuildImage(firmwareFilePath(name));
}

bool BuildImage(const QString& path)
{
    m_dwAddressLimitLow = ImageLow;
    m_dwAddressLimitHigh = ImageHigh;
    m_firmwareBuffer.resize(size_t(ImageSize));
    if (!openPass(path))
        return false;
    m_fIsEndOfFile = false;
    m_dwOffset = 0;
    m_pbStart = 0;
    m_pbEnd = ImageSize - 1;
    for (qint64 i = 0; i <= m_pbEnd; ++i) {
        m_firmwareBuffer[size_t(i)] = 0xFF;
        Platform::YieldToNextThread();
    }
    m_fIsReadOK = true;
    bool result = false;
    do {
        result = ReadLine();
        Platform::YieldToNextThread();
    } while (result && m_fIsReadOK && !m_fIsEndOfFile);
    closePass();
    return result;
}

std::uint16_t AccumulateWordSum()
{
    std::uint16_t sum = 0;
    for (qint64 i = 0; i + 1 <= m_pbEnd; i += 2) {
        sum = std::uint16_t(sum + m_firmwareBuffer[size_t(i)] * 256 + m_firmwareBuffer[size_t(i + 1)]);
        Platform::YieldToNextThread();
    }
    return sum;
}

std::uint8_t FixupChecksum()
{
    const std::uint16_t w = std::uint16_t(m_firmwareBuffer[0] * 256 + m_firmwareBuffer[1]);
    const std::uint16_t s = AccumulateWordSum();
    if (w == 0) {
        if (s == 0)
            return 1;
        const std::uint16_t fix = std::uint16_t(65536 - s);
        m_firmwareBuffer[0] = std::uint8_t(fix >> 8);
        m_firmwareBuffer[1] = std::uint8_t(fix & 0xFF);
        return 0;
    }
    return s == 0 ? 0 : 2;
}

bool ReconcileImage()
{
    switch (FixupChecksum()) {
    case 1: log(QStringLiteral("The computed checksum reconciliation word is zero")); return false;
    case 2: log(QStringLiteral("Input hex file is corrupt, check sum is not zero")); return false;
    default: return true;
    }
}

bool VerifyImage(const QString& path) { return Verify(path) && BuildImage(path) && ReconcileImage(); }

std::uint32_t GetHighestUsedAddress()
{
    qint64 p = m_pbEnd;
    while (m_pbStart < p) {
        --p;
        if (m_firmwareBuffer[size_t(p)] != 0xFF)
            break;
        Platform::YieldToNextThread();
    }
    return std::uint32_t(m_dwAddressLimitLow + p + 1);
}

// ---- Block transfer --------------------------------------------------------------------------

std::uint8_t ComputeBlockChecksum(const std::uint8_t* bytes, std::uint8_t count)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = std::uint8_t(sum + bytes[i]);
    return std::uint8_t(256 - sum);
}

bool ComposeBlock()
{
    if (m_dwLoadAddress >= m_dwHighestUsedAddress)
        return false;
    const size_t base = m_dwLoadAddress - m_dwAddressLimitLow;
    for (size_t i = 0; i < 128; ++i)
        m_blockBuffer[i] = m_firmwareBuffer.at(base + i);
    m_blockBuffer[128] = std::uint8_t(m_dwLoadAddress);
    m_blockBuffer[129] = std::uint8_t(m_dwLoadAddress >> 8);
    m_blockBuffer[130] = std::uint8_t(m_dwLoadAddress >> 16);
    m_blockBuffer[131] = ComputeBlockChecksum(m_blockBuffer.data(), 131);
    m_dwLoadAddress += 128;
    return true;
}

void ComposePostLoadReset()
{
    m_dwLoadAddress = m_dwAddressLimitLow;
    for (size_t i = 0; i < 128; ++i)
        m_blockBuffer[i] = m_firmwareBuffer.at(i);
    m_blockBuffer[128] = std::uint8_t(m_dwLoadAddress);
    m_blockBuffer[129] = std::uint8_t(m_dwLoadAddress >> 8);
    m_blockBuffer[130] = 2;   // the closing mark
    m_blockBuffer[131] = ComputeBlockChecksum(m_blockBuffer.data(), 131);
}

bool SynchronizeCommon(std::uint8_t filler, std::uint32_t maximum, std::uint32_t& sent, QByteArray& answer)
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    sent = 0;
    answer.clear();
    // Drops what has arrived unread too: a late answer must not pass for the boot loader's
    // answer to a filler byte.
    port.Flush();
    for (std::uint32_t n = 1; n <= maximum; ++n) {
        if (!port.Write(QByteArray(1, char(filler))))
            return false;   // the line is gone
        sent = n;
        answer.clear();
        const qint64 start = Platform::Ticks();
        do {
            Platform::DoEvents(5);
            answer = port.Read(1);
            Platform::YieldToNextThread();
        } while (answer.isEmpty() && Platform::Ticks() - start <= 5);
        if (!answer.isEmpty()) {
            if (Globals::m_TraceMode)
                log(QStringLiteral("Regained synchronization with ") + QString::fromLatin1(answer)
                    + QStringLiteral(" after ") + QString::number(sent) + QStringLiteral(" bytes"));
            return true;
        }
    }
    return false;
}

bool SynchronizeToBlockBoundary(std::uint32_t blockLength, std::uint32_t& sent, QByteArray& answer)
{
    return SynchronizeCommon(0xAA, blockLength, sent, answer);
}

bool WriteBlockToRadio(const std::uint8_t* block, std::uint32_t count, std::uint32_t blockNumber,
                       const QByteArray& acknowledgement)
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    const QByteArray text(reinterpret_cast<const char*>(block), qsizetype(count));
    const QString dump = Globals::m_TraceMode ? QString::fromLatin1(text.toHex().toUpper()) : QString();

    bool accepted = false;
    std::uint32_t syncSent = 0;
    QByteArray syncAnswer;
    m_dwCurrentBlockRetries = 0;
    while (m_dwCurrentBlockRetries <= 4) {
        port.Write(text);
        const qint64 startTicks = Platform::Ticks();
        const qint64 startUs = Platform::Microseconds();
        // Its trace line (after the previous block's answer) and the progress of the blocks before
        // are shown while the block is on the line.
        traceLine(QStringLiteral("Send ") + QString::number(count) + QStringLiteral(" bytes 0x") + dump);
        showHeldProgress();
        QByteArray response;
        do {
            response = awaitByte(port, 5);
            Platform::YieldToNextThread();
        } while (response.isEmpty() && port.isOpen() && Platform::Ticks() - startTicks <= 120);
        const QString responseLine = QStringLiteral("Response ") + quoted(QString::fromLatin1(response))
                                     + QLatin1Char(' ') + elapsedMs(startUs) + QStringLiteral(" ms");

        if (!response.isEmpty() && response.compare(acknowledgement, Qt::CaseInsensitive) == 0) {
            if (Globals::m_TraceMode)
                s_heldTraceLine = responseLine + QLatin1Char('\n');
            if (m_dwCurrentBlockRetries > 0)
                verboseLog(QStringLiteral("Resynchronized at block %1, response %2, sent %3, %4 attempts")
                               .arg(blockNumber)
                               .arg(QString::fromLatin1(syncAnswer))
                               .arg(syncSent)
                               .arg(m_dwCurrentBlockRetries + 1));
            accepted = true;
            break;
        }
        traceLine(responseLine);
        if (!SynchronizeToBlockBoundary(count, syncSent, syncAnswer)) {
            // The boot loader is gone: the block is not sent again.
            verboseLog(QStringLiteral("Did not resynchronize after %1 bytes").arg(syncSent));
            break;
        }
        ++m_dwCurrentBlockRetries;
    }

    m_dwHighestBlockRetries = std::max(m_dwHighestBlockRetries, m_dwCurrentBlockRetries);
    m_dwTotalBlockRetries += m_dwCurrentBlockRetries;
    return accepted;
}

// ---- Load sequence ---------------------------------------------------------------------------

bool EnterDownloadMode()
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();

    verboseLog(QStringLiteral("Preparing WQP640 for MCU firmware download"));
    traceLine(QStringLiteral("Send ") + quoted(QStringLiteral("LPF;")));
    if (sameText(Globals::m_FirmwareStatus, "Main")) {
        LinkServices::Write(QByteArrayLiteral("LPF;"));   // the main firmware hands over to its boot loader
        Platform::SleepCurrentThread(2000);
    }
    traceLine(QStringLiteral("Timer Elapsed 2000 ms"));

    // The boot loader listens at 38400 bit/s only, whatever speed the port was left at (by a
    // main firmware that ran at another speed, or by an identification that found nothing).
    RadioState::SetPortSpeed(BootLoaderSpeed);
    for (int probe = 0; probe < 30 && port.isOpen(); ++probe) {
        LinkServices::Write(QByteArrayLiteral("."));
        Platform::SleepCurrentThread(50);
        tcResponse = port.Read(1);
        if (tcResponse == ".") {
            RadioState::setStatus(QStringLiteral("BootLoader"));
            break;
        }
        Platform::YieldToNextThread();
    }
    if (!sameText(Globals::m_FirmwareStatus, "BootLoader")) {
        Platform::MsgBox(QStringLiteral("WQP640 failed to enter firmware load mode"));
        return false;
    }

    port.Flush();
    traceLine(QStringLiteral("Send ") + quoted(QStringLiteral("D")));
    LinkServices::Write(QByteArrayLiteral("D"));
    const qint64 startUs = Platform::Microseconds();
    const qint64 startTicks = Platform::Ticks();
    // The answer is the last character that came: a wrong answer followed by silence is still a
    // wrong answer, not a missing one.
    tcResponse.clear();
    do {
        Platform::SleepCurrentThread(5);
        const QByteArray read = port.Read(1);
        if (!read.isEmpty())
            tcResponse = read;
        Platform::YieldToNextThread();
    } while (tcResponse != "D" && port.isOpen() && Platform::Ticks() - startTicks <= 1200);
    traceLine(QStringLiteral("Response ") + quoted(QString::fromLatin1(tcResponse)) + QLatin1Char(' ')
              + elapsedMs(startUs) + QStringLiteral(" ms"));

    if (tcResponse.isEmpty()) {
        Platform::MsgBox(QStringLiteral("WQP640 did not respond to firmware load request"));
        return false;
    }
    if (tcResponse != "D") {
        Platform::MsgBox(QStringLiteral("WQP640 responded incorrectly to firmware load request"));
        return false;
    }
    return true;
}

namespace {

bool commonExit(bool result)
{
    showHeldTraceLine();
    showHeldProgress();
    closePass();
    if (m_dwTotalBlockRetries != 0) {
        verboseLog(QStringLiteral("Total number of block retries was %1").arg(m_dwTotalBlockRetries));
        verboseLog(QStringLiteral("Greatest number of retries for any block was %1").arg(m_dwHighestBlockRetries));
    }
    Window1Api::current().setMCUinstalledText(Globals::m_strMcuVersion);
    return result;
}

// A failure that the loader has told the user about in full itself: its caller adds no line.
bool reportedFailure()
{
    m_fFailureReported = true;
    return commonExit(false);
}

// The restarted tuner is looked for again and again, each attempt said in the progress window:
// a tuner that does not come back keeps the user waiting for some time, and the window shows
// that the program is still at work.
bool waitForRestart()
{
    const Platform::BusyWaits busy;   // the pauses between the attempts keep the windows drawn
    for (int attempt = 1;; ++attempt) {
        progressLine(
            QStringLiteral("Waiting for the WQP640 to restart: attempt %1 of %2").arg(attempt).arg(RestartAttempts));
        if (RadioState::Refresh(0))
            return true;
        if (attempt == RestartAttempts)
            return false;
        Platform::SleepCurrentThread(RestartRetryPauseMs);
    }
}

}   // namespace

bool Load()
{
    ExchangeGuard line;   // the whole load is one exchange with the tuner
    Window1Api& window = Window1Api::current();
    m_fFailureReported = false;
    // A load broken off by the program's end leaves its held line and value behind.
    s_heldTraceLine.clear();
    s_heldProgress = 0;
    m_dwAddressLimitHigh = 0;
    std::uint16_t sequence = 0;
    const QString name = VersionedFilename::m_mstrPath;

    progressLine(QStringLiteral("Verifying file ") + quoted(name));
    if (!ValidateIntelHex(name))
        return commonExit(false);   // its lines say which file; the caller says that the load failed

    progressLine(QStringLiteral("Preparing WQP640 for firmware download"));
    if (!FillFirmwareBuffer())
        return commonExit(false);

    if (!ReconcileImage())
        return reportedFailure();

    if (!EnterDownloadMode())
        return reportedFailure();

    // The image does not change during the transfer: where its used part ends is found once.
    m_dwHighestUsedAddress = GetHighestUsedAddress();
    progress().show();
    progress().range(int(m_dwHighestUsedAddress));
    progress().value(0);
    progress().repaint();
    window.setMCUinstalledText(QStringLiteral("Loading"));
    const QString sending = QStringLiteral("Sending firmware file ") + quoted(name) + QStringLiteral(" to WQP640");
    log(sending);
    progressLine(sending);

    m_dwLoadAddress = m_dwAddressLimitLow + 128;
    while (ComposeBlock()) {
        if (!WriteBlockToRadio(m_blockBuffer.data(), BlockLength, sequence, QByteArrayLiteral("A"))) {
            // ComposeBlock has moved on: the failed block starts 128 lower.
            log(QStringLiteral("Firmware Block write failed at address: %1").arg(m_dwLoadAddress - 128));
            return reportedFailure();
        }
        ++sequence;
        if (m_dwLoadAddress % 256 == 0)
            s_heldProgress = m_dwLoadAddress;   // shown once the next block is on its way
        Platform::YieldToNextThread();
    }

    ComposePostLoadReset();
    if (!WriteBlockToRadio(m_blockBuffer.data(), BlockLength, sequence, QByteArrayLiteral("B"))) {
        log(QStringLiteral("WQP640 did not acknowledge end of download"));
        log(QStringLiteral("Firmware load failed. Verify file source."));
        Platform::MsgBox(QStringLiteral(
            "WQP640 did not acknowledge end of download.  Firmware load failed. Verify file source and revision."));
        return reportedFailure();
    }
    ++sequence;

    m_firmwareBuffer.clear();
    m_firmwareBuffer.shrink_to_fit();

    progressLine(QStringLiteral("Waiting 2 seconds for reset to complete"));
    Platform::SleepCurrentThread(2000);

    const bool responding = waitForRestart();
    LinkServices::Write(QByteArrayLiteral("PS1;"));   // power on
    if (!responding) {
        log(QStringLiteral("WQP640 is not responding"));
        Platform::Beep();
        Platform::MsgBox(QStringLiteral("Firmware load failed"));
        return false;   // the activity log still needs the caller's "Firmware load failed"
    }

    progressLine(QStringLiteral("Verifying firmware load"));
    verboseLog(QStringLiteral("Verifying firmware load"));
    const QString available = window.MCUavailableText();
    const QString reported = Globals::VersionText(Globals::m_dwMcuVersion);
    if (available.compare(reported, Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("Firmware verification failed"));
        Platform::Beep();
        Platform::MsgBox(QStringLiteral("Loaded firmware revision ") + quoted(available)
                         + QStringLiteral(". WQP640 responded with version ") + quoted(reported));
        return reportedFailure();
    }

    const QString outcome = QStringLiteral("Loaded firmware version ") + available
                            + QStringLiteral("\nWQP640 responded with version ") + reported;
    log(outcome);
    progressLine(outcome);
    progress().show();
    progress().line(QStringLiteral("Firmware load is complete\n"));
    progress().repaint();
    log(QStringLiteral("Firmware load is complete"));
    return commonExit(true);
}

}   // namespace MCULoader
