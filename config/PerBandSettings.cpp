/*
 * Reads the tuner's per-band and tuner-wide settings over the serial line, tracks which of them
 * differ from what was read, and writes those back. readFromTuner fills the current values and
 * clears an unread mark with each accepted reply; takeBaselines then copies them as the originals
 * that pendingChanges compares with. writeChanges sends what differs, and a sent value becomes the
 * new original only once the tuner has read it back. Every command goes through run, which repeats
 * exchange until a reply is accepted. The text helpers before the class check and parse both typed
 * text and the tuner's answers.
 */
#include "config/PerBandSettings.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/LinkText.h"
#include "link/RadioState.h"
#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace PerBand {

namespace {

// "160, 80, 40 m", or "all bands"; neither is ever split at a line end.
QString bandList(const std::array<bool, BandCount>& bands)
{
    // An empty set gets no wording of its own: describe calls this only with at least one band
    // set.
    QStringList names;
    for (int b = 0; b < BandCount; ++b) {
        if (bands[std::size_t(b)])
            names << Globals::BandText(b);
    }
    if (names.size() == BandCount)
        return QStringLiteral("all\u00A0bands");
    return Globals::WithBandUnit(names.join(QStringLiteral(", ")));
}

// "1.00" for 100.
QString hundredthsText(int hundredths)
{
    return QString::number(hundredths / 100) + QLatin1Char('.')
           + QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
}

// A threshold: the whole part, and the point with the decimals.
const QRegularExpression& thresholdForm()
{
    // Every part is optional, so that a half-typed text such as "" or "1." still matches. Two
    // decimals are the limit because values are counted in hundredths.
    static const QRegularExpression form(QStringLiteral("^ *([0-9]{0,3})(\\.[0-9]{0,2})? *$"));
    return form;
}

constexpr qsizetype kPowerDigits = 4;

}   // namespace

// While typing, ".5" passes; a finished text needs at least one digit before the point, so ".5" is
// refused then.
bool hasThresholdForm(QStringView text, bool typing)
{
    const QRegularExpressionMatch m = thresholdForm().match(text.toString());
    return m.hasMatch() && (typing || m.capturedLength(1) > 0);
}

