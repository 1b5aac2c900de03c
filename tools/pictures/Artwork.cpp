/*
 * Draws small navigation, tab and list pictures in code and turns them into images ready to be
 * saved. Each draw function paints one picture on a transparent canvas of its own, and allPictures
 * pairs the results with file names and a storage kind. filesToWrite walks that table, has
 * colourFile flatten each canvas to opaque colours according to its storage kind, and gathers the
 * canvases' coverage into mask images, which several pictures can share. No picture is kept
 * between calls, so each call draws the whole set again. Inside a drawing the order of the steps
 * matters, because later shapes cover earlier ones.
 */
#include "Artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <initializer_list>
#include <map>

namespace Artwork {
namespace {

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. The fill gives untouched pixels alpha 0, which
    // colourFile and the mask code read as nothing drawn.
    image.fill(Qt::transparent);
    return image;
}

// A painter with smooth edges and the usual half-pixel conventions of the drawings below.
struct Pen : QPainter {
    // The drawings declare their Pen after the image, so it is destroyed first and does not
    // outlive the surface it paints on.
    explicit Pen(QImage* image) : QPainter(image) { setRenderHint(QPainter::Antialiasing); }
};

// Both ends share x 0, so the colour changes with y alone. The range is in canvas coordinates, not
// relative to the filled shape, and beyond it the end colours simply continue.
QLinearGradient vertical(qreal top, qreal bottom, const QColor& a, const QColor& b)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

// ---------------------------------------------------------------- program icon (48 x 48)

QImage drawIcon48()
{
    QImage image = blank(48, 48);
    Pen p(&image);

    // The tuner's case: a rounded square in deep blue with a soft top light.
    const QRectF body(2.5, 2.5, 43, 43);
    p.setPen(QPen(QColor(0x10, 0x2B, 0x48), 1));
    p.setBrush(vertical(2, 46, QColor(0x44, 0x8C, 0xCF), QColor(0x16, 0x3A, 0x62)));
    // An outline one unit wide is centred on its path, so coordinates ending in .5 put it on whole
    // pixels: the left edge at 2.5 covers x 2 to 3, the right edge at 45.5 covers 45 to 46.
    p.drawRoundedRect(body, 9, 9);
    QPainterPath gloss;
    gloss.addRoundedRect(QRectF(4.5, 4, 39, 20), 7.5, 7.5);
    p.setPen(Qt::NoPen);
    // The highlight fades to alpha 0 at y 24, just where the gloss shape ends, so its lower edge
    // leaves no visible line.
    p.setBrush(vertical(4, 24, QColor(255, 255, 255, 70), QColor(255, 255, 255, 0)));
    p.drawPath(gloss);

    // Radiated waves around the top of the mast.
    const QPointF top(24, 14);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 2; ++i) {
        const qreal r = 6.5 + i * 5.0;
        QColor wave(0xFF, 0xC8, 0x45);
        wave.setAlpha(i == 0 ? 255 : 190);
        p.setPen(QPen(wave, 2.0, Qt::SolidLine, Qt::RoundCap));
        const QRectF box(top.x() - r, top.y() - r, 2 * r, 2 * r);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // spans 140 to 220 and -40 to 40 are centred on 180 and 0, which makes the two sides
        // mirror images.
        p.drawArc(box, 140 * 16, 80 * 16);   // left
        p.drawArc(box, -40 * 16, 80 * 16);   // right
    }

