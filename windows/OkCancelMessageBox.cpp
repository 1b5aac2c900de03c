#include "windows/OkCancelMessageBox.h"
#include "link/LinkServices.h"
#include "link/Window1Api.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/Dialogs.h"
#include "windows/IconCanvas.h"
#include "windows/SmallWindowBuilder.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kEepromRewriteMs = 3000;   // the tuner rewrites its EEPROM after the reset command
constexpr QSize kDesignedSize(354, 174);

namespace Id {
enum : int { Canvas1, Label1, OKButton, CancelButton };
}

using enum ControlKind;
using namespace RowTable;

constexpr const char* kWarning = "Click OK to erase all memories and reset to factory default configuration.\n\n"
                                 "Reset to Factory Defaults is not reversible. Consider saving this configuration.";

// clang-format off
const ControlRow kControls[] = {
//   id                 name             idx  kind         parent    pg  left   top   wid   hgt  text       tab  locks  flags       sz  cl  align   tooltip
    {Id::Canvas1,       "Canvas1",        -1, Custom,      nullptr,   0,   13,   14,   48,   48, "",         0, NoLk,  0,           0,  0, Dflt,   nullptr},
    {Id::Label1,        "Label1",         -1, Label,       nullptr,   0,   73,   14,  261,  108, kWarning,   1, NoLk,  MultiLine,   0,  0, TopLf,  nullptr},
    {Id::OKButton,      "OKButton",       -1, PushButton,  nullptr,   0,  162,  134,   80,   20, "OK",       2, NoLk,  0,           0,  0, Dflt,   nullptr},
    {Id::CancelButton,  "CancelButton",   -1, PushButton,  nullptr,   0,  254,  134,   80,   20, "Cancel",   3, NoLk,  0,           0,  0, Dflt,   nullptr},
};
// clang-format on

}   // namespace

void OkCancelMessageBox::ShowModal() { Platform::runModal(this); }

OkCancelMessageBox::OkCancelMessageBox() : QDialog(nullptr, titleBarWith(Qt::WindowCloseButtonHint))
{
    SmallWindowBuilder controls(
        this, {.title = QStringLiteral("Reset to Factory Defaults"), .size = kDesignedSize, .modal = true}, kControls,
        SmallWindowBuilder::programIcon());
    m_canvas1 = controls.get<IconCanvas>(Id::Canvas1);
    m_label1 = controls.get<QLabel>(Id::Label1);
    m_okButton = controls.get<QPushButton>(Id::OKButton);
    m_cancelButton = controls.get<QPushButton>(Id::CancelButton);

    connect(m_okButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    // "Cancel" is the cancel button (Escape, through reject); no button is the default.
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

void OkCancelMessageBox::OKButton_Action()
{
    // Once the line is free (at once, normally); a window cancelled before then resets nothing.
    ExchangeLock::line().whenFree(this, QStringLiteral("OKButton"), [this] {
        // One reset per window: a press that waited in the queue while the tuner was resetting
        // reaches the button only after the window has closed, and must not reset it again.
        if (m_resetSent)
            return;
        m_resetSent = true;
        {
            // The tuner rewrites its EEPROM now; the window stays up meanwhile, nothing else runs
            // on this thread and nothing else talks to the tuner.
            ExchangeGuard line;
            LinkServices::serial().Flush();
            LinkServices::Write(QByteArrayLiteral("EEINIT;"));
            Platform::SleepCurrentThread(kEepromRewriteMs);
        }
        close();
    });
}

void OkCancelMessageBox::CancelButton_Action() { close(); }

void OkCancelMessageBox::reject() { CancelButton_Action(); }

void OkCancelMessageBox::Event_Activate() { m_cancelButton->setFocus(Qt::ActiveWindowFocusReason); }

bool OkCancelMessageBox::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Event_Activate();
    return QDialog::event(e);
}

void OkCancelMessageBox::closeEvent(QCloseEvent* e)
{
    e->accept();
    forgetOpen(this);
}
