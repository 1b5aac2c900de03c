// Simulated tuner: the boot loader.

#include "TunerSim.h"

QByteArray simBootLoaderBytes(TunerSim&, TunerState&, QByteArray& input)
{
    // Until download mode: the probe characters come back one for one; the rest is ignored.
    QByteArray out;
    for (char c : input) {
        if (c == ';' || c == '.')
            out += c;
    }
    input.clear();
    return out;
}
