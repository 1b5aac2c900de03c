#include "link/TerminalReplies.h"
#include "link/SerialEngine.h"

namespace {
// No answer of the tuner is this long (an EEPROM read's is under 300 characters): input that
// holds no ";" for this long is line noise.
constexpr qsizetype kLongestAnswer = 4096;
}   // namespace

void TerminalReplies::sent(QByteArrayView text, SerialEngine::LineRecord& line)
{
    m_unended += text;
    QByteArray commands;
    for (qsizetype end; (end = m_unended.indexOf(';')) >= 0;) {
        // The tuner reads a command without the blanks around it.
        m_awaited.append(m_unended.first(end).trimmed() + ';');
        commands += m_awaited.last();
        m_unended.remove(0, end + 1);
    }
    line.sent(commands);
}

QByteArray TerminalReplies::take(QByteArrayView input, SerialEngine::LineRecord& line)
{
    m_input += input;
    QByteArray shown;
    // The reply to the first command awaited, once an answer has come for it: a later answer to
    // the same command that comes with it replaces it (the one rule takes the later), and the
    // answers with its echo so replaced answered sends of it too.
    QByteArray reply;
    qsizetype passedOver = 0;
    const auto showReply = [&] {
        if (reply.isNull())
            return;
        shown += reply;
        line.replied(m_awaited.first(), reply, passedOver);
        m_awaited.removeFirst();
        reply = QByteArray();
        passedOver = 0;
    };
    qsizetype from = 0;
    for (qsizetype end; (end = m_input.indexOf(';', from)) >= 0; from = end + 1) {
        const QByteArrayView answer = QByteArrayView(m_input).sliced(from, end + 1 - from);
        // A command after the one answered comes first: the same command sent twice gets one
        // answer each.
        const qsizetype first = reply.isNull() ? 0 : 1;
        qsizetype i = first;
        while (i < m_awaited.size() && !SerialEngine::IsReplyTo(m_awaited[i], answer, line))
            ++i;
        if (i < m_awaited.size()) {
            showReply();
            m_awaited.remove(0, i - first);
            reply = answer.toByteArray();
        } else if (!reply.isNull() && SerialEngine::IsReplyTo(m_awaited.first(), answer, line)) {
            passedOver += SerialEngine::AnswersWithEcho(m_awaited.first(), reply);
            reply = answer.toByteArray();
        }
    }
    showReply();
    m_input.remove(0, from);
    if (m_awaited.isEmpty() || m_input.size() > kLongestAnswer)
        m_input.clear();
    return shown;
}

void TerminalReplies::forget()
{
    m_unended.clear();
    m_awaited.clear();
    m_input.clear();
}
