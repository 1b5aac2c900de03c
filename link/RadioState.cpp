#include "link/RadioState.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/SaveRestoreLink.h"
#include "link/SerialEngine.h"
#include "link/Window1Api.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace RadioState {

QString strResult;
double dwVersionResult = 0;
QString strVersionResult;

namespace {

// The line speeds in the order sensing tries them, with the tuner's speed command and the
// port's speed code.
struct LineSpeed {
    double bitsPerSecond;
    const char* command;
    int code;
};
constexpr LineSpeed kSpeeds[] = {{38400, "BR3;", 12}, {19200, "BR2;", 10}, {9600, "BR1;", 8}, {4800, "BR0;", 6}};

// The table's entry for a speed, or nullptr for a speed the tuner does not know.
const LineSpeed* lineSpeed(double bitsPerSecond)
{
    for (const LineSpeed& s : kSpeeds) {
        if (s.bitsPerSecond == bitsPerSecond)
            return &s;
    }
    return nullptr;
}

SerialPort& port() { return LinkServices::serial(); }

constexpr double kDesignedSpeed = 38400;   // bit/s: the port's speed before any tuner answered

// The speed at which the tuner last answered (identified or switched to); 0 before the first.
// Kept when an identification finds nothing: the line goes back to it.
double s_lastAnsweredBaudRate = 0;

// The version the main firmware reported at the last identification that read one.
double s_identifiedVersion = 0;

// The last identification found no main firmware.
bool s_lost = false;

// The reply the last SendReadCommand took, echo and ";" included; empty when none came.
QByteArray s_reply;
// The last SendReadCommand took no reply, but the tuner sent something: a piece of a reply whose
// rest was lost, or another answer. Not silence.
bool s_answeredOtherwise = false;

// The running search's `abandoned` (Refresh); none outside a search.
const std::function<bool()>* s_abandoned = nullptr;

bool searchAbandoned() { return s_abandoned && *s_abandoned && (*s_abandoned)(); }

// The echo of a read command's reply: the command up to its first ";" (the mnemonic, "RV").
QByteArrayView echoOf(const QByteArray& command)
{
    const qsizetype semicolon = command.indexOf(';');
    return QByteArrayView(command).first(semicolon >= 0 ? semicolon : command.size());
}

// Puts the port at a speed of the table (what is buffered at the old speed is dropped).
void switchPort(SerialPort& serial, const LineSpeed& speed)
{
    serial.Flush();
    serial.setBaud(speed.code);
    serial.Reset();
}

// Every 5 ms (sleeping, not running events) takes input with `read` and yields, until
// `enough` holds for what was collected or more than `tickLimit` ticks have passed. A closed
// port (the line gone) brings nothing more: the wait ends at once.
template <typename Read, typename Enough>
QByteArray collectInput(SerialPort& serial, qint64 tickLimit, Read read, Enough enough)
{
    const qint64 start = Platform::Ticks();
    QByteArray collected;
    while (serial.isOpen()) {
        Platform::SleepCurrentThread(5);
        collected += read();
        Platform::YieldToNextThread();
        if (enough(collected) || Platform::Ticks() - start > tickLimit)
            break;
    }
    return collected;
}

}   // namespace

void setStatus(const QString& status)
{
    Globals::m_FirmwareStatus = status;
    if (Globals::FirmwareStatusIs("BootLoader") || Globals::FirmwareStatusIs("Main"))
        return;
    Globals::m_dwBaudRate = 0;
    Globals::m_dwMcuVersion = 0;
    Globals::m_strMcuVersion = QStringLiteral("--");
}

void TestBaudRate(bool& found, double bitsPerSecond)
{
    ExchangeGuard line;
    SerialPort& serial = port();
    if (const LineSpeed* speed = lineSpeed(bitsPerSecond)) {
        switchPort(serial, *speed);
    } else {
        serial.Flush();
        serial.Reset();
    }
    LinkServices::Write(QByteArrayLiteral(";;"));

    // The speed passes when the first input to come back holds a ";".
    const QByteArray collected = collectInput(
        serial, 30, [&] { return serial.ReadAll(); }, [](const QByteArray& got) { return !got.isEmpty(); });
    serial.Flush();
    if (collected.contains(';')) {
        Globals::m_dwBaudRate = bitsPerSecond;
        s_lastAnsweredBaudRate = bitsPerSecond;
        found = true;
    }
}

