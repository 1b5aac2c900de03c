#pragma once
// Simulated tuner: the fault log in the EEPROM.
//
// The tuner logs faults in a ring of 256 records of 16 bytes in linear memory 0x0000-0x0FFF
// (record k at 16 * k) and keeps the ring index of the newest record in bank 0, offset 2.
// Record bytes (multi-byte values low byte first):
//
//   0      fault code; 0xFF marks an empty slot
//   1-3    time stamp, 24-bit count of 1.024-second units
//   4-13   the code's data:
//          0x00 power on:       4-5 count of occurrences
//          0x01-0x03 no match,  4-5 frequency (kHz), 6-7 VFWD, 8-9 VRFL,
//          VFWD limits:         10 VSWR fraction (1/256), 11 VSWR whole part,
//                               12 bypass VSWR fraction, 13 bypass VSWR whole part
//          0x81 match detail:   4-5 steps, 6 antenna, 7 bypass (0 bypassed), 8 side (1 antenna
//                               side), 9 capacitor relays, 10 inductor relays
//   14-15  0xFF

#include <array>
#include <cstdint>

struct EepromState;

using SimFaultRecord = std::array<std::uint8_t, 16>;

namespace SimFaultLog {
constexpr int IndexBank = 0;
constexpr int IndexOffset = 2;
constexpr int RingBase = 0x0000;
constexpr int Records = 256;
constexpr int RecordSize = 16;
}   // namespace SimFaultLog

SimFaultRecord simFaultPowerOn(std::uint32_t time, std::uint16_t occurrences);
// Codes 0x01-0x03; VSWR values in 1/256 steps (1.5 is 384).
SimFaultRecord simFaultMatch(std::uint8_t code, std::uint32_t time, std::uint16_t kHz, std::uint16_t vfwd,
                             std::uint16_t vrfl, std::uint16_t vswr256, std::uint16_t bypassVswr256);
SimFaultRecord simFaultDetail(std::uint32_t time, std::uint16_t steps, std::uint8_t antenna, std::uint8_t bypass,
                              std::uint8_t side, std::uint8_t capacitors, std::uint8_t inductors);
// A record of a code the program does not know, with some data.
SimFaultRecord simFaultOther(std::uint8_t code, std::uint32_t time);

void simWriteFaultRecord(EepromState& eeprom, int slot, const SimFaultRecord& record);
SimFaultRecord simFaultRecordAt(const EepromState& eeprom, int slot);
void simSetNewestFault(EepromState& eeprom, std::uint8_t slot);
std::uint8_t simNewestFault(const EepromState& eeprom);

// A log with every kind of record, wrapping round the end of the ring: slots 250-255 and 0-3,
// the newest in slot 3.
void simWriteSampleFaultLog(EepromState& eeprom);
