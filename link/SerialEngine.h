#pragma once
// The serial command engine: the wake-up handshake and the wait for a reply on the tuner's port.
//
// Every call holds the line's exchange lock (platform/ExchangeLock.h) for its whole length.

#include <QByteArray>

#include <functional>

class SerialPort;

namespace SerialEngine {

// Wake-up handshake, then the command. The handshake writes ";" and reads what comes back
// until something holding ";" arrives or more than six ticks have passed; at most four
// attempts. Everything read is discarded. The command goes out in any case; no reply is read.
// A port that takes no write (closed, or the line is gone) ends the handshake at once.
void Write(SerialPort& port, const QByteArray& command);

// The wait of the two command/response calls: pauses `firstPauseMs` (letting events run), then
// checks up to `checks` times whether the buffered input ends with ";", pausing `pauseMs` after
// each failed check. Returns everything buffered at the first successful check, or an empty
// text, at once when the port is closed or the line is lost meanwhile. The caller holds the
// exchange lock.
QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs);

// The same wait with an ending of the caller's: a check succeeds when `complete` accepts the
// buffered input, and the wait gives up at once (empty text) when `stop` answers true.
QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs,
                        const std::function<bool(const QByteArray& buffered)>& complete,
                        const std::function<bool()>& stop = {});

// The wait of SendCommandGetResponse: checks and pauses as WaitForReply, but a pause ends as soon
// as the buffered input ends with ";", so that a reply is taken within a millisecond of its last
// byte rather than at the next check (the configuration's thousand exchanges run back to back).
// The checks that fail, their count and the time-out are the same.
QByteArray WaitForReplyAsItArrives(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs);

}   // namespace SerialEngine
