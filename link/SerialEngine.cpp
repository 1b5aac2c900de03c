#include "link/SerialEngine.h"
#include "link/LinkText.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QScopeGuard>

#include <algorithm>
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

bool beginsWith(QByteArrayView text, QByteArrayView start)
{
    return text.size() >= start.size() && text.first(start.size()).compare(start, Qt::CaseInsensitive) == 0;
}

// The tuner's mnemonics. A value may begin with letters too ("MDA", "CFF", "SIDET"), so where a
// mnemonic ends is known only from the command set; some mnemonics begin with others ("VSWRB",
// "FLT", "TS").
constexpr const char* kMnemonics[] = {
    "AE",   "AFT", "AKIP", "AMPI", "AN",  "AP", "ATTN", "BN",   "BR",   "BYP",  "C",     "EEINIT", "EM",  "ERP",
    "ERS",  "EWP", "EWS",  "F",    "FLT", "L",  "LPF",  "MD",   "MTA",  "MTM",  "PS",    "PSI",    "RST", "RV",
    "SIDE", "SL",  "SM",   "SN",   "ST",  "T",  "TS",   "VFWD", "VRFL", "VSWR", "VSWRB", "XK",
};

// The EEPROM commands echo their address and count fields too: "ERS" + high, low, count.
constexpr const char* kEepromMnemonics[] = {"ERP", "ERS", "EWP", "EWS"};
constexpr qsizetype kEepromEcho = 9;

