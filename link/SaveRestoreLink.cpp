#include "link/SaveRestoreLink.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/SerialPort.h"

namespace SaveRestoreWQP640Config {

QByteArray SendCommandGetResponse(const QByteArray& command)
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    port.Flush();
    SerialEngine::Write(port, command);
    // A save or a fault-log read is a thousand exchanges in a row: each takes its reply as it comes.
    return SerialEngine::WaitForReplyTo(port, command, 10, 201, 5, SerialEngine::Pauses::EndWithTheReply);
}

bool GetSerialNumber()
{
    Globals::m_SerialNumber = 0;
    if (!Globals::FirmwareStatusIs("Main"))
        return false;
    ParseSerialNumberResponse(SendCommandGetResponse(QByteArrayLiteral("SN;")));
    return true;
}

void ParseSerialNumberResponse(const QByteArray& reply)
{
    if (reply.left(2).toUpper() != "SN")
        return;
    const std::optional<qint64> number = LinkText::wholeValue(QByteArrayView(reply).sliced(2));
    if (number && *number <= 65535)
        Globals::m_SerialNumber = *number;
}

}   // namespace SaveRestoreWQP640Config
