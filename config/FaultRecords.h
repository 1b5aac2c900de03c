#pragma once
// The tuner's fault log as the fault table shows it.
//
// The tuner keeps a ring of 256 records of 16 bytes in its linear EEPROM memory 0x0000-0x0FFF
// and the ring index of the newest record in bank 0, offset 2. A record holds the fault code
// (0xFF: empty slot), a 24-bit time stamp in units of 1.024 seconds (bytes 1-3) and the code's
// data (bytes 4-13); multi-byte values are stored low byte first.

#include <QList>
#include <QString>

#include <span>

namespace FaultRecords {

constexpr int RecordCount = 256;
constexpr int RecordSize = 16;
constexpr int RingSize = RecordCount * RecordSize;   // 4096 bytes
constexpr quint8 EmptySlot = 0xFF;

// One row of the table.
struct Row {
    int index = 0;       // ring slot 0-255
    QString code;        // "01 - No match"
    QString timeStamp;   // "0D00H17M04S"
    QString detail;      // the code's data, empty for a code without any

    bool operator==(const Row&) const = default;
};

// "00 - Power On" ... "81 - No match detail", or the code's hex digits + " Unrecognized".
QString codeText(quint8 code);
// A time stamp of `units` 1.024-second units as days, hours, minutes and seconds.
QString timeStampText(quint32 units);
// The data of a record as text; empty for codes without data.
QString detailText(std::span<const quint8, RecordSize> record);

// The rows of every used record, newest first: slots newest, newest - 1, ... 0, 255, ...
// newest + 1. `ring` holds the 4096 ring bytes.
QList<Row> rows(std::span<const quint8, RingSize> ring, quint8 newest);

}   // namespace FaultRecords
