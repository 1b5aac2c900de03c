#include "link/SerialEngine.h"
#include "link/LinkText.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QScopeGuard>

#include <chrono>
#include <thread>

namespace SerialEngine {

namespace {
constexpr int kHandshakeAttempts = 4;
constexpr qint64 kHandshakeTicks = 6;   // an attempt fails when more than this has passed
constexpr int kReadWaitMs = 1;          // how long one read of the handshake waits for input
// How long the tuner surely stays awake after it last heard from the program. With "Sleep When
// Idle" on it sleeps after a few seconds of quiet; the poll, one pass a second, stays well
// below this.
constexpr int kAwakeMs = 1500;

// A reply is complete when it ends with ";".
bool endsReply(QByteArrayView buffered) { return !buffered.isEmpty() && buffered.back() == ';'; }

// The buffered input without the tuner's late answers to wake-up ";"s in front of it.
QByteArrayView withoutWakeAnswers(QByteArrayView buffered)
{
    qsizetype i = 0;
    while (i < buffered.size() && buffered[i] == ';')
        ++i;
    return buffered.sliced(i);
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

QByteArrayView leadingLetters(QByteArrayView text)
{
    qsizetype n = 0;
    while (n < text.size() && isLetter(text[n]))
        ++n;
    return text.first(n);
}

// The tuner's mnemonics. A value may begin with letters too ("MDA", "CFF", "SIDET"), so where a
// mnemonic ends is known only from the command set; some mnemonics begin with others ("VSWRB",
// "FLT", "TS").
constexpr const char* kMnemonics[] = {
    "AE",   "AFT", "AKIP", "AMPI", "AN",  "AP", "ATTN", "BN",   "BR",   "BYP",  "C",     "EEINIT", "EM",  "ERP",
    "ERS",  "EWP", "EWS",  "F",    "FLT", "L",  "LPF",  "MD",   "MTA",  "MTM",  "PS",    "PSI",    "RST", "RV",
    "SIDE", "SL",  "SM",   "SN",   "ST",  "T",  "TS",   "VFWD", "VRFL", "VSWR", "VSWRB", "XK",
};

// The mnemonic a text begins with: the longest of the tuner's that it begins with, letters
// compared without regard to case; for a text that begins with none of them (a command the
// program does not know), its leading letters.
QByteArrayView mnemonicOf(QByteArrayView text)
{
    qsizetype longest = 0;
    for (const char* m : kMnemonics) {
        const QByteArrayView mnemonic(m);
        if (mnemonic.size() > longest && text.size() >= mnemonic.size()
            && text.first(mnemonic.size()).compare(mnemonic, Qt::CaseInsensitive) == 0)
            longest = mnemonic.size();
    }
    return longest > 0 ? text.first(longest) : leadingLetters(text);
}

// The EEPROM commands echo their address and count fields too: "ERS" + high, low, count.
bool isEepromCommand(QByteArrayView command)
{
    if (command.size() < 9)
        return false;
    const QByteArrayView prefix = command.first(3);
    return prefix.compare("ERP", Qt::CaseInsensitive) == 0 || prefix.compare("ERS", Qt::CaseInsensitive) == 0
           || prefix.compare("EWP", Qt::CaseInsensitive) == 0 || prefix.compare("EWS", Qt::CaseInsensitive) == 0;
}

// Waits briefly on the port rather than spinning. A closed or hung-up port reports at once
// that it has nothing; the wait then still takes its time.
void awaitInput(SerialPort& port)
{
    const qint64 until = Platform::Microseconds() + kReadWaitMs * 1000;
    if (port.waitForData(kReadWaitMs))
        return;
    const qint64 left = until - Platform::Microseconds();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(left));
}
}   // namespace

void Write(SerialPort& port, const QByteArray& command)
{
    ExchangeGuard line;
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        if (!port.Write(QByteArrayLiteral(";")))
            break;   // the port is closed or the line is gone: nobody can answer
        const qint64 start = Platform::Ticks();
        bool awake = false;
        for (;;) {
            // Only this read's input counts, and it is discarded (it may hold a late reply to an
            // earlier command).
            awaitInput(port);
            const QByteArray got = port.ReadAll();
            Platform::YieldToNextThread();
            if (got.contains(';')) {
                awake = true;
                break;
            }
            if (Platform::Ticks() - start > kHandshakeTicks)
                break;
        }
        if (awake)
            break;
    }
    port.Write(command);
}

bool MayBeAsleep(const SerialPort& port)
{
    const qint64 last = port.lastWriteAt();
    return !port.isOpen() || last < 0 || Platform::Microseconds() - last > qint64(Platform::scaledMs(kAwakeMs)) * 1000;
}

void Send(SerialPort& port, const QByteArray& command)
{
    ExchangeGuard line;
    if (MayBeAsleep(port))
        Write(port, command);
    else
        port.Write(command);
}

QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs)
{
    return WaitForReply(port, firstPauseMs, checks, pauseMs,
                        [](const QByteArray& buffered) { return endsReply(withoutWakeAnswers(buffered)); });
}

