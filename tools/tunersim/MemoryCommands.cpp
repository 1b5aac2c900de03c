// Simulated tuner: tuning memories (layout in TuningMemories.h) and their erase command.
//
//   "EM" + band, two digits (00-10) + antenna, one digit (1-3)
//        -> the memories of that band and antenna are erased, in SimMemories::EraseMs of work
//           (with pacing on); no reply: the program asks "RV;" after the erase commands and
//           waits for that answer
//
// Any other form of "EM" is not understood (and, like every such command, gets no reply).
// Several erase commands on one line are served one after the other, each with its own work time.

#include "TunerSim.h"
#include "TuningMemories.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint16_t frequencyAt(const EepromState& e, int address)
{
    return std::uint16_t(e.linear[std::size_t(address)] | (e.linear[std::size_t(address) + 1] << 8));
}

}   // namespace

QList<SimMemory> simMemories(const EepromState& eeprom, int band, int antenna)
{
    QList<SimMemory> memories;
    const int block = SimMemories::blockAddress(band, antenna);
    for (int slot = 0; slot < SimMemories::PerBlock; ++slot) {
        const int at = block + slot * SimMemories::EntrySize;
        const std::uint16_t kHz = frequencyAt(eeprom, at);
        if (kHz == 0xFFFF)
            continue;
        memories.append({kHz, eeprom.linear[std::size_t(at) + 2], eeprom.linear[std::size_t(at) + 3],
                         eeprom.linear[std::size_t(at) + 4] == 1 ? 'A' : 'T'});
    }
    return memories;
}

void simStoreMemory(EepromState& eeprom, int band, int antenna, const SimMemory& memory)
{
    const int block = SimMemories::blockAddress(band, antenna);
    int target = -1;
    for (int slot = 0; slot < SimMemories::PerBlock && target < 0; ++slot) {
        if (frequencyAt(eeprom, block + slot * SimMemories::EntrySize) == std::uint16_t(memory.frequencyKHz))
            target = slot;
    }
    for (int slot = 0; slot < SimMemories::PerBlock && target < 0; ++slot) {
        if (frequencyAt(eeprom, block + slot * SimMemories::EntrySize) == 0xFFFF)
            target = slot;
    }
    if (target < 0)
        target = SimMemories::PerBlock - 1;
    std::uint8_t* entry = eeprom.linear.data() + block + target * SimMemories::EntrySize;
    entry[0] = std::uint8_t(memory.frequencyKHz & 0xFF);
    entry[1] = std::uint8_t((memory.frequencyKHz >> 8) & 0xFF);
    entry[2] = memory.capacitors;
    entry[3] = memory.inductors;
    entry[4] = memory.side == 'A' ? 1 : 0;
    entry[5] = entry[6] = entry[7] = 0xFF;
}

void simMemorizeSetting(TunerState& state)
{
    const LiveState& live = state.live;
    simStoreMemory(state.eeprom, simBandOfFrequency(live.frequencyKHz), live.antenna,
                   {live.frequencyKHz, live.capacitors, live.inductors, live.side});
}

std::optional<QByteArray> simMemoryCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    if (!command.startsWith("EM"))
        return std::nullopt;
    if (command.size() != 5 || !isDigit(command[2]) || !isDigit(command[3]) || !isDigit(command[4]))
        return std::nullopt;
    const int band = (command[2] - '0') * 10 + (command[3] - '0');
    const int antenna = command[4] - '0';
    if (band >= SimMemories::Bands || antenna < 1 || antenna > SimMemories::Antennas)
        return std::nullopt;
    const auto block = state.eeprom.linear.begin() + SimMemories::blockAddress(band, antenna);
    std::fill(block, block + SimMemories::BlockSize, std::uint8_t(0xFF));
    state.workMs += SimMemories::EraseMs;
    return QByteArray();
}
