#include "windows/initWin.h"
#include "windows/SmallWindowBuilder.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>

namespace {

constexpr QSize kDesignedSize(249, 64);

namespace Id {
enum : int { StaticText1 };
}

// clang-format off
const ControlRow kControls[] = {
//   id                name            idx  kind                 parent    pg  left  top   wid  hgt  text                tab  locks        flags  sz  cl  align               tooltip
    {Id::StaticText1,  "StaticText1",   -1, ControlKind::Label,  nullptr,   0,  10,  15,  219,  29, "Initializing...",   0, Lock::None,   0,  0,  0, TextAlign::Centre,  nullptr},
};
// clang-format on

}   // namespace

initWin::initWin()
    // A modal panel without a title bar: the user can neither move nor close it.
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("initWin"));
    // Without a window frame the panel draws its own edge.
    setStyleSheet(QStringLiteral("QDialog#initWin { border: 1px solid palette(dark); }"));

    SmallWindowBuilder controls(this, {.title = QStringLiteral("WQP640 Utility"), .size = kDesignedSize, .modal = true},
                                kControls);
    m_staticText1 = controls.get<QLabel>(Id::StaticText1);

    WindowPlacement::overParent(this);
}

void initWin::reject()
{
    // Escape does not close the notice.
}

void initWin::closeEvent(QCloseEvent* e)
{
    // Only the start-up closes the notice.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    e->accept();
    forgetOpen(this);
}
