// Simulated tuner: the link commands that every firmware answers.
//
//   ";"     (empty command)   -> ";"           wake-up handshake and probes
//   "RV"                       -> "RV" + 5 chars + ";"   firmware version, e.g. "RV01.78;"
//   "SN"                       -> "SN" + digits + ";"    serial number, e.g. "SN12345;"
//   "BR0".."BR3"               -> echo, then the tuner switches to 4800/9600/19200/38400 bit/s
//
// The boot loader echoes the probe characters ";" and "." one for one; everything else it
// receives goes to the boot-loader handler.

#include "TunerSim.h"

std::optional<QByteArray> simCoreCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    if (command.isEmpty())
        return ';' + state.wakeAnswerTail;
    if (command == "RV")
        return QByteArrayLiteral("RV") + state.version + ';';
    if (command == "SN")
        return QByteArrayLiteral("SN") + QByteArray::number(state.serialNumber) + ';';
    if (command.size() == 3 && command.startsWith("BR") && command[2] >= '0' && command[2] <= '3') {
        static const int speeds[] = {4800, 9600, 19200, 38400};
        state.bitsPerSecond = speeds[command[2] - '0'];
        return command + ';';
    }
    return std::nullopt;
}
