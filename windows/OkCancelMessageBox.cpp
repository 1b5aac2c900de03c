#include "windows/OkCancelMessageBox.h"
#include "link/Window1Api.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/Dialogs.h"
#include "windows/IconCanvas.h"
#include "windows/Pictures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kEepromRewriteMs = 3000;   // the tuner rewrites its EEPROM after the reset command
}

QPointer<OkCancelMessageBox> OkCancelMessageBox::s_instance;

OkCancelMessageBox* OkCancelMessageBox::instance()
{
    if (!s_instance) {
        s_instance = new OkCancelMessageBox();
        s_instance->show();
    }
    return s_instance;
}

OkCancelMessageBox* OkCancelMessageBox::existing() { return s_instance; }

void OkCancelMessageBox::ShowModal() { Platform::runModal(this); }

OkCancelMessageBox::OkCancelMessageBox()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Reset to Factory Defaults"));
    setFixedSize(354, 174);

    m_canvas1 = new IconCanvas(this);
    m_canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_canvas1->setGeometry(13, 14, 48, 48);
    m_canvas1->setBackdrop(Pictures::icon48());

    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(73, 14, 261, 108);
    m_label1->setWordWrap(true);
    m_label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setText(QStringLiteral(
        "Click OK to erase all memories and reset to factory default configuration.\n\n"
        "Reset to Factory Defaults is not reversible. Consider saving this configuration."));

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setGeometry(162, 134, 80, 20);
    m_okButton->setAutoDefault(false);
    connect(m_okButton, &QPushButton::clicked, this, [this] { OKButton_Action(); });

    // "Cancel" is the cancel button (Escape, through reject); no button is the default.
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(254, 134, 80, 20);
    m_cancelButton->setAutoDefault(false);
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
            Window1Api& main = Window1Api::instance();
            main.Serial1().Flush();
            main.Write(QByteArrayLiteral("EEINIT;"));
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
    if (s_instance == this)
        s_instance = nullptr;
}
