#pragma once
// The tuner's serial line as the program's run owns and installs it (app/Program.cpp), for tests
// that make the main window themselves.

#include "link/LinkServices.h"
#include "platform/SerialPort.h"

struct InstalledLine {
    SerialPort port;
    InstalledLine() { LinkServices::installSerial(&port); }
    ~InstalledLine()
    {
        LinkServices::uninstallSerial(&port);
        port.Close();
    }
};
