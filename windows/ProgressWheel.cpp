/*
 * Draws twelve spokes around the widget's centre and moves the darkest one on clockwise at each
 * timer tick; the timer is started by the show event and stopped by the hide event, and painting
 * takes the darkest spoke from the step that the timer advances.
 */
#include "windows/ProgressWheel.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kSpokes = 12;
constexpr int kTurnStepMs = 80;   // the wheel moves on by one spoke this often
}   // namespace

ProgressWheel::ProgressWheel(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kTurnStepMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ProgressWheel::showEvent(QShowEvent*) { m_timer->start(); }

void ProgressWheel::hideEvent(QHideEvent*) { m_timer->stop(); }

void ProgressWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const qreal inner = side * 0.22;
    const qreal outer = side * 0.46;
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        QColor colour(0x40, 0x40, 0x40);
        // Integer arithmetic: age 0 gives 255 and age 11 gives 255 - 2200 / 12 = 72, so the oldest
        // spoke is still faintly visible.
        colour.setAlpha(255 - age * 200 / kSpokes);
        p.setPen(QPen(colour, side * 0.09, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(i * 360.0 / kSpokes);
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.restore();
    }
}
