#pragma once
// The link's part of the configuration module: the command/response call with the wake-up
// handshake and the serial-number query.

#include <QByteArray>

namespace SaveRestoreWQP640Config {

// Flushes the port, sends the command with the wake-up handshake and returns the reply (echo
// and final ";" included: SerialEngine::FindReply), or an empty text after about a second.
QByteArray SendCommandGetResponse(const QByteArray& command);
// Queries the serial number into Globals::m_SerialNumber; true when the main firmware answers.
// A reply that holds no serial number (garbled, no digits behind its echo, a number above 65535,
// or a piece of a reply whose rest was lost) is asked again, six sends in all; the number stays 0
// when none of them brings one, or the tuner does not answer.
bool GetSerialNumber();
// Stores the serial number of a reply: "SN", blanks, the digits, and nothing behind them but
// what a line adds (LinkText::isAddedByLine: "SN12345;", "SN 12345;", "SN12345 ;",
// "SN12345\r\n;"), a number of at most 65535. Tells whether the reply had that form: any other
// ("SN123XY;", "SN1234\x15;", "SN75535;") is garbled and stores nothing.
bool ParseSerialNumberResponse(const QByteArray& reply);

}   // namespace SaveRestoreWQP640Config
