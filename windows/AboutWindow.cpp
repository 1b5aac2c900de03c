#include "windows/AboutWindow.h"
#include "link/Globals.h"
#include "shell/App.h"
#include "windows/IconCanvas.h"
#include "windows/LicenseView.h"
#include "windows/SmallWindowBuilder.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

constexpr QSize kDesignedSize(398, 213);

namespace Id {
enum : int { GroupBox1, StaticText2, Canvas1, StaticText1, PushButton1, PushButton2 };
}

using enum ControlKind;
using namespace RowTable;

// "OK" is the default button: Return presses it. There is no cancel button.
// clang-format off
const ControlRow kControls[] = {
//   id                name            idx  kind         parent        pg  left   top   wid   hgt  text                        tab  locks  flags              sz  cl  align  tooltip
    {Id::GroupBox1,    "GroupBox1",     -1, GroupBox,    nullptr,       0,   20,   20,  358,  141, "",                          0, NoLk,  0,                  0,  0, Dflt,  nullptr},
    {Id::StaticText2,  "StaticText2",   -1, Label,       "GroupBox1",   0,  127,   54,  144,   20, "",                          0, NoLk,  Points,            12,  0, Cntr,  nullptr},
    {Id::Canvas1,      "Canvas1",       -1, Custom,      "GroupBox1",   0,   37,   34,   51,   51, "",                          1, NoLk,  0,                  0,  0, Dflt,  nullptr},
    {Id::StaticText1,  "StaticText1",   -1, Label,       "GroupBox1",   0,  127,   34,  144,   20, "Quorvane WQP640 Utility",   2, NoLk,  0,                  0,  0, Cntr,  nullptr},
    {Id::PushButton1,  "PushButton1",   -1, PushButton,  nullptr,       0,   20,  176,  182,   20, "View License Agreement",    1, NoLk,  0,                  0,  0, Dflt,  nullptr},
    {Id::PushButton2,  "PushButton2",   -1, PushButton,  nullptr,       0,  292,  176,   86,   20, "OK",                        2, NoLk,  PressedByReturn,    0,  0, Dflt,  nullptr},
};
// clang-format on

// The designed width of the name and version labels fits narrower system fonts than ours;
// a text that does not fit widens its label about the same centre instead of being cut.
void widenToFit(ControlBuilder& controls, QLabel* label)
{
    const QRect designed = controls.layout().designedRect(label);
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 6;
    if (needed <= designed.width())
        return;
    const int grow = needed - designed.width();
    controls.redesign(label, QRect(designed.left() - grow / 2, designed.top(), needed, designed.height()));
}

}   // namespace

AboutWindow::AboutWindow() : QDialog(nullptr, titleBarWith(Qt::WindowCloseButtonHint))
{
    SmallWindowBuilder controls(this, {.title = QStringLiteral("About"), .size = kDesignedSize}, kControls,
                                SmallWindowBuilder::programIcon());
    m_groupBox1 = controls.get<QGroupBox>(Id::GroupBox1);
    m_staticText2 = controls.get<QLabel>(Id::StaticText2);
    m_canvas1 = controls.get<IconCanvas>(Id::Canvas1);
    m_staticText1 = controls.get<QLabel>(Id::StaticText1);
    m_pushButton1 = controls.get<QPushButton>(Id::PushButton1);
    m_pushButton2 = controls.get<QPushButton>(Id::PushButton2);
    StaticText2_Open();
    widenToFit(controls, m_staticText1);
    widenToFit(controls, m_staticText2);

    connect(m_pushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
    connect(m_pushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    WindowPlacement::overParent(this);
}

void AboutWindow::StaticText2_Open() { m_staticText2->setText(QStringLiteral("Version ") + App::ShortVersion()); }

void AboutWindow::PushButton1_Action()
{
    Globals::fileToDisplay = QStringLiteral("License.rtf");
    // A viewer that closed itself while opening (document missing) has already told the user;
    // there is nothing to retitle or show then.
    LicenseView* viewer = LicenseView::instance();
    if (!viewer)
        return;
    viewer->setWindowTitle(QStringLiteral("WQP640 Utility License Agreement"));
    SingleWindows::bringToFront(viewer);
}

void AboutWindow::PushButton2_Action() { close(); }

void AboutWindow::reject()
{
    // No cancel button: Escape presses nothing.
}

// A press where no control takes it (the background, the labels, the icon, the frame) is
// accepted, and its release closes the box.
void AboutWindow::mousePressEvent(QMouseEvent* event)
{
    m_pressAccepted = true;
    event->accept();
}

void AboutWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressAccepted)
        return QDialog::mouseReleaseEvent(event);
    m_pressAccepted = false;
    event->accept();
    close();
}

void AboutWindow::closeEvent(QCloseEvent* e)
{
    e->accept();
    forgetOpen(this);
}
