// Simulated tuner: EEPROM access.

#include "TunerSim.h"

std::optional<QByteArray> simEepromCommand(TunerSim&, TunerState&, const QByteArray&)
{
    return std::nullopt;
}
