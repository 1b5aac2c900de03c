// Simulated tuner: "EEINIT" puts the factory defaults back (live state and EEPROM alike). It
// sends no reply.

#include "TunerSim.h"

std::optional<QByteArray> simFactoryCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    if (command != "EEINIT")
        return std::nullopt;
    state.live = LiveState{};
    state.eeprom = EepromState{};
    ++state.factoryResets;
    return QByteArray();
}
