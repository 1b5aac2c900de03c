/*
 * Draws two arrow halves and turns a left press into one Up or Down signal, chosen by the half
 * under the pointer. m_pressed ties the handlers to the painting: a press sets it, a release or a
 * hide clears it, and paintEvent darkens the half it names. Holding the button repeats nothing.
 */
#include "mainwindow/UpDownArrows.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

UpDownArrows::UpDownArrows(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void UpDownArrows::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPalette& pal = palette();
    // The half-pixel inset centres the one-pixel outline on whole pixels; without it the stroke
    // would straddle the widget's edge and be partly clipped.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal mid = height() / 2.0;

    p.setPen(QPen(pal.color(QPalette::Mid), 1.0));
    p.setBrush(pal.color(QPalette::Button));
    p.drawRoundedRect(frame, 3, 3);
    if (m_pressed != NoPart) {
        const QRectF half = m_pressed == UpPart ? QRectF(frame.left(), frame.top(), frame.width(), mid - frame.top())
                                                : QRectF(frame.left(), mid, frame.width(), frame.bottom() - mid);
        p.fillRect(half.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark));
    }
    p.drawLine(QPointF(frame.left() + 1, mid), QPointF(frame.right() - 1, mid));

    const QColor arrow =
        isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Disabled, QPalette::ButtonText);
    p.setPen(Qt::NoPen);
    p.setBrush(arrow);
    const qreal cx = width() / 2.0;
    // Arrows shrink with a small control. At the hinted 13 by 23, half is min(3.5, 5.5) = 3.5 and
    // h is min(3.5, 5.75) = 3.5.
    const qreal half = std::min<qreal>(3.5, (width() - 4) / 2.0);
    const qreal h = std::min<qreal>(3.5, mid / 2.0);
    QPainterPath up;
    up.moveTo(cx, mid / 2.0 - h / 2.0);
    up.lineTo(cx + half, mid / 2.0 + h / 2.0);
    up.lineTo(cx - half, mid / 2.0 + h / 2.0);
    up.closeSubpath();
    p.drawPath(up);
    QPainterPath down;
    const qreal dc = mid + mid / 2.0;
    down.moveTo(cx, dc + h / 2.0);
    down.lineTo(cx + half, dc - h / 2.0);
    down.lineTo(cx - half, dc - h / 2.0);
    down.closeSubpath();
    p.drawPath(down);
}

void UpDownArrows::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Set before the signal goes out, because a handler may hide the control and so clear it.
    m_pressed = event->position().y() < height() / 2.0 ? UpPart : DownPart;
    update();
    if (m_pressed == UpPart)
        emit Up();
    else
        emit Down();
}

void UpDownArrows::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = NoPart;
    update();
    QWidget::mouseReleaseEvent(event);
}

void UpDownArrows::hideEvent(QHideEvent* event)
{
    // A press that hides the control (its handler may switch pages) gets no release.
    m_pressed = NoPart;
    QWidget::hideEvent(event);
}