bool isEepromMnemonic(QByteArrayView mnemonic)
{
    for (const char* m : kEepromMnemonics) {
        if (mnemonic.compare(QByteArrayView(m), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isEepromCommand(QByteArrayView command)
{
    return command.size() >= kEepromEcho && isEepromMnemonic(command.first(3));
}

// The mnemonic a text begins with: the tuner's (MnemonicAt); for a text that begins with none
// of them (a command the program does not know), its leading letters.
QByteArrayView mnemonicOf(QByteArrayView text)
{
    const QByteArrayView known = MnemonicAt(text);
    return known.isEmpty() ? leadingLetters(text) : known;
}

// The echo the reply to a command begins with: of an EEPROM command its first nine characters,
// of any other its mnemonic. The tuner reads a text's commands one by one, the empty ones (the
// probes ";" in front of some commands) and the blanks around them included: the echo is that
// of the first command that is not empty. Empty for a text without one (a probe).
QByteArrayView echoOf(QByteArrayView command)
{
    qsizetype i = 0;
    while (i < command.size() && (command[i] == ';' || QChar::isSpace(uchar(command[i]))))
        ++i;
    command = command.sliced(i);
    return isEepromCommand(command) ? command.first(kEepromEcho) : mnemonicOf(command);
}

// Whether an answer (without line noise in front) begins with the echo: an EEPROM command's
// whole, any other command's mnemonic as the longest mnemonic the answer begins with
// ("VSWRB 01.00" does not begin with the echo "VSWR").
bool beginsWithEcho(QByteArrayView answer, QByteArrayView echo)
{
    if (isEepromCommand(echo))
        return beginsWith(answer, echo);
    return mnemonicOf(answer).compare(echo, Qt::CaseInsensitive) == 0;
}

// An answer of nothing but control characters and blanks (the text in front of its ";"), or input
// of nothing but such answers: late answers to wake-up ";"s, as a lone ";" is. Bytes beyond ASCII
// make it a garbled answer.
bool isWakeAnswer(QByteArrayView answer)
{
    return std::all_of(answer.begin(), answer.end(), LinkText::isWakeAnswerByte);
}

// The bytes in front of an answer's first letter: line noise (they are neither letters nor ";",
// which ends an answer). An answer without any letter has none: it is all answer ("?;").
qsizetype noiseInFront(QByteArrayView answer)
{
    qsizetype n = 0;
    while (n < answer.size() && !isLetter(answer[n]))
        ++n;
    return n < answer.size() ? n : 0;
}

// The commands of a text as the tuner reads them, one by one, without the blanks around them;
// the empty ones (probes) left out.
QList<QByteArrayView> commandsOf(QByteArrayView text)
{
    QList<QByteArrayView> commands;
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = text.indexOf(';', from);
        if (end < 0)
            end = text.size();
        const QByteArrayView command = text.sliced(from, end - from).trimmed();
        if (!command.isEmpty())
            commands.append(command);
        from = end + 1;
    }
    return commands;
}

bool sameEcho(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// How an answer (its ";" dropped) stands to a command.
enum class Answer {
    Other,      // a wake-up answer, or another command's late answer
    Garbled,    // the reply, without the echo at its start
    WithEcho,   // the reply, beginning with the echo
};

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

void SendForReply(SerialPort& port, const QByteArray& command, Wake wake)
{
    ExchangeGuard line;
    LineRecord::of(port).sent(command);
    switch (wake) {
    case Wake::First: Write(port, command); break;
    case Wake::WhenAsleep: Send(port, command); break;
    case Wake::Never: port.Write(command); break;
    }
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

QByteArrayView MnemonicAt(QByteArrayView text)
{
    QByteArrayView longest;
    for (const char* m : kMnemonics) {
        const QByteArrayView mnemonic(m);
        if (mnemonic.size() > longest.size() && beginsWith(text, mnemonic))
            longest = text.first(mnemonic.size());
    }
    return longest;
}

namespace {
// Whether an answer (without line noise in front) begins with a piece of the echo cut off and
// then the whole echo ("T" + "TS IDLE", "PS" + "PSI1"): a reply cut short and sent again.
bool echoAfterCutOff(QByteArrayView answer, QByteArrayView echo)
{
    for (qsizetype cut = 1; cut < echo.size() && cut < answer.size(); ++cut) {
        if (beginsWith(answer, echo.first(cut)) && beginsWithEcho(answer.sliced(cut), echo))
            return true;
    }
    return false;
}

Answer judge(QByteArrayView command, QByteArrayView answer, const LineRecord& line)
{
    if (answer.endsWith(';'))
        answer.chop(1);
    const QByteArrayView echo = echoOf(command);
    if (echo.isEmpty())
        return Answer::WithEcho;   // a probe takes any answer
    if (isWakeAnswer(answer))
        return Answer::Other;
    answer = answer.sliced(noiseInFront(answer));
    if (!isLetter(answer.front()))
        return Answer::Garbled;   // no letter at all: "?;", or garbled
    if (beginsWithEcho(answer, echo))
        return Answer::WithEcho;
    if (echoAfterCutOff(answer, echo))
        return Answer::Garbled;
    // Whatever letters it begins with, an answer no command on the line can still bring is the
    // reply, garbled.
    return line.mayAnswerAnother(command, answer) ? Answer::Other : Answer::Garbled;
}
}   // namespace

LineRecord::LineRecord(QObject* parent) : QObject(parent) { }

LineRecord& LineRecord::of(SerialPort& port)
{
    if (auto* record = port.findChild<LineRecord*>(QString(), Qt::FindDirectChildrenOnly))
        return *record;
    return *new LineRecord(&port);
}

void LineRecord::sent(QByteArrayView text)
{
    const QList<QByteArrayView> commands = commandsOf(text);
    if (commands.isEmpty())
        return;
    ++m_sends;
    // The same text sent again is the same exchange: the one before it stays the one before.
    if (text.compare(m_latest, Qt::CaseSensitive) != 0) {
        m_previousFrom = m_latestFrom;
        m_latestFrom = m_sends;
        m_latest = text.toByteArray();
        m_taken.removeIf([this](const Taken& t) { return t.send < m_previousFrom; });
    }
    for (QByteArrayView command : commands)
        m_unanswered.append({echoOf(command).toByteArray(), m_sends});
    // A tuner that answers nothing leaves every command unanswered: the oldest go.
    constexpr qsizetype kMostUnanswered = 64;
    if (m_unanswered.size() > kMostUnanswered)
        m_unanswered.remove(0, m_unanswered.size() - kMostUnanswered);
}

void LineRecord::replied(QByteArrayView command, QByteArrayView reply, qsizetype passedOver)
{
    const QByteArrayView echo = echoOf(command);
    quint64 send = 0;
    for (const Unanswered& u : m_unanswered) {
        if (sameEcho(u.echo, echo))
            send = u.send;
    }
    if (reply.endsWith(';'))
        reply.chop(1);
    // An exchange sent again and again keeps few replies: a tuner repeats its last.
    constexpr qsizetype kMostTaken = 16;
    m_taken.append({reply.sliced(noiseInFront(reply)).toByteArray(), send != 0 ? send : m_sends});
    if (m_taken.size() > kMostTaken)
        m_taken.removeFirst();
    if (send == 0)
        return;
    // The tuner answers in order: the answers with the echo that came in front of the reply
    // answered the earlier sends of that echo still to be answered first (stale answers), then
    // that send's commands with the echo one by one, and the reply the next.
    qsizetype first = 0;
    for (; m_unanswered[first].send < send; ++first)
        passedOver -= sameEcho(m_unanswered[first].echo, echo) ? 1 : 0;
    passedOver = std::max<qsizetype>(passedOver, 0);
    qsizetype done = first;
    for (qsizetype i = first, answered = 0;
         i < m_unanswered.size() && m_unanswered[i].send == send && answered <= passedOver; ++i) {
        if (sameEcho(m_unanswered[i].echo, echo)) {
            done = i;
            ++answered;
        }
    }
    m_unanswered.remove(0, done + 1);
}

bool LineRecord::mayAnswerAnother(QByteArrayView command, QByteArrayView answer) const
{
    const QByteArrayView own = echoOf(command);
    const auto unanswered = [&](const Unanswered& u) {
        return !sameEcho(u.echo, own) && beginsWithEcho(answer, u.echo);
    };
    // A tuner that answered twice sends the same text again, byte for byte.
    const auto repeated = [&](const Taken& t) {
        return t.send >= m_previousFrom && t.send < m_latestFrom && t.reply == answer;
    };
    return std::any_of(m_unanswered.begin(), m_unanswered.end(), unanswered)
           || std::any_of(m_taken.begin(), m_taken.end(), repeated);
}

bool IsReplyTo(QByteArrayView command, QByteArrayView answer, const LineRecord& line)
{
    return judge(command, answer, line) != Answer::Other;
}

bool CarriesEcho(QByteArrayView reply, QByteArrayView echo)
{
    return !echo.isEmpty() && beginsWith(reply, echo) && sameEcho(mnemonicOf(reply), mnemonicOf(echo));
}

std::optional<QByteArrayView> ValueBehindEcho(QByteArrayView reply, QByteArrayView echo)
{
    if (!reply.endsWith(';') || !CarriesEcho(reply.chopped(1), echo))
        return std::nullopt;
    return reply.sliced(echo.size()).chopped(1);
}

ReplySpan FindReply(QByteArrayView command, QByteArrayView buffered, const LineRecord& line)
{
    ReplySpan withEcho;
    ReplySpan garbled;
    for (qsizetype from = 0; from < buffered.size();) {
        const qsizetype end = buffered.indexOf(';', from);
        if (end < 0)
            break;
        const QByteArrayView answer = buffered.sliced(from, end + 1 - from);
        const Answer judged = judge(command, answer, line);
        const ReplySpan span{from + noiseInFront(answer.chopped(1)), end + 1};
        if (judged == Answer::WithEcho)
            withEcho = span;
        else if (judged == Answer::Garbled)
            garbled = span;
        from = end + 1;
    }
    return withEcho.found() ? withEcho : garbled;
}

QByteArray TakeReply(QByteArrayView command, QByteArrayView buffered, ReplySpan span, LineRecord& line)
{
    if (!span.found())
        return QByteArray();
    const QByteArray reply = buffered.sliced(span.from, span.to - span.from).toByteArray();
    line.replied(command, reply, AnswersWithEcho(command, buffered.first(span.from)));
    return reply;
}

qsizetype AnswersWithEcho(QByteArrayView command, QByteArrayView text)
{
    const QByteArrayView echo = echoOf(command);
    if (echo.isEmpty())
        return 0;
    qsizetype count = 0;
    for (qsizetype from = 0, end; (end = text.indexOf(';', from)) >= 0; from = end + 1) {
        const QByteArrayView answer = text.sliced(from, end - from);
        count += !isWakeAnswer(answer) && beginsWithEcho(answer.sliced(noiseInFront(answer)), echo);
    }
    return count;
}

bool HoldsMoreThanWakeAnswers(QByteArrayView input) { return !isWakeAnswer(input); }

qsizetype AnswerCount(QByteArrayView text)
{
    qsizetype count = 0;
    for (qsizetype from = 0, end; (end = text.indexOf(';', from)) >= 0; from = end + 1)
        count += !isWakeAnswer(text.sliced(from, end - from));
    return count;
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
    LineRecord& line = LineRecord::of(port);
    const auto over = [&] { return !port.isOpen(); };
    const auto complete = [&](const QByteArray& buffered) { return FindReply(command, buffered, line).found(); };
    // What stands in front of the reply goes with it; what follows it stays.
    const auto take = [&](const QByteArray& buffered) {
        const ReplySpan span = FindReply(command, buffered, line);
        port.Read(int(span.to));
        return TakeReply(command, buffered, span, line);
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
