// The "Edit Configuration" window's display of the selected bands and the editing rules of its
// fields and buttons. Edits change current values only; "Apply" and "OK" write them.

#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandConfig.h"
#include "dialogs/PerBandOptionTabs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>

using namespace PerBand;

namespace {

// The bands an edit applies to: the selected band, or every band for "All".
std::pair<int, int> bandsOf(int selected)
{
    return selected < BandCount ? std::pair(selected, selected + 1) : std::pair(0, BandCount);
}

// A value shown in a check box: checked only for 1. A value that could not be read is not
// offered for editing.
void showFlag(QCheckBox* box, quint8 value, bool unread)
{
    box->setCheckState(value == 1 && !unread ? Qt::Checked : Qt::Unchecked);
    box->setEnabled(!unread);
}

}   // namespace

// ---- Display ----------------------------------------------------------------------------------

void PerBandConfig::updateControls()
{
    // What the display puts into the controls is never an edit.
    const QScopedValueRollback<bool> updating(m_updatingControls, true);
    // The option tabs the window offers.
    if (cc_idlesleep)
        showFlag(cc_idlesleep->cbSleepWhenIdle(), m_currentSL, m_unread.sl);
    if (cc_initialpower)
        showFlag(cc_initialpower->cbPowerOn(), m_currentPSI, m_unread.psi);
    if (cc_XCVRKey)
        showFlag(cc_XCVRKey->cbXCVRKey(), m_currentXCVRKey, m_unread.xk);
    if (cc_autofinetune) {
        for (int band = 0; band < BandCount; ++band)
            showFlag(cc_autofinetune->AutoFineBand(band), m_currentAutoFineTuneBand[std::size_t(band)],
                     m_unread.autoFineTune[std::size_t(band)]);
    }
    if (cc1) {
        showFlag(cc1->cbMAN(), m_currentMTM, m_unread.mtm);
        showFlag(cc1->cbAUTO(), m_currentMTA, m_unread.mta);
    }

    // "Antennas". Under "All" a box is mixed when the bands differ, and no preferred antenna is
    // selected unless every band has the same; a band whose value could not be read counts as
    // differing.
    const int b = m_currentAntBand;
    int preferred = -1;
    bool preferredUnread = false;
    if (b < BandCount) {
        for (int antenna = 1; antenna <= AntennaCount; ++antenna) {
            const std::size_t i = std::size_t(b * 4 + antenna);
            AntEnabled(antenna - 1)
                ->setCheckState(m_rgbPendingAntennaEnable[i] == 1 && !m_unread.enable[i] ? Qt::Checked : Qt::Unchecked);
            AntEnabled(antenna - 1)->setEnabled(!m_unread.enable[i]);
        }
        preferredUnread = m_unread.preferred[std::size_t(b)];
        preferred = preferredUnread ? -1 : m_antennaPreferred[std::size_t(b)];
    } else {
        std::array<int, AntennaCount> enabledOn{};
        std::array<bool, AntennaCount> unknown{};
        bool preferredDiffers = false;
        for (int band = 0; band < BandCount; ++band) {
            for (int antenna = 1; antenna <= AntennaCount; ++antenna) {
                const std::size_t i = std::size_t(band * 4 + antenna);
                if (m_unread.enable[i])
                    unknown[std::size_t(antenna - 1)] = true;
                else if (m_rgbPendingAntennaEnable[i] == 1)
                    ++enabledOn[std::size_t(antenna - 1)];
            }
            preferredDiffers = preferredDiffers || m_unread.preferred[std::size_t(band)]
                               || m_antennaPreferred[std::size_t(band)] != m_antennaPreferred[0];
        }
        for (int antenna = 1; antenna <= AntennaCount; ++antenna) {
            const int on = enabledOn[std::size_t(antenna - 1)];
            const Qt::CheckState state = unknown[std::size_t(antenna - 1)] || (on > 0 && on < BandCount)
                                             ? Qt::PartiallyChecked
                                         : on == BandCount ? Qt::Checked
                                                           : Qt::Unchecked;
            AntEnabled(antenna - 1)->setCheckState(state);
            AntEnabled(antenna - 1)->setEnabled(true);
        }
        preferred = preferredDiffers ? -1 : m_antennaPreferred[0];
    }
    // The group may show no selection at all, which an exclusive group does not allow.
    for (int p = 0; p <= AntennaCount; ++p) {
        ::AntPreferred* button = AntPreferred(p);
        button->setAutoExclusive(false);
        button->setChecked(p == preferred);
        button->setAutoExclusive(true);
        button->setEnabled(!preferredUnread);
    }

    // "VSWR Thresholds": one band's texts as stored; under "All" band 0's text when every band
    // holds the same number, otherwise nothing.
    const int t = m_currentThresholdBand;
    for (const auto& [field, kind] :
         {std::pair(AmpKeyInterrupt(), int(PerBand::AmpKey)), std::pair(Autotune(), int(PerBand::Autotune)),
          std::pair(Bypass(), int(PerBand::Bypass))}) {
        const auto& texts = thresholds(kind);
        const auto& unread = m_unread.threshold[std::size_t(kind - 1)];
        if (t < BandCount) {
            field->setText(texts[std::size_t(t)]);
            field->setEnabled(!unread[std::size_t(t)]);
            continue;
        }
        bool same = true;
        for (int band = 0; band < BandCount; ++band)
            same =
                same && !unread[std::size_t(band)] && numericValue(texts[std::size_t(band)]) == numericValue(texts[0]);
        field->setText(same ? texts[0] : QString());
        field->setEnabled(true);
    }

    ApplyButton()->setEnabled(isDirty());
}