    // The antenna: a lattice mast on the ground line.
    const QColor white(0xF6, 0xF8, 0xFB);
    p.setPen(QPen(white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(24, 15), QPointF(18.5, 37));
    p.drawLine(QPointF(24, 15), QPointF(29.5, 37));
    p.setPen(QPen(white, 1.3, Qt::SolidLine, Qt::RoundCap));
    // The bar ends depend on the slope of the legs. At y 26, halfway down, the left leg's centre
    // is at x 21.25; the bar starts at 21.6 and its round cap reaches 20.95, still inside the
    // leg's stroke. Moving the legs means working out the bars again.
    p.drawLine(QPointF(21.6, 26), QPointF(26.4, 26));
    p.drawLine(QPointF(20.4, 31), QPointF(27.6, 31));
    p.drawLine(QPointF(22.7, 21.5), QPointF(25.3, 21.5));
    p.setPen(QPen(white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 38.5), QPointF(35.5, 38.5));
    p.setPen(QPen(QColor(0x8A, 0x5A, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xC8, 0x45));
    // Painted last so that the ball covers the point where the two legs meet.
    p.drawEllipse(top, 2.6, 2.6);
    return image;
}

// ---------------------------------------------------------------- navigation bar

// Colours of a button whose action is available ("cr") and of one whose action is not.
struct Look {
    QColor top, bottom, outline;
};
// Both looks use opaque colours and change nothing about a shape, so the two versions of a button
// have the same coverage and can share one mask file.
const Look kLive{QColor(0x74, 0xB6, 0xF4), QColor(0x1F, 0x5C, 0xB4), QColor(0x12, 0x36, 0x6E)};
const Look kIdle{QColor(0xE6, 0xE6, 0xE6), QColor(0xB9, 0xB9, 0xB9), QColor(0x7A, 0x7A, 0x7A)};

QImage drawArrow(bool pointsLeft, const Look& look)
{
    QImage image = blank(17, 19);
    Pen p(&image);
    QPainterPath arrow;
    arrow.moveTo(1, 9.5);
    arrow.lineTo(8.5, 2);
    arrow.lineTo(8.5, 6.5);
    arrow.lineTo(15.5, 6.5);
    arrow.lineTo(15.5, 12.5);
    arrow.lineTo(8.5, 12.5);
    arrow.lineTo(8.5, 17);
    arrow.closeSubpath();
    if (!pointsLeft) {
        QTransform mirror;
        // The scale applies to a point first and the translation second, so x becomes 17 - x: the
        // tip moves from 1 to 16 and the tail from 15.5 to 1.5. The 17 is the canvas width and
        // must change with it.
        mirror.translate(17, 0);
        mirror.scale(-1, 1);
        arrow = mirror.map(arrow);
    }
    p.setPen(QPen(look.outline, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(2, 17, look.top, look.bottom));
    p.drawPath(arrow);
    return image;
}

QImage drawHistory(const Look& look)
{
    QImage image = blank(9, 8);
    Pen p(&image);
    QPainterPath triangle;
    triangle.moveTo(0.5, 1.5);
    triangle.lineTo(8.5, 1.5);
    triangle.lineTo(4.5, 6.5);
    triangle.closeSubpath();
    p.setPen(QPen(look.outline, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The triangle is only five units high and takes a flat fill, so look.top has no effect here.
    p.setBrush(look.bottom);
    p.drawPath(triangle);
    return image;
}

QImage drawHome()
{
    QImage image = blank(19, 19);
    Pen p(&image);
    // Chimney behind the roof.
    p.setPen(QPen(QColor(0x5E, 0x24, 0x16), 1));
    p.setBrush(QColor(0x9C, 0x3A, 0x24));
    p.drawRect(QRectF(12.5, 2.5, 2.5, 5));
    // Walls.
    p.setPen(QPen(QColor(0x5C, 0x4C, 0x32), 1));
    p.setBrush(vertical(8, 18, QColor(0xFB, 0xF6, 0xE8), QColor(0xE2, 0xD6, 0xB8)));
    p.drawRect(QRectF(3.5, 8.5, 12, 9));
    // Roof.
    QPainterPath roof;
    roof.moveTo(1, 10);
    roof.lineTo(9.5, 1.5);
    roof.lineTo(18, 10);
    roof.closeSubpath();
    p.setPen(QPen(QColor(0x6E, 0x1E, 0x10), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(1, 10, QColor(0xE8, 0x64, 0x46), QColor(0xB0, 0x34, 0x1E)));
    // The roof has to follow the chimney and walls. Its right slope runs along y = x - 8, so at
    // the chimney's right side, x 15, it lies at y 7 and hides the chimney's foot at 7.5. It
    // covers the top edge of the walls too.
    p.drawPath(roof);
    // Door and window.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x58, 0x2A));
    p.drawRect(QRectF(6, 12, 3.5, 5.5));
    p.setPen(QPen(QColor(0x3D, 0x5E, 0x80), 1));
    p.setBrush(QColor(0x9C, 0xCC, 0xF2));
    p.drawRect(QRectF(11.5, 11.5, 2.5, 2.5));
    return image;
}

QImage drawPrint()
{
    QImage image = blank(19, 19);
    Pen p(&image);
    const QColor paper(0xFA, 0xFA, 0xFA);
    const QColor paperEdge(0x6E, 0x6E, 0x6E);
    p.setPen(QPen(paperEdge, 1));
    p.setBrush(paper);
    p.drawRect(QRectF(5.5, 1.5, 8, 6));
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1));
    p.setBrush(vertical(6, 14, QColor(0xDE, 0xDE, 0xDE), QColor(0x98, 0x98, 0x98)));
    p.drawRoundedRect(QRectF(1.5, 6.5, 16, 7.5), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0xC0, 0x4E));
    p.drawEllipse(QPointF(14.5, 8.8), 1.0, 1.0);
    p.setPen(QPen(paperEdge, 1));
    p.setBrush(paper);
    // The front sheet goes over the case, which ends at y 14, and so seems to come out of it. The
    // sheet at the back was painted before the case, which hides its lower end.
    p.drawRect(QRectF(4.5, 11.5, 10, 6));
    p.setPen(QPen(QColor(0x9A, 0xA6, 0xB6), 1));
    p.drawLine(QPointF(6.5, 14), QPointF(12.5, 14));
    p.drawLine(QPointF(6.5, 16), QPointF(10.5, 16));
    return image;
}

// ---------------------------------------------------------------- list and tab icons (16 x 16)

const QColor kPaper(0xFA, 0xFA, 0xF7);   // never pure white: white is the transparent key

QImage drawBookClosed()
{
    QImage image = blank(16, 16);
    Pen p(&image);
    // The page block shows at the right and at the bottom of the cover.
    p.setPen(QPen(QColor(0x8A, 0x8A, 0x86), 1));
    p.setBrush(QColor(0xF2, 0xEE, 0xE0));
    p.drawRect(QRectF(4.5, 2.5, 9, 12));
    // Cover and spine.
    p.setPen(QPen(QColor(0x14, 0x36, 0x70), 1));
    p.setBrush(vertical(1, 14, QColor(0x5A, 0x98, 0xE6), QColor(0x1E, 0x4E, 0xA6)));
    p.drawRect(QRectF(2.5, 1.5, 10, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0x3A, 0x78));
    p.drawRect(QRectF(3, 2, 1.5, 11));
    // Title label.
    p.setBrush(QColor(0xDC, 0xE9, 0xFA));
    p.drawRect(QRectF(6, 4, 5, 2));
    return image;
}

QImage drawBookOpen()
{
    QImage image = blank(16, 16);
    Pen p(&image);
    // Cover under the spread pages.
    QPainterPath cover;
    cover.moveTo(0.5, 4.5);
    cover.lineTo(0.5, 13.5);
    cover.lineTo(7.5, 14.5);
    cover.lineTo(8.5, 14.5);
    cover.lineTo(15.5, 13.5);
    cover.lineTo(15.5, 4.5);
    cover.closeSubpath();
    p.setPen(QPen(QColor(0x14, 0x36, 0x70), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(vertical(4, 15, QColor(0x5A, 0x98, 0xE6), QColor(0x1E, 0x4E, 0xA6)));
    p.drawPath(cover);
    // Left and right pages.
    p.setPen(QPen(QColor(0x7C, 0x7C, 0x78), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kPaper);
    QPainterPath left;
    left.moveTo(1.5, 3);
    left.lineTo(7.5, 4);
    left.lineTo(7.5, 13.5);
    left.lineTo(1.5, 12.5);
    left.closeSubpath();
    p.drawPath(left);
    // The matrix maps x to 16 - x, so the left page from 1.5 to 7.5 gives a right page from 14.5
    // to 8.5. At the spine the two outlines fill the neighbouring pixel columns 7 and 8 without
    // overlapping.
    p.drawPath(QTransform(-1, 0, 0, 1, 16, 0).map(left));
    // Lines of text.
    p.setPen(QPen(QColor(0xA4, 0xB2, 0xC6), 1));
    for (int i = 0; i < 3; ++i) {
        const qreal y = 6.5 + i * 2;
        // The lines drop half a pixel towards the spine, in keeping with the slope of the pages'
        // top edges.
        p.drawLine(QPointF(3, y), QPointF(6.5, y + 0.5));
        p.drawLine(QPointF(9.5, y + 0.5), QPointF(13, y));
    }
    return image;
}

QImage drawDocument()
{
    QImage image = blank(16, 16);
    Pen p(&image);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(13.5, 5);
    page.lineTo(13.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x76, 0x76, 0x76), 1, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(kPaper);
    p.drawPath(page);
    QPainterPath fold;
    fold.moveTo(10, 1.5);
    fold.lineTo(10, 5);
    fold.lineTo(13.5, 5);
    fold.closeSubpath();
    p.setBrush(QColor(0xD8, 0xD8, 0xD4));
    p.drawPath(fold);
    p.setPen(QPen(QColor(0xA4, 0xB2, 0xC6), 1));
    // This gives rows 7, 9, 11 and 13. The added half centres each line on its pixel row, and the
    // last one is shorter, like the end of a paragraph.
    for (int y = 7; y <= 13; y += 2)
        p.drawLine(QPointF(5.5, y + 0.5), QPointF(y == 13 ? 9.5 : 11.5, y + 0.5));
    return image;
}

QImage drawIndex()
{
    QImage image = blank(16, 16);
    Pen p(&image);
    // Coloured tabs along the right edge, behind the card.
    const QColor tabs[] = {QColor(0xE0, 0x5A, 0x47), QColor(0xF2, 0xBE, 0x32), QColor(0x4C, 0xAE, 0x58)};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(tabs[i].darker(150), 1));
        p.setBrush(tabs[i]);
        // The tabs start at x 10.5, one pixel inside the card's right edge at 11.5, so the card
        // painted next hides their left ends. Their tops are at 2.5, 6.5 and 10.5; with a height
        // of 3, neighbouring outlines touch but do not overlap.
        p.drawRoundedRect(QRectF(10.5, 2.5 + i * 4, 4, 3), 1, 1);
    }
    p.setPen(QPen(QColor(0x6E, 0x6E, 0x6E), 1));
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 1.5, 10, 13));
    // Entries: a bold first letter and a line.
    for (int i = 0; i < 4; ++i) {
        // The entries sit at 4.5, 7.2, 9.9 and 12.6. A fifth would land at 15.3, below the card's
        // bottom edge at 14.5.
        const qreal y = 4.5 + i * 2.7;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2A, 0x56, 0x9C));
        p.drawRect(QRectF(3, y - 0.8, 1.6, 1.6));
        p.setPen(QPen(QColor(0x9C, 0xA8, 0xB8), 1));
        p.drawLine(QPointF(5.5, y), QPointF(i % 2 ? 8.5 : 10, y));
    }
    return image;
}

