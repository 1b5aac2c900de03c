#pragma once
// The serial command engine: the wake-up handshake and the wait for a reply on the tuner's port.
//
// Every call holds the line's exchange lock (platform/ExchangeLock.h) for its whole length.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class SerialPort;

namespace SerialEngine {

// Wake-up handshake, then the command. The handshake writes ";" and reads what comes back
// until something holding ";" arrives or more than six ticks have passed; at most four
// attempts. Everything read is discarded. The command goes out in any case; no reply is read.
// A port that takes no write (closed, or the line is gone) ends the handshake at once.
void Write(SerialPort& port, const QByteArray& command);

// Whether the tuner may be asleep: with "Sleep When Idle" on it stops its oscillator once it
// has heard nothing for a few seconds, and misses the next command. True when the port has
// written nothing since it was opened, is not open, or has been quiet longer than the tuner is
// sure to stay awake.
bool MayBeAsleep(const SerialPort& port);

// The command as it stands, after the wake-up handshake when the tuner may be asleep.
void Send(SerialPort& port, const QByteArray& command);

// A command whose answers the caller waits for: written after the wake-up handshake (First),
// after it only when the tuner may be asleep (WhenAsleep), or as it stands (Never), and noted in
// the line's record.
enum class Wake { First, WhenAsleep, Never };
void SendForReply(SerialPort& port, const QByteArray& command, Wake wake);

// The wait of the two command/response calls: pauses `firstPauseMs` (letting events run), then
// checks up to `checks` times whether the buffered input ends with ";", pausing `pauseMs` after
// each failed check. Returns everything buffered at the first successful check, or an empty
// text, at once when the port is closed or the line is lost meanwhile. Late answers to the
// wake-up handshake (lone ";"s in front of everything else) never end the wait. The caller
// holds the exchange lock.
QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs);

// The same wait with an ending of the caller's: a check succeeds when `complete` accepts the
// buffered input, and the wait gives up at once (empty text) when `stop` answers true.
QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs,
                        const std::function<bool(const QByteArray& buffered)>& complete,
                        const std::function<bool()>& stop = {});

// What the line has carried, as far as it tells which answers may still come: the commands
// sent for an answer whose answer has not come yet, and the replies taken for the send before
// the latest. The tuner works through its commands in order, so once the reply to a command has
// come, nothing sent before it is still to be answered. Every exchange that waits for answers
// notes its commands here (SendForReply) and the reply it takes (replied); the reply rule asks
// it whether an answer can be another command's. Each port keeps its own (of); a record of no
// port serves tests.
class LineRecord : public QObject {
    Q_OBJECT
public:
    explicit LineRecord(QObject* parent = nullptr);
    static LineRecord& of(SerialPort& port);

    // A text of commands went out, each to be answered.
    void sent(QByteArrayView text);
    // `reply` has been taken as the reply to `command`: its send and everything sent before it
    // are done with (a command of that send after it may still be answered). `passedOver`
    // answers with the command's echo came with it and were passed over for it, the later: each
    // answered an earlier send of that echo still to be answered, or else one more of that
    // send's commands with the echo ("MDB;MD;" answered "MDB;MDB;" at once is answered whole).
    void replied(QByteArrayView command, QByteArrayView reply, qsizetype passedOver = 0);
    // Whether an answer (line noise in front of it and its ";" dropped) can be the late answer
    // of another command than `command`: it begins with the echo of a command sent and not
    // answered yet, or it is once more a reply taken for the send before the latest (a tuner
    // that answered twice). An answer of a command already answered is no late answer: a
    // garble that spells it ("VSWRC 01.00" after "VSWR;" was answered) is the reply.
    bool mayAnswerAnother(QByteArrayView command, QByteArrayView answer) const;

private:
    struct Unanswered {
        QByteArray echo;
        quint64 send = 0;
    };
    struct Taken {
        QByteArray reply;   // without line noise in front and without its ";"
        quint64 send = 0;
    };
    QList<Unanswered> m_unanswered;   // oldest first
    QList<Taken> m_taken;             // the replies taken since the send before the latest began
    QByteArray m_latest;              // the latest text sent
    quint64 m_latestFrom = 0;         // the first send of the latest text (sent again: one exchange)
    quint64 m_previousFrom = 0;       // the first send of the text sent before it
    quint64 m_sends = 0;
};

