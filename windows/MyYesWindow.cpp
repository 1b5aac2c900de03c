/*
 * Asks a yes/no question in a modal box and hands the answer back through a global flag. Ask gets
 * the box from instance(), sets both texts and calls ShowModal, which fits the layout to the texts
 * and then blocks until the box closes. Opening clears the flag and only the "Yes" button sets it
 * here, so "Cancel", Escape and the close box leave it false.
 */
#include "windows/MyYesWindow.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platformui/Dialogs.h"
#include "windows/IconCanvas.h"
#include "windows/SmallWindowBuilder.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr QSize kDesignedSize(509, 185);

namespace Id {
enum : int { GroupBox1, LabelText2, LabelText, Canvas1, YesButton, CancelButton };
}

using enum ControlKind;
using namespace RowTable;

// The buttons keep their distance to the bottom edge; everything else stays put.
// clang-format off
const ControlRow kControls[] = {
//   id                 name             idx  kind         parent        pg  left   top   wid   hgt  text       tab  locks    flags                        sz  cl  align   tooltip
    {Id::GroupBox1,     "GroupBox1",      -1, GroupBox,    nullptr,       0,    7,   24,  495,  121, "",         0, NoLk,    0,                            0,  0, Dflt,   nullptr},
    {Id::LabelText2,    "LabelText2",     -1, Label,       "GroupBox1",   0,   80,   89,  410,   48, "",         0, NoLk,    MultiLine,                    0,  0, TopLf,  nullptr},
    {Id::LabelText,     "LabelText",      -1, Label,       "GroupBox1",   0,   80,   39,  410,   48, "",         1, NoLk,    MultiLine | Bold | Points,   14,  0, TopLf,  nullptr},
    {Id::Canvas1,       "Canvas1",        -1, Custom,      "GroupBox1",   0,   14,   39,   48,   48, "",         2, NoLk,    0,                            0,  0, Dflt,   nullptr},
    {Id::YesButton,     "YesButton",      -1, PushButton,  nullptr,       0,  318,  157,   80,   20, "Yes",      1, Bottom,  0,                            0,  0, Dflt,   nullptr},
    {Id::CancelButton,  "CancelButton",   -1, PushButton,  nullptr,       0,  410,  157,   80,   20, "Cancel",   2, Bottom,  0,                            0,  0, Dflt,   nullptr},
};
// clang-format on

const ControlRow& rowOf(int id)
{
    // The result is dereferenced unchecked, so id must be one that has a row in kControls.
    return *std::find_if(std::begin(kControls), std::end(kControls),
                         [id](const ControlRow& row) { return row.id == id; });
}

}   // namespace

MyYesWindow* MyYesWindow::openNew(MyYesWindow* box)
{
    // Clears the answer before the box is visible, so that a "yes" left from an earlier question
    // cannot count for this one.
    box->Event_Open();
    box->show();
    return box;
}

bool MyYesWindow::Ask(const QString& question, const QString& detail)
{
    MyYesWindow* box = instance();
    box->LabelText()->setText(question);
    box->LabelText2()->setText(detail);
    box->ShowModal();
    // Read from the global, not from the box, which has been discarded by the time ShowModal
    // returns.
    return Globals::m_MyYesWindowResponse;
}

void MyYesWindow::ShowModal()
{
    FitTexts();
    Platform::runModal(this);
}

void MyYesWindow::FitTexts()
{
    // The designed height is the lower limit: in a label designed 48 high, a text needing 20 keeps
    // 48 and one needing 70 gets 70.
    const auto needed = [](const QLabel* label, const QRect& designed) {
        return std::max(designed.height(), label->heightForWidth(designed.width()));
    };
    // Measuring starts from the table's rectangles, not the current ones, so fitting an already
    // fitted box does not add the growth twice.
    const QRect designedQuestion = rowOf(Id::LabelText).designedRect();
    const QRect designedDetail = rowOf(Id::LabelText2).designedRect();
    const int question = needed(m_labelText, designedQuestion);
    m_layout->setDesignedRect(m_labelText,
                              QRect(designedQuestion.topLeft(), QSize(designedQuestion.width(), question)));
    // The detail moves down by what the question gained, which keeps the gap between them: with a
    // question of 70 instead of 48, its top goes from 89 to 111.
    const QRect detail(designedDetail.left(), designedDetail.top() + question - designedQuestion.height(),
                       designedDetail.width(), needed(m_labelText2, designedDetail));
    m_layout->setDesignedRect(m_labelText2, detail);
    // Sums the extra height of both labels and is never negative. A question of 70 and a detail of
    // 60 give 22 + 12 = 34, so the group box grows from 121 to 155 and the minimum height from 185
    // to 219.
    const int growth = detail.bottom() - designedDetail.bottom();
    m_layout->setDesignedRect(m_groupBox1, rowOf(Id::GroupBox1).designedRect().adjusted(0, 0, 0, growth));
    setMinimumHeight(kDesignedSize.height() + growth);
    // Only enlarges: a box that is already taller keeps its height.
    if (height() < minimumHeight())
        resize(width(), minimumHeight());
    // Comes last, once the rectangles and the window height are settled, because the buttons are
    // placed by their distance to the bottom edge.
    m_layout->apply();
}

MyYesWindow::MyYesWindow() : QDialog(nullptr, titleBarWith(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint))
{
    // Modal from its first showing, so that ShowModal on the shown box blocks the other windows.
    SmallWindowBuilder controls(
        this, {.title = QString(), .size = kDesignedSize, .sizing = SmallWindowBuilder::Sizing::AtLeast, .modal = true},
        kControls, SmallWindowBuilder::programIcon());
    // Kept for FitTexts, which runs after the local builder is gone; the layout therefore has to
    // outlive the builder.
    m_layout = &controls.layout();
    m_groupBox1 = controls.get<QGroupBox>(Id::GroupBox1);
    m_labelText2 = controls.get<QLabel>(Id::LabelText2);
    m_labelText = controls.get<QLabel>(Id::LabelText);
    m_canvas1 = controls.get<IconCanvas>(Id::Canvas1);
    m_yesButton = controls.get<QPushButton>(Id::YesButton);
    m_cancelButton = controls.get<QPushButton>(Id::CancelButton);

    connect(m_yesButton, &QPushButton::clicked, this, [this] { YesButton_Action(); });
    // "Cancel" is the cancel button (Escape, through reject); no button is the default.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

void MyYesWindow::Event_Open() { Globals::m_MyYesWindowResponse = false; }

// Runs at each activation, so Space answers "Cancel" unless the user moves the focus, and
// switching away and back returns the focus here.
void MyYesWindow::Event_Activate() { m_cancelButton->setFocus(Qt::ActiveWindowFocusReason); }

void MyYesWindow::YesButton_Action()
{
    // Must be set before close(), which ends the modal run and lets Ask read the answer.
    Globals::m_MyYesWindowResponse = true;
    close();
}

void MyYesWindow::CancelButton_Action() { close(); }

// Goes through close() so that Escape also reaches closeEvent, where the box gives up its place as
// the open one.
void MyYesWindow::reject() { CancelButton_Action(); }

bool MyYesWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Event_Activate();
    return QDialog::event(e);
}

void MyYesWindow::closeEvent(QCloseEvent* e)
{
    e->accept();
    forgetOpen(this);
}