QImage drawMagnifier()
{
    QImage image = blank(16, 16);
    Pen p(&image);
    p.setPen(QPen(QColor(0x3A, 0x28, 0x18), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.2, 10.2), QPointF(14, 14));
    p.setPen(QPen(QColor(0x8A, 0x5E, 0x36), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.6, 10.6), QPointF(13.6, 13.6));
    // The gradient's centre lies up and to the left of the lens centre at 6.5, which puts the
    // bright spot off centre.
    QRadialGradient glass(QPointF(5.2, 5.2), 5);
    glass.setColorAt(0, QColor(0xEE, 0xF7, 0xFF));
    glass.setColorAt(1, QColor(0x96, 0xC4, 0xEE));
    p.setPen(QPen(QColor(0x33, 0x33, 0x38), 1.6));
    p.setBrush(glass);
    // The lens follows the handle because the handle's round cap reaches inside the rim, and the
    // lens has to cover it.
    p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
    return image;
}

// ---------------------------------------------------------------- splitter grip (3 x 24)

QImage drawGrabber()
{
    QImage image = blank(3, 24);
    // Seven grips result, at y 3 to 21, each a dark pixel with a lighter one above it in the
    // middle column. The colours are opaque, so they can be set directly on a premultiplied image.
    for (int y = 3; y <= 21; y += 3) {
        image.setPixel(1, y, qRgb(0x68, 0x68, 0x68));
        image.setPixel(1, y - 1, qRgb(0xB0, 0xB0, 0xB0));
    }
    return image;
}

