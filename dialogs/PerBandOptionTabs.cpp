/*
 * Builds the option tabs from their layout rows and turns each click on a box into a change of one
 * of the window's current values. The base constructor creates a tab's controls first, so the
 * derived constructor can look up its boxes and connect them. Tabs with single options pass
 * optionClicked the pair of members to change, the value and its unread mark. The band boxes use
 * their index to reach array elements instead, and refresh the window's controls as a whole.
 */
#include "dialogs/PerBandOptionTabs.h"
#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandConfig.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using PerBandLayout::OptionTab;

namespace {

// The shape of every on/off option's click: the window's current value follows the box (1 only
// for checked), and "Apply" follows the pending changes. Nothing happens while the window reads
// the tuner.
void optionClicked(const QCheckBox* box, quint8 PerBandSettings::*field, bool PerBand::ValueMask::*unread)
{
    PerBandConfig* dialog = PerBandConfig::existing();
    if (!dialog || dialog->m_startup)
        return;
    dialog->*field = box->checkState() == Qt::Checked ? 1 : 0;
    // A click supplies a value, so the option no longer counts as unread. Value and mark are both
    // set before isDirty() is asked, so that the button reflects this click.
    dialog->m_unread.*unread = false;
    dialog->ApplyButton()->setEnabled(dialog->isDirty());
}

void onClick(QCheckBox* box, std::function<void()> handler)
{
    // Qt emits clicked for user clicks but not for setChecked(), so filling in a box from code
    // does not run its handler. With the box as context, the connection ends when the box is
    // destroyed.
    QObject::connect(box, &QCheckBox::clicked, box, std::move(handler));
}

}   // namespace

OptionTabBase::OptionTabBase(OptionTab tab, QWidget* parent)
    : QWidget(parent), m_controls(this, PerBandLayout::OptionTabSize, makePerBandControl)
{
    setObjectName(QString::fromLatin1(PerBandLayout::optionTabCaption(tab)));
    setFocusPolicy(Qt::NoFocus);
    resize(PerBandLayout::OptionTabSize);
    // Must happen here, because the derived constructors fetch their boxes as soon as this one
    // returns.
    m_controls.build(PerBandLayout::rows(tab));
    m_controls.finish();
}

QLabel* OptionTabBase::Label1() const { return m_controls.get<QLabel>(PerBandLayout::Label1); }

TuneOnQSYCC::TuneOnQSYCC(QWidget* parent) : OptionTabBase(OptionTab::TuneOnQsy, parent)
{
    onClick(cbMAN(), [this] { cbMAN_Action(); });
    onClick(cbAUTO(), [this] { cbAUTO_Action(); });
}
QCheckBox* TuneOnQSYCC::cbMAN() const { return m_controls.get<QCheckBox>(PerBandLayout::cbMAN); }
QCheckBox* TuneOnQSYCC::cbAUTO() const { return m_controls.get<QCheckBox>(PerBandLayout::cbAUTO); }
// Manual and automatic are separate options: clicking one box leaves the other's value and unread
// mark alone.
void TuneOnQSYCC::cbMAN_Action() { optionClicked(cbMAN(), &PerBandSettings::m_currentMTM, &PerBand::ValueMask::mtm); }
void TuneOnQSYCC::cbAUTO_Action() { optionClicked(cbAUTO(), &PerBandSettings::m_currentMTA, &PerBand::ValueMask::mta); }

AutoFineTuneCC::AutoFineTuneCC(QWidget* parent) : OptionTabBase(OptionTab::AutoFineTune, parent)
{
    for (int band = 0; band < PerBand::BandCount; ++band) {
        ::AutoFineBand* box = AutoFineBand(band);
        // The box pointer is captured by value because the loop variable is gone by the time a
        // click arrives.
        onClick(box, [this, box] { AutoFineBand_Action(box); });
    }
}
QGroupBox* AutoFineTuneCC::GroupBox1() const { return m_controls.get<QGroupBox>(PerBandLayout::GroupBox1); }
::AutoFineBand* AutoFineTuneCC::AutoFineBand(int index) const
{
    return m_controls.get<::AutoFineBand>(PerBandLayout::AutoFineBand, index);
}

void AutoFineTuneCC::AutoFineBand_Action(::AutoFineBand* box)
{
    // The box's index doubles as the band number: box 3 changes element 3 of both arrays below.
    const int band = box->index();
    PerBandConfig* dialog = PerBandConfig::existing();
    if (!dialog || dialog->m_startup)
        return;
    dialog->m_currentAutoFineTuneBand[std::size_t(band)] = AutoFineBand(band)->isChecked() ? 1 : 0;
    dialog->m_unread.autoFineTune[std::size_t(band)] = false;
    dialog->updateControls();
}

InitialPowerCC::InitialPowerCC(QWidget* parent) : OptionTabBase(OptionTab::InitialPower, parent)
{
    onClick(cbPowerOn(), [this] { cbPowerOn_Action(); });
}
QCheckBox* InitialPowerCC::cbPowerOn() const { return m_controls.get<QCheckBox>(PerBandLayout::cbPowerOn); }
void InitialPowerCC::cbPowerOn_Action()
{
    // Value and mark must belong to the same option; the compiler would accept a mismatched pair.
    optionClicked(cbPowerOn(), &PerBandSettings::m_currentPSI, &PerBand::ValueMask::psi);
}

IdleSleepCC::IdleSleepCC(QWidget* parent) : OptionTabBase(OptionTab::IdleSleep, parent)
{
    onClick(cbSleepWhenIdle(), [this] { cbSleepWhenIdle_Action(); });
}
QCheckBox* IdleSleepCC::cbSleepWhenIdle() const { return m_controls.get<QCheckBox>(PerBandLayout::cbSleepWhenIdle); }
void IdleSleepCC::cbSleepWhenIdle_Action()
{
    // Unchecking the box while m_currentSL is 1 stores 0 and clears the sl mark.
    optionClicked(cbSleepWhenIdle(), &PerBandSettings::m_currentSL, &PerBand::ValueMask::sl);
}

XCVRKeyCC::XCVRKeyCC(QWidget* parent) : OptionTabBase(OptionTab::XcvrKey, parent)
{
    onClick(cbXCVRKey(), [this] { cbXCVRKey_Action(); });
}
QCheckBox* XCVRKeyCC::cbXCVRKey() const { return m_controls.get<QCheckBox>(PerBandLayout::cbXCVRKey); }
void XCVRKeyCC::cbXCVRKey_Action()
{
    optionClicked(cbXCVRKey(), &PerBandSettings::m_currentXCVRKey, &PerBand::ValueMask::xk);
}
