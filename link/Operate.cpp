#include "link/Operate.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/RadioState.h"
#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <optional>

namespace Operate {

QString m_currentMode;
bool m_ModeChanged = false;
bool m_AntennaChanged = false;
qint64 m_currentAntenna = 0;
QString m_currentSide;
bool m_SideChanged = false;
bool m_AttenuatorChanged = false;
qint64 m_currentAttenuator = 0;
bool m_AmpIChanged = false;
qint64 m_currentAmpI = 0;
qint64 m_currentBand = 0;
bool m_BypassChanged = false;
QString m_currentBypass;
qint64 m_currentFault = 0;
QString m_currentTuneState;
bool m_CapacitorChanged = false;
quint8 m_currentCapacitor = 0;
quint8 m_currentInductor = 0;
bool m_InductorChanged = false;
qint64 m_currentVfwd = 0;
qint64 m_currentVrfl = 0;
double m_currentVswr = 0;
double m_currentVswrBypass = 0;
bool m_SetTuneChanged = false;
bool m_MemorizeChanged = false;
QString m_currentFrequency;
QList<qint64> s_rgwCapacitors;
QList<qint64> s_rgwInductors;
bool m_updatingControls = false;
quint8 m_currentPowerStatus = 0;
bool m_PowerStatusChanged = false;

namespace {

// What the characters of a value must be for the value to be read.
enum class Form {
    Letter,      // one of the query's letters
    TuneState,   // any, behind a filler character, but no other answer: see valueOf
    Digits,      // decimal digits
    Hex,         // hexadecimal digits
    Real,        // decimal digits with at most one point
};

// One query: its mnemonic, its set form (when it has one) and where its value stands.
struct Query {
    QByteArray mnemonic;
    qint64 pollCount = 500;
    bool* changed = nullptr;              // change flag; nullptr: the query has no set form
    std::function<QByteArray()> wanted;   // the wanted value as the set form carries it
    std::function<QByteArray()> echo;     // echo text; empty function: the mnemonic
    int from = 1;                         // position of the value, counted from 1 at the echo
    int length = 0;                       // < 0: up to the next-to-last character
    Form form = Form::Digits;
    std::function<void(const QByteArray&)> store;
    const char* letters = nullptr;   // Form::Letter: the letters the value may be
};

QByteArray text(const QString& value) { return value.toLatin1(); }
QByteArray decimal(qint64 value) { return QByteArray::number(value); }

qint64 integerOf(const QByteArray& field) { return LinkText::wholeValue(field).value_or(0); }

using LinkText::isDigit;
bool isHexDigit(char c) { return LinkText::hexDigitValue(c) >= 0; }

// The seventeen queries, in the order of a poll pass.
enum Index {
    Mode,
    Antenna,
    Side,
    Attenuator,
    AmpI,
    Band,
    Bypass,
    Fault,
    TuneState,
    Capacitor,
    Inductor,
    Frequency,
    Vfwd,
    Vrfl,
    Vswr,
    VswrBypass,
    Power,
    QueryCount
};
const std::array<Query, QueryCount>& queries();

bool hasForm(const Query& q, QByteArrayView value)
{
    switch (q.form) {
    case Form::Letter: return value.size() == 1 && QByteArrayView(q.letters).contains(value.front());
    case Form::TuneState: return true;
    case Form::Digits: return std::all_of(value.begin(), value.end(), isDigit);
    case Form::Hex: return std::all_of(value.begin(), value.end(), isHexDigit);
    case Form::Real:
        return std::all_of(value.begin(), value.end(), [](char c) { return isDigit(c) || c == '.'; })
               && value.count('.') <= 1 && value.size() > value.count('.');
    }
    return false;
}

// The value in the text behind a query's mnemonic, where the query reads it: the text is exactly
// as long as the value's place makes it (a value up to the end may be of any length).
std::optional<QByteArrayView> valueAt(const Query& q, QByteArrayView behind)
{
    const qsizetype at = q.from - 1 - q.mnemonic.size();
    if (q.length < 0)
        return behind.size() > at ? behind.sliced(at) : QByteArrayView();
    if (behind.size() == at + q.length)
        return behind.sliced(at);
    return std::nullopt;
}

// Whether a text ends with a whole answer to one of the queries glued to it: its mnemonic and a
// value of its form up to the end ("VSWR 01.10", "AN2", "TS IDLE"). A relay pattern counts only
// with a digit in it: a word's last letters ("FAILED") may be hex digits.
bool endsWithAnswer(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QByteArrayView tail = text.sliced(i);
        for (const Query& q : queries()) {
            if (!SerialEngine::CarriesEcho(tail, q.mnemonic))
                continue;
            const std::optional<QByteArrayView> value = valueAt(q, tail.sliced(q.mnemonic.size()));
            if (value && hasForm(q, *value)
                && (q.form != Form::Hex || std::any_of(value->begin(), value->end(), isDigit)))
                return true;
        }
    }
    return false;
}

// The value a reply carries, when the reply has the form the query reads: it carries the
// mnemonic (SerialEngine::ValueBehindEcho), is exactly as long as the value's place makes it, a
// number's characters are those of a number, a letter one of the query's. The tune state stands
// behind a filler character, whatever that is (it belongs to the tuner), may be empty ("TS ;",
// "TS;": the tuner reports none), and holds no other answer: a cut-off answer glued in front of a
// whole one leaves another answer at the end of the text ("TS TUN" + "VSWR 01.10", "TS I" +
// "TS IDLE", "TS" + "AN2"). A cut-off answer glued to the whole one, a garbled one, or noise, has
// not the form: nothing is read from it.
std::optional<QByteArray> valueOf(const Query& q, QByteArrayView reply)
{
    const std::optional<QByteArrayView> behind = SerialEngine::ValueBehindEcho(reply, q.mnemonic);
    if (!behind)
        return std::nullopt;
    const std::optional<QByteArrayView> value = valueAt(q, *behind);
    if (!value || !hasForm(q, *value) || (q.form == Form::TuneState && endsWithAnswer(*behind)))
        return std::nullopt;
    return value->toByteArray();
}

bool run(const Query& q)
{
    // The command: the set form while the change flag is set, the plain query otherwise.
    const bool setForm = q.changed && *q.changed;
    const QByteArray sentValue = setForm ? q.wanted() : QByteArray();
    const QByteArray command = setForm ? q.mnemonic + sentValue + ';' + q.mnemonic + ';' : q.mnemonic + ';';

    // Up to six sends. A reply counts once it carries the echo and has the form the query
    // reads; empty replies and replies that do not count alike. The sixth reply is taken without
    // the echo test, but a value is never read from a reply of another form. An empty tune state
    // counts once the tuner has said it twice: one over a bad line (a reply cut short) does not
    // blank the row.
    QByteArray reply;
    std::optional<QByteArray> value;
    int emptyTuneStates = 0;
    for (int send = 1;; ++send) {
        reply = sendCommandResponse(command, q.pollCount);
        value = valueOf(q, reply);
        if (q.form == Form::TuneState && value && value->isEmpty() && ++emptyTuneStates < 2)
            value.reset();
        const QByteArray echo = q.echo ? q.echo() : q.mnemonic;
        if ((value && SerialEngine::CarriesEcho(reply, echo)) || send == SerialEngine::kSends)
            break;
    }
    if (reply.isEmpty()) {
        RadioState::Refresh(RadioState::kRetriesAfterSilence);
        return false;
    }
    RadioState::TunerAnswered();
    // The tuner answers, but nothing it said can be read: the value keeps its last good reading,
    // and a change the user asked for goes out again with the next pass.
    if (!value)
        return true;

    if (q.changed && *q.changed) {
        // A value the user chose: the reply is not read. The flag is cleared only when the value
        // that went out is still the wanted one; a change made while this exchange was under
        // way goes out with the next pass.
        if (setForm && q.wanted() == sentValue)
            *q.changed = false;
        return true;
    }
    q.store(*value);
    return true;
}

bool request(bool& flag, const QByteArray& command)
{
    if (!flag)
        return true;
    {
        ExchangeGuard line;
        LinkServices::Write(command);
        Platform::DoEvents(100);
    }
    flag = false;
    return true;
}

}   // namespace

