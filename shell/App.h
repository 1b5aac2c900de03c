#pragma once
// The application object: owns the menu bar, runs the open handler, and offers the event,
// sleep and version services that the program's waits use.

#include "platformui/Application.h"

#include <QFileInfo>
#include <QString>
#include <functional>

class MenuBar1;

class App : public Platform::Application {
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // The application object (nullptr before it exists).
    static App* instance();

    // Pending events once (-1) or for ms milliseconds.
    static void DoEvents(int ms = -1);
    static void SleepCurrentThread(int ms);

    static QString ShortVersion();
    static QFileInfo ExecutableFile();

    // Quit when the last window closes.
    void setAutoQuit(bool on);
    bool AutoQuit() const;

    MenuBar1* MenuBar() const { return m_menuBar; }

    // The application's open handler, run once when the event loop starts. The help
    // subsystem installs it; until then it only sets the help folder.
    static void setOpenHandler(std::function<void()> handler);
    void Event_Open();

    // The help folder: "Help" inside "Resources" of the executable's grandparent folder.
    static QString helpFolderPath();

private:
    MenuBar1* m_menuBar = nullptr;
};
