#include "link/TerminalReplies.h"
#include "link/SerialEngine.h"

namespace {
// No answer of the tuner is this long (an EEPROM read's is under 300 characters): input that
// holds no ";" for this long is line noise.
constexpr qsizetype kLongestAnswer = 4096;
}   // namespace

void TerminalReplies::sent(QByteArrayView text)
{
    m_unended += text;
    for (qsizetype end; (end = m_unended.indexOf(';')) >= 0;) {
        // The tuner reads a command without the blanks around it.
        m_awaited.append(m_unended.first(end).trimmed() + ';');
        m_unended.remove(0, end + 1);
    }
}

QByteArray TerminalReplies::take(QByteArrayView input)
{
    m_input += input;
    QByteArray shown;
    qsizetype from = 0;
    for (qsizetype end; (end = m_input.indexOf(';', from)) >= 0; from = end + 1) {
        const QByteArrayView answer = QByteArrayView(m_input).sliced(from, end + 1 - from);
        for (qsizetype i = 0; i < m_awaited.size(); ++i) {
            if (SerialEngine::IsReplyTo(m_awaited[i], answer)) {
                shown += answer;
                m_awaited.remove(0, i + 1);
                break;
            }
        }
    }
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
