#pragma once
// Where the small windows appear when they open.

class QWidget;

namespace WindowPlacement {

// Centres the window over the window the user works in (the active window, else the main
// window), before it is first shown. A parent that lies off every screen (the main window is
// parked out of sight while it starts) gives way to the primary screen.
void overParent(QWidget* window);

} // namespace WindowPlacement
