// Simulated tuner: EEPROM access and restart.
//
// Every numeric field is two hexadecimal digits (either letter case); the last field is a
// checksum that brings the byte sum of all fields to 0 modulo 256.
//
//   "ERP" bank offset count checksum            -> the first 9 characters echoed, the count data
//   "ERS" high low count checksum                  bytes as upper-case hex digits, the reply
//                                                  checksum (sum of bank/high, offset/low, count,
//                                                  data and itself is 0 mod 256), ";"
//                                                  e.g. "ERP000201FD" -> "ERP00020105F8;"
//   "EWP" bank offset count data... checksum    -> the bytes are written; the reply is the first
//   "EWS" high low count data... checksum          9 characters echoed, the command's checksum
//                                                  and ";", after EepromState::writeMs of work
//                                                  (with pacing on),
//                                                  e.g. "EWP011002ABCD75" -> "EWP01100275;"
//   "RST0"                                      -> the tuner restarts: nothing is answered, the
//                                                  EEPROM keeps its contents, the restart is
//                                                  counted in EepromState::resets; the rest of
//                                                  the tuner's state is left as it was
//
// A count must be 1 to 64 and the block must lie inside its space (bank 0 to 3, offset + count
// at most 256; address + count at most 65536). A command that breaks a rule, has a wrong
// checksum or a field that is not hex is not understood: it changes nothing and gets no reply.

#include "TunerSim.h"

#include <QFile>

namespace {

int nibble(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The fields after the three-letter prefix, one byte per two hex digits.
std::optional<QByteArray> hexFields(const QByteArray& command)
{
    const QByteArray body = command.mid(3);
    if (body.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(body.size() / 2);
    for (qsizetype i = 0; i < body.size(); i += 2) {
        const int hi = nibble(body[i]);
        const int lo = nibble(body[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(char(hi * 16 + lo));
    }
    return bytes;
}

QByteArray hexByte(unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[(value >> 4) & 0xF], digits[value & 0xF]};
    return QByteArray(pair, 2);
}

}   // namespace

std::optional<QByteArray> simEepromCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    if (command == "RST0") {
        ++state.eeprom.resets;
        return QByteArray();   // answered by nothing
    }
    const QByteArray prefix = command.left(3);
    const bool read = prefix == "ERP" || prefix == "ERS";
    const bool write = prefix == "EWP" || prefix == "EWS";
    if (!read && !write)
        return std::nullopt;
    const std::optional<QByteArray> fields = hexFields(command);
    if (!fields || fields->size() < 4)
        return std::nullopt;
    const auto byteAt = [&](qsizetype i) { return unsigned(quint8(fields->at(i))); };
    const unsigned a = byteAt(0);
    const unsigned b = byteAt(1);
    const unsigned count = byteAt(2);
    if (count < 1 || count > 64 || fields->size() != (read ? 4 : qsizetype(count) + 4))
        return std::nullopt;
    unsigned sum = 0;
    for (qsizetype i = 0; i < fields->size(); ++i)
        sum += byteAt(i);
    if (sum % 256 != 0)
        return std::nullopt;

    const bool banked = prefix[2] == 'P';
    EepromState& e = state.eeprom;
    std::uint8_t* memory = nullptr;
    if (banked) {
        if (a >= unsigned(EepromState::BankCount) || b + count > unsigned(EepromState::BankSize))
            return std::nullopt;
        memory = &e.bank(int(a), int(b));
    } else {
        const unsigned address = a * 256 + b;
        if (address + count > unsigned(EepromState::LinearSize))
            return std::nullopt;
        memory = e.linear.data() + address;
    }

    QByteArray out = command.left(9);
    if (write) {
        for (unsigned i = 0; i < count; ++i)
            memory[i] = std::uint8_t(byteAt(3 + qsizetype(i)));
        state.workMs += e.writeMs;
        return out + command.right(2) + ';';
    }
    unsigned replySum = a + b + count;
    out.reserve(qsizetype(12 + 2 * count));
    for (unsigned i = 0; i < count; ++i) {
        out += hexByte(memory[i]);
        replySum += memory[i];
    }
    out += hexByte((256 - replySum % 256) % 256);
    out += ';';
    return out;
}

bool simSaveEeprom(const EepromState& eeprom, const QString& path, QString* error)
{
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok) {
        ok = file.write(reinterpret_cast<const char*>(eeprom.banks.data()), qint64(eeprom.banks.size()))
                 == qint64(eeprom.banks.size())
             && file.write(reinterpret_cast<const char*>(eeprom.linear.data()), qint64(eeprom.linear.size()))
                    == qint64(eeprom.linear.size());
        file.close();
        ok = ok && file.error() == QFileDevice::NoError;
    }
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool simLoadEeprom(EepromState& eeprom, const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray image = file.read(EepromState::ImageSize + 1);
    if (image.size() != EepromState::ImageSize) {
        if (error)
            *error = QStringLiteral("not an EEPROM image of %1 bytes").arg(EepromState::ImageSize);
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.constData());
    const std::size_t bankBytes = std::size_t(EepromState::BankCount) * EepromState::BankSize;
    eeprom.banks.assign(bytes, bytes + bankBytes);
    eeprom.linear.assign(bytes + bankBytes, bytes + EepromState::ImageSize);
    return true;
}
