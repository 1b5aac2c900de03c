#pragma once
// The option tabs of the "Edit Configuration" window. The window creates one of each only when
// the tuner's firmware offers its feature and embeds it on a page of its own. A tab keeps no
// state and no reference to the window: its handlers fetch the window anew, store the clicked
// box's state in the window's current value and leave the writing to "Apply" and "OK".

#include "dialogs/PerBandLayout.h"
#include "platformui/ControlRows.h"

#include <QWidget>

class AutoFineBand;
class QCheckBox;
class QGroupBox;
class QLabel;

class OptionTabBase : public QWidget {
    Q_OBJECT
public:
    QLabel* Label1() const;

protected:
    OptionTabBase(PerBandLayout::OptionTab tab, QWidget* parent);
    ControlBuilder m_controls;
};

// "Tune on QSY": memory recall tune on an in-band frequency change, in manual and automatic mode.
class TuneOnQSYCC : public OptionTabBase {
    Q_OBJECT
public:
    explicit TuneOnQSYCC(QWidget* parent = nullptr);
    QCheckBox* cbMAN() const;
    QCheckBox* cbAUTO() const;
    void cbMAN_Action();
    void cbAUTO_Action();
};

// "Auto Fine Tune": one box per band.
class AutoFineTuneCC : public OptionTabBase {
    Q_OBJECT
public:
    explicit AutoFineTuneCC(QWidget* parent = nullptr);
    QGroupBox* GroupBox1() const;
    ::AutoFineBand* AutoFineBand(int index) const;
    void AutoFineBand_Action(::AutoFineBand* box);
};

// "Initial Power": front-panel power on when DC power is applied.
class InitialPowerCC : public OptionTabBase {
    Q_OBJECT
public:
    explicit InitialPowerCC(QWidget* parent = nullptr);
    QCheckBox* cbPowerOn() const;
    void cbPowerOn_Action();
};

// "Idle Sleep": the tuner sleeps while idle.
class IdleSleepCC : public OptionTabBase {
    Q_OBJECT
public:
    explicit IdleSleepCC(QWidget* parent = nullptr);
    QCheckBox* cbSleepWhenIdle() const;
    void cbSleepWhenIdle_Action();
};

// "XCVR Key": one-button tuning with the amplifier and transceivers that support it.
class XCVRKeyCC : public OptionTabBase {
    Q_OBJECT
public:
    explicit XCVRKeyCC(QWidget* parent = nullptr);
    QCheckBox* cbXCVRKey() const;
    void cbXCVRKey_Action();
};
