#pragma once
// The serial command engine: the wake-up handshake and raw writes on the tuner's port.

#include <QByteArray>

class SerialPort;

namespace SerialEngine {

// Wake-up handshake (";" answered by anything holding ";", at most four attempts of more
// than six ticks each), then the command. Reads no reply; the command goes out in any case.
void Write(SerialPort& port, const QByteArray& command);

} // namespace SerialEngine