// Blanks are refused, which is why an answer from the tuner is trimmed before it gets here. The
// length limit also keeps the later toInt far from overflow.
bool hasPowerForm(QStringView text, bool typing)
{
    if (text.size() > kPowerDigits || (text.isEmpty() && !typing))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Works in whole hundredths, so that two thresholds can be compared exactly. For " 1.5" the second
// group is ".5"; without its point and padded on the right it is "50", and 1 * 100 + 50 gives 150.
// Without the padding it would be read as 1.05. Both limits of the range are themselves accepted.
std::optional<int> thresholdHundredths(QStringView text)
{
    if (!hasThresholdForm(text))
        return std::nullopt;
    const QRegularExpressionMatch m = thresholdForm().match(text.toString());
    const int decimals = m.capturedView(2).mid(1).toString().leftJustified(2, QLatin1Char('0')).toInt();
    const int hundredths = m.capturedView(1).toInt() * 100 + decimals;
    if (hundredths < ThresholdMinHundredths || hundredths > ThresholdMaxHundredths)
        return std::nullopt;
    return hundredths;
}

std::optional<int> powerWatts(QStringView text)
{
    if (!hasPowerForm(text))
        return std::nullopt;
    const int watts = text.toInt();
    return watts <= PowerMaxWatts ? std::optional<int>(watts) : std::nullopt;
}

double numericValue(QStringView text) { return LinkText::numericValue(text.toLatin1()); }

QString boundedThreshold(const QString& text)
{
    const double value = numericValue(text);
    if (value > ThresholdMaxHundredths / 100.0)
        return hundredthsText(ThresholdMaxHundredths - 1);
    if (value < ThresholdMinHundredths / 100.0)
        return hundredthsText(ThresholdMinHundredths);
    return text;
}

QString boundedPower(const QString& text)
{
    if (numericValue(text) > PowerMaxWatts)
        return QString::number(PowerMaxWatts);
    // powerWatts refuses an empty text, so an empty field has to become a number before it can be
    // written.
    if (text.isEmpty())
        return QString::number(PowerEmptyWatts);
    return text;
}

Features Features::ofVersion(double version)
{
    Features f;
    f.tuneOnQsy = Globals::SupportsTuneOnQsy(version);
    f.powerStatusInitial = Globals::SupportsPowerStatusInitial(version);
    f.sleep = Globals::SupportsSleep(version);
    f.autoFineTune = Globals::SupportsAutoFineTune(version);
    f.xcvrKey = Globals::SupportsXCVRKey(version);
    return f;
}

Features Features::ofIdentifiedTuner()
{
    // A version of 0 in Globals counts as none, and the one RadioState identified is used in its
    // place.
    return ofVersion(Globals::m_dwMcuVersion != 0 ? Globals::m_dwMcuVersion : RadioState::IdentifiedVersion());
}

bool sameText(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
// Current thresholds keep the tuner's leading blank while their baselines are trimmed; comparing
// without blanks keeps that difference from counting as an edit.
bool sameTrimmed(const QString& a, const QString& b) { return sameText(a.trimmed(), b.trimmed()); }

bool ValueMask::any() const
{
    // A field added to the mask has to be tested here too, or isDirty would not notice a change in
    // it.
    const auto anyOf = [](const auto& flags) { return std::find(flags.begin(), flags.end(), true) != flags.end(); };
    return anyOf(enable) || anyOf(preferred) || anyOf(threshold[0]) || anyOf(threshold[1]) || anyOf(threshold[2])
           || anyOf(autoFineTune) || akip || mta || mtm || psi || sl || xk;
}

QString ValueMask::describe() const
{
    QStringList parts;
    const auto perBand = [&](const QString& name, const std::array<bool, BandCount>& bands) {
        if (std::find(bands.begin(), bands.end(), true) != bands.end())
            parts << name + QStringLiteral(" (") + bandList(bands) + QLatin1Char(')');
    };
    // enable has four entries to a band, indexed by band * 4 + antenna: band 2, antenna 1 is entry
    // 9. The antennas of a band are folded into one flag, so the text names the band but not the
    // antenna.
    std::array<bool, BandCount> enabledBands{};
    for (int b = 0; b < BandCount; ++b) {
        for (int a = 1; a <= AntennaCount; ++a)
            enabledBands[std::size_t(b)] = enabledBands[std::size_t(b)] || enable[std::size_t(b * 4 + a)];
    }
    perBand(QStringLiteral("enabled antennas"), enabledBands);
    perBand(QStringLiteral("preferred antenna"), preferred);
    // The threshold kinds count from 1 and the mask's arrays from 0, hence the - 1.
    perBand(QStringLiteral("autotune threshold"), threshold[Autotune - 1]);
    perBand(QStringLiteral("bypass threshold"), threshold[Bypass - 1]);
    perBand(QStringLiteral("amplifier key interrupt threshold"), threshold[AmpKey - 1]);
    perBand(QStringLiteral("auto fine tune"), autoFineTune);
    const auto option = [&](bool flag, const char* name) {
        if (flag)
            parts << QString::fromLatin1(name);
    };
    option(akip, "power limit");
    option(mtm, "memory recall tune on QSY in mode MAN");
    option(mta, "memory recall tune on QSY in mode AUTO");
    option(psi, "power on when DC power applied");
    option(sl, "sleep when idle");
    option(xk, "XCVR key");
    return parts.join(QStringLiteral("; "));
}

}   // namespace PerBand

using namespace PerBand;

namespace {

// 501 looks of 10 ms let one send wait about five seconds at most.
constexpr qint64 kLooks = 501;           // a send looks this often for its reply ...
constexpr int kLookMs = 10;              // ... this far apart, the first time after the command
// digitValue yields a single digit, so a reading can never equal this value.
constexpr quint8 kUnknownValue = 0xFF;   // the baseline of a value that could not be read
constexpr int kHighestFlag = 1;          // an on/off setting is the digit 0 or 1

QByteArray twoDigits(int value) { return QByteArray::number(value).rightJustified(2, '0'); }
QByteArray digit(int value) { return QByteArray::number(value); }

// An on/off or other one-digit value from 0 to high, blanks around it allowed.
std::optional<quint8> digitValue(const QByteArray& value, int high)
{
    const QByteArray v = value.trimmed();
    // A digit above high is no answer at all: the query or write that asked gets nullopt, and run
    // sends its command again.
    if (v.size() != 1 || v[0] < '0' || v[0] > '0' + high)
        return std::nullopt;
    return quint8(v[0] - '0');
}

// Kinds 1, 2 and 3 give A, B and K; the clamp keeps the index inside the three letters for any
// other number.
QByteArray letterOf(int kind) { return QByteArray(1, "ABK"[std::clamp(kind, 1, 3) - 1]); }

}   // namespace

// One command with its echo: `accept` gets the value after the echo and says whether it is
// the answer wanted (a query stores it then).
struct PerBandSettings::Operation {
    QByteArray command;
    QByteArray echo;
    std::function<bool(const QByteArray& value)> accept;
};

PerBandSettings::PerBandSettings() = default;
PerBandSettings::~PerBandSettings() = default;

// A kind that is neither Autotune nor Bypass selects the amplifier key thresholds; nothing checks
// its range here.
std::array<QString, SelectorSize>& PerBandSettings::thresholds(int kind)
{
    return kind == Autotune ? m_AutoTuneVswrThreshold
           : kind == Bypass ? m_BypassVswrThreshold
                            : m_AmplifierKeyVswrThreshold;
}

const std::array<QString, SelectorSize>& PerBandSettings::thresholds(int kind) const
{
    // The cast only reaches the overload that picks the array. That one changes nothing, and the
    // result is const again for the caller.
    return const_cast<PerBandSettings*>(this)->thresholds(kind);
}

std::array<QString, SelectorSize>& PerBandSettings::origThresholds(int kind)
{
    return kind == Autotune ? m_OrigAutoTuneVswrThreshold
           : kind == Bypass ? m_OrigBypassVswrThreshold
                            : m_OrigAmplifierKeyVswrThreshold;
}

const std::array<QString, SelectorSize>& PerBandSettings::origThresholds(int kind) const
{
    return const_cast<PerBandSettings*>(this)->origThresholds(kind);
}

// One send. The tuner answers every command of the text in turn, so the wait ends once it has
// brought the reply (SerialEngine::FindReply) and an answer for each command; a tuner that leaves
// some unanswered has said all it will once nothing more comes between two looks. The late
// answers to the wake-up ";"s are none of them. Closing the window ends the wait at once.
// Returns the reply alone, or an empty text.
//
// A tuner that sleeps when idle hears nothing until it is woken: the first command of a reading
// or a writing, and a command after a send that got no reply (the tuner may have gone to sleep
// during that wait), go out after the link's wake-up handshake.
QByteArray PerBandSettings::exchange(const QByteArray& command)
{
    ExchangeGuard line;
    SerialPort& port = LinkServices::serial();
    // What is already waiting belongs to earlier traffic and is thrown away, so that a late answer
    // to the previous command is not taken for the answer to this one.
    port.ReadAll();
    // The wake-up mark is used up by this send, whatever comes of it; the result below decides
    // whether the next command needs the handshake again.
    SerialEngine::SendForReply(
        port, command, std::exchange(m_wakeFirst, false) ? SerialEngine::Wake::First : SerialEngine::Wake::Never);
    SerialEngine::LineRecord& record = SerialEngine::LineRecord::of(port);
    const qsizetype answers = SerialEngine::AnswerCount(command);
    // No buffer has this size, so the first look can never count as quiet.
    qsizetype seen = -1;
    const QByteArray input = SerialEngine::WaitForReply(
        port, kLookMs, kLooks, kLookMs,
        [&](const QByteArray& buffered) {
            // Quiet means that the buffer has not grown since the look before. It ends the wait
            // only together with a found reply; a silent line without one is looked at until the
            // looks run out.
            const bool quiet = buffered.size() == seen;
            seen = buffered.size();
            return SerialEngine::FindReply(command, buffered, record).found()
                   && (SerialEngine::AnswerCount(buffered) >= answers || quiet);
        },
        [this] { return abandoned(); });
    // The wait can also end without a reply, by running out of looks or by a closed window, so the
    // final input is searched once more.
    const SerialEngine::ReplySpan reply = SerialEngine::FindReply(command, input, record);
    m_wakeFirst = !reply.found();
    return SerialEngine::TakeReply(command, input, reply, record);
}

// Repeats the command until accept takes a value. A well-formed reply with the wrong value, such
// as the old setting read back after a write, leads to another send just as silence does. False
// may mean a refused value, a lost tuner or a closed window, so the callers ask stopped() right
// after each call.
bool PerBandSettings::run(const Operation& op)
{
    // Lives outside the loop because the outcome of the last send decides below whether the tuner
    // is looked for.
    QByteArray reply;
    for (int send = 1; send <= SerialEngine::kSends; ++send) {
        reply = exchange(op.command);
        if (abandoned())
            return false;
        if (reply.isEmpty())
            continue;
        const std::optional<QByteArrayView> value = SerialEngine::ValueBehindEcho(reply, op.echo);
        if (value && op.accept(value->toByteArray()))
            return true;
    }
    // Six sends without a word: the tuner is looked for once more. Not found, it is gone for
    // the rest of this reading or writing, which ends here rather than wait out every value. A
    // window closed meanwhile ends the search at its next probe.
    if (reply.isEmpty() && !RadioState::Refresh(RadioState::kRetriesAfterSilence, [this] { return abandoned(); }))
        m_lineLost = true;
    return false;
}

// ---- Queries ----------------------------------------------------------------------------------

bool PerBandSettings::QueryAntennaEnable(quint8 band, quint8 antenna)
{
    // Band 2, antenna 1 gives the echo "AE021"; the digit behind it in the answer is the flag,
    // which goes to entry 2 * 4 + 1 = 9.
    const QByteArray echo = "AE" + twoDigits(band) + digit(antenna);
    const int index = band * 4 + antenna;
    // run calls accept before it returns, so the lambda may hold the locals by reference. The
    // value and its unread mark change together and only on a valid digit; after a failed query
    // the old value stays, still marked unread.
    return run({";;;" + echo + ';', echo, [&](const QByteArray& v) {
                    const auto flag = digitValue(v, kHighestFlag);
                    if (flag) {
                        m_rgbPendingAntennaEnable[std::size_t(index)] = *flag;
                        m_unread.enable[std::size_t(index)] = false;
                    }
                    return flag.has_value();
                }});
}

bool PerBandSettings::QueryPreferred(quint8 band)
{
    const QByteArray echo = "AP" + twoDigits(band);
    return run({echo + ';', echo, [&](const QByteArray& v) {
                    // 0 is accepted as well as the antenna numbers 1 to AntennaCount.
                    const auto preferred = digitValue(v, AntennaCount);
                    if (preferred) {
                        m_antennaPreferred[band] = *preferred;
                        m_unread.preferred[band] = false;
                    }
                    return preferred.has_value();
                }});
}

bool PerBandSettings::QueryVSWRThresholds(quint8 band, quint8 kind)
{
    const QByteArray echo = "ST" + twoDigits(band) + letterOf(kind);
    return run({echo + ';', echo, [&](const QByteArray& v) {
                    // A threshold outside the allowed range is refused like an unreadable one, and
                    // the entry stays marked unread.
                    if (!thresholdHundredths(QString::fromLatin1(v)))
                        return false;
                    // Kept as the tuner sent it, its leading blank included.
                    thresholds(kind)[band] = QString::fromLatin1(v);
                    m_unread.threshold[std::size_t(kind - 1)][band] = false;
                    return true;
                }});
}

bool PerBandSettings::QueryAutoFineTune(quint8 band)
{
    const QByteArray echo = "AFT" + twoDigits(band);
    return run({echo + ';', echo, [&](const QByteArray& v) {
                    const auto flag = digitValue(v, kHighestFlag);
                    if (flag) {
                        m_currentAutoFineTuneBand[band] = *flag;
                        m_unread.autoFineTune[band] = false;
                    }
                    return flag.has_value();
                }});
}

bool PerBandSettings::QueryAKIP()
{
    return run({"AKIP;", "AKIP", [&](const QByteArray& v) {
                    // powerWatts takes digits only, so the blanks must go first. The number is
                    // then turned back into text, which drops leading zeros: "0500" is kept as
                    // "500".
                    const auto watts = powerWatts(QString::fromLatin1(v.trimmed()));
                    if (watts) {
                        m_currentAKIP = QString::number(*watts);
                        m_unread.akip = false;
                    }
                    return watts.has_value();
                }});
}

namespace {
// The query of a tuner-wide on/off option.
auto optionQuery(quint8& current, bool& unread)
{
    // The captured references are to the members passed in, which outlive this call; capturing a
    // local here would leave the lambda with a dangling reference.
    return [&current, &unread](const QByteArray& v) {
        const auto flag = digitValue(v, kHighestFlag);
        if (flag) {
            current = *flag;
            unread = false;
        }
        return flag.has_value();
    };
}
}   // namespace

bool PerBandSettings::QueryMTA() { return run({"MTA;", "MTA", optionQuery(m_currentMTA, m_unread.mta)}); }
bool PerBandSettings::QueryMTM() { return run({"MTM;", "MTM", optionQuery(m_currentMTM, m_unread.mtm)}); }
bool PerBandSettings::QuerySL() { return run({"SL;", "SL", optionQuery(m_currentSL, m_unread.sl)}); }
bool PerBandSettings::QueryPSI() { return run({"PSI;", "PSI", optionQuery(m_currentPSI, m_unread.psi)}); }
bool PerBandSettings::QueryXCVRKey() { return run({"XK;", "XK", optionQuery(m_currentXCVRKey, m_unread.xk)}); }

// ---- Writes: the set command and, in the same text, the query that reads the value back ----------

namespace {
auto readsBack(int expected, int high)
{
    // A tuner that still reports the old value fails this test, and run then sends the set command
    // again.
    return [expected, high](const QByteArray& v) {
        const auto got = digitValue(v, high);
        return got && *got == expected;
    };
}
auto readsBackFlag(int expected) { return readsBack(expected, kHighestFlag); }
}   // namespace

bool PerBandSettings::WriteAntennaEnable(quint8 band, quint8 antenna, quint8 value)
{
    const QByteArray echo = "AE" + twoDigits(band) + digit(antenna);
    // Setting band 2, antenna 1 to 1 sends "AE0211;AE021;": the set command, then the query whose
    // answer must show 1.
    return run({echo + digit(value) + ';' + echo + ';', echo, readsBackFlag(value)});
}

bool PerBandSettings::WritePreferred(quint8 band, quint8 preferred)
{
    const QByteArray echo = "AP" + twoDigits(band);
    return run({echo + digit(preferred) + ';' + echo + ';', echo, readsBack(preferred, AntennaCount)});
}

bool PerBandSettings::WriteAutoFineTune(quint8 band, quint8 value)
{
    const QByteArray echo = "AFT" + twoDigits(band);
    return run({echo + digit(value) + ';' + echo + ';', echo, readsBackFlag(value)});
}

bool PerBandSettings::WriteVSWRThresholds(quint8 band, quint8 kind)
{
    // The command carries the value in the tuner's own form; the value read back replaces the
    // text the user typed.
    const std::optional<int> wanted = thresholdHundredths(thresholds(kind)[band]);
    // Nothing is sent for a text that is no valid threshold. The baseline stays as it was, so the
    // change remains pending.
    if (!wanted)
        return false;
    const QByteArray echo = "ST" + twoDigits(band) + letterOf(kind);
    // For band 2, kind 2 and the typed text "1.5" the command is ";;;ST02B1.50;ST02B;".
    return run(
        {";;;" + echo + hundredthsText(*wanted).toLatin1() + ';' + echo + ';', echo, [&, wanted](const QByteArray& v) {
             // Compared as hundredths, since the tuner's " 1.50" and a typed "1.5" are the same
             // value but not the same text. An unreadable answer gives nullopt, which never equals
             // wanted.
             if (thresholdHundredths(QString::fromLatin1(v)) != wanted)
                 return false;
             thresholds(kind)[band] = QString::fromLatin1(v);
             return true;
         }});
}

bool PerBandSettings::WriteAKIP()
{
    const std::optional<int> watts = powerWatts(m_currentAKIP);
    if (!watts)
        return false;
    // A limit of 500 goes out as "AKIP 500;AKIP;", with a blank before the number that the other
    // set commands do not have.
    return run({"AKIP " + QByteArray::number(*watts) + ";AKIP;", "AKIP",
                [watts](const QByteArray& v) { return powerWatts(QString::fromLatin1(v.trimmed())) == watts; }});
}

namespace {
QByteArray optionWrite(const char* mnemonic, quint8 value)
{
    // "MTA" with the value 1 gives "MTA1;MTA;".
    return QByteArray(mnemonic) + QByteArray::number(value) + ';' + mnemonic + ';';
}
}   // namespace

bool PerBandSettings::WriteMTA() { return run({optionWrite("MTA", m_currentMTA), "MTA", readsBackFlag(m_currentMTA)}); }
bool PerBandSettings::WriteMTM() { return run({optionWrite("MTM", m_currentMTM), "MTM", readsBackFlag(m_currentMTM)}); }
bool PerBandSettings::WriteSL() { return run({optionWrite("SL", m_currentSL), "SL", readsBackFlag(m_currentSL)}); }
bool PerBandSettings::WritePSI() { return run({optionWrite("PSI", m_currentPSI), "PSI", readsBackFlag(m_currentPSI)}); }
bool PerBandSettings::WriteXCVRKey()
{
    return run({optionWrite("XK", m_currentXCVRKey), "XK", readsBackFlag(m_currentXCVRKey)});
}

// ---- Change tracking ------------------------------------------------------------------------

ValueMask PerBandSettings::pendingChanges() const
{
    // Starts with every flag clear, so an option the tuner does not offer stays clear whatever its
    // two values hold.
    ValueMask m;
    if (m_offered.tuneOnQsy) {
        m.mta = m_currentMTA != m_origMTA;
        m.mtm = m_currentMTM != m_origMTM;
    }
    m.sl = m_offered.sleep && m_currentSL != m_origSL;
    m.xk = m_offered.xcvrKey && m_currentXCVRKey != m_origXCVRKey;
    m.psi = m_offered.powerStatusInitial && m_currentPSI != m_origPSI;
    if (m_offered.autoFineTune) {
        for (int b = 0; b < BandCount; ++b)
            m.autoFineTune[std::size_t(b)] =
                m_currentAutoFineTuneBand[std::size_t(b)] != m_OrigAutoFineTuneBand[std::size_t(b)];
    }
    m.akip = !sameText(m_currentAKIP, m_origAKIP);
    // A value not read and not edited since is no change.
    for (int i = 0; i < EnableCount; ++i)
        m.enable[std::size_t(i)] =
            !m_unread.enable[std::size_t(i)]
            && m_rgbPendingAntennaEnable[std::size_t(i)] != m_OrigRgbPendingAntennaEnable[std::size_t(i)];
    // Entry 11 ("All") of the per-band arrays is never edited.
    for (int b = 0; b < BandCount; ++b) {
        // takeBaselines gives an unread enable or preferred antenna a baseline that no reading
        // matches. Without the unread test such an entry would count as changed before anyone had
        // touched it.
        m.preferred[std::size_t(b)] = !m_unread.preferred[std::size_t(b)]
                                      && m_antennaPreferred[std::size_t(b)] != m_origAntennaPreferred[std::size_t(b)];
        // Thresholds are compared as text, so "1.5" over a baseline of "1.50" counts as a change
        // although the value is the same.
        for (int kind = 1; kind <= ThresholdKinds; ++kind)
            m.threshold[std::size_t(kind - 1)][std::size_t(b)] =
                !sameTrimmed(thresholds(kind)[std::size_t(b)], origThresholds(kind)[std::size_t(b)]);
    }
    return m;
}

// While m_startup is set the answer is no, without a comparison.
bool PerBandSettings::isDirty() const { return !m_startup && pendingChanges().any(); }

// ---- Reading and writing ----------------------------------------------------------------------

void PerBandSettings::readFromTuner()
{
    m_wakeFirst = true;   // the tuner may have slept since the last exchange
    m_lineLost = false;
    // Everything this opening asks for counts as unread until its query succeeds.
    m_unread = ValueMask();
    for (int band = 0; band < BandCount; ++band) {
        for (int antenna = 1; antenna <= AntennaCount; ++antenna)
            m_unread.enable[std::size_t(band * 4 + antenna)] = true;
    }
    m_unread.preferred.fill(true);
    for (auto& kind : m_unread.threshold)
        kind.fill(true);
    // Marked only if offered: an option that is never queried would otherwise stay unread for
    // good.
    m_unread.autoFineTune.fill(m_offered.autoFineTune);
    m_unread.akip = true;
    m_unread.mta = m_unread.mtm = m_offered.tuneOnQsy;
    m_unread.sl = m_offered.sleep;
    m_unread.psi = m_offered.powerStatusInitial;
    m_unread.xk = m_offered.xcvrKey;

    bool ok = true;   // the result of the query made last
    for (quint8 band = 0; band < BandCount; ++band) {
        for (quint8 antenna = 1; antenna <= AntennaCount; ++antenna) {
            ok = QueryAntennaEnable(band, antenna);
            // Leaving here keeps the marks of everything not yet read, which takeBaselines relies
            // on.
            if (stopped())
                return;
            // Skips the band's other antennas only. The reading goes on with the preferred
            // antenna, whose result replaces this one.
            if (!ok)
                break;
        }
        ok = QueryPreferred(band);
        if (stopped())
            return;
        // A failed preferred antenna ends the reading of the bands, as a failed auto fine tune
        // does below; a failed threshold just skips the band's remaining kinds.
        if (!ok)
            break;
        for (quint8 kind = 1; kind <= ThresholdKinds; ++kind) {
            ok = QueryVSWRThresholds(band, kind);
            if (stopped())
                return;
            if (!ok)
                break;
        }
        if (m_offered.autoFineTune) {
            ok = QueryAutoFineTune(band);
            if (stopped())
                return;
            if (!ok)
                break;
        }
    }
    // A failed query skips every option query after it.
    const std::pair<bool, bool (PerBandSettings::*)()> options[] = {
        {true, &PerBandSettings::QueryAKIP},
        {m_offered.tuneOnQsy, &PerBandSettings::QueryMTA},
        {m_offered.tuneOnQsy, &PerBandSettings::QueryMTM},
        {m_offered.sleep, &PerBandSettings::QuerySL},
        {m_offered.powerStatusInitial, &PerBandSettings::QueryPSI},
        {m_offered.xcvrKey, &PerBandSettings::QueryXCVRKey},
    };
    // Set anew so that the options are still asked for when the band loop ended on a failure.
    ok = true;
    for (const auto& [offered, query] : options) {
        if (!ok)
            return;
        if (offered) {
            ok = (this->*query)();
            if (stopped())
                return;
        }
    }
}

// Belongs after readFromTuner, whose unread marks it uses, and before any edit: a value edited
// earlier would become its own baseline and no longer count as a change.
void PerBandSettings::takeBaselines()
{
    // The whole arrays are copied first and the unknown entries overwritten afterwards; in the
    // other order the copy would wipe out the unknown marks.
    m_OrigRgbPendingAntennaEnable = m_rgbPendingAntennaEnable;
    m_origAntennaPreferred = m_antennaPreferred;
    for (int kind = 1; kind <= ThresholdKinds; ++kind) {
        for (int i = 0; i < SelectorSize; ++i)
            origThresholds(kind)[std::size_t(i)] = thresholds(kind)[std::size_t(i)].trimmed();
    }
    // An antenna enable or preferred antenna that could not be read has no known baseline: an
    // edit under "All" that gives it the default value must still reach the tuner.
    for (int i = 0; i < EnableCount; ++i) {
        if (m_unread.enable[std::size_t(i)])
            m_OrigRgbPendingAntennaEnable[std::size_t(i)] = kUnknownValue;
    }
    for (int b = 0; b < BandCount; ++b) {
        if (m_unread.preferred[std::size_t(b)])
            m_origAntennaPreferred[std::size_t(b)] = kUnknownValue;
    }
    m_origAKIP = m_currentAKIP;
    // Originals of options that are not offered keep what they held; pendingChanges does not
    // compare them.
    if (m_offered.tuneOnQsy) {
        m_origMTA = m_currentMTA;
        m_origMTM = m_currentMTM;
    }
    if (m_offered.sleep)
        m_origSL = m_currentSL;
    if (m_offered.xcvrKey)
        m_origXCVRKey = m_currentXCVRKey;
    if (m_offered.powerStatusInitial)
        m_origPSI = m_currentPSI;
    if (m_offered.autoFineTune)
        m_OrigAutoFineTuneBand = m_currentAutoFineTuneBand;
}

void PerBandSettings::writeChanges()
{
    m_wakeFirst = true;   // the tuner may have slept since the last exchange
    m_lineLost = false;
    // Decides the antenna enables and preferred antennas for the whole run. The thresholds and the
    // tuner-wide values are compared again when their turn comes.
    const ValueMask pending = pendingChanges();
    // Starts true because a band with nothing to send leaves it alone, and the loop must then go
    // on to the next band.
    bool ok = true;
    for (quint8 band = 0; band < BandCount; ++band) {
        for (quint8 antenna = 1; antenna <= AntennaCount; ++antenna) {
            const std::size_t i = std::size_t(band * 4 + antenna);
            if (pending.enable[i]) {
                ok = WriteAntennaEnable(band, antenna, m_rgbPendingAntennaEnable[i]);
                if (stopped())
                    return;
                // Moved only after success, so a value the tuner did not confirm stays pending and
                // goes out again at the next writing.
                if (ok)
                    m_OrigRgbPendingAntennaEnable[i] = m_rgbPendingAntennaEnable[i];
            }
            if (!ok)
                break;
        }
        if (pending.preferred[band]) {
            ok = WritePreferred(band, m_antennaPreferred[band]);
            if (stopped())
                return;
            if (ok)
                m_origAntennaPreferred[band] = m_antennaPreferred[band];
        }
        // After a failed enable a pending preferred antenna is still written, and its success lets
        // the band go on. With none pending, the failure is still in ok and ends the band loop.
        if (!ok)
            break;
        for (quint8 kind = 1; kind <= ThresholdKinds; ++kind) {
            QString& current = thresholds(kind)[band];
            QString& orig = origThresholds(kind)[band];
            if (sameTrimmed(current, orig)) {
                orig = current.trimmed();
                continue;
            }
            // A failure does not end this loop, so the other kinds are still tried. ok holds the
            // result of the last write made: if kind 1 fails and kind 3 is then written, the bands
            // go on.
            ok = WriteVSWRThresholds(band, kind);
            if (stopped())
                return;
            // current refers to the entry that the write has just replaced with the tuner's own
            // text, so the baseline is the value read back and not the one typed.
            if (ok)
                orig = current.trimmed();
        }
        if (!ok)
            break;
    }

    // The tuner-wide values are written whatever happened to the bands.
    if (!sameText(m_currentAKIP, m_origAKIP)) {
        const bool written = WriteAKIP();
        if (stopped())
            return;
        // powerLimitApplied is called only for a limit the tuner has confirmed, and after the
        // baseline has moved.
        if (written) {
            m_origAKIP = m_currentAKIP;
            powerLimitApplied();
        }
    }
    // False means that the writing was stopped, not that a write failed: a value the tuner refused
    // keeps its old baseline and the next option is still tried.
    const auto option = [&](bool offered, quint8 current, quint8& orig, bool (PerBandSettings::*write)()) {
        if (!offered || current == orig)
            return true;
        const bool written = (this->*write)();
        if (stopped())
            return false;
        if (written)
            orig = current;
        return true;
    };
    // The || chain fixes the order of the writes and ends at the first one that reports a stop, so
    // nothing more is sent after it.
    if (!option(m_offered.tuneOnQsy, m_currentMTA, m_origMTA, &PerBandSettings::WriteMTA)
        || !option(m_offered.tuneOnQsy, m_currentMTM, m_origMTM, &PerBandSettings::WriteMTM)
        || !option(m_offered.sleep, m_currentSL, m_origSL, &PerBandSettings::WriteSL)
        || !option(m_offered.powerStatusInitial, m_currentPSI, m_origPSI, &PerBandSettings::WritePSI)
        || !option(m_offered.xcvrKey, m_currentXCVRKey, m_origXCVRKey, &PerBandSettings::WriteXCVRKey))
        return;
    if (m_offered.autoFineTune) {
        for (quint8 band = 0; band < BandCount; ++band) {
            if (m_currentAutoFineTuneBand[band] == m_OrigAutoFineTuneBand[band])
                continue;
            // A band that fails is left pending and the following bands are still written, unlike
            // in the reading, where a failed auto fine tune ends the band loop.
            const bool written = WriteAutoFineTune(band, m_currentAutoFineTuneBand[band]);
            if (stopped())
                return;
            if (written)
                m_OrigAutoFineTuneBand[band] = m_currentAutoFineTuneBand[band];
        }
    }
}
