#include "windows/MyMsgBoxWin.h"
#include "windows/IconCanvas.h"
#include "windows/Pictures.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

void MyMsgBoxWin::showMessage(const QString& text)
{
    MyMsgBoxWin* box = instance();
    box->MyMsgBoxText()->setText(text);
    SingleWindows::bringToFront(box);
}

MyMsgBoxWin::MyMsgBoxWin()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                           | Qt::CustomizeWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    resize(382, 137);
    setMinimumSize(382, 137);

    m_canvas1 = new IconCanvas(this);
    m_canvas1->setObjectName(QStringLiteral("Canvas1"));
    m_canvas1->setGeometry(20, 41, 48, 48);
    m_canvas1->setBackdrop(Pictures::icon48());

    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("MyMsgBoxText"));
    m_text->setGeometry(88, 41, 266, 76);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);

    // "OK" is the cancel button: Escape presses it (reject). Return presses nothing.
    m_pushButton1 = new QPushButton(QStringLiteral("OK"), this);
    m_pushButton1->setObjectName(QStringLiteral("PushButton1"));
    m_pushButton1->setGeometry(274, 105, 80, 20);
    m_pushButton1->setAutoDefault(false);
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