// ---------------------------------------------------------------- list tool buttons (15 x 16)

const QColor kInk(0x33, 0x33, 0x33);

QImage drawTriangle(bool up)
{
    QImage image = blank(15, 16);
    Pen p(&image);
    QPainterPath t;
    if (up) {
        t.moveTo(4, 11);
        t.lineTo(13, 11);
        t.lineTo(8.5, 5.5);
    } else {
        t.moveTo(4, 6);
        t.lineTo(13, 6);
        t.lineTo(8.5, 11.5);
    }
    t.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawPath(t);
    return image;
}

// Pixel-exact letters read better than smoothed strokes at this size.
void drawPixels(QImage& image, int left, int top, std::initializer_list<const char*> rows, const QColor& ink)
{
    int y = top;
    for (const char* row : rows) {
        // A row is read up to its terminating zero, so rows may differ in length. Characters other
        // than # leave the pixel as it was.
        for (int x = 0; row[x]; ++x)
            if (row[x] == '#')
                image.setPixel(left + x, y, ink.rgba());
        ++y;
    }
}

// Both letters are centred on x 8.5, like the triangles and the tree box: nine columns from x 4,
// or five columns from x 6. They fill rows 4 to 13 and 7 to 12, so both fit the canvas height of
// 16.
QImage drawLetterA(bool large)
{
    QImage image = blank(15, 16);
    if (large)
        drawPixels(image, 4, 4,
                   {"....#....", "...###...", "...#.#...", "..##.##..", "..#...#..", ".##...##.", ".#######.",
                    ".#.....#.", "##.....##", "#.......#"},
                   kInk);
    else
        drawPixels(image, 6, 7, {"..#..", ".#.#.", ".#.#.", "#####", "#...#", "#...#"}, kInk);
    return image;
}

