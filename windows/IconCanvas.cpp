/*
 * Paints a picture it does not own: only the pointer is kept, so the pixmap must stay alive while
 * the canvas can still repaint.
 */
#include "windows/IconCanvas.h"

#include <QPainter>
#include <QPixmap>

IconCanvas::IconCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
}

void IconCanvas::setBackdrop(const QPixmap* picture)
{
    m_backdrop = picture;
    update();
}

void IconCanvas::paintEvent(QPaintEvent*)
{
    if (!m_backdrop || m_backdrop->isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *m_backdrop);
}
