#include "mainwindow/OperateDisplay.h"
#include "link/EasyPrefs.h"
#include "link/Globals.h"
#include "link/Operate.h"
#include "mainwindow/Window1.h"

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
        if ((pattern & (1u << bit)) && bit < table.size())
            total += quint32(table[bit]);
    }
    return QString::number(total);
}

quint8 relayPatternFor(qint64 value, const QList<qint64>& table)
{
    quint8 pattern = 0;
    qint64 remaining = value;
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
    default: return "";
    }
}

// The frequency reading as shown: the whole number, kept to 16 bits.
quint16 frequencyValue(const QString& text)
{
    return quint16(EasyPrefs::LeadingNumber(text) & 0xFFFF);
}

bool is(const QString& text, const char* value) { return text.compare(QLatin1String(value), Qt::CaseInsensitive) == 0; }

} // namespace

void updateControls()
{
    Window1* w = Window1::instance();
    m_updatingControls = true;

    if (is(m_currentMode, "A"))
        w->RBModeAuto()->setChecked(true);
    else if (is(m_currentMode, "B"))
        w->RBModeBypass()->setChecked(true);
    else if (is(m_currentMode, "M"))
        w->RBModeMan()->setChecked(true);

    if (m_currentAntenna == 1)
        w->RBAntenna1()->setChecked(true);
    else if (m_currentAntenna == 2)
        w->RBAntenna2()->setChecked(true);
    else if (m_currentAntenna == 3)
        w->RBAntenna3()->setChecked(true);

    if (is(m_currentSide, "A"))
        w->CBOthersSide()->setChecked(true);
    else if (is(m_currentSide, "T"))
        w->CBOthersSide()->setChecked(false);

    if (m_currentAttenuator == 1 || m_currentAttenuator == 0)
        w->CBOthersAtt()->setChecked(m_currentAttenuator == 1);
    if (m_currentAmpI == 1 || m_currentAmpI == 0)
        w->CBOthersAmp()->setChecked(m_currentAmpI == 1);

    if (m_currentBand >= 0 && m_currentBand <= 10)
        w->LastObservedBand()->setText(Globals::BandText(m_currentBand));

    if (is(m_currentBypass, "B"))
        w->CBOthersBypassed()->setChecked(true);
    else if (is(m_currentBypass, "N"))
        w->CBOthersBypassed()->setChecked(false);

    w->FaultLabel()->setText(QString::fromLatin1(faultText(m_currentFault)));
    w->LastObservedTuneState()->setText(m_currentTuneState);

    for (int bit = 0; bit < 8; ++bit)
        w->CBCapacitor(7 - bit)->setChecked(m_currentCapacitor & (1u << bit));
    if (!w->m_fEditCapacitorHasFocus)
        w->TFCapacitance()->setText(relayTotalText(m_currentCapacitor, s_rgwCapacitors));
    for (int bit = 0; bit < 8; ++bit)
        w->CBInductor(7 - bit)->setChecked(m_currentInductor & (1u << bit));
    if (!w->m_fEditInductorHasFocus)
        w->TFInductance()->setText(relayTotalText(m_currentInductor, s_rgwInductors));

    const quint16 frequency = frequencyValue(m_currentFrequency);
    if (frequency > 1000) {
        w->LastObservedFreq()->setText(QString::number(frequency));
        w->PBMemorize()->setEnabled(true);
    } else {
        w->LastObservedFreq()->setText(QString());
        w->PBMemorize()->setEnabled(false);
    }

    w->LastObservedVFWD()->setText(QString::number(m_currentVfwd));
    w->LastObservedVRFL()->setText(QString::number(m_currentVrfl));
    w->LastObservedVSWR()->setText(m_currentVswr == 0 ? QString() : vswrText(m_currentVswr));
    w->LastObservedBypassVSWR()->setText(m_currentVswrBypass == 0 ? QString() : vswrText(m_currentVswrBypass));

    // The box shows the tuner's state; only a click of the user sends one (see cbPower_Action).
    w->cbPower()->setCheckState(m_currentPowerStatus != 0 ? Qt::Checked : Qt::Unchecked);

    m_updatingControls = false;
    w->update();
}

} // namespace Operate
