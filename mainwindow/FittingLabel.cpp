/*
 * Fits plain one-line text to the label by trying smaller pixel sizes, anew at each paint, on a
 * copy of the font, so font() itself never shrinks.
 */
#include "mainwindow/FittingLabel.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace {
constexpr int SmallestPixelSize = 8;
}

FittingLabel::FittingLabel(QWidget* parent) : QLabel(parent) { }

QFont FittingLabel::fittedFont() const
{
    QFont f = font();
    const int room = contentsRect().width();
    int size = QFontInfo(f).pixelSize();
    // At 8 pixels the loop stops even if the text is still too wide.
    while (size > SmallestPixelSize && QFontMetrics(f).horizontalAdvance(text()) > room) {
        --size;
        f.setPixelSize(size);
    }
    return f;
}

void FittingLabel::paintEvent(QPaintEvent* event)
{
    // Rich, auto-detected or wrapped text is left to QLabel's own drawing.
    if (wordWrap() || textFormat() != Qt::PlainText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setFont(fittedFont());
    style()->drawItemText(&painter, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          text(), foregroundRole());
}
