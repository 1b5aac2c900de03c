// Simulated tuner: the per-band configuration and the options, kept in the EEPROM.
//
// Commands (bb = band 00 to 10, a = antenna 1 to 3, v = 0 or 1, L = threshold letter A
// autotune, B bypass, K amplifier key interrupt). Every reply starts with the command's echo
// (mnemonic and its address digits) and ends with ";"; a set form answers like the query, with
// the new value, once it has written it into the EEPROM (EepromState::writeMs of work):
//
//   "AE" bb a       -> "AE" bb a v             antenna a enabled on band bb
//   "AE" bb a v        sets it
//   "AP" bb         -> "AP" bb p               preferred antenna, 0 last used, 1 to 3
//   "AP" bb p          sets it
//   "ST" bb L       -> "ST" bb L " " t         VSWR threshold, t with two decimals ("1.50",
//   "ST" bb L t        sets it                 "12.00"); a set value is a number from 1 to
//                                              100 with at most two decimals, blanks around it
//                                              allowed
//   "AFT" bb        -> "AFT" bb v              auto fine tune (firmware 1.39 and later)
//   "AFT" bb v         sets it
//   "AKIP"          -> "AKIP " w               amplifier key interrupt power limit, 0 to 1500 W
//   "AKIP " w          sets it                 (a whole number, no sign)
//   "MTA" / "MTM"   -> "MTA" v / "MTM" v       memory recall tune on QSY in mode AUTO / MAN
//   "MTA" v ...        set                     (firmware 1.28 and later)
//   "PSI" / "PSI" v                            power on when DC power is applied (1.37 and later)
//   "SL" / "SL" v                              sleep when idle (1.38 and later)
//   "XK" / "XK" v                              XCVR key (1.78 and later)
//
// A command the firmware version does not offer, a value out of its range or a band or antenna
// out of range is not understood: it changes nothing and gets no reply.
//
// Where the values live: bank 1 of the EEPROM, which a configuration save copies and a restore
// writes back whole. Offsets (two-byte numbers high byte first):
//
//   0x00 + band * 4 + a   antenna enables (0/1; the index the program uses for them)
//   0x30 + band           preferred antenna (0 to 3)
//   0x40 + band * 2       autotune threshold, hundredths (100 to 10000)
//   0x58 + band * 2       bypass threshold, hundredths
//   0x70 + band * 2       amplifier key interrupt threshold, hundredths
//   0x88 + band           auto fine tune (0/1)
//   0x98                  power limit in watts (0 to 1500), two bytes
//   0x9A MTA, 0x9B MTM, 0x9C PSI, 0x9D SL, 0x9E XK (0/1)
//
// A byte outside its value's range (an erased EEPROM holds 0xFF everywhere) reads as the
// factory setting: antenna 1 enabled and antennas 2 and 3 not, last used antenna preferred,
// thresholds 2.00 (autotune), 1.50 (bypass) and 3.00 (amplifier key interrupt), auto fine tune
// off, 1000 W, MTA on, MTM off, PSI off, SL on, XK off.

#include "TunerSim.h"

#include <QRegularExpression>

#include <cctype>

namespace {

constexpr int kBank = 1;
constexpr int kEnables = 0x00;
constexpr int kPreferred = 0x30;
constexpr int kThresholds[3] = {0x40, 0x58, 0x70};   // A, B, K
constexpr int kAutoFineTune = 0x88;
constexpr int kPowerLimit = 0x98;
constexpr int kMaxPower = 1500;      // W
constexpr int kMinThreshold = 100;   // hundredths
constexpr int kMaxThreshold = 10000;

struct Option {
    const char* mnemonic;
    int offset;
    int fromVersion;   // major * 100 + minor
    int factory;
};
constexpr Option kOptions[] = {
    {"MTA", 0x9A, 128, 1}, {"MTM", 0x9B, 128, 0}, {"PSI", 0x9C, 137, 0}, {"SL", 0x9D, 138, 1}, {"XK", 0x9E, 178, 0},
};
constexpr int kAutoFineTuneFrom = 139;

int versionNumber(const QByteArray& text)
{
    // "01.78" -> 178; anything else counts as the newest firmware.
    static const QRegularExpression form(QStringLiteral("^(\\d\\d)\\.(\\d\\d)$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toInt() * 100 + m.captured(2).toInt() : 9999;
}

std::uint8_t& byteAt(TunerState& state, int offset) { return state.eeprom.bank(kBank, offset); }

int flagAt(TunerState& state, int offset, int factory)
{
    const int v = byteAt(state, offset);
    return v <= 1 ? v : factory;
}

int wordAt(TunerState& state, int offset, int low, int high, int factory)
{
    const int v = byteAt(state, offset) * 256 + byteAt(state, offset + 1);
    return v >= low && v <= high ? v : factory;
}

void setWord(TunerState& state, int offset, int value)
{
    byteAt(state, offset) = std::uint8_t(value >> 8);
    byteAt(state, offset + 1) = std::uint8_t(value & 0xFF);
}

// Two decimal digits of band, or -1.
int bandOf(const QByteArray& digits)
{
    if (digits.size() != 2 || !std::isdigit(uchar(digits[0])) || !std::isdigit(uchar(digits[1])))
        return -1;
    const int band = digits.toInt();
    return band <= 10 ? band : -1;
}

// A one-digit value from 0 to high, or -1.
int digitOf(const QByteArray& text, int high)
{
    if (text.size() != 1 || text[0] < '0' || text[0] > '0' + high)
        return -1;
    return text[0] - '0';
}

// A threshold "1" to "100" with at most two decimals, blanks around it allowed, in hundredths;
// or -1.
int thresholdOf(const QByteArray& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})(?:\\.(\\d{0,2}))?$"));
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(text.trimmed()));
    if (!m.hasMatch())
        return -1;
    const int hundredths = m.captured(1).toInt() * 100 + m.captured(2).leftJustified(2, QLatin1Char('0')).toInt();
    return hundredths >= kMinThreshold && hundredths <= kMaxThreshold ? hundredths : -1;
}

