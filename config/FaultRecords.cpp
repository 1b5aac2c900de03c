/*
 * Turns the raw bytes of the tuner's fault ring into rows of display text. rows walks the ring
 * backwards from the newest slot and, for each used record, joins the texts made from its code
 * byte, its time stamp and its data bytes. The code byte picks both the name shown and the layout
 * by which the data bytes are read. No state is kept between calls.
 */
#include "config/FaultRecords.h"
#include "link/Globals.h"

namespace FaultRecords {

namespace {

constexpr qint64 kSecondsPerDay = 86400;

quint16 word(std::span<const quint8, RecordSize> r, int at) { return quint16(r[at] | (r[at + 1] << 8)); }

// At least two decimal digits.
QString twoDigits(qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// A ratio in 1/256 shown as hundredths, cut toward zero (255 gives 99).
QString hundredths(quint8 fraction) { return twoDigits(fraction * 100 / 256); }

}   // namespace

QString codeText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("00 - Power On");
    case 0x01: return QStringLiteral("01 - No match");
    case 0x02: return QStringLiteral("02 - VFWD too high for VSWR");
    case 0x03: return QStringLiteral("03 - VFWD above relay hotswitch limit");
    case 0x81: return QStringLiteral("81 - No match detail");
    default: return Globals::Hex2(code) + QStringLiteral(" Unrecognized");
    }
}

QString timeStampText(quint32 units)
{
    // The largest stamp, 0xFFFFFF units, is 17179868160 milliseconds: beyond 32 bits.
    const qint64 seconds = qint64(units & 0xFFFFFF) * 1024 / 1000;
    // 1000 units are 1024 seconds and give "0D00H17M04S". The day count is not padded and reaches
    // 198 at the largest stamp.
    return QStringLiteral("%1D%2H%3M%4S")
        .arg(seconds / kSecondsPerDay)
        .arg(twoDigits(seconds / 3600 % 24), twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
}

QString detailText(std::span<const quint8, RecordSize> r)
{
    switch (r[0]) {
    case 0x00: return QStringLiteral("%1 occurrences").arg(word(r, 4));
    case 0x01:
    case 0x02:
    case 0x03:
        // Each ratio has its whole part in the higher byte: r[11] = 1 with r[10] = 128 gives
        // "1.50".
        return QStringLiteral("F %1 VFWD %2 VRFL %3 VSWR %4.%5 VSWRB %6.%7")
            .arg(word(r, 4))
            .arg(word(r, 6))
            .arg(word(r, 8))
            .arg(int(r[11]))
            .arg(hundredths(r[10]))
            .arg(int(r[13]))
            .arg(hundredths(r[12]));
    case 0x81:
        return QStringLiteral("STEPS %1 AN %2 BYP %3 SIDE %4 C %5 L %6")
            .arg(word(r, 4))
            .arg(int(r[6]))
            .arg(r[7] == 0 ? QStringLiteral("B") : QStringLiteral("N"))
            .arg(r[8] == 1 ? QStringLiteral("A") : QStringLiteral("T"))
            .arg(twoDigits(r[9]), twoDigits(r[10]));
    default: return QString();
    }
}

QList<Row> rows(std::span<const quint8, RingSize> ring, quint8 newest)
{
    QList<Row> out;
    int k = newest;
    // The test comes last because the walk starts and ends at the same slot; tested first, it
    // would show nothing.
    do {
        const std::span<const quint8, RecordSize> record =
            ring.subspan(std::size_t(k) * RecordSize).first<RecordSize>();
        if (record[0] != EmptySlot)
            out.append({k, codeText(record[0]),
                        timeStampText(record[1] | (record[2] << 8) | (quint32(record[3]) << 16)), detailText(record)});
        // Adding RecordCount keeps the remainder from going negative: slot 0 steps to 255.
        k = (k + RecordCount - 1) % RecordCount;
    } while (k != newest);
    return out;
}

}   // namespace FaultRecords
