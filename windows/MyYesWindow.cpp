#include "windows/MyYesWindow.h"
#include "link/Window1Api.h"
#include "platformui/Dialogs.h"
#include "windows/IconCanvas.h"
#include "windows/Pictures.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr int kDesignedHeight = 185;
constexpr int kButtonTop = 157;
// The labels' designed places inside the group box (window positions less its corner at 7, 24).
constexpr QRect kQuestion(80 - 7, 39 - 24, 410, 48);
constexpr QRect kDetail(80 - 7, 89 - 24, 410, 48);
constexpr int kGroupHeight = 121;
}

QPointer<MyYesWindow> MyYesWindow::s_instance;

MyYesWindow* MyYesWindow::instance()
{
    if (!s_instance) {
        s_instance = new MyYesWindow();
        s_instance->Event_Open();
        s_instance->show();
    }
    return s_instance;
}

MyYesWindow* MyYesWindow::existing() { return s_instance; }

bool MyYesWindow::Ask(const QString& question, const QString& detail)
{
    MyYesWindow* box = instance();
    box->LabelText()->setText(question);
    box->LabelText2()->setText(detail);
    box->ShowModal();
    return Window1Api::instance().m_MyYesWindowResponse;
}

void MyYesWindow::ShowModal()
{
    FitTexts();
    Platform::runModal(this);
}

void MyYesWindow::FitTexts()
{
    const auto needed = [](const QLabel* label, const QRect& designed) {
        return std::max(designed.height(), label->heightForWidth(designed.width()));
    };
    const int question = needed(m_labelText, kQuestion);
    m_labelText->setGeometry(QRect(kQuestion.topLeft(), QSize(kQuestion.width(), question)));
    const QRect detail(kDetail.left(), kDetail.top() + question - kQuestion.height(), kDetail.width(), needed(m_labelText2, kDetail));
    m_labelText2->setGeometry(detail);
    const int growth = detail.bottom() - kDetail.bottom();
    m_groupBox1->resize(m_groupBox1->width(), kGroupHeight + growth);
    setMinimumHeight(kDesignedHeight + growth);
    if (height() < minimumHeight())
        resize(width(), minimumHeight());
}

MyYesWindow::MyYesWindow()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                           | Qt::CustomizeWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Modal from its first showing, so that ShowModal on the shown box blocks the other windows.
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QString());
    resize(509, kDesignedHeight);
    setMinimumSize(509, kDesignedHeight);

    // Positions inside the group box are its own: the designed window positions less (7, 24).
    m_groupBox1 = new QGroupBox(this);
    m_groupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_groupBox1->setGeometry(7, 24, 495, 121);

    m_labelText2 = new QLabel(m_groupBox1);
    m_labelText2->setObjectName(QStringLiteral("LabelText2"));
    m_labelText2->setGeometry(80 - 7, 89 - 24, 410, 48);
    m_labelText2->setWordWrap(true);
    m_labelText2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelText2->setTextFormat(Qt::PlainText);

    m_labelText = new QLabel(m_groupBox1);
    m_labelText->setObjectName(QStringLiteral("LabelText"));
    m_labelText->setGeometry(80 - 7, 39 - 24, 410, 48);
    m_labelText->setWordWrap(true);
    m_labelText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelText->setTextFormat(Qt::PlainText);
    QFont headline = m_labelText->font();
    headline.setBold(true);
    headline.setPointSize(14);
    m_labelText->setFont(headline);

    m_canvas1 = new IconCanvas(m_groupBox1);
    m_canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_canvas1->setGeometry(14 - 7, 39 - 24, 48, 48);
    m_canvas1->setBackdrop(Pictures::icon48());

    m_yesButton = new QPushButton(QStringLiteral("Yes"), this);
    m_yesButton->setObjectName(QStringLiteral("YesButton"));
    m_yesButton->setGeometry(318, kButtonTop, 80, 20);
    m_yesButton->setAutoDefault(false);
    connect(m_yesButton, &QPushButton::clicked, this, [this] { YesButton_Action(); });

    // "Cancel" is the cancel button (Escape, through reject); no button is the default.
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(410, kButtonTop, 80, 20);
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CancelButton_Action(); });
}

void MyYesWindow::Event_Open() { Window1Api::instance().m_MyYesWindowResponse = false; }

void MyYesWindow::Event_Activate() { m_cancelButton->setFocus(Qt::ActiveWindowFocusReason); }

void MyYesWindow::YesButton_Action()
{
    Window1Api::instance().m_MyYesWindowResponse = true;
    close();
}

void MyYesWindow::CancelButton_Action() { close(); }

void MyYesWindow::reject() { CancelButton_Action(); }

bool MyYesWindow::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        Event_Activate();
    return QDialog::event(e);
}

void MyYesWindow::resizeEvent(QResizeEvent* e)
{
    // The buttons keep their distance to the bottom edge; everything else stays put.
    const int top = height() - (kDesignedHeight - kButtonTop);
    m_yesButton->move(m_yesButton->x(), top);
    m_cancelButton->move(m_cancelButton->x(), top);
    QDialog::resizeEvent(e);
}

void MyYesWindow::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (s_instance == this)
        s_instance = nullptr;
}
