#pragma once
// The main window's logic tests run the whole program window against the simulated tuner on a
// pseudo-terminal. The system's port list cannot show pseudo-terminals, so the fixture hands
// the window a port list of its own; the preferences file lives in the test's own folder.

#include "InstalledLine.h"
#include "PtyPeer.h"
#include "TunerSim.h"
#include "WaitUntil.h"
#include "firmware/FTP.h"
#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "link/CommandMacros.h"
#include "link/Globals.h"
#include "link/Operate.h"
#include "link/Progress.h"
#include "mainwindow/Window1.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platform/System.h"
#include "platformui/Application.h"
#include "platformui/Dialogs.h"
#include "shell/EasyPrefs.h"
#include "windows/ProgressWin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include <memory>

struct MainWindowFixture {
    std::unique_ptr<TunerSim> sim;
    std::unique_ptr<InstalledLine> line;   // the tuner's line, as the program owns it
    QStringList messages;                  // plain message boxes shown, in order

    static QString prefsPath()
    {
        return QDir(Platform::preferencesFolder()).filePath(QStringLiteral("WQP640UtilPrefs"));
    }

    // Writes a preferences file holding exactly these pairs (or removes it for an empty list).
    static void writePrefs(const QList<QPair<QString, QString>>& pairs)
    {
        QFile::remove(prefsPath());
        if (pairs.isEmpty())
            return;
        QFile f(prefsPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (const auto& [name, value] : pairs)
            f.write((name + QLatin1Char('\n') + value + QLatin1Char('\n')).toUtf8());
    }

    // The pairs of the preferences file in file order.
    static QList<QPair<QString, QString>> readPrefs()
    {
        QList<QPair<QString, QString>> pairs;
        QFile f(prefsPath());
        if (!f.open(QIODevice::ReadOnly))
            return pairs;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < lines.size(); i += 2)
            pairs.append({lines[i], lines[i + 1]});
        return pairs;
    }

    static QString pref(const QString& name)
    {
        for (const auto& [n, v] : readPrefs()) {
            if (n == name)
                return v;
        }
        return QStringLiteral("<absent>");
    }

    // The system's port list as the window will see it.
    static void setPorts(const QList<SerialPortInfo>& ports)
    {
        SerialPort::setPortListProvider([ports] { return ports; });
    }

    // Fresh shared state, no main window, message boxes answered at once and recorded.
    void reset()
    {
        closeWindows();
        line = std::make_unique<InstalledLine>();
        Platform::setTimeScale(1);
        Globals::ResetToDefaults();
        Operate::ResetToDefaults();
        CommandMacros::store().reset();
        messages.clear();
        Platform::Responder responder;
        responder.message = [this](const Platform::MessageRequest& r) {
            messages << r.message;
            return 0;
        };
        responder.file = [](const Platform::FileRequest&) { return QString(); };
        responder.modal = [](QDialog*) { return 0; };
        Platform::setResponder(responder);
        // An error escaping a handler fails the case: among them an exchange started inside
        // another exchange's wait.
        Platform::setUnhandledErrorSink([](const QString& what) {
            QTest::qFail(qPrintable(QStringLiteral("unhandled error: ") + what), __FILE__, __LINE__);
        });
        setPorts({});
        writePrefs({});
        // An update run started by a test never reaches the maker's real server.
        FTPSessionClass::SetDefaultServerAddress(QStringLiteral("127.0.0.1"));
        FTP::CommandPort = 1;
        FTPEnvironment::Install(&programFtpEnvironment());
        installProgress(&ProgressWin::report());
    }

    // A simulated tuner, listed as port "ttySIM0" behind another port.
    bool startTuner(const std::function<void(TunerState&)>& configure = {})
    {
        sim = std::make_unique<TunerSim>();
        if (configure)
            sim->withState(configure);
        if (!sim->start())
            return false;
        setPorts({{QStringLiteral("ttyS0"), QStringLiteral("/dev/null-no-such-port")},
                  {QStringLiteral("ttySIM0"), sim->slavePath()}});
        return true;
    }

    // Closes and discards every main window and every other window of ours.
    static void closeWindows()
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows.append(w);
        for (const QPointer<QWidget>& w : windows) {
            if (w && w->isVisible() && !qobject_cast<Window1*>(w))
                w->close();
        }
        for (const QPointer<QWidget>& w : windows) {
            if (auto* main = qobject_cast<Window1*>(w.data())) {
                main->close();
                delete main;
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Platform::resetQuitForTests();   // closing the main window quits the program
    }

    void finish()
    {
        closeWindows();
        line.reset();
        sim.reset();
        SerialPort::setPortListProvider({});
        Platform::setResponder({});
        Platform::setUnhandledErrorSink({});
        Platform::setTimeScale(1);
    }

    // How many commands the tuner understood since its log was last cleared.
    int commandCount() { return sim ? int(sim->commands().size()) : 0; }
};
