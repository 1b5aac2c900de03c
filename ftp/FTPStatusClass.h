#pragma once
// The object through which an FTP session reports to the rest of the program: commands, reply
// lines, step texts, progress and the ending of every operation. In this program it writes the
// activity log and sets the completion and error flags that the program's FTP calls wait on.

#include <QString>
#include <QtGlobal>

class FTPSessionClass;

class FTPStatusClass {
public:
    explicit FTPStatusClass(FTPSessionClass* session = nullptr) { Constructor(session); }
    virtual ~FTPStatusClass() = default;

    // An operation failed: sets Globals::FTPError and logs the text (verbose only).
    virtual void Error_FTP(const QString& text);
    // Transfer progress; this program shows none.
    virtual void Progress_FTP(qint64 bytes);
    // An operation succeeded: sets Globals::FTPDone, then logs one line.
    virtual void Successful_FTP(const QString& text);
    // A command sent or a reply line received.
    virtual void Response_FTP(const QString& text);
    // A byte count as a short text ("512 bytes", "3 KB", "1.5 MB").
    virtual QString FormatBytes(qint64 bytes);
    // The status text of a step.
    virtual void Status_FTP(const QString& text);
    virtual void Constructor(FTPSessionClass* session) { Session = session; }

    FTPSessionClass* Session = nullptr;   // the reporting session; not owned

    // True for the log-on's "Connecting to <host>. Please be patient, this takes a few seconds."
    static bool IsConnectingMessage(const QString& text);

protected:
    // Refreshes the log's time stamp, then writes the line (dropped when verbose-only and
    // verbose logging is off).
    virtual void Log(const QString& message, bool verboseOnly);
};
