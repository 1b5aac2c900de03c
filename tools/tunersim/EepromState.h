#pragma once
// Simulated tuner: the EEPROM.
//
// Two address spaces, as the tuner has them: four banks of 256 bytes, addressed by bank and
// 8-bit offset ("ERP"/"EWP"), and 65536 bytes of linear memory, addressed by a 16-bit address
// ("ERS"/"EWS"). A fresh state is an erased EEPROM: every byte 0xFF.

#include <QString>

#include <cstdint>
#include <vector>

struct EepromState {
    static constexpr int BankCount = 4;
    static constexpr int BankSize = 256;
    static constexpr int LinearSize = 65536;
    // Bytes of a saved state: the banks in order, then linear memory.
    static constexpr int ImageSize = BankCount * BankSize + LinearSize;

    std::vector<std::uint8_t> banks = std::vector<std::uint8_t>(BankCount * BankSize, 0xFF);   // bank * 256 + offset
    std::vector<std::uint8_t> linear = std::vector<std::uint8_t>(LinearSize, 0xFF);

    int resets = 0;   // how many times "RST0" restarted the tuner
    // Time the tuner takes to write the block of one "EWP"/"EWS" command, or a per-band setting or
    // option set, into its EEPROM before it answers (a block of at most 64 bytes goes in as one
    // page write); taken only with pacing on. 0: no time at all.
    int writeMs = 0;

    std::uint8_t& bank(int page, int offset) { return banks[std::size_t(page) * BankSize + std::size_t(offset)]; }
    std::uint8_t bank(int page, int offset) const { return banks[std::size_t(page) * BankSize + std::size_t(offset)]; }
};

// Saves the EEPROM contents (banks, then linear memory: ImageSize bytes) to a file, and loads
// such a file back. Loading accepts only a file of exactly ImageSize bytes and leaves the state
// alone otherwise. Both return false (with a reason in *error when given) on failure.
bool simSaveEeprom(const EepromState& eeprom, const QString& path, QString* error = nullptr);
bool simLoadEeprom(EepromState& eeprom, const QString& path, QString* error = nullptr);
