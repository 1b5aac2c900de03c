#pragma once
// The tuner's serial line and the activity log: the program's run installs the line and the main
// window installs itself as the log (a test's fixture installs its own). The logic that talks to
// the tuner reaches both here; asking for them never creates a window.

#include <QByteArray>

class SerialPort;

// Where the program's log lines go: the main window's status field, or a test's list.
class ActivityLog {
public:
    virtual ~ActivityLog();
    // Appends Globals::mTIMESTAMP + Globals::m_StatusMsg + line end and shows it.
    virtual void SetStatus() = 0;
};

namespace LinkServices {

// The tuner's serial line; throws std::logic_error when none is installed.
SerialPort& serial();
// nullptr: none. Uninstalling takes away only the line that is installed.
void installSerial(SerialPort* port);
void uninstallSerial(SerialPort* port);

// The activity log, or nullptr: without one, log lines go nowhere.
ActivityLog* log();
void installLog(ActivityLog* log);
void uninstallLog(ActivityLog* log);

// Wake-up handshake on the serial line, then the command; reads no reply.
void Write(const QByteArray& command);

}   // namespace LinkServices