double SenseBaudRate(qint64 passCount)
{
    if (passCount < 1)
        passCount = 1;   // a count below one would never reach zero
    ExchangeGuard line;
    bool found = false;
    bool abandoned = false;
    Globals::m_dwBaudRate = 0;
    while (!abandoned) {
        for (const LineSpeed& speed : kSpeeds) {
            abandoned = searchAbandoned();
            if (abandoned)
                break;
            TestBaudRate(found, speed.bitsPerSecond);
            if (found)
                return Globals::m_dwBaudRate;
        }
        if (abandoned)
            break;
        Platform::SleepCurrentThread(30);
        --passCount;
        Platform::YieldToNextThread();
        if (passCount <= 0)
            break;
    }
    // Nothing answered (a tuner switched off, a cable pulled): the port goes back to the speed
    // the tuner last answered at rather than staying at the last one tried, so that a tuner
    // that comes back is reached by the next command without another identification.
    SetPortSpeed(s_lastAnsweredBaudRate > 0 ? s_lastAnsweredBaudRate : kDesignedSpeed);
    return Globals::m_dwBaudRate;
}

void SetPortSpeed(double bitsPerSecond)
{
    ExchangeGuard line;
    if (const LineSpeed* speed = lineSpeed(bitsPerSecond))
        switchPort(port(), *speed);
}

bool SenseStatus(qint64 passCount)
{
    ExchangeGuard line;
    setStatus(QStringLiteral("Unknown"));
    const double speed = SenseBaudRate(passCount);
    if (speed == 0)
        return false;
    if (speed != 38400) {
        Globals::m_FirmwareStatus = QStringLiteral("Main");
        return true;
    }

    // At 38400 bit/s the boot loader sends a "." back; the main firmware does not. The answers to
    // the speed test's ";;" and to the handshake may still be on their way (an adapter hands
    // bytes over in pieces): they are the wake-up's and are passed over. The first other
    // character decides.
    SerialPort& serial = port();
    LinkServices::Write(QByteArrayLiteral("."));
    const auto readPastWakeAnswers = [&] {
        for (;;) {
            const QByteArray c = serial.Read(1);
            if (c.isEmpty() || !LinkText::isWakeAnswerByte(c[0]))
                return c;
        }
    };
    const QByteArray answer =
        collectInput(serial, 15, readPastWakeAnswers, [](const QByteArray& got) { return !got.isEmpty(); });
    if (answer == ".") {
        Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
        return true;
    }
    Globals::m_FirmwareStatus = QStringLiteral("Main");
    LinkServices::Write(QByteArrayLiteral(";"));
    serial.Flush();
    return true;
}

bool SendReadCommand(const QByteArray& command)
{
    ExchangeGuard line;
    SerialPort& serial = port();
    if (!Globals::FirmwareStatusIs("Main")) {
        serial.Flush();
        return false;
    }
    SerialEngine::SendForReply(serial, command, SerialEngine::Wake::First);
    SerialEngine::LineRecord& record = SerialEngine::LineRecord::of(serial);

    // The reply is taken once it is whole: late answers to the handshake in front of it would
    // otherwise fill a count of characters and cut it short.
    strResult.clear();
    const QByteArray collected = collectInput(
        serial, 60, [&] { return serial.ReadAll(); },
        [&](const QByteArray& got) { return SerialEngine::FindReply(command, got, record).found(); });

    // The value follows the echo (the command's mnemonic) up to the reply's ";".
    const SerialEngine::ReplySpan span = SerialEngine::FindReply(command, collected, record);
    s_reply = SerialEngine::TakeReply(command, collected, span, record);
    s_answeredOtherwise = !span.found() && SerialEngine::HoldsMoreThanWakeAnswers(collected);
    const qsizetype echoLength = echoOf(command).size();
    QByteArray value = s_reply.chopped(std::min<qsizetype>(s_reply.size(), 1)).trimmed();
    value = value.size() > echoLength ? value.mid(echoLength) : QByteArray();

    strResult = QString::fromLatin1(value);
    serial.Flush();
    return true;
}

