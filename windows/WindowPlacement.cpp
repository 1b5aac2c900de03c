#include "windows/WindowPlacement.h"
#include "link/Window1Api.h"

#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace WindowPlacement {

void overParent(QWidget* window)
{
    QRect parent;
    QWidget* active = QApplication::activeWindow();
    if (active && active != window)
        parent = active->frameGeometry();
    else if (Window1Api* main = Window1Api::existing())
        parent = main->Bounds();
    if (!parent.isValid() || !QGuiApplication::screenAt(parent.center())) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        parent = screen->availableGeometry();
    }
    const QSize size = window->size();
    window->move(parent.center().x() - size.width() / 2, parent.center().y() - size.height() / 2);
}

} // namespace WindowPlacement
