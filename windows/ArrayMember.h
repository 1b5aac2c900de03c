#pragma once
// A member of a control array: a control that knows its index in its array. All members of an
// array hand their event to the array's one handler, which reads the index from the member.
// Each array is a class of its own (with Q_OBJECT), so that a control can be told by its array.

class QWidget;

template <typename Control>
class ArrayMember : public Control {
public:
    ArrayMember(int index, QWidget* parent) : Control(parent), m_index(index) { }
    int index() const { return m_index; }

private:
    const int m_index;
};