namespace {

// The version a reply carries: behind the echo, two digits, one character (the separator is not
// examined), two digits, and nothing behind them but what a line adds. Nothing for any other
// form ("RV01.7q;", "RV0\xFF.78;", "RV1.39;", "RV01.78\x15;"): garbled, or no version the
// program reads.
std::optional<double> versionOf(const QByteArray& reply, const QByteArray& command)
{
    const std::optional<QByteArrayView> behind = SerialEngine::ValueBehindEcho(reply, echoOf(command));
    if (!behind)
        return std::nullopt;
    const QByteArrayView value = LinkText::withoutWhatTheLineAdded(*behind);
    using LinkText::isDigit;
    if (value.size() != 5 || !isDigit(value[0]) || !isDigit(value[1]) || !isDigit(value[3]) || !isDigit(value[4]))
        return std::nullopt;
    return LinkText::numericValue(value.first(2)) * 100 + LinkText::numericValue(value.last(2));
}

}   // namespace

bool SendReadVersionCommand(const QByteArray& command)
{
    // A reply of another form (garbled, or a piece whose rest was lost: "RV01" and no ";") is
    // asked for again at once, as every reader of the tuner's replies does, within six sends;
    // silence is not (the version is then unknown).
    bool sent = false;
    std::optional<double> version;
    for (int send = 1; send <= SerialEngine::kSends && !version; ++send) {
        sent = SendReadCommand(command);
        if (!sent || (s_reply.isEmpty() && !s_answeredOtherwise))
            break;
        version = versionOf(s_reply, command);
    }
    if (version) {
        dwVersionResult = *version;
        strVersionResult = Globals::VersionText(*version);
    } else {
        strVersionResult = QStringLiteral("99.99");
        dwVersionResult = 9999;
    }
    return sent;
}

bool ReadFirmWareVersions()
{
    if (SendReadVersionCommand(QByteArrayLiteral("RV;"))) {
        Globals::m_dwMcuVersion = dwVersionResult;
        s_identifiedVersion = dwVersionResult;
        Globals::m_strMcuVersion =
            strVersionResult == QLatin1String("99.99") ? QStringLiteral("N/A") : strVersionResult;
    }
    return SaveRestoreWQP640Config::GetSerialNumber();
}

bool Refresh(qint64 retryCount, const std::function<bool()>& abandoned)
{
    if (abandoned && abandoned())
        return false;
    // One identification is one long exchange: nobody else uses the line while the speed is
    // being sensed. Its waits keep the user's input out, but the windows are still drawn and
    // the program can still be ended.
    ExchangeGuard line;
    const Platform::BusyWaits busy;
    const std::function<bool()>* const outer = std::exchange(s_abandoned, &abandoned);
    const auto restore = qScopeGuard([outer] { s_abandoned = outer; });
    const auto attempt = [] {
        if (SenseStatus(1) && Globals::FirmwareStatusIs("Main"))
            return ReadFirmWareVersions();
        return false;
    };
    bool ok = attempt();
    while (!ok && retryCount > 0 && !searchAbandoned()) {
        --retryCount;
        Platform::SleepCurrentThread(500);
        if (searchAbandoned())
            break;
        ok = attempt();
        Platform::YieldToNextThread();
    }
    s_lost = !ok;
    Window1Api::current().LinkIdentified(ok);
    return ok;
}

void TunerAnswered()
{
    if (s_lost)
        Refresh(0);
}

void SetBaudRate(double bitsPerSecond)
{
    ExchangeGuard line;
    if (bitsPerSecond == Globals::m_dwBaudRate)
        return;
    const LineSpeed* speed = lineSpeed(bitsPerSecond);
    if (!speed)
        return;
    if (!Globals::FirmwareStatusIs("Main"))
        return;
    Globals::SetStatusText(QStringLiteral("Setting Baud Rate to ") + QString::number(qint64(bitsPerSecond)), true);
    LinkServices::Write(QByteArray(speed->command));
    Platform::SleepCurrentThread(50);
    switchPort(port(), *speed);
    Globals::m_dwBaudRate = bitsPerSecond;
    s_lastAnsweredBaudRate = bitsPerSecond;
}

void ResetToDefaults()
{
    strResult.clear();
    s_reply.clear();
    s_answeredOtherwise = false;
    dwVersionResult = 0;
    strVersionResult.clear();
    s_lastAnsweredBaudRate = 0;
    s_identifiedVersion = 0;
    s_lost = false;
}

double IdentifiedVersion() { return s_identifiedVersion; }

}   // namespace RadioState
