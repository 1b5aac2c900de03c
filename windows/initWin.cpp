#include "windows/initWin.h"
#include "windows/WindowPlacement.h"

#include <QCloseEvent>
#include <QLabel>

initWin::initWin()
    // A modal panel without a title bar: the user can neither move nor close it.
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("WQP640 Utility"));
    setFixedSize(249, 64);
    setObjectName(QStringLiteral("initWin"));
    // Without a window frame the panel draws its own edge.
    setStyleSheet(QStringLiteral("QDialog#initWin { border: 1px solid palette(dark); }"));

    m_staticText1 = new QLabel(QStringLiteral("Initializing..."), this);
    m_staticText1->setObjectName(QStringLiteral("StaticText1"));
    m_staticText1->setGeometry(10, 15, 219, 29);
    m_staticText1->setAlignment(Qt::AlignCenter);
    m_staticText1->setTextFormat(Qt::PlainText);
    m_staticText1->setTextInteractionFlags(Qt::NoTextInteraction);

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
