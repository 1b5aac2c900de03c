#pragma once
// Member classes of the control arrays of the "Edit Configuration" window and its "Auto Fine
// Tune" tab.

#include "windows/ArrayMember.h"

struct ControlRow;

#include <QCheckBox>
#include <QRadioButton>

// A band of the "Antennas" tab's selector: 0 (160 m) to 10 (6 m), 11 "All".
class AntennaBandButton : public ArrayMember<QRadioButton> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// A band of the "VSWR Thresholds" tab's selector: 0 (160 m) to 10 (6 m), 11 "All".
class ThresholdsBandButton : public ArrayMember<QRadioButton> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// "ANT 1" to "ANT 3" of the "Enabled" group (index = antenna - 1). The box shows the mixed state
// when the bands of "All" differ; a click never leaves it mixed: unchecked and mixed become
// checked, checked becomes unchecked.
class AntEnabled : public ArrayMember<QCheckBox> {
    Q_OBJECT
public:
    AntEnabled(int index, QWidget* parent) : ArrayMember(index, parent) { setTristate(true); }

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};

// "Last Used" (0) and "ANT 1" to "ANT 3" of the "Preferred" group.
class AntPreferred : public ArrayMember<QRadioButton> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// A band box of the "Auto Fine Tune" tab: 0 (160 m) to 10 (6 m).
class AutoFineBand : public ArrayMember<QCheckBox> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// The control of a row of the window or of an option tab that has a class of its own (an array
// member, the tab panel with its small tabs), or nullptr for the row's usual kind.
QWidget* makePerBandControl(const ControlRow& row, QWidget* parent);
