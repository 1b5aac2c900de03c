#pragma once
// The link's part of the configuration module: the command/response call with the wake-up
// handshake and the serial-number query.

#include <QByteArray>

namespace SaveRestoreWQP640Config {

// Flushes the port, sends the command with the wake-up handshake and returns the reply (echo
// and final ";" included: SerialEngine::FindReply), or an empty text after about a second.
QByteArray SendCommandGetResponse(const QByteArray& command);
// Queries the serial number into Globals::m_SerialNumber; true when the main firmware answers.
bool GetSerialNumber();
void ParseSerialNumberResponse(const QByteArray& reply);

}   // namespace SaveRestoreWQP640Config
