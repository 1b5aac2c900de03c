#pragma once
// Member classes of the main window's three control arrays. Each member knows its index in its
// array; all members of an array hand their event to the array's one handler, which reads the
// index from the member.

#include <QCheckBox>
#include <QPushButton>

// One of the sixteen macro buttons of the "Command Tester" page (indices 0 to 15).
class CommandMacroButton : public QPushButton {
    Q_OBJECT
public:
    CommandMacroButton(int index, QWidget* parent) : QPushButton(parent), m_index(index) {}
    int index() const { return m_index; }

private:
    const int m_index;
};

// One of the eight capacitor relay boxes of the "Operate" page (indices 0 to 7; member i stands
// for relay bit 7 - i).
class CBCapacitor : public QCheckBox {
    Q_OBJECT
public:
    CBCapacitor(int index, QWidget* parent) : QCheckBox(parent), m_index(index) {}
    int index() const { return m_index; }

private:
    const int m_index;
};

// One of the eight inductor relay boxes of the "Operate" page (indices 0 to 7; member i stands
// for relay bit 7 - i).
class CBInductor : public QCheckBox {
    Q_OBJECT
public:
    CBInductor(int index, QWidget* parent) : QCheckBox(parent), m_index(index) {}
    int index() const { return m_index; }

private:
    const int m_index;
};
