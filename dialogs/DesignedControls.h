#pragma once
// Builds a window's designed controls from its layout table and finds them again by name.
//
// A window lists its controls as rows in creation order: kind, parent group box, place and size
// in the window's content coordinates (also for controls inside a group box), caption, focus
// order and edge locks. The builder creates each control, names it, places it, keeps it placed
// when the window is resized (platform/ControlLayout) and puts the controls that take the
// keyboard focus into the designed focus order.

#include <QHash>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <span>

class ControlLayout;
class QWidget;

namespace DesignedControls {

enum class Kind { Label, TextField, PushButton, RadioButton, GroupBox, ListBox, ProgressWheel };

// Flags of a row.
enum : unsigned {
    Disabled = 1,   // created disabled
};

struct Row {
    const char* name;     // designed name; members of a control array share the array's name
    int index;            // member index in a control array, -1 otherwise
    Kind kind;
    const char* parent;   // the group box it lies in, or nullptr for the window
    int left, top, width, height;
    const char* text;     // caption or initial text
    int tabOrder;         // place in the focus order among the controls of its container (the
                          // window or its group box); -1: takes no focus
    unsigned locks;       // Lock:: edges (platform/ControlLayout.h)
    unsigned flags;

    QRect designedRect() const { return QRect(left, top, width, height); }
};

// Makes the control of a row when it needs a class of its own (a control-array member);
// returns nullptr to let the builder make the row's usual kind.
using Factory = std::function<QWidget*(const Row& row, QWidget* parent)>;

class Builder {
public:
    // content: the window's content area, designed at `designedSize`.
    Builder(QWidget* content, const QSize& designedSize);

    // Creates the controls of the rows, in order.
    void create(std::span<const Row> rows, const Factory& factory = {});
    // Places every control and chains the focus order. Call once all rows are created.
    void finish();

    // The control of a name (and index for an array member), or nullptr.
    QWidget* control(const QString& name, int index = -1) const;
    template <typename T>
    T* control(const QString& name, int index = -1) const
    {
        return static_cast<T*>(control(name, index));
    }

private:
    static QString key(const QString& name, int index);

    QWidget* m_content;
    ControlLayout* m_layout;
    QHash<QString, QWidget*> m_controls;
    QHash<const QWidget*, const Row*> m_rows;
    QList<QWidget*> m_order;   // creation order
};

} // namespace DesignedControls
