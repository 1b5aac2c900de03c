#pragma once
// Where windows appear when they open, and how they are kept on a screen.
//
// A window's outer rectangle is its frame (title bar and borders, drawn by the window manager)
// around what the program draws. The frame's size is known only once the window manager has
// framed the window; before that, another framed window of the program tells what to expect.
//
// Windows are placed by their content, never by their frame: QWidget::move on a window places
// its frame as far as the program knows the frame at that moment, which is no frame until the
// window manager has framed the window and its real frame after, so the same call lands a
// frame's width apart depending on which came first. A content position the window manager
// keeps as asked, framed or not.

#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

namespace WindowPlacement {

// Puts the window's content with its top-left corner at the point, on the screen; the frame goes
// around it. Windows placed by a point go through here; those placed by a rectangle use
// QWidget::setGeometry, which places the content in the same way.
void moveContent(QWidget* window, const QPoint& topLeft);

// The outer rectangle moved (never resized) onto the available area: back from the right and
// bottom edges, then from the left and top ones, so that a window larger than the area keeps
// its title bar and its top-left corner on it.
QRect keptOn(const QRect& outer, const QRect& available);

// A window's wanted client rectangle moved (never resized) so that all of it, frame included,
// lies on the screen of the owner rectangle (the primary screen when the owner is on none).
QRect keptOnScreenOf(const QRect& window, const QRect& owner, const QMargins& frame);

// The window's own frame: none until it is shown and framed.
QMargins ownFrame(const QWidget* window);

// The frame around the window: its own once it is framed, else that of another framed window of
// the program (the active one, else the main window), else none.
QMargins frameMargins(const QWidget* window);

// Centres the window over the window the user works in (the active window, else the main
// window), before it is first shown, and keeps all of it, frame included, on that window's
// screen. A parent that lies off every screen (the main window is parked out of sight while it
// starts) gives way to the primary screen.
void overParent(QWidget* window);

// Tests run without a window manager; they stand one in with the frame it would put around every
// shown window. No frame: the real frames again.
void setStandInFrame(std::optional<QMargins> frame);

}   // namespace WindowPlacement
