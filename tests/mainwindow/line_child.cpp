// The program's own run, as a child process of tst_window1_line: the simulated tuner (the
// terminal named by WQP_CHILD_PORT) is listed as the system's port "ttySIM0", and the user's
// actions named by WQP_CHILD_SCRIPT are played on the running program:
//   quit-during-startup       Ctrl+Q (the Quit item) while the start-up notice is shown
//   close-during-power-query  a click on Power, then, while its query waits, a close of the
//                             main window
//   quit-key-on-request       Ctrl+Q to the start-up notice (or whatever window is active) as
//                             soon as the line "quit" arrives on standard input, a close of the
//                             main window for the line "close", whatever the program is doing then

#include "app/Program.h"
#include "mainwindow/Window1.h"
#include "platform/SerialPort.h"

#include "windows/initWin.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

Window1* mainWindow() { return dynamic_cast<Window1*>(Window1Api::existing()); }

void quitDuringStartup()
{
    // The start-up's first turn of events comes while the notice is shown.
    QTimer::singleShot(0, [] {
        if (Window1* w = mainWindow(); w && w->mStartup)
            w->FileQuit()->trigger();
    });
}

void closeDuringPowerQuery()
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        Window1* w = mainWindow();
        if (!w || w->mStartup)
            return;
        poll->stop();
        QTimer::singleShot(300, w, [w] {
            std::puts("closing");
            std::fflush(stdout);
            w->close();
        });
        w->cbPower()->click();
    });
    poll->start();
}

void quitKeyOnRequest()
{
    // The key is posted as a window system posts it: it reaches the program whenever the program
    // lets its pending events run.
    std::thread([] {
        for (std::string line; std::getline(std::cin, line);) {
            if (line == "close") {
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        if (Window1* w = mainWindow())
                            w->close();
                    },
                    Qt::QueuedConnection);
            }
            if (line != "quit")
                continue;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    QWidget* target = initWin::existing();
                    if (!target)
                        target = QApplication::activeWindow();
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
                    QCoreApplication::sendEvent(target ? static_cast<QObject*>(target) : qApp, &key);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

}   // namespace

int main(int argc, char** argv)
{
    const QString port = qEnvironmentVariable("WQP_CHILD_PORT");
    SerialPort::setPortListProvider([port] { return QList<SerialPortInfo>{{QStringLiteral("ttySIM0"), port}}; });
    const QByteArray script = qgetenv("WQP_CHILD_SCRIPT");
    return runProgram(argc, argv, [&script] {
        if (script == "quit-during-startup")
            quitDuringStartup();
        else if (script == "close-during-power-query")
            closeDuringPowerQuery();
        else if (script == "quit-key-on-request")
            quitKeyOnRequest();
    });
}
