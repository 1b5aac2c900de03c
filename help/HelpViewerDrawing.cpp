// How the help window draws its navigation bar, pane tabs and list tool buttons, which pane it
// shows, and the font of its list pane. Every drawn control is painted from the window's state
// (the history flags, the chosen pane, the pointer over a button) whenever Qt asks for it.

#include "help/HelpCanvas.h"
#include "help/HelpPageView.h"
#include "help/RavIdidViewer.h"
#include "windows/Pictures.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

constexpr QPoint kIconAt(10, 8);        // a pane tab's icon
constexpr QSize kToolPicture(15, 16);   // what shows of a list tool button's picture
constexpr QPoint kToolPictureAt(1, 1);

QColor darkBevel(const QWidget* w) { return w->palette().color(QPalette::Dark); }
QColor lightBevel(const QWidget* w) { return w->palette().color(QPalette::Light); }

// The four edges of a canvas as the hover frame draws them.
void frame(QPainter& p, const QWidget* w, const QColor& colour)
{
    const int width = w->width();
    const int height = w->height();
    p.setPen(colour);
    p.drawLine(0, 0, 0, height);
    p.drawLine(0, 0, width, 0);
    p.drawLine(width - 1, 0, width - 1, height);
    p.drawLine(0, height - 1, width, height - 1);
}

}   // namespace

// ---- navigation bar

void RavIdidViewer::paintNavButton(QPainter& p, const HelpCanvas* button, bool active, const QPixmap* activePicture,
                                   const QPixmap* picture, const QPixmap* mask, QPoint at)
{
    p.fillRect(button->rect(), darkBevel(this));
    const QPixmap composed = Pictures::withMask(active ? activePicture : picture, mask);
    if (!composed.isNull())
        p.drawPixmap(at, composed);
    if (button->hovered() && active)
        frame(p, button, LightShade);
}

void RavIdidViewer::PaintBack() { BtnBack()->update(); }
void RavIdidViewer::PaintNext() { BtnNext()->update(); }
void RavIdidViewer::PaintHome() { BtnHome()->update(); }
void RavIdidViewer::PaintHistory() { BtnHistory()->update(); }

void RavIdidViewer::PaintPrint()
{
    if (ShowPrintButton)
        BtnPrint()->update();
}

void RavIdidViewer::ConfigureGraphics()
{
    Pictures::makeWhiteTransparent(Pictures::grabber());
    VertGrabber()->update();
    Pictures::makeWhiteTransparent(Pictures::navfind());
    if (const QPixmap* find = Pictures::navfind(); find && !find->isNull())
        SearchBtn()->setIcon(QIcon(*find));
    for (QPixmap* icon : {IconCategory, IconCategoryOpen, IconPage})
        Pictures::makeWhiteTransparent(icon);
}

// ---- pane tabs

void RavIdidViewer::paintTab(QPainter& p, const HelpCanvas* tab, qint64 pane, const QPixmap* picture,
                             const QPixmap* mask)
{
    const int w = tab->width();
    const int h = tab->height();
    const bool chosen = HelpTabs()->currentIndex() == pane;
    if (!chosen)
        p.fillRect(tab->rect(), LightShade);
    p.setPen(DarkShade);
    p.drawLine(0, 0, w, 0);
    p.drawLine(w - 1, 0, w - 1, h);
    if (pane != 0)
        p.drawLine(0, 0, 0, h);
    if (!chosen)
        p.drawLine(0, h - 1, w, h - 1);
    const QPixmap icon = Pictures::withMask(picture, mask);
    if (!icon.isNull())
        p.drawPixmap(kIconAt, icon);
}

void RavIdidViewer::TabSelected(qint64 index)
{
    if (index < 0 || index > 2)
        return;
    // Qt would hand the focus of a control on the page that goes to the next control in line,
    // on the new page; it goes to the page view instead.
    if (QWidget* focus = QApplication::focusWidget(); focus && HelpTabs()->isAncestorOf(focus))
        HelpView()->setFocus();
    HelpTabs()->setCurrentIndex(int(index));
    if (index == 2)
        SearchField()->setFocus();
    for (HelpCanvas* tab : {BtnContents(), BtnIndex(), BtnSearch()})
        tab->update();
    const bool contents = index == 0;
    for (HelpCanvas* button : {BtnCollapse(), BtnExpand()}) {
        if (contents) {
            button->show();
            button->setEnabled(true);
        } else {
            button->setEnabled(false);
            button->hide();
        }
    }
}

// ---- list tool buttons

void RavIdidViewer::paintToolButton(QPainter& p, const HelpCanvas* button, const QPixmap* picture, bool leftMember)
{
    const int w = button->width();
    const int h = button->height();
    const QColor light = lightBevel(this);
    const QColor face(qMax(0, light.red() - 20), qMax(0, light.green() - 20), qMax(0, light.blue() - 20));
    const QColor highlight(255, 255, 255, 255 - 15);   // a white inner edge, nearly opaque
    p.fillRect(button->rect(), face);
    if (picture && !picture->isNull())
        p.drawPixmap(QRect(kToolPictureAt, kToolPicture), *picture, QRect(QPoint(0, 0), kToolPicture));

    p.setPen(darkBevel(this));
    if (leftMember)
        p.drawLine(0, 0, 0, h);
    p.drawLine(0, 0, w, 0);
    p.setPen(DarkShade);
    if (!leftMember) {
        p.drawLine(0, 0, 0, h);
        p.drawLine(w - 1, 0, w - 1, h);
    }
    p.drawLine(0, h - 1, w, h - 1);
    p.setPen(highlight);
    p.drawLine(1, 1, 1, h - 2);
    p.drawLine(1, 1, leftMember ? w - 1 : w - 2, 1);
}

// ---- list fonts

bool RavIdidViewer::FontCheck(const QString& name)
{
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families)
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void RavIdidViewer::SetFontName(const QString& name)
{
    QString family = QApplication::font().family();   // "System": the standard interface font
    if (FontCheck(name))
        family = name;
    else if (FontCheck(AltFont))
        family = AltFont;
    for (QWidget* w : std::initializer_list<QWidget*>{HelpList(), SearchList(), SearchField(), IndexList(),
                                                      IndexField(), StatusLabel()}) {
        QFont f = w->font();
        f.setFamily(family);
        w->setFont(f);
    }
}

void RavIdidViewer::SetFontSize(qint64 size)
{
    const int pixels = size >= kSmallestText && size <= kLargestText ? int(size) : kDefaultText;
    for (QWidget* w : std::initializer_list<QWidget*>{HelpList(), IndexList(), SearchList(), StatusLabel(),
                                                      IndexField(), SearchField()}) {
        QFont f = w->font();
        f.setPixelSize(pixels);
        w->setFont(f);
    }
}
