#pragma once
// What the "Command Tester" terminal shows of the tuner's input: the reply to each command it
// sent, told by the link's one rule (SerialEngine::IsReplyTo), as the replies come: a garbled
// reply, or one with line noise in front, too. Late answers to a wake-up handshake, and answers
// to other parts' commands that come after their exchange has ended (a poll query's late reply),
// are not the terminal's and are dropped; so is input while no command of the terminal waits for
// its reply.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class TerminalReplies {
public:
    // A text the terminal wrote to the tuner, as it went out. The tuner takes its commands as
    // texts that ";"s end, so a text without one waits for the ";" of a later text.
    void sent(QByteArrayView text);
    // Input as it arrives; returns what of it to show: whole replies, in order. A reply to a later
    // command means the earlier ones got none: they no longer wait. Of two answers to the same
    // command that arrive together, the later is the reply.
    QByteArray take(QByteArrayView input);
    // The terminal no longer watches the line: nothing waits for a reply any more.
    void forget();

    bool waiting() const { return !m_awaited.isEmpty(); }

private:
    QByteArray m_unended;          // what was sent after its last ";"
    QList<QByteArray> m_awaited;   // commands sent, with their ";", whose reply has not come
    QByteArray m_input;            // input after its last whole answer
};