QByteArray thresholdText(int hundredths)
{
    return QByteArray::number(hundredths / 100) + '.' + QByteArray::number(hundredths % 100).rightJustified(2, '0');
}

int factoryThreshold(int kind) { return kind == 0 ? 200 : kind == 1 ? 150 : 300; }

// A value set is written into the EEPROM before the tuner answers.
void written(TunerState& state) { state.workMs += state.eeprom.writeMs; }

// "MN" + value digit queries and set forms of one 0/1 byte.
std::optional<QByteArray> flagCommand(TunerState& state, const QByteArray& echo, const QByteArray& value, int offset,
                                      int factory)
{
    if (!value.isEmpty()) {
        const int v = digitOf(value, 1);
        if (v < 0)
            return std::nullopt;
        byteAt(state, offset) = std::uint8_t(v);
        written(state);
    }
    return echo + QByteArray::number(flagAt(state, offset, factory)) + ';';
}

}   // namespace

bool simSleepsWhenIdle(TunerState& state)
{
    for (const Option& o : kOptions) {
        if (qstrcmp(o.mnemonic, "SL") == 0)
            return versionNumber(state.version) >= o.fromVersion && flagAt(state, o.offset, o.factory) == 1;
    }
    return false;
}

std::optional<QByteArray> simPerBandCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    if (state.program != TunerState::MainFirmware)
        return std::nullopt;
    const int version = versionNumber(state.version);

    for (const Option& o : kOptions) {
        const QByteArray m(o.mnemonic);
        if (command.startsWith(m) && version >= o.fromVersion
            && (command.size() == m.size() || command.size() == m.size() + 1))
            return flagCommand(state, m, command.mid(m.size()), o.offset, o.factory);
    }

    if (command == "AKIP")
        return "AKIP " + QByteArray::number(wordAt(state, kPowerLimit, 0, kMaxPower, 1000)) + ';';
    if (command.startsWith("AKIP ")) {
        static const QRegularExpression form(QStringLiteral("^\\d{1,4}$"));
        const QByteArray value = command.mid(5);
        if (!form.match(QString::fromLatin1(value)).hasMatch() || value.toInt() > kMaxPower)
            return std::nullopt;
        setWord(state, kPowerLimit, value.toInt());
        written(state);
        return "AKIP " + QByteArray::number(value.toInt()) + ';';
    }

    if (command.startsWith("AFT") && version >= kAutoFineTuneFrom) {
        const int band = bandOf(command.mid(3, 2));
        if (band < 0 || command.size() > 6)
            return std::nullopt;
        return flagCommand(state, command.left(5), command.mid(5), kAutoFineTune + band, 0);
    }

    if (command.startsWith("AE")) {
        const int band = bandOf(command.mid(2, 2));
        const int antenna = digitOf(command.mid(4, 1), 3);
        if (band < 0 || antenna < 1 || command.size() > 6)
            return std::nullopt;
        return flagCommand(state, command.left(5), command.mid(5), kEnables + band * 4 + antenna, antenna == 1 ? 1 : 0);
    }

    if (command.startsWith("AP")) {
        const int band = bandOf(command.mid(2, 2));
        if (band < 0 || command.size() > 5)
            return std::nullopt;
        std::uint8_t& stored = byteAt(state, kPreferred + band);
        if (command.size() == 5) {
            const int p = digitOf(command.mid(4, 1), 3);
            if (p < 0)
                return std::nullopt;
            stored = std::uint8_t(p);
            written(state);
        }
        return command.left(4) + QByteArray::number(stored <= 3 ? stored : 0) + ';';
    }

    if (command.startsWith("ST") && command.size() >= 5) {
        const int band = bandOf(command.mid(2, 2));
        const int kind = QByteArray("ABK").indexOf(command[4]);
        if (band < 0 || kind < 0)
            return std::nullopt;
        const int offset = kThresholds[kind] + band * 2;
        if (command.size() > 5) {
            const int t = thresholdOf(command.mid(5));
            if (t < 0)
                return std::nullopt;
            setWord(state, offset, t);
            written(state);
        }
        const int t = wordAt(state, offset, kMinThreshold, kMaxThreshold, factoryThreshold(kind));
        return command.left(5) + ' ' + thresholdText(t) + ';';
    }
    return std::nullopt;
}
