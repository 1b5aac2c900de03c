#pragma once
// What the FTP engine needs of the program around it beyond QtCore and QtNetwork: the status sink
// a new session reports to, a turn for the program's cooperative threads between reply lines, a
// message box, and the program's time scale for the engine's own time limits. The program
// installs its own environment at start-up (programFtpEnvironment(), ftp/FTPProgram.h). Without
// one, as in a command-line tool built on `ftpcore` alone, a new session reports nothing, nothing
// else runs between reply lines, a message goes to the warning log and time is not scaled.

#include <QString>
#include <QtGlobal>

#include <memory>

class FTPSessionClass;
class FTPStatusSink;

class FTPEnvironment {
public:
    virtual ~FTPEnvironment() = default;

    // The sink of a new session, bound to it (SetStatusReporting).
    virtual std::unique_ptr<FTPStatusSink> NewStatusSink(FTPSessionClass* session);
    // Called between the reply lines of a burst, so that a long one holds up nothing else.
    virtual void LetOthersRun() { }
    // A message the user must acknowledge.
    virtual void ShowMessage(const QString& text);
    // A time limit of the engine's own (not a session setting), in milliseconds, as the program's
    // time scale makes it: tests shorten them this way.
    virtual qint64 ScaledMs(qint64 ms) const { return ms; }

    // The installed environment, or the plain one described above.
    static FTPEnvironment& Current();
    // Installs the environment of every session from now on; it must outlive them.
    static void Install(FTPEnvironment* environment);
};
