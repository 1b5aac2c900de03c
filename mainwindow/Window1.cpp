#include "mainwindow/Window1.h"
#include "link/Globals.h"
#include "link/MenuBar1.h"
#include "platform/SerialPort.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>

Window1* Window1::instance()
{
    if (auto* existing = dynamic_cast<Window1*>(Window1Api::existing()))
        return existing;
    auto* window = new Window1;
    return window;
}

void Window1::installFactory()
{
    Window1Api::setFactory([]() -> Window1Api* { return Window1::instance(); });
}

Window1::Window1()
{
    setAttribute(Qt::WA_DeleteOnClose);
    registerInstance(this);
    setWindowTitle(QStringLiteral("Quorvane WQP640 Utility"));
    resize(600, 570);
    MenuBar1::instance()->attachTo(this);
    m_serial1 = new SerialPort(this);
    m_tabPanel = new QTabWidget(this);
    m_statusField = new QPlainTextEdit;
    m_statusField->setReadOnly(true);
    m_tabPanel->addTab(new QWidget, QStringLiteral("Port"));
    m_tabPanel->addTab(m_statusField, QStringLiteral("Firmware"));
    setCentralWidget(m_tabPanel);
}

Window1::~Window1() { unregisterInstance(this); }

SerialPort& Window1::Serial1() { return *m_serial1; }

void Window1::SetStatus()
{
    UpdateTimeStamp();
    m_statusField->moveCursor(QTextCursor::End);
    m_statusField->insertPlainText(Globals::mTIMESTAMP + Globals::m_StatusMsg + QLatin1Char('\n'));
}