QByteArray sendCommandResponse(const QByteArray& command, qint64 pollCount)
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    port.ReadAll();
    // After a quiet spell the tuner may be asleep.
    SerialEngine::SendForReply(port, command, SerialEngine::Wake::WhenAsleep);
    const qint64 checks = std::clamp<qint64>(pollCount, 0, std::numeric_limits<qint64>::max() - 1) + 1;
    // Checks 10 ms apart, the line left alone in between: the poll reads a few values once a
    // second and gains nothing from hurrying.
    return SerialEngine::WaitForReplyTo(port, command, 10, checks, 10, SerialEngine::Pauses::RunTheirLength);
}

namespace {

const std::array<Query, QueryCount>& queries()
{
    static const std::array<Query, QueryCount> table = {{
        {"MD",
         1000,
         &m_ModeChanged,
         [] { return text(m_currentMode); },
         {},
         3,
         1,
         Form::Letter,
         [](const QByteArray& v) { m_currentMode = QString::fromLatin1(v); },
         "AMB"},
        {"AN",
         500,
         &m_AntennaChanged,
         [] { return decimal(m_currentAntenna); },
         {},
         3,
         1,
         Form::Digits,
         [](const QByteArray& v) { m_currentAntenna = integerOf(v); }},
        {"SIDE",
         500,
         &m_SideChanged,
         [] { return text(m_currentSide); },
         {},
         5,
         1,
         Form::Letter,
         [](const QByteArray& v) { m_currentSide = QString::fromLatin1(v); },
         "AT"},
        {"ATTN",
         500,
         &m_AttenuatorChanged,
         [] { return decimal(m_currentAttenuator); },
         {},
         5,
         1,
         Form::Digits,
         [](const QByteArray& v) { m_currentAttenuator = integerOf(v); }},
        {"AMPI",
         500,
         &m_AmpIChanged,
         [] { return decimal(m_currentAmpI); },
         {},
         5,
         1,
         Form::Digits,
         [](const QByteArray& v) { m_currentAmpI = integerOf(v); }},
        {"BN", 500, nullptr, {}, {}, 3, 2, Form::Digits, [](const QByteArray& v) { m_currentBand = integerOf(v); }},
        {"BYP",
         500,
         &m_BypassChanged,
         [] { return text(m_currentBypass); },
         {},
         4,
         1,
         Form::Letter,
         [](const QByteArray& v) { m_currentBypass = QString::fromLatin1(v); },
         "BN"},
        {"FLT", 500, nullptr, {}, {}, 4, 1, Form::Digits, [](const QByteArray& v) { m_currentFault = integerOf(v); }},
        {"TS",
         500,
         nullptr,
         {},
         {},
         4,
         -1,
         Form::TuneState,
         [](const QByteArray& v) { m_currentTuneState = QString::fromLatin1(v); }},
        {"C",
         500,
         &m_CapacitorChanged,
         [] { return Globals::Hex2(m_currentCapacitor).toLatin1(); },
         {},
         2,
         2,
         Form::Hex,
         [](const QByteArray& v) { m_currentCapacitor = quint8(LinkText::hexValue(v)); }},
        {"L",
         500,
         &m_InductorChanged,
         [] { return Globals::Hex2(m_currentInductor).toLatin1(); },
         {},
         2,
         2,
         Form::Hex,
         [](const QByteArray& v) { m_currentInductor = quint8(LinkText::hexValue(v)); }},
        // The frequency is kept as the tuner's five characters, but shown as the number they
        // make: they are digits.
        {"F",
         500,
         nullptr,
         {},
         {},
         3,
         5,
         Form::Digits,
         [](const QByteArray& v) { m_currentFrequency = QString::fromLatin1(v); }},
        {"VFWD", 500, nullptr, {}, {}, 6, 4, Form::Digits, [](const QByteArray& v) { m_currentVfwd = integerOf(v); }},
        {"VRFL", 500, nullptr, {}, {}, 6, 4, Form::Digits, [](const QByteArray& v) { m_currentVrfl = integerOf(v); }},
        {"VSWR",
         500,
         nullptr,
         {},
         {},
         6,
         5,
         Form::Real,
         [](const QByteArray& v) { m_currentVswr = LinkText::numericValue(v); }},
        {"VSWRB",
         500,
         nullptr,
         {},
         {},
         7,
         5,
         Form::Real,
         [](const QByteArray& v) { m_currentVswrBypass = LinkText::numericValue(v); }},
        // The echo carries the wanted power, so a reply that reports the other state fails the
        // echo test on every send and the sixth reply's value is taken.
        {"PS", 500, &m_PowerStatusChanged, [] { return decimal(m_currentPowerStatus); },
         [] { return QByteArrayLiteral("PS") + decimal(m_currentPowerStatus); }, 3, 1, Form::Digits,
         [](const QByteArray& v) { m_currentPowerStatus = quint8(integerOf(v) & 0xFF); }},
    }};
    return table;
}

}   // namespace

