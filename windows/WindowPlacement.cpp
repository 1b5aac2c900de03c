#include "windows/WindowPlacement.h"
#include "link/Window1Api.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace WindowPlacement {

namespace {

std::optional<QMargins> g_standInFrame;

}   // namespace

QMargins ownFrame(const QWidget* window)
{
    if (!window || !window->isVisible() || !window->windowHandle())
        return {};
    if (g_standInFrame)
        return *g_standInFrame;
    return window->windowHandle()->frameMargins();
}

void moveContent(QWidget* window, const QPoint& topLeft) { window->setGeometry(QRect(topLeft, window->size())); }

// On an area from 0 to 1919, a window 2000 wide at left 100 first moves to -80, then back to 0:
// the left and top edges win because they are tested last.
QRect keptOn(const QRect& outer, const QRect& available)
{
    QRect r = outer;
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    return r;
}

QRect keptOnScreenOf(const QRect& window, const QRect& owner, const QMargins& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(owner.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window;
    return keptOn(window.marginsAdded(frame), screen->availableGeometry()).marginsRemoved(frame);
}

QMargins frameMargins(const QWidget* window)
{
    QMargins frame = ownFrame(window);
    if (frame.isNull())
        frame = ownFrame(QApplication::activeWindow());
    if (frame.isNull())
        if (const Window1Api* main = Window1Api::existing())
            frame = main->FrameMargins();
    return frame;
}

void overParent(QWidget* window)
{
    QRect parent;
    QWidget* active = QApplication::activeWindow();
    if (active && active != window)
        parent = active->frameGeometry();
    else if (Window1Api* main = Window1Api::existing())
        parent = main->Bounds();
    // Without an active or main window the rectangle is invalid, and the primary screen's
    // available area becomes the one to centre on.
    QScreen* screen = parent.isValid() ? QGuiApplication::screenAt(parent.center()) : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        parent = screen->availableGeometry();
    }
    const QMargins frame = frameMargins(window);
    // A 400 by 300 window with margins of 8, and 30 on top, gives an outer size of 416 by 338; its
    // content starts 8 right of and 30 below the outer corner.
    QRect outer = QRect(QPoint(), window->size()).marginsAdded(frame);
    outer.moveCenter(parent.center());
    moveContent(window, keptOn(outer, screen->availableGeometry()).marginsRemoved(frame).topLeft());
}

void setStandInFrame(std::optional<QMargins> frame) { g_standInFrame = frame; }

}   // namespace WindowPlacement
