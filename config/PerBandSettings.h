#pragma once
// The tuner's per-band configuration and options as the "Edit Configuration" window holds them
// while it is open: every current value with its baseline twin (the value last read from the
// tuner or last written to it), the commands that read and write each setting, and the
// bookkeeping of what could not be read or written.
//
// No widgets here: the window (PerBandConfig) derives from this and adds its controls.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace PerBand {

constexpr int BandCount = 11;      // 160 m (0) to 6 m (10)
constexpr int AllBands = 11;       // the "All" button of the two band selectors
constexpr int SelectorSize = 12;   // bands and "All"
constexpr int EnableCount = 44;    // band * 4 + antenna (1 to 3)
constexpr int AntennaCount = 3;

// The threshold kinds as the commands number them.
enum Threshold { Autotune = 1, Bypass = 2, AmpKey = 3 };
constexpr int ThresholdKinds = 3;

// The bounds of the values, as the tuner takes them and the window's fields hold them.
constexpr int ThresholdMinHundredths = 100;     // a VSWR threshold from 1.00 ...
constexpr int ThresholdMaxHundredths = 10000;   // ... to 100.00
constexpr int PowerMaxWatts = 1500;             // the power limit, in whole watts from 0
constexpr int PowerEmptyWatts = 30;             // what an emptied power field stands for

// A threshold's form: up to three digits, a point with up to two decimals, blanks around it (as
// the tuner sends it). `typing` also takes what may still become one ("", "2.", ".5").
bool hasThresholdForm(QStringView text, bool typing = false);
// A power limit's form: up to four digits and nothing else; `typing` also takes the empty text.
bool hasPowerForm(QStringView text, bool typing = false);

// A threshold the tuner takes, in hundredths.
std::optional<int> thresholdHundredths(QStringView text);
// A power limit the tuner takes, in watts.
std::optional<int> powerWatts(QStringView text);

// What a field's text stands for, held to the field's bounds: a threshold above 100 stands for
// "99.99" and one below 1 (an empty text included) for "1.00"; a power limit above 1500 W for
// "1500" and an empty one for "30"; any other text for itself.
QString boundedThreshold(const QString& text);
QString boundedPower(const QString& text);

// The options the tuner's firmware offers. The window decides them once, when it opens, from
// the tuner last identified: a line lost since (which clears the firmware version) does not take
// them away, neither from the window nor from the next one.
struct Features {
    bool tuneOnQsy = false;
    bool powerStatusInitial = false;
    bool sleep = false;
    bool autoFineTune = false;
    bool xcvrKey = false;

    static Features ofVersion(double version);
    static Features ofIdentifiedTuner();
};

// Texts compared as the window compares them: letters without regard to case, thresholds
// without the blanks around them.
bool sameText(const QString& a, const QString& b);
bool sameTrimmed(const QString& a, const QString& b);

// The numeric value of a field's text as the window compares and bounds it (C locale; an empty
// text or one that does not start with a number reads as 0).
double numericValue(QStringView text);

// One flag per value of the window: which values could not be read, or are still to be written.
struct ValueMask {
    std::array<bool, EnableCount> enable{};
    std::array<bool, BandCount> preferred{};
    std::array<std::array<bool, BandCount>, ThresholdKinds> threshold{};   // kind - 1, band
    std::array<bool, BandCount> autoFineTune{};
    bool akip = false;
    bool mta = false;
    bool mtm = false;
    bool psi = false;
    bool sl = false;
    bool xk = false;

    bool any() const;
    // The values named for the user, "preferred antenna (160, 80 m); power limit".
    QString describe() const;
};

}   // namespace PerBand

class PerBandSettings {
public:
    PerBandSettings();
    virtual ~PerBandSettings();

