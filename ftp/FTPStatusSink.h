#pragma once
// What an FTP session reports, and to whom: every command it sends, every reply line, the status
// text of each step, transfer progress and the ending of every operation. The engine knows only
// this interface. The program's sink (FTPStatusClass) turns the reports into activity-log lines and
// sets the flags the program's FTP calls wait on; a tool that runs the client on its own derives
// its own sink from this one. The base reports nothing.

#include <QString>
#include <QtGlobal>

class FTPSessionClass;

class FTPStatusSink {
public:
    explicit FTPStatusSink(FTPSessionClass* session = nullptr) : Session(session) { }
    virtual ~FTPStatusSink() = default;

    // An operation failed.
    virtual void Error_FTP(const QString& text) { Q_UNUSED(text); }
    // Bytes of the current transfer so far.
    virtual void Progress_FTP(qint64 bytes) { Q_UNUSED(bytes); }
    // An operation succeeded with one of the session's success texts.
    virtual void Successful_FTP(const QString& text) { Q_UNUSED(text); }
    // A command sent or a reply line received.
    virtual void Response_FTP(const QString& text) { Q_UNUSED(text); }
    // The status text of a step.
    virtual void Status_FTP(const QString& text) { Q_UNUSED(text); }
    // What the user must see whatever the log level: an entry a tree download left out.
    virtual void Notice_FTP(const QString& text) { Q_UNUSED(text); }

    FTPSessionClass* Session = nullptr;   // the reporting session; not owned
};
