#pragma once
// The serial command engine: the wake-up handshake and the wait for a reply on the tuner's port.
//
// Every call holds the line's exchange lock (platform/ExchangeLock.h) for its whole length.

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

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

// The reply to a command, the one rule every reader of the tuner's answers goes by. The answers
// are the texts that ";"s end. In front of the reply the tuner may have sent late answers to the
// wake-up handshake (a lone ";") and, after a time-out, a late reply to an earlier command (an
// answer that carries another command's echo): neither is the reply. The reply is an answer
// that carries the command's echo at its start, or one that carries none (the tuner's "?;", a
// garbled reply), which the caller judges. The echo of an EEPROM command is its first nine
// characters, of any other its mnemonic (of the tuner's, the longest it begins with: "MD" of
// "MDA;MD;"; of a command the program does not know, its leading letters), and an answer
// carries the echo when it begins with that mnemonic and no longer one ("VSWRB 01.00" is no
// reply to "VSWR;", "FLT0" none to "F;"; "CC5F" is one to "C;", of a form the caller refuses).
// Letters compare without regard to case. A command without an echo takes any answer, a lone
// ";" too.
//
// Whether one answer (its text up to its ";", with or without the ";") is the reply to `command`.
bool IsReplyTo(QByteArrayView command, QByteArrayView answer);

// Where the reply to `command` stands in the buffered input: [from, to), `to` just past its
// ";". The first answer that IsReplyTo takes.
struct ReplySpan {
    qsizetype from = -1;   // -1: no complete reply yet
    qsizetype to = -1;
    bool found() const { return from >= 0; }
};
ReplySpan FindReply(QByteArrayView command, QByteArrayView buffered);

// How the pauses of a reply wait end: after their time, as the checks' cadence has it; or, on
// the user-interface thread, also as soon as the reply is complete, woken by the port's input
// event, so that a reply is taken when its last byte arrives rather than at the next check (the
// configuration's thousand exchanges run back to back). The poll thread's pauses always run
// their length.
enum class Pauses { RunTheirLength, EndWithTheReply };

// The wait of SendCommandGetResponse and sendCommandResponse: checks and pauses as
// WaitForReply, but a check succeeds once the reply to `command` (FindReply) is complete.
// Returns the reply alone; what stood in front of it is dropped, what follows it stays buffered.
// The checks that fail, their count and the time-out are those of WaitForReply.
QByteArray WaitForReplyTo(SerialPort& port, const QByteArray& command, int firstPauseMs, qint64 checks, int pauseMs,
                          Pauses pauses);

}   // namespace SerialEngine
