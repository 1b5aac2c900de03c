#include "windows/LicenseView.h"
#include "link/Globals.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"
#include "windows/ProgressWheel.h"
#include "windows/RtfReader.h"
#include "windows/SmallWindowBuilder.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr QSize kDesignedSize(765, 503);

namespace Id {
enum : int { TextArea1, ProgressWheel1, PushButton1 };
}

using enum ControlKind;
using namespace RowTable;

// The text area keeps its distance to all four edges, "Close" to the right and bottom edges;
// the wheel sits on the text area, centred on it, and stays where it is on it.
// clang-format off
const ControlRow kControls[] = {
//   id                   name               idx  kind         parent        pg  left   top   wid   hgt  text      tab  locks  flags                                     sz  cl  align  tooltip
    {Id::TextArea1,       "TextArea1",        -1, TextArea,    nullptr,       0,   13,   14,  739,  438, "",        0, All,   ReadOnly | VScrollBar | PlatformColours,   0,  0, Dflt,  nullptr},
    {Id::ProgressWheel1,  "ProgressWheel1",   -1, Custom,      "TextArea1",   0,  366,  217,   32,   32, "",        0, NoLk,  0,                                         0,  0, Dflt,  nullptr},
    {Id::PushButton1,     "PushButton1",      -1, PushButton,  nullptr,       0,  654,  466,   80,   20, "Close",   1, RB,    0,                                         0,  0, Dflt,  nullptr},
};
// clang-format on

}   // namespace

LicenseView* LicenseView::openNew(LicenseView* viewer)
{
    viewer->show();
    viewer->Event_Open();   // may close the viewer again, which makes it no longer the open one
    return existing();
}

LicenseView::LicenseView()
    : QDialog(nullptr,
              titleBarWith(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
{
    SmallWindowBuilder controls(this, {.title = QString(), .size = kDesignedSize}, kControls,
                                ControlBuilder::customRowsAs<ProgressWheel>());
    m_textArea1 = controls.get<QTextEdit>(Id::TextArea1);
    m_progressWheel1 = controls.get<ProgressWheel>(Id::ProgressWheel1);
    m_pushButton1 = controls.get<QPushButton>(Id::PushButton1);

    // Black text on white in every state.
    QPalette palette = m_textArea1->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_textArea1->setPalette(palette);

    connect(m_pushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    WindowPlacement::overParent(this);
}

void LicenseView::Event_Open()
{
    m_progressWheel1->setVisible(true);
    Platform::DoEvents();
    setWindowTitle(QStringLiteral("WQP640 License Agreement"));

    const QString name = Globals::fileToDisplay;
    QString path;
    if (Globals::appHelpFolder && !name.isEmpty())
        path = Globals::appHelpFolder->filePath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Platform::MsgBox(QStringLiteral("ERROR: File not found! (") + name + QLatin1Char(')'));
        close();
        return;
    }

    QFile file(path);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    RtfReader::read(contents, m_textArea1->document());
    // Loading pushes the area's insertion point to the end of the text; put it back at the top,
    // where the view is, so that the keys that move through the text start from there.
    m_textArea1->moveCursor(QTextCursor::Start);
    m_progressWheel1->setVisible(false);
    m_textArea1->viewport()->repaint();
}

void LicenseView::PushButton1_Action() { close(); }

void LicenseView::reject() { PushButton1_Action(); }

void LicenseView::closeEvent(QCloseEvent* e)
{
    e->accept();
    forgetOpen(this);
}
