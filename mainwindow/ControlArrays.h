#pragma once
// Member classes of the main window's three control arrays.

#include "windows/ArrayMember.h"

#include <QCheckBox>
#include <QPushButton>

// One of the sixteen macro buttons of the "Command Tester" page (indices 0 to 15).
class CommandMacroButton : public ArrayMember<QPushButton> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// One of the eight capacitor relay boxes of the "Operate" page (indices 0 to 7; member i stands
// for relay bit 7 - i).
class CBCapacitor : public ArrayMember<QCheckBox> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// One of the eight inductor relay boxes of the "Operate" page (indices 0 to 7; member i stands
// for relay bit 7 - i).
class CBInductor : public ArrayMember<QCheckBox> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};
