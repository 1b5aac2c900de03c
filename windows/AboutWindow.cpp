#include "windows/AboutWindow.h"
#include "link/Globals.h"
#include "shell/App.h"
#include "windows/IconCanvas.h"
#include "windows/LicenseView.h"
#include "windows/Pictures.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

QPointer<AboutWindow> AboutWindow::s_instance;

namespace {
// The designed width of the name and version labels fits narrower system fonts than ours;
// a text that does not fit widens its label about the same centre instead of being cut.
void widenToFit(QLabel* label)
{
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 6;
    if (needed <= label->width())
        return;
    const int grow = needed - label->width();
    label->setGeometry(label->x() - grow / 2, label->y(), needed, label->height());
}
} // namespace

AboutWindow* AboutWindow::instance()
{
    if (!s_instance) {
        s_instance = new AboutWindow();
        s_instance->show();
    }
    return s_instance;
}

AboutWindow* AboutWindow::existing() { return s_instance; }

AboutWindow::AboutWindow()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(398, 213);

    // Positions inside the group box are its own: the designed window positions less (20, 20).
    m_groupBox1 = new QGroupBox(this);
    m_groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox1->setGeometry(20, 20, 358, 141);

    m_staticText2 = new QLabel(m_groupBox1);
    m_staticText2->setObjectName(QStringLiteral("StaticText2"));
    m_staticText2->setGeometry(127 - 20, 54 - 20, 144, 20);
    m_staticText2->setAlignment(Qt::AlignCenter);
    m_staticText2->setTextFormat(Qt::PlainText);
    QFont twelve = m_staticText2->font();
    twelve.setPointSize(12);
    m_staticText2->setFont(twelve);
    StaticText2_Open();

    m_canvas1 = new IconCanvas(m_groupBox1);
    m_canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_canvas1->setGeometry(37 - 20, 34 - 20, 51, 51);
    m_canvas1->setBackdrop(Pictures::icon48());

    m_staticText1 = new QLabel(QStringLiteral("Quorvane WQP640 Utility"), m_groupBox1);
    m_staticText1->setObjectName(QStringLiteral("StaticText1"));
    m_staticText1->setGeometry(127 - 20, 34 - 20, 144, 20);
    m_staticText1->setAlignment(Qt::AlignCenter);
    m_staticText1->setTextFormat(Qt::PlainText);
    widenToFit(m_staticText1);

    m_pushButton1 = new QPushButton(QStringLiteral("View License Agreement"), this);
    m_pushButton1->setObjectName(QStringLiteral("PushButton1"));
    m_pushButton1->setGeometry(20, 176, 182, 20);
    m_pushButton1->setAutoDefault(false);
    connect(m_pushButton1, &QPushButton::clicked, this, [this] { PushButton1_Action(); });

    // "OK" is the default button: Return presses it. There is no cancel button.
    m_pushButton2 = new QPushButton(QStringLiteral("OK"), this);
    m_pushButton2->setObjectName(QStringLiteral("PushButton2"));
    m_pushButton2->setGeometry(292, 176, 86, 20);
    m_pushButton2->setAutoDefault(false);
    m_pushButton2->setDefault(true);
    connect(m_pushButton2, &QPushButton::clicked, this, [this] { PushButton2_Action(); });

    WindowPlacement::overParent(this);
}

void AboutWindow::StaticText2_Open()
{
    m_staticText2->setText(QStringLiteral("Version ") + App::ShortVersion());
    widenToFit(m_staticText2);
}

void AboutWindow::PushButton1_Action()
{
    Globals::fileToDisplay = QStringLiteral("License.rtf");
    // A viewer that closed itself while opening (document missing) has already told the user;
    // there is nothing to retitle or show then.
    LicenseView* viewer = LicenseView::instance();
    if (!viewer)
        return;
    viewer->setWindowTitle(QStringLiteral("WQP640 Utility License Agreement"));
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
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
    if (s_instance == this)
        s_instance = nullptr;
}