// The reply to a command, the one rule every reader of the tuner's answers goes by. The answers
// are the texts that ";"s end. The reply is the answer that carries the command's echo at its
// start: of an EEPROM command its first nine characters, of any other its mnemonic (of the
// tuner's, the longest it begins with: "MD" of "MDA;MD;"; of a command the program does not
// know, its leading letters), and an answer carries the echo when it begins with that mnemonic
// and no longer one ("VSWRB 01.00" does not carry "VSWR", "FLT0" not "F"). A text's empty
// commands in front (";;;AE001;") have no echo; a text without any command takes any answer, a
// lone ";" too. Letters compare without regard to case.
//
// Around it the line may carry:
// - late answers to the wake-up handshake (a lone ";", control characters and blanks around it
//   aside): no reply;
// - line noise: bytes that are neither letters nor ";" in front of an answer's first letter do
//   not hide its echo ("\0RV01.78;" is the reply to "RV;");
// - another command's late answer: one that begins with the echo of a command the line's record
//   says can still be answered, or a reply taken for the send before once more
//   (LineRecord::mayAnswerAnother): no reply;
// - every other answer is the reply, of a form its reader refuses and sends again at once,
//   whatever letters it begins with: one without any letter ("?;", "\xF0\xF0;"), a garbled one
//   ("NDA;", "LDA;" for "MD;": F, T, C and L are mnemonics themselves, and one wrong bit spells
//   them), one that begins with a piece of the echo cut off and then the echo ("T" + "TS IDLE;").
//
// Whether one answer (its text up to its ";", with or without the ";") is the reply to `command`.
bool IsReplyTo(QByteArrayView command, QByteArrayView answer, const LineRecord& line);

// Whether a reply begins with `echo` as its mnemonic: a command's mnemonic, or more of its echo
// ("AE001", "PS1"). "VSWRB 01.00;" carries no "VSWR", "FLT0;" no "F". The readers' one echo check.
bool CarriesEcho(QByteArrayView reply, QByteArrayView echo);
// The text behind the echo up to the reply's ";", when the reply carries it; nothing otherwise.
std::optional<QByteArrayView> ValueBehindEcho(QByteArrayView reply, QByteArrayView echo);

// Where the reply to `command` stands in the buffered input: [from, to), `from` at the reply's
// first letter (behind any line noise), `to` just past its ";". Where the input holds more than
// one answer that IsReplyTo takes, the later of those that carry the echo (a stale answer of the
// same command in front of the current one, "C00;CFF;"), else the later of all.
struct ReplySpan {
    qsizetype from = -1;   // -1: no complete reply yet
    qsizetype to = -1;
    bool found() const { return from >= 0; }
};
ReplySpan FindReply(QByteArrayView command, QByteArrayView buffered, const LineRecord& line);
// The reply that `span` (FindReply) marks in the buffered input, noted in the line's record as
// taken for `command`, with the answers of the command's echo in front of it that it was taken
// over; empty, and nothing noted, when the span holds none.
QByteArray TakeReply(QByteArrayView command, QByteArrayView buffered, ReplySpan span, LineRecord& line);

// How many answers of a text carry the command's echo at their start (line noise in front of it
// aside): answers of that command. None for a command without an echo (a probe).
qsizetype AnswersWithEcho(QByteArrayView command, QByteArrayView text);

// Whether input holds more than the late answers to wake-up ";"s: a byte that is neither ";" nor
// a control character or blank. What a reply wait leaves without a reply then came from the
// tuner: a piece of an answer (the rest lost), or another answer, not silence.
bool HoldsMoreThanWakeAnswers(QByteArrayView input);

// The tuner's mnemonic that a text begins with: the longest of them, letters compared without
// regard to case; empty when it begins with none.
QByteArrayView MnemonicAt(QByteArrayView text);

// How many answers a text holds: the texts that ";"s end, the late answers to a wake-up ";" (a
// lone ";", control characters and blanks around it aside) not counted. Of a command text, how
// many commands it holds, the probes (";") not counted.
qsizetype AnswerCount(QByteArrayView text);

// Sends of one command before its reader gives up: an empty reply and one of a form the reader
// refuses count alike.
inline constexpr int kSends = 6;

// How the pauses of a reply wait end: after their time, as the checks' cadence has it; or, on
// the user-interface thread, also as soon as the reply is complete, woken by the port's input
// event, so that a reply is taken when its last byte arrives rather than at the next check (the
// configuration's thousand exchanges run back to back). The poll thread's pauses always run
// their length.
enum class Pauses { RunTheirLength, EndWithTheReply };

// The wait of SendCommandGetResponse and sendCommandResponse: checks and pauses as
// WaitForReply, but a check succeeds once the reply to `command` (FindReply) is complete.
// Returns the reply alone, noted in the line's record; what stood in front of it is dropped,
// what follows it stays buffered.
// The checks that fail, their count and the time-out are those of WaitForReply.
QByteArray WaitForReplyTo(SerialPort& port, const QByteArray& command, int firstPauseMs, qint64 checks, int pauseMs,
                          Pauses pauses);

}   // namespace SerialEngine
