// Simulated tuner: the main firmware's live operating state.
//
// Every reply starts with the command's mnemonic and ends with ";". Query forms and the
// replies (value positions counted from 1 at the reply's first character):
//
//   "MD"    -> "MD" + A|M|B                     "BN"   -> "BN" + band, two digits ("05")
//   "AN"    -> "AN" + 1..3                      "BYP"  -> "BYP" + B|N
//   "SIDE"  -> "SIDE" + A|T                     "FLT"  -> "FLT" + 0..4
//   "ATTN"  -> "ATTN" + 0|1                     "PS"   -> "PS" + 0|1
//   "AMPI"  -> "AMPI" + 0|1
//   "C"     -> "C" + two upper-case hex digits  "L"    -> "L" + two upper-case hex digits
//
// Six replies carry a separator between the mnemonic and the value: the tuner puts one blank
// there (this simulator's choice, the program reads the value from the second position after
// the mnemonic whatever the separator is):
//
//   "TS"    -> "TS " + tune state text ("IDLE", "TUNED", "FAILED")
//   "F"     -> "F " + five digits, the frequency in kHz ("14070", "01830")
//   "VFWD"  -> "VFWD " + four digits            "VRFL"  -> "VRFL " + four digits
//   "VSWR"  -> "VSWR " + five characters, two decimals, zero-filled ("01.50")
//   "VSWRB" -> "VSWRB " + five characters, as VSWR
//
// Set forms (mnemonic + value, no separator) take the value and answer like the query, with
// the new value: "MDM" -> "MDM;", "AN2", "SIDEA", "ATTN1", "AMPI1", "BYPB", "PS0", "C5A",
// "L21". A value the tuner cannot take makes the text some other command (so "PSI" stays free
// for its own handler); a command no handler knows gets no reply.
//
// Two commands act and send no reply; only the queries that follow show what they did:
//
//   "SM"   memorizes the present setting (TuningMemories.h)
//   "T"    tunes: relays and VSWR take the LiveState's tuned values, tune state "TUNED",
//          fault 0; or, when no match is found, fault 1 and "FAILED"

#include "TunerSim.h"
#include "TuningMemories.h"

namespace {

QByteArray twoHex(quint8 value) { return QByteArray::number(value, 16).toUpper().rightJustified(2, '0'); }

QByteArray digits(int value, int width) { return QByteArray::number(value).rightJustified(width, '0'); }

QByteArray vswrText(double value)
{
    const double v = std::clamp(value, 0.0, 99.99);
    return QByteArray::number(v, 'f', 2).rightJustified(5, '0');
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}   // namespace

int simBandOfFrequency(int kHz)
{
    static const int lowerEdges[] = {1800, 3500, 5330, 7000, 10100, 14000, 18068, 21000, 24890, 28000, 50000};
    int band = 0;
    for (int i = 0; i < 11; ++i) {
        if (kHz >= lowerEdges[i])
            band = i;
    }
    return band;
}

std::optional<QByteArray> simLiveCommand(TunerSim&, TunerState& state, const QByteArray& command)
{
    if (state.program != TunerState::MainFirmware)
        return std::nullopt;
    LiveState& live = state.live;

    // A query or set form with a one-character value out of `allowed`.
    const auto letter = [&](const char* mnemonic, char& field, const char* allowed) -> std::optional<QByteArray> {
        const QByteArray m(mnemonic);
        if (command == m)
            return m + field + ';';
        if (command.size() == m.size() + 1 && command.startsWith(m)) {
            const char c = command.back();
            if (!QByteArray(allowed).contains(c))
                return std::nullopt;
            field = c;
            return m + field + ';';
        }
        return std::nullopt;
    };
    const auto number = [&](const char* mnemonic, int& field, int low, int high) -> std::optional<QByteArray> {
        const QByteArray m(mnemonic);
        if (command == m)
            return m + QByteArray::number(field) + ';';
        if (command.size() == m.size() + 1 && command.startsWith(m)) {
            const int v = command.back() - '0';
            if (v < low || v > high)
                return std::nullopt;
            field = v;
            return m + QByteArray::number(field) + ';';
        }
        return std::nullopt;
    };
    const auto relays = [&](char mnemonic, quint8& field) -> std::optional<QByteArray> {
        if (command.isEmpty() || command[0] != mnemonic)
            return std::nullopt;
        if (command.size() == 1)
            return QByteArray(1, mnemonic) + twoHex(field) + ';';
        if (command.size() == 3 && isHexDigit(command[1]) && isHexDigit(command[2])) {
            field = quint8(command.mid(1).toUInt(nullptr, 16));
            return QByteArray(1, mnemonic) + twoHex(field) + ';';
        }
        return std::nullopt;
    };

    if (auto r = letter("MD", live.mode, "AMB"))
        return r;
    if (auto r = number("AN", live.antenna, 1, 3))
        return r;
    if (auto r = letter("SIDE", live.side, "AT"))
        return r;
    if (auto r = number("ATTN", live.attenuator, 0, 1))
        return r;
    if (auto r = number("AMPI", live.ampInterrupt, 0, 1))
        return r;
    if (auto r = letter("BYP", live.bypass, "BN"))
        return r;
    if (auto r = number("PS", live.power, 0, 1))
        return r;
    if (auto r = relays('C', live.capacitors))
        return r;
    if (auto r = relays('L', live.inductors))
        return r;

    if (command == "BN")
        return "BN" + digits(simBandOfFrequency(live.frequencyKHz), 2) + ';';
    if (command == "FLT")
        return "FLT" + QByteArray::number(live.fault) + ';';
    if (command == "TS")
        return "TS " + live.tuneState + ';';
    if (command == "F")
        return "F " + digits(live.frequencyKHz, 5) + ';';
    if (command == "VFWD")
        return "VFWD " + digits(live.vfwd, 4) + ';';
    if (command == "VRFL")
        return "VRFL " + digits(live.vrfl, 4) + ';';
    if (command == "VSWR")
        return "VSWR " + vswrText(live.vswr) + ';';
    if (command == "VSWRB")
        return "VSWRB " + vswrText(live.vswrBypass) + ';';

    if (command == "SM") {
        ++live.memorized;
        simMemorizeSetting(state);
        return QByteArray();
    }
    if (command == "T") {
        ++live.tunes;
        if (live.tuneFindsMatch) {
            live.capacitors = live.tunedCapacitors;
            live.inductors = live.tunedInductors;
            live.vswr = live.tunedVswr;
            live.fault = 0;
            live.tuneState = "TUNED";
        } else {
            live.fault = 1;
            live.tuneState = "FAILED";
        }
        return QByteArray();
    }
    return std::nullopt;
}
