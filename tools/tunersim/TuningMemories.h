#pragma once
// Simulated tuner: tuning memories and the erase command.
//
// The tuner keeps what "SM" memorizes per band and antenna in its linear EEPROM memory, one
// block of 256 bytes for each of the 33 band and antenna pairs, from 0x1000 on (below that lies
// the fault log). A block holds 32 memories of 8 bytes:
//
//   bytes 0-1  frequency in kHz, low byte first; 0xFFFF marks an empty memory
//   byte  2    capacitor relay pattern
//   byte  3    inductor relay pattern
//   byte  4    side: 1 capacitors on the antenna side, 0 on the transmitter side
//   bytes 5-7  0xFF
//
// So an erased EEPROM holds no memories, a factory reset clears them and a configuration save
// carries them.

#include <QList>

#include <cstdint>

struct EepromState;
struct TunerState;

struct SimMemory {
    int frequencyKHz = 0;
    std::uint8_t capacitors = 0;
    std::uint8_t inductors = 0;
    char side = 'T';   // 'A' or 'T'

    bool operator==(const SimMemory&) const = default;
};

namespace SimMemories {
constexpr int Base = 0x1000;
constexpr int BlockSize = 256;
constexpr int PerBlock = 32;
constexpr int EntrySize = 8;
constexpr int Bands = 11;     // 0 (160 m) to 10 (6 m)
constexpr int Antennas = 3;   // 1 to 3
// How long the tuner works on one "EM" before it answers (with pacing on): erasing a block of
// EEPROM, a page at a time.
constexpr int EraseMs = 40;

// Linear address of the block of a band (0-10) and antenna (1-3).
constexpr int blockAddress(int band, int antenna) { return Base + (band * Antennas + antenna - 1) * BlockSize; }
}   // namespace SimMemories

// The memories of a band and antenna, in slot order.
QList<SimMemory> simMemories(const EepromState& eeprom, int band, int antenna);
// Stores a memory: over one of the same frequency, else in the first empty slot, else in the
// last slot.
void simStoreMemory(EepromState& eeprom, int band, int antenna, const SimMemory& memory);
// "SM": the present setting, for the band of the present frequency and the present antenna.
void simMemorizeSetting(TunerState& state);
