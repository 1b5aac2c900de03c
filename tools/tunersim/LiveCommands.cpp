// Simulated tuner: live operating state (mode, antenna, relays, readings...).

#include "TunerSim.h"

std::optional<QByteArray> simLiveCommand(TunerSim&, TunerState&, const QByteArray&)
{
    return std::nullopt;
}