QImage drawTreeBox(bool plus)
{
    QImage image = blank(15, 16);
    Pen p(&image);
    p.setPen(QPen(QColor(0x5A, 0x5A, 0x5A), 1));
    p.setBrush(vertical(4, 13, QColor(0xFC, 0xFC, 0xFC), QColor(0xDA, 0xDA, 0xDA)));
    p.drawRect(QRectF(4.5, 4.5, 8, 8));
    p.setPen(QPen(kInk, 1.2));
    p.drawLine(QPointF(6.4, 8.5), QPointF(10.6, 8.5));
    // The horizontal bar is common to both boxes; the upright crosses it at the box centre, 8.5,
    // to make the plus.
    if (plus)
        p.drawLine(QPointF(8.5, 6.4), QPointF(8.5, 10.6));
    return image;
}

// ---------------------------------------------------------------- storing

// The colour of a pixel with its coverage taken out; white where nothing is drawn.
QRgb unpremultipliedOrWhite(QRgb premultiplied, int threshold)
{
    const int a = qAlpha(premultiplied);
    // The threshold itself still counts as not drawn: with 110, alpha 110 gives white and 111
    // gives the drawing's colour. With 0, only fully transparent pixels turn white.
    if (a <= threshold)
        return qRgb(255, 255, 255);
    const QRgb c = qUnpremultiply(premultiplied);
    return qRgb(qRed(c), qGreen(c), qBlue(c));
}

QImage colourFile(const Picture& picture)
{
    const QImage& src = picture.image;
    // RGB32 has no alpha to store, so whatever coverage means for a picture must be settled in its
    // colours here or in its mask file.
    QImage out(src.size(), QImage::Format_RGB32);
    for (int y = 0; y < src.height(); ++y) {
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = src.pixel(x, y);   // unpremultiplied ARGB
            const QRgb pm = qPremultiply(px);
            QRgb rgb = qRgb(255, 255, 255);
            // The cases cover each Storage value. One added to the enum without a case here would
            // leave its pictures entirely white.
            switch (picture.storage) {
            case Storage::Masked: rgb = unpremultipliedOrWhite(pm, 0); break;
            case Storage::WhiteKeyed:
                // Hard edges: a half-covered pixel is either the drawing or the key, so that no
                // light fringe shows on a dark row.
                rgb = unpremultipliedOrWhite(pm, 110);
                // White can mean two things at this point: the key, or a covered pixel whose
                // colour is white. The alpha test tells them apart, and the covered one moves to
                // 254 so that it is not made transparent.
                if (rgb == qRgb(255, 255, 255) && qAlpha(pm) > 110)
                    rgb = qRgb(254, 254, 254);
                break;
            case Storage::OnFace: {
                const int a = qAlpha(px);
                const QRgb f = faceColour();
                // Weighs c by a and b by the remainder of 255. At a 255 the result is c, at a 0 it
                // is b, and the added 127 rounds to nearest instead of cutting off.
                auto mix = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
                rgb = qRgb(mix(qRed(px), qRed(f)), mix(qGreen(px), qGreen(f)), mix(qBlue(px), qBlue(f)));
                break;
            }
            }
            out.setPixel(x, y, rgb);
        }
    }
    return out;
}

}   // namespace

