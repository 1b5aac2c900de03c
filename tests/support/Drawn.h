#pragma once
// What a window really draws, read back from its picture: how much of a control stands out from
// its background, and which controls draw nothing where they have something to show.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QWidget>

#include <cstdlib>

namespace Drawn {

inline QImage picture(QWidget* w) { return w->grab().toImage(); }

// The colour most of a picture has: its background.
inline QRgb background(const QImage& picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    return most;
}

// Whether a pixel stands out from the background: by more than the level or two that blending a
// colour with itself can leave.
inline bool standsOut(QRgb pixel, QRgb paper)
{
    constexpr int kLevels = 8;
    return std::abs(qRed(pixel) - qRed(paper)) > kLevels || std::abs(qGreen(pixel) - qGreen(paper)) > kLevels
           || std::abs(qBlue(pixel) - qBlue(paper)) > kLevels || std::abs(qAlpha(pixel) - qAlpha(paper)) > kLevels;
}

// How many pixels of a picture are drawn over its background.
inline int inked(const QImage& picture)
{
    const QRgb paper = background(picture);
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += standsOut(picture.pixel(x, y), paper);
    return count;
}

// A line of text draws far more than this; an empty view draws nothing over its background.
constexpr int kSomeText = 50;

// How many pixels of a picture are a strong red.
inline int redInk(const QImage& picture)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            count += qRed(p) > 128 && qRed(p) > 2 * qGreen(p) && qRed(p) > 2 * qBlue(p);
        }
    return count;
}

// Whether a control has something to show: a caption or picture, a check mark or a frame.
inline bool hasSomethingToShow(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
    if (auto* field = qobject_cast<const QLineEdit*>(w))
        return field->hasFrame() || !field->text().isEmpty();
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
           || qobject_cast<const QComboBox*>(w) || qobject_cast<const QGroupBox*>(w)
           || qobject_cast<const QTabWidget*>(w);
}

// The designed controls shown inside `area` that have something to show and draw nothing of it.
inline QStringList blankControls(QWidget* area)
{
    QStringList blank;
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || !w->isVisible()
            || w->size().isEmpty() || !hasSomethingToShow(w))
            continue;
        if (inked(picture(w)) == 0) {
            const QVariant index = w->property("index");
            blank << (index.isValid() ? QStringLiteral("%1(%2)").arg(w->objectName()).arg(index.toInt())
                                      : w->objectName());
        }
    }
    return blank;
}

// The picture of a check box's or radio button's indicator (the box or the circle, not the
// caption).
inline QImage indicator(QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement part =
        qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator;
    return button->grab(button->style()->subElementRect(part, &option, button)).toImage();
}

// Whether buttons of one kind, some checked and some not, draw two looks, one for each state,
// and each button the look of its own.
inline bool drawEachState(const QList<QAbstractButton*>& buttons)
{
    QImage checkedLook, uncheckedLook;
    for (QAbstractButton* button : buttons) {
        const QImage look = indicator(button);
        QImage& expected = button->isChecked() ? checkedLook : uncheckedLook;
        if (expected.isNull())
            expected = look;
        else if (look != expected)
            return false;
    }
    return !checkedLook.isNull() && !uncheckedLook.isNull() && checkedLook != uncheckedLook;
}

// What a window leaves undrawn, as a line that names it ("" when nothing): the controls that draw
// nothing of what they have to show, and the window's edges when its picture falls short of them.
inline QString undrawn(QWidget* window)
{
    QStringList blank = blankControls(window);
    if (picture(window).size() != window->size())
        blank << QStringLiteral("the window's edges");
    return blank.isEmpty() ? QString() : QStringLiteral("nothing drawn of ") + blank.join(QLatin1Char(' '));
}

}   // namespace Drawn