    // Current values and their baselines.
    std::array<quint8, PerBand::EnableCount> m_rgbPendingAntennaEnable{};
    std::array<quint8, PerBand::SelectorSize> m_antennaPreferred{};
    quint8 m_currentAntBand = 0;
    bool m_startup = false;
    std::array<QString, PerBand::SelectorSize> m_AutoTuneVswrThreshold;
    std::array<QString, PerBand::SelectorSize> m_BypassVswrThreshold;
    std::array<QString, PerBand::SelectorSize> m_AmplifierKeyVswrThreshold;
    quint8 m_currentThresholdBand = 0;
    std::array<quint8, PerBand::EnableCount> m_OrigRgbPendingAntennaEnable{};
    std::array<quint8, PerBand::SelectorSize> m_origAntennaPreferred{};
    std::array<QString, PerBand::SelectorSize> m_OrigAutoTuneVswrThreshold;
    std::array<QString, PerBand::SelectorSize> m_OrigBypassVswrThreshold;
    std::array<QString, PerBand::SelectorSize> m_OrigAmplifierKeyVswrThreshold;
    QString m_currentAKIP;
    QString m_origAKIP;
    quint8 m_currentMTA = 0;
    quint8 m_origMTA = 0;
    quint8 m_origMTM = 0;
    quint8 m_currentMTM = 0;
    std::array<quint8, PerBand::BandCount> m_currentAutoFineTuneBand{};
    quint8 m_currentSL = 0;
    quint8 m_origSL = 0;
    quint8 m_currentPSI = 0;
    quint8 m_origPSI = 0;
    std::array<quint8, PerBand::BandCount> m_OrigAutoFineTuneBand{};
    quint8 m_currentXCVRKey = 0;
    quint8 m_origXCVRKey = 0;

    // The options this window offers, reads, compares and writes; set when it opens.
    PerBand::Features m_offered;

    // Values the last opening could not read; an edit of a value clears its flag.
    PerBand::ValueMask m_unread;

    // The threshold array of a kind (1 autotune, 2 bypass, 3 amplifier key), and its baseline.
    std::array<QString, PerBand::SelectorSize>& thresholds(int kind);
    const std::array<QString, PerBand::SelectorSize>& thresholds(int kind) const;
    std::array<QString, PerBand::SelectorSize>& origThresholds(int kind);
    const std::array<QString, PerBand::SelectorSize>& origThresholds(int kind) const;

    // Queries: true when the tuner answered with a value in its range, which is then stored.
    // Writes: true when the tuner's read-back carries the value sent. Both send a command at
    // most six times; after six sends without any reply the link is re-established once, and
    // when that finds no tuner the reading or writing under way ends.
    bool QueryAntennaEnable(quint8 band, quint8 antenna);
    bool QueryPreferred(quint8 band);
    bool QueryVSWRThresholds(quint8 band, quint8 kind);
    bool WriteAntennaEnable(quint8 band, quint8 antenna, quint8 value);
    bool WritePreferred(quint8 band, quint8 preferred);
    bool WriteVSWRThresholds(quint8 band, quint8 kind);
    bool QueryAKIP();
    bool WriteAKIP();
    bool QueryMTA();
    bool QueryMTM();
    bool WriteMTA();
    bool WriteMTM();
    bool QuerySL();
    bool WriteSL();
    bool QueryPSI();
    bool WritePSI();
    bool QueryAutoFineTune(quint8 band);
    bool WriteAutoFineTune(quint8 band, quint8 value);
    bool QueryXCVRKey();
    bool WriteXCVRKey();

    // True when a change waits to be written (never while the window opens).
    bool isDirty() const;
    // The values whose current value differs from the baseline, by the same rules as isDirty.
    PerBand::ValueMask pendingChanges() const;

    // Runs every query in the opening's order; marks what could not be read in m_unread. Ends
    // early when the line is lost or the window closes.
    void readFromTuner();
    // Takes every current value as its baseline (thresholds trimmed); options only where the
    // firmware offers them.
    void takeBaselines();
    // Writes every pending change in the applying order; a value becomes its own baseline once
    // the tuner has confirmed it. Values that remain pending were not written. Ends early when
    // the line is lost or the window closes.
    void writeChanges();

protected:
    // Called after every exchange; true ends the reading or writing at once (the window has
    // closed). Nothing else is sent then.
    virtual bool abandoned() const { return false; }
    // Called when the power limit's baseline changed by a write.
    virtual void powerLimitApplied() { }

private:
    struct Operation;
    QByteArray exchange(const QByteArray& command);
    bool run(const Operation& op);
    // The reading or writing under way ends: the window closed, or the tuner is gone.
    bool stopped() const { return m_lineLost || abandoned(); }

    bool m_wakeFirst = true;   // the next command goes out after the wake-up handshake
    bool m_lineLost = false;   // the tuner was not found again: the run under way ends
};