// OnFace pictures have this colour blended into their pixels, so after a change here they must be
// written again to match.
QRgb faceColour() { return qRgb(235, 235, 235); }

QList<Picture> allPictures()
{
    using S = Storage;
    return {
        {"icon-48.png", "icon-48-mask.png", S::Masked, drawIcon48()},
        {"navback.bmp", "navbackmask.bmp", S::Masked, drawArrow(true, kIdle)},
        {"navbackcr.bmp", "navbackmask.bmp", S::Masked, drawArrow(true, kLive)},
        {"navnext.bmp", "navnextmask.bmp", S::Masked, drawArrow(false, kIdle)},
        {"navnextcr.bmp", "navnextmask.bmp", S::Masked, drawArrow(false, kLive)},
        {"navhistory.bmp", "navhistorymask.bmp", S::Masked, drawHistory(kIdle)},
        {"navhistorycr.bmp", "navhistorymask.bmp", S::Masked, drawHistory(kLive)},
        {"navhome.bmp", "navhomemask.bmp", S::Masked, drawHome()},
        {"navprint.bmp", "navprintmask.bmp", S::Masked, drawPrint()},
        {"bookblue.bmp", "contentsmask.bmp", S::WhiteKeyed, drawBookClosed()},
        {"bookblueopen.bmp", QString(), S::WhiteKeyed, drawBookOpen()},
        {"docwhite.bmp", QString(), S::WhiteKeyed, drawDocument()},
        {"navindex.bmp", "navindexmask.bmp", S::Masked, drawIndex()},
        {"navsearch.bmp", "navsearchmask.bmp", S::Masked, drawMagnifier()},
        {"navfind.bmp", QString(), S::WhiteKeyed, drawMagnifier()},
        {"grabber.bmp", QString(), S::WhiteKeyed, drawGrabber()},
        {"navlstup.bmp", QString(), S::OnFace, drawTriangle(true)},
        {"navlstdown.bmp", QString(), S::OnFace, drawTriangle(false)},
        {"navtssmall.bmp", QString(), S::OnFace, drawLetterA(false)},
        {"navtslarge.bmp", QString(), S::OnFace, drawLetterA(true)},
        {"navlstcoll.bmp", QString(), S::OnFace, drawTreeBox(false)},
        {"navlstexp.bmp", QString(), S::OnFace, drawTreeBox(true)},
    };
}

// Pictures come first in table order, then the masks. Each mask name appears once, however many
// pictures refer to it.
QList<QPair<QString, QImage>> filesToWrite()
{
    QList<QPair<QString, QImage>> files;
    std::map<QString, QImage> masks;   // mask file -> coverage (the widest of its pictures)
    for (const Picture& picture : allPictures()) {
        files.append({picture.file, colourFile(picture)});
        // The mask name decides, not the storage kind: bookblue.bmp is WhiteKeyed and still yields
        // contentsmask.bmp.
        if (picture.maskFile.isEmpty())
            continue;
        QImage& mask = masks[picture.maskFile];
        // The map creates a null image the first time a name is looked up. It then takes the size
        // of that first picture, so pictures sharing a mask must be equally large. White, 255, is
        // the neutral start for the minimum below.
        if (mask.isNull()) {
            mask = QImage(picture.image.size(), QImage::Format_Grayscale8);
            mask.fill(255);
        }
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                // Coverage is inverted: alpha 255 becomes 0, black, and alpha 0 becomes 255,
                // white.
                const int grey = 255 - qAlpha(picture.image.pixel(x, y));
                uchar* line = mask.scanLine(y);
                // The darker value wins, so the mask shows a pixel if one of its pictures covers
                // it: alphas 255 and 100 give greys 0 and 155, and 0 stays. The int is spelled out
                // because a uchar and an int would not agree on one template type.
                line[x] = uchar(std::min<int>(line[x], grey));
            }
    }
    // Masks can be added only now, after the last picture that might widen them. The map hands
    // them over sorted by file name, so the order is the same in each run.
    for (auto& [file, mask] : masks)
        files.append({file, mask.convertToFormat(QImage::Format_RGB32)});
    return files;
}

}   // namespace Artwork
