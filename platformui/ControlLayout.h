#pragma once
// Places designed controls and keeps them placed when their window is resized.
//
// Every control is designed with a rectangle in the window's content coordinates (also when it
// lies on a tab page or inside a group box) and a set of edge locks. A locked edge keeps its
// distance to the same edge of the content area; a control locked on two opposite edges
// stretches; an unlocked edge keeps its designed place. The layout converts each rectangle
// into its parent's coordinates every time the content area changes size.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>
#include <functional>

class QWidget;

namespace Lock {
enum : unsigned {
    None = 0,
    Left = 1,
    Top = 2,
    Right = 4,
    Bottom = 8,
    LeftTop = Left | Top,
    LeftRight = Left | Right,
    LeftTopRight = Left | Top | Right,
    All = Left | Top | Right | Bottom,
};
}

// Where a designed rectangle goes when the content area has grown by delta (negative when it
// has shrunk) from its designed size. The size is not clamped, so that moves add up: a rectangle
// moved by one delta and then by another lands where one move by their sum puts it (a window
// that keeps its controls' present rectangles moves them by each change of its size).
QRect lockedRect(const QRect& designed, unsigned locks, const QSize& delta);

// Chains the keyboard focus through designed controls: within each container (the window's
// content area, a group box, a tab page) the controls that take the focus in ascending designed
// order; a group box's controls at the group box's place; a tab panel's pages after the panel.
void setDesignedTabOrder(QWidget* content, const QList<QPair<QWidget*, int>>& controls);

class ControlLayout : public QObject {
    Q_OBJECT
public:
    // content: the window's content area, whose designed size is designedSize.
    ControlLayout(QWidget* content, const QSize& designedSize);

    // Parents that are not themselves managed (tab pages) report their origin in content
    // coordinates through this function.
    void setOriginProvider(std::function<QPoint(const QWidget* parent)> provider);

    // Adds a control; a parent must be added before the controls inside it.
    void add(QWidget* control, const QRect& designed, unsigned locks);

    // Gives a control a new designed rectangle (a control that grows to its content); the next
    // placing puts it there.
    void setDesignedRect(const QWidget* control, const QRect& designed);

    // Gives a control the designed rectangle that its locks carry to `present` at the content
    // area's present size (a control that the user moves, as with a splitter).
    void setPresentRect(const QWidget* control, const QRect& present);

    // Places every control for the content area's present size.
    void apply();

    QRect designedRect(const QWidget* control) const;
    unsigned locks(const QWidget* control) const;
    // The control's present rectangle in content coordinates.
    QRect currentRect(const QWidget* control) const;
    QSize designedSize() const { return m_designedSize; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QWidget* control;
        QRect designed;
        unsigned locks;
    };
    QPoint originOf(const QWidget* parent) const;

    QWidget* m_content;
    QSize m_designedSize;
    QVector<Entry> m_entries;
    QHash<const QWidget*, int> m_index;
    QHash<const QWidget*, QRect> m_current;
    std::function<QPoint(const QWidget*)> m_originProvider;
};
