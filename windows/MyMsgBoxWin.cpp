#include "windows/MyMsgBoxWin.h"
#include "windows/IconCanvas.h"
#include "windows/SmallWindowBuilder.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr QSize kDesignedSize(382, 137);

namespace Id {
enum : int { Canvas1, MyMsgBoxText, PushButton1 };
}

using enum ControlKind;
using namespace RowTable;

// The controls keep their places when the box is made larger.
// clang-format off
const ControlRow kControls[] = {
//   id                 name             idx  kind         parent    pg  left   top   wid  hgt  text   tab  locks  flags              sz  cl  align   tooltip
    {Id::Canvas1,       "Canvas1",        -1, Custom,      nullptr,   0,   20,   41,   48,  48, "",     0, NoLk,  0,                  0,  0, Dflt,   nullptr},
    {Id::MyMsgBoxText,  "MyMsgBoxText",   -1, Label,       nullptr,   0,   88,   41,  266,  76, "",     1, NoLk,  MultiLine | Bold,   0,  0, TopLf,  nullptr},
    {Id::PushButton1,   "PushButton1",    -1, PushButton,  nullptr,   0,  274,  105,   80,  20, "OK",   2, NoLk,  0,                  0,  0, Dflt,   nullptr},
};
// clang-format on

}   // namespace

void MyMsgBoxWin::showMessage(const QString& text)
{
    MyMsgBoxWin* box = instance();
    box->MyMsgBoxText()->setText(text);
    SingleWindows::bringToFront(box);
}

MyMsgBoxWin::MyMsgBoxWin() : QDialog(nullptr, titleBarWith(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint))
{
    SmallWindowBuilder controls(
        this, {.title = QString(), .size = kDesignedSize, .sizing = SmallWindowBuilder::Sizing::AtLeast}, kControls,
        SmallWindowBuilder::programIcon());
    m_canvas1 = controls.get<IconCanvas>(Id::Canvas1);
    m_text = controls.get<QLabel>(Id::MyMsgBoxText);
    m_pushButton1 = controls.get<QPushButton>(Id::PushButton1);

    // "OK" is the cancel button: Escape presses it (reject). Return presses nothing.
    connect(m_pushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });
}

void MyMsgBoxWin::PushButton1_Action() { close(); }

void MyMsgBoxWin::reject() { close(); }

void MyMsgBoxWin::closeEvent(QCloseEvent* event)
{
    // Closing discards the box; the next message opens a fresh one.
    event->accept();
    forgetOpen(this);
}