namespace {
// The checks of a reply wait: `pause` after the write, then a check; each failed check pauses
// again, until `checks` of them have failed or `over` says no reply can come. The first check
// that `complete` accepts hands the buffered input to `take`.
QByteArray checkForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs,
                         const std::function<bool(const QByteArray&)>& complete, const std::function<bool()>& over,
                         const std::function<void(int)>& pause,
                         const std::function<QByteArray(const QByteArray&)>& take)
{
    if (over())
        return QByteArray();
    pause(firstPauseMs);
    for (qint64 failed = 0;;) {
        if (over())
            return QByteArray();
        const QByteArray buffered = port.LookAhead();
        if (complete(buffered))
            return take(buffered);
        pause(pauseMs);
        if (++failed >= checks)
            return QByteArray();
    }
}
}   // namespace

QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs,
                        const std::function<bool(const QByteArray&)>& complete, const std::function<bool()>& stop)
{
    // A closed port, or a lost line, can bring no reply.
    const auto over = [&] { return !port.isOpen() || (stop && stop()); };
    return checkForReply(
        port, firstPauseMs, checks, pauseMs, complete, over, [](int ms) { Platform::DoEvents(ms); },
        [&](const QByteArray&) { return port.ReadAll(); });
}

bool IsReplyTo(QByteArrayView command, QByteArrayView answer)
{
    if (answer.endsWith(';'))
        answer.chop(1);
    const bool eeprom = isEepromCommand(command);
    const QByteArrayView echo = eeprom ? command.first(9) : mnemonicOf(command);
    if (echo.isEmpty())
        return true;
    if (answer.isEmpty())
        return false;   // a late answer to a wake-up ";"
    if (leadingLetters(answer).isEmpty())
        return true;   // no echo at all: "?;", or garbled
    if (eeprom)
        return answer.size() >= 9 && answer.first(9).compare(echo, Qt::CaseInsensitive) == 0;
    return mnemonicOf(answer).compare(echo, Qt::CaseInsensitive) == 0;
}

ReplySpan FindReply(QByteArrayView command, QByteArrayView buffered)
{
    for (qsizetype from = 0; from < buffered.size();) {
        const qsizetype end = buffered.indexOf(';', from);
        if (end < 0)
            break;
        if (IsReplyTo(command, buffered.sliced(from, end + 1 - from)))
            return {from, end + 1};
        from = end + 1;
    }
    return {};
}

namespace {

// The length of the reply to an EEPROM command: its echo, the data of a read, the checksum and
// ";". 0 for any other command.
qsizetype replyLength(QByteArrayView command)
{
    if (!isEepromCommand(command))
        return 0;
    if (command.at(1) == 'W' || command.at(1) == 'w')
        return 12;
    return 2 * qsizetype(LinkText::hexValue(command.sliced(7, 2))) + 12;
}

// How many bytes of the reply to `command` have still to come, when it has begun and its length
// is known; 0 otherwise. The reply under way is the text after the last ";", once it begins
// like the command's echo.
qsizetype bytesToCome(QByteArrayView command, qsizetype length, QByteArrayView buffered)
{
    if (length == 0)
        return 0;
    const QByteArrayView tail = buffered.sliced(buffered.lastIndexOf(';') + 1);
    const qsizetype echo = std::min<qsizetype>(tail.size(), 9);
    if (tail.isEmpty() || tail.first(echo).compare(command.first(echo), Qt::CaseInsensitive) != 0)
        return 0;
    return std::max<qsizetype>(length - tail.size(), 0);
}

}   // namespace

QByteArray WaitForReplyTo(SerialPort& port, const QByteArray& command, int firstPauseMs, qint64 checks, int pauseMs,
                          Pauses pauses)
{
    const auto over = [&] { return !port.isOpen(); };
    const auto complete = [&](const QByteArray& buffered) { return FindReply(command, buffered).found(); };
    // What stands in front of the reply goes with it; what follows it stays.
    const auto take = [&](const QByteArray& buffered) {
        const ReplySpan span = FindReply(command, buffered);
        port.Read(int(span.to));
        return buffered.sliced(span.from, span.to - span.from);
    };
    // The poll thread's waits cannot be woken: there the port raises no event for a reply's bytes.
    if (pauses == Pauses::RunTheirLength || CoopThread::current())
        return checkForReply(
            port, firstPauseMs, checks, pauseMs, complete, over, [](int ms) { Platform::DoEvents(ms); }, take);
    // The port looks at the input when the system reports some, resting while a reply of known
    // length crosses the wire, and wakes the pause once the reply is in. A pause that ends early
    // is followed by a check that succeeds (or finds the port closed), so the checks that fail
    // and the time-out stay as they are.
    const qsizetype length = replyLength(command);
    const auto toCome = [&](const QByteArray& buffered) -> qsizetype {
        if (complete(buffered))
            return 0;
        const qsizetype bytes = bytesToCome(command, length, buffered);
        return bytes > 0 ? bytes : -1;
    };
    const auto pause = [&](int ms) {
        Platform::DoEventsUntil(ms, [&] { return over() || complete(port.LookAhead()); });
    };
    port.setInputWatch(toCome);
    const auto unwatch = qScopeGuard([&] { port.setInputWatch({}); });
    return checkForReply(port, firstPauseMs, checks, pauseMs, complete, over, pause, take);
}

}   // namespace SerialEngine