bool queryMode() { return run(queries()[Mode]); }
bool queryAntenna() { return run(queries()[Antenna]); }
bool querySide() { return run(queries()[Side]); }
bool queryAttenuator() { return run(queries()[Attenuator]); }
bool queryAmpInterupt() { return run(queries()[AmpI]); }
bool queryBand() { return run(queries()[Band]); }
bool queryBypass() { return run(queries()[Bypass]); }
bool queryFault() { return run(queries()[Fault]); }
bool queryTuneState() { return run(queries()[TuneState]); }
bool queryCapacitor() { return run(queries()[Capacitor]); }
bool queryInductor() { return run(queries()[Inductor]); }
bool queryFrequency() { return run(queries()[Frequency]); }
bool queryVfwd() { return run(queries()[Vfwd]); }
bool queryVrfl() { return run(queries()[Vrfl]); }
bool queryVswr() { return run(queries()[Vswr]); }
bool queryVswrBypass() { return run(queries()[VswrBypass]); }
bool queryPowerStatus() { return run(queries()[Power]); }

bool memorize() { return request(m_MemorizeChanged, QByteArrayLiteral("SM;")); }

bool setTune() { return request(m_SetTuneChanged, QByteArrayLiteral("T;")); }

void ResetToDefaults()
{
    m_currentMode.clear();
    m_ModeChanged = false;
    m_AntennaChanged = false;
    m_currentAntenna = 0;
    m_currentSide.clear();
    m_SideChanged = false;
    m_AttenuatorChanged = false;
    m_currentAttenuator = 0;
    m_AmpIChanged = false;
    m_currentAmpI = 0;
    m_currentBand = 0;
    m_BypassChanged = false;
    m_currentBypass.clear();
    m_currentFault = 0;
    m_currentTuneState.clear();
    m_CapacitorChanged = false;
    m_currentCapacitor = 0;
    m_currentInductor = 0;
    m_InductorChanged = false;
    m_currentVfwd = 0;
    m_currentVrfl = 0;
    m_currentVswr = 0;
    m_currentVswrBypass = 0;
    m_SetTuneChanged = false;
    m_MemorizeChanged = false;
    m_currentFrequency.clear();
    s_rgwCapacitors.clear();
    s_rgwInductors.clear();
    m_updatingControls = false;
    m_currentPowerStatus = 0;
    m_PowerStatusChanged = false;
}

}   // namespace Operate
