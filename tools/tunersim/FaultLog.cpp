// Simulated tuner: the fault log (layout in FaultLog.h).

#include "FaultLog.h"
#include "EepromState.h"

namespace {

// Starts a record with the code in byte 0 and the low 24 bits of the time in bytes 1 to 3, low
// byte first: 337500 (0x05265C) is stored as 5C 26 05. Bytes the callers don't set stay 0xFF, as
// in erased memory.
SimFaultRecord emptyRecord(std::uint8_t code, std::uint32_t time)
{
    SimFaultRecord r;
    r.fill(0xFF);
    r[0] = code;
    r[1] = std::uint8_t(time & 0xFF);
    r[2] = std::uint8_t((time >> 8) & 0xFF);
    r[3] = std::uint8_t((time >> 16) & 0xFF);
    return r;
}

// Low byte first: 7040 (0x1B80) is stored as 80 1B.
void put16(SimFaultRecord& r, int at, std::uint16_t value)
{
    r[std::size_t(at)] = std::uint8_t(value & 0xFF);
    r[std::size_t(at) + 1] = std::uint8_t(value >> 8);
}

}   // namespace

SimFaultRecord simFaultPowerOn(std::uint32_t time, std::uint16_t occurrences)
{
    SimFaultRecord r = emptyRecord(0x00, time);
    put16(r, 4, occurrences);
    return r;
}

// The two ratios are in units of 1/256, so 0x0140 means 1.25.
SimFaultRecord simFaultMatch(std::uint8_t code, std::uint32_t time, std::uint16_t kHz, std::uint16_t vfwd,
                             std::uint16_t vrfl, std::uint16_t vswr256, std::uint16_t bypassVswr256)
{
    SimFaultRecord r = emptyRecord(code, time);
    put16(r, 4, kHz);
    put16(r, 6, vfwd);
    put16(r, 8, vrfl);
    put16(r, 10, vswr256);   // fraction first, then the whole part
    put16(r, 12, bypassVswr256);
    return r;
}

// The code is fixed at 0x81. Only steps takes two bytes; the other values fill one byte each, from
// byte 6 to byte 10.
SimFaultRecord simFaultDetail(std::uint32_t time, std::uint16_t steps, std::uint8_t antenna, std::uint8_t bypass,
                              std::uint8_t side, std::uint8_t capacitors, std::uint8_t inductors)
{
    SimFaultRecord r = emptyRecord(0x81, time);
    put16(r, 4, steps);
    r[6] = antenna;
    r[7] = bypass;
    r[8] = side;
    r[9] = capacitors;
    r[10] = inductors;
    return r;
}

SimFaultRecord simFaultOther(std::uint8_t code, std::uint32_t time)
{
    SimFaultRecord r = emptyRecord(code, time);
    // Each of these bytes holds its own index, so a value shows which position it was read from.
    for (int i = 4; i < 14; ++i)
        r[std::size_t(i)] = std::uint8_t(i);
    return r;
}

// The mask wraps the slot into 0 to 255, so 256 means slot 0 and -1 means slot 255. Writing a
// record doesn't move the newest-record index; the caller does that with simSetNewestFault.
void simWriteFaultRecord(EepromState& eeprom, int slot, const SimFaultRecord& record)
{
    const std::size_t at = std::size_t(SimFaultLog::RingBase + (slot & 0xFF) * SimFaultLog::RecordSize);
    std::copy(record.begin(), record.end(), eeprom.linear.begin() + std::ptrdiff_t(at));
}

SimFaultRecord simFaultRecordAt(const EepromState& eeprom, int slot)
{
    SimFaultRecord r;
    const std::size_t at = std::size_t(SimFaultLog::RingBase + (slot & 0xFF) * SimFaultLog::RecordSize);
    std::copy_n(eeprom.linear.begin() + std::ptrdiff_t(at), r.size(), r.begin());
    return r;
}

void simSetNewestFault(EepromState& eeprom, std::uint8_t slot)
{
    eeprom.bank(SimFaultLog::IndexBank, SimFaultLog::IndexOffset) = slot;
}

// On an erased EEPROM this returns 255, because the index byte is then 0xFF.
std::uint8_t simNewestFault(const EepromState& eeprom)
{
    return eeprom.bank(SimFaultLog::IndexBank, SimFaultLog::IndexOffset);
}

void simWriteSampleFaultLog(EepromState& eeprom)
{
    // Oldest first: a power-on, a tuning run on 40 m that found no match, its detail, high
    // power on 20 m, another power-on after some days, an unknown code, ...
    const SimFaultRecord records[] = {
        simFaultPowerOn(0, 1),
        simFaultMatch(0x01, 3516, 7040, 512, 96, 0x0140, 0x0240),
        simFaultDetail(3517, 312, 1, 0, 2, 5, 200),
        simFaultMatch(0x02, 70311, 14070, 2210, 873, 0x03C0, 0x0180),
        simFaultPowerOn(337500, 2),
        simFaultOther(0x04, 337612),
        simFaultMatch(0x03, 512004, 3573, 3020, 140, 0x0180, 0x01FF),
        simFaultDetail(512005, 41, 3, 1, 1, 0x5A, 0x21),
        simFaultPowerOn(1000000, 3),
        simFaultMatch(0x01, 0xFFFFFF, 50125, 75, 74, 0x1FFF, 0x0100),
    };
    // Starting at 250 makes the ten records run past the end of the ring: with 256 slots they fill
    // 250 to 255 and then 0 to 3.
    int slot = 250;
    for (const SimFaultRecord& r : records) {
        simWriteFaultRecord(eeprom, slot, r);
        slot = (slot + 1) % SimFaultLog::Records;
    }
    // The loop leaves slot one past the last record written, so the index steps back by one.
    // Adding Records first keeps the value from going negative when slot is 0.
    simSetNewestFault(eeprom, std::uint8_t((slot + SimFaultLog::Records - 1) % SimFaultLog::Records));
}
