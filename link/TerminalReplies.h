#pragma once
// What the "Command Tester" terminal shows of the tuner's input: the reply to each command it
// sent, told by the link's one rule (SerialEngine::IsReplyTo), as the replies come: a garbled
// reply, or one with line noise in front, too, whatever letters it begins with. Late answers to a
// wake-up handshake, and the late answers of other commands still to be answered (a poll query's
// that timed out), are not the terminal's and are dropped; so is input while no command of the
// terminal waits for its reply.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace SerialEngine {
class LineRecord;
}

class TerminalReplies {
public:
    // A text the terminal wrote to the tuner, as it went out; its commands are noted in the
    // line's record. The tuner takes its commands as texts that ";"s end, so a text without one
    // waits for the ";" of a later text.
    void sent(QByteArrayView text, SerialEngine::LineRecord& line);
    // Input as it arrives; returns what of it to show: whole replies, in order, each noted in the
    // line's record. A reply to a later command means the earlier ones got none: they no longer
    // wait. Of two answers to the same command that arrive together, the later is the reply.
    QByteArray take(QByteArrayView input, SerialEngine::LineRecord& line);
    // The terminal no longer watches the line: nothing waits for a reply any more.
    void forget();

    bool waiting() const { return !m_awaited.isEmpty(); }
    // The last text left a command without its ";": the next text ends it for the tuner.
    bool unended() const { return !m_unended.isEmpty(); }

private:
    QByteArray m_unended;          // what was sent after its last ";"
    QList<QByteArray> m_awaited;   // commands sent, with their ";", whose reply has not come
    QByteArray m_input;            // input after its last whole answer
};
