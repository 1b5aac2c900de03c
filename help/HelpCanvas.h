#pragma once
// A drawn control of the help window: it shows what its paint function draws from the window's
// present state, and reports presses and the pointer entering and leaving. It never takes the
// focus. A canvas without a press function leaves presses (and the drags after them) to the
// window behind it.

#include <QWidget>

#include <functional>

class QPainter;

class HelpCanvas : public QWidget {
public:
    explicit HelpCanvas(QWidget* parent = nullptr);

    std::function<void(QPainter&)> paint;
    std::function<void()> mouseDown;
    std::function<void()> mouseEnter;
    std::function<void()> mouseExit;

    // Whether the pointer is over the canvas now.
    bool hovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};
