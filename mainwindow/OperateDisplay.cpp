/*
 * Copies the tuner state held in Operate's variables into the main window's controls, and converts
 * between relay patterns and the numbers shown for them. updateControls() makes one pass over the
 * state, turning raw values into text and ticks, and hands each to a small helper that compares
 * before it writes. Readings outside the values it knows mostly leave their control as it was.
 * m_updatingControls stays true for the whole pass, so the signals that these writes raise can be
 * told from the user's input.
 */
#include "mainwindow/OperateDisplay.h"
#include "link/Globals.h"
#include "link/Operate.h"
#include "mainwindow/Window1.h"
#include "shell/EasyPrefs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace Operate {

QString relayTotalText(quint8 pattern, const QList<qint64>& table)
{
    quint32 total = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Bits beyond the end of a short table add nothing. With a table of 10, 20, 40, pattern
        // 0x05 gives 10 + 40 = "50".
        if ((pattern & (1u << bit)) && bit < table.size())
            total += quint32(table[bit]);
    }
    return QString::number(total);
}

quint8 relayPatternFor(qint64 value, const QList<qint64>& table)
{
    quint8 pattern = 0;
    qint64 remaining = value;
    // Relies on the table rising with the bit number, since bit 7 is tried first. With a table of
    // 10, 20, 40, the value 65 takes 40, then 20, giving 0x06; the 5 left over is dropped. A value
    // above the table's total sets every bit the table has.
    for (int bit = 7; bit >= 0; --bit) {
        if (bit < table.size() && table[bit] <= remaining) {
            pattern |= quint8(1u << bit);
            remaining -= table[bit];
        }
    }
    return pattern;
}

QString vswrText(double value)
{
    // Rounding comes before the zero is cut, so 0.996 becomes "1.00" and keeps its digit, while
    // -0.25 becomes "-.25".
    QString text = QString::number(value, 'f', 2);
    // No leading zero before the point: 0.75 shows as ".75".
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

namespace {

const char* faultText(qint64 fault)
{
    switch (fault) {
    case 1: return "No match";
    case 2: return "Power above design limit for SWR";
    case 3: return "Power too high for tune";
    case 4: return "High SWR";
    // No fault and unknown codes both blank the label.
    default: return "";
    }
}

// The frequency reading as shown: the whole number, kept to 16 bits.
quint16 frequencyValue(const QString& text) { return quint16(EasyPrefs::LeadingNumber(text) & 0xFFFF); }

bool is(const QString& text, const char* value) { return text.compare(QLatin1String(value), Qt::CaseInsensitive) == 0; }

// The display writes a control only when what it shows changes: an unchanged reading costs no
// redraw, and a write that changes nothing raises no handler either way.
void show(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void show(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void tick(QAbstractButton* box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on);
}

void enable(QWidget* control, bool on)
{
    if (control->isEnabled() != on)
        control->setEnabled(on);
}

}   // namespace

void updateControls()
{
    Window1* w = Window1::instance();
    m_updatingControls = true;

    // A mode that is none of the three letters leaves the buttons as they stand.
    if (is(m_currentMode, "A"))
        tick(w->RBModeAuto(), true);
    else if (is(m_currentMode, "B"))
        tick(w->RBModeBypass(), true);
    else if (is(m_currentMode, "M"))
        tick(w->RBModeMan(), true);

    if (m_currentAntenna == 1)
        tick(w->RBAntenna1(), true);
    else if (m_currentAntenna == 2)
        tick(w->RBAntenna2(), true);
    else if (m_currentAntenna == 3)
        tick(w->RBAntenna3(), true);

    if (is(m_currentSide, "A"))
        tick(w->CBOthersSide(), true);
    else if (is(m_currentSide, "T"))
        tick(w->CBOthersSide(), false);

    // Only 0 and 1 are readings here; any other value keeps the box's last state.
    if (m_currentAttenuator == 1 || m_currentAttenuator == 0)
        tick(w->CBOthersAtt(), m_currentAttenuator == 1);
    if (m_currentAmpI == 1 || m_currentAmpI == 0)
        tick(w->CBOthersAmp(), m_currentAmpI == 1);

    if (m_currentBand >= 0 && m_currentBand <= 10)
        show(w->LastObservedBand(), Globals::BandText(m_currentBand));

    if (is(m_currentBypass, "B"))
        tick(w->CBOthersBypassed(), true);
    else if (is(m_currentBypass, "N"))
        tick(w->CBOthersBypassed(), false);

    show(w->FaultLabel(), QString::fromLatin1(faultText(m_currentFault)));
    show(w->LastObservedTuneState(), m_currentTuneState);

    // Box indices run against the bit numbers: bit 7 belongs to box 0, bit 0 to box 7.
    for (int bit = 0; bit < 8; ++bit)
        tick(w->CBCapacitor(7 - bit), m_currentCapacitor & (1u << bit));
    // While the user is typing in this field, the total must not overwrite the entry; the relay
    // boxes above still follow the tuner.
    if (!w->m_fEditCapacitorHasFocus)
        show(w->TFCapacitance(), relayTotalText(m_currentCapacitor, s_rgwCapacitors));
    for (int bit = 0; bit < 8; ++bit)
        tick(w->CBInductor(7 - bit), m_currentInductor & (1u << bit));
    if (!w->m_fEditInductorHasFocus)
        show(w->TFInductance(), relayTotalText(m_currentInductor, s_rgwInductors));

    const quint16 frequency = frequencyValue(m_currentFrequency);
    // A reading of 1000 or less counts as no frequency: the field goes blank and memorizing is
    // disabled.
    show(w->LastObservedFreq(), frequency > 1000 ? QString::number(frequency) : QString());
    enable(w->PBMemorize(), frequency > 1000);

    show(w->LastObservedVFWD(), QString::number(m_currentVfwd));
    show(w->LastObservedVRFL(), QString::number(m_currentVrfl));
    // Exactly 0 stands for no reading and shows blank rather than ".00".
    show(w->LastObservedVSWR(), m_currentVswr == 0 ? QString() : vswrText(m_currentVswr));
    show(w->LastObservedBypassVSWR(), m_currentVswrBypass == 0 ? QString() : vswrText(m_currentVswrBypass));

    // The box shows the tuner's state; only a click of the user sends one (see cbPower_Action).
    const Qt::CheckState power = m_currentPowerStatus != 0 ? Qt::Checked : Qt::Unchecked;
    if (w->cbPower()->checkState() != power)
        w->cbPower()->setCheckState(power);

    // Each control that changed redraws itself; the rest of the window stays as it is drawn.
    m_updatingControls = false;
}

}   // namespace Operate
