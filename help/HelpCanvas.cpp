/*
 * Turns a widget's paint, press, enter and leave events into calls to the functions its owner has
 * set, skipping those left empty.
 */
#include "help/HelpCanvas.h"

#include <QMouseEvent>
#include <QPainter>

HelpCanvas::HelpCanvas(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void HelpCanvas::paintEvent(QPaintEvent*)
{
    if (!paint)
        return;
    QPainter painter(this);
    paint(painter);
}

void HelpCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!mouseDown || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    mouseDown();
}

void HelpCanvas::enterEvent(QEnterEvent*)
{
    // Set before the callback, so hovered() already gives the new state inside it.
    m_hovered = true;
    if (mouseEnter)
        mouseEnter();
}

void HelpCanvas::leaveEvent(QEvent*)
{
    m_hovered = false;
    if (mouseExit)
        mouseExit();
}
