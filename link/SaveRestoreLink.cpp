#include "link/SaveRestoreLink.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/SerialPort.h"

#include <algorithm>

namespace SaveRestoreWQP640Config {

namespace {
constexpr qint64 kLargestSerialNumber = 65535;   // the tuner keeps its serial number in 16 bits
}   // namespace

QByteArray SendCommandGetResponse(const QByteArray& command)
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    port.Flush();
    SerialEngine::SendForReply(port, command, SerialEngine::Wake::First);
    // A save or a fault-log read is a thousand exchanges in a row: each takes its reply as it comes.
    return SerialEngine::WaitForReplyTo(port, command, 10, 201, 5, SerialEngine::Pauses::EndWithTheReply);
}

bool GetSerialNumber()
{
    Globals::m_SerialNumber = 0;
    if (!Globals::FirmwareStatusIs("Main"))
        return false;
    // An answer of another form (garbled, or a piece of one whose rest was lost) is asked again,
    // as every reader of the tuner's replies does; silence means the tuner gives no serial number.
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    for (int send = 1; send <= SerialEngine::kSends; ++send) {
        const QByteArray reply = SendCommandGetResponse(QByteArrayLiteral("SN;"));
        const bool silent = reply.isEmpty() && !SerialEngine::HoldsMoreThanWakeAnswers(port.LookAhead());
        if (silent || ParseSerialNumberResponse(reply))
            break;
    }
    return true;
}

bool ParseSerialNumberResponse(const QByteArray& reply)
{
    const std::optional<QByteArrayView> value = SerialEngine::ValueBehindEcho(reply, "SN");
    if (!value)
        return false;
    QByteArrayView digits = *value;
    while (!digits.isEmpty() && (digits.front() == ' ' || digits.front() == '\t'))
        digits = digits.sliced(1);
    const qsizetype count = std::find_if_not(digits.begin(), digits.end(), LinkText::isDigit) - digits.begin();
    // Nothing but what a line adds may follow the digits: a letter, another control character (a
    // digit one bit off, "SN1234\x15;"), a byte beyond ASCII or a piece sent again ("SN123XY;",
    // "SN123\xFF45;", "SN123SN12345;") makes it garbled.
    if (count == 0 || !LinkText::withoutWhatTheLineAdded(digits.sliced(count)).isEmpty())
        return false;
    // The tuner's serial number fits in 16 bits: a larger one is garbled ("SN75535;").
    const std::optional<qint64> number = LinkText::wholeValue(digits.first(count));
    if (!number || *number > kLargestSerialNumber)
        return false;
    Globals::m_SerialNumber = *number;
    return true;
}

}   // namespace SaveRestoreWQP640Config