void PerBandConfig::AntennaBandButton_Action(::AntennaBandButton* button)
{
    if (m_startup)
        return;
    m_currentAntBand = quint8(button->index());
    updateControls();
}

void PerBandConfig::ThresholdsBandButton_Action(::ThresholdsBandButton* button)
{
    if (m_startup)
        return;
    m_currentThresholdBand = quint8(button->index());
    updateControls();
}

// ---- Editing rules ------------------------------------------------------------------------------

void PerBandConfig::AntEnabled_Action(::AntEnabled* box)
{
    if (m_startup)
        return;
    if (box->checkState() == Qt::PartiallyChecked)
        box->setCheckState(Qt::Checked);
    // Every box that shows a state stores it; a mixed box leaves each band its own value, and so
    // does a box whose value could not be read.
    const auto [from, to] = bandsOf(m_currentAntBand);
    for (int antenna = 1; antenna <= AntennaCount; ++antenna) {
        const Qt::CheckState state = AntEnabled(antenna - 1)->checkState();
        if (state == Qt::PartiallyChecked)
            continue;
        for (int band = from; band < to; ++band) {
            const std::size_t i = std::size_t(band * 4 + antenna);
            if (m_unread.enable[i] && to - from == 1)
                continue;
            m_rgbPendingAntennaEnable[i] = state == Qt::Checked ? 1 : 0;
            m_unread.enable[i] = false;
        }
    }
    ApplyButton()->setEnabled(isDirty());
}

void PerBandConfig::AntPreferred_Action(::AntPreferred* button)
{
    const auto [from, to] = bandsOf(m_currentAntBand);
    for (int band = from; band < to; ++band) {
        m_antennaPreferred[std::size_t(band)] = quint8(button->index());
        m_unread.preferred[std::size_t(band)] = false;
    }
    ApplyButton()->setEnabled(isDirty());
}

void PerBandConfig::AmpKeyInterrupt_TextChange() { thresholdChanged(AmpKeyInterrupt(), PerBand::AmpKey); }
void PerBandConfig::Autotune_TextChange() { thresholdChanged(Autotune(), PerBand::Autotune); }
void PerBandConfig::Bypass_TextChange() { thresholdChanged(Bypass(), PerBand::Bypass); }

// Held to 1 to 100: the value stored is the text's replacement when it is out of bounds, while
// the field keeps what the user typed until it is left. "Apply" follows this threshold alone.
void PerBandConfig::thresholdChanged(QLineEdit* field, int kind)
{
    if (m_updatingControls)
        return;
    clearRefusal();
    const QString text = boundedThreshold(field->text());
    const auto [from, to] = bandsOf(m_currentThresholdBand);
    bool differs = false;
    for (int band = from; band < to; ++band) {
        thresholds(kind)[std::size_t(band)] = text;
        m_unread.threshold[std::size_t(kind - 1)][std::size_t(band)] = false;
        differs = differs || !sameTrimmed(origThresholds(kind)[std::size_t(band)], text);
    }
    ApplyButton()->setEnabled(differs);
}

void PerBandConfig::MaxPowerText_TextChange()
{
    if (m_updatingControls)
        return;
    // At most 1500 W and never empty: the value stored is the replacement of such a text, while
    // the field keeps what the user typed until it is left.
    clearRefusal();
    m_currentAKIP = boundedPower(MaxPowerText()->text());
    m_unread.akip = false;
    ApplyButton()->setEnabled(!sameText(m_currentAKIP, m_origAKIP));
}

// A field the user edited shows the value it stands for once it is left (or the window writes).
void PerBandConfig::commitField(QLineEdit* field)
{
    clearRefusal();
    if (!field->isModified())
        return;
    const QString value = field == MaxPowerText() ? boundedPower(field->text()) : boundedThreshold(field->text());
    if (value != field->text())
        field->setText(value);
    field->setModified(false);
}

void PerBandConfig::commitFields()
{
    for (QLineEdit* field : {MaxPowerText(), AmpKeyInterrupt(), Autotune(), Bypass()})
        commitField(field);
}

void PerBandConfig::OptimizeHBXButton_Action()
{
    MaxPowerText()->setText(QString::number(PowerMaxWatts));   // what the amplifier wants
    ApplyButton()->setEnabled(isDirty());
}
