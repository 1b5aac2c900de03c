#pragma once
// The program's status sink: every session of this program reports through one (see
// ftp/FTPProgram.h). It writes the activity log and sets the completion and error flags that the
// program's FTP calls wait on.

#include "ftp/FTPStatusSink.h"

class FTPStatusClass : public FTPStatusSink {
public:
    explicit FTPStatusClass(FTPSessionClass* session = nullptr) { Constructor(session); }

    // An operation failed: sets Globals::FTPError and logs the text (verbose only).
    void Error_FTP(const QString& text) override;
    // Transfer progress; this program shows none.
    void Progress_FTP(qint64 bytes) override;
    // An operation succeeded: sets Globals::FTPDone, then logs one line.
    void Successful_FTP(const QString& text) override;
    // A command sent or a reply line received.
    void Response_FTP(const QString& text) override;
    // A byte count as a short text ("512 bytes", "3 KB", "1.5 MB").
    virtual QString FormatBytes(qint64 bytes);
    // The status text of a step.
    void Status_FTP(const QString& text) override;
    // Logged whatever the log level.
    void Notice_FTP(const QString& text) override;
    virtual void Constructor(FTPSessionClass* session) { Session = session; }

    // True for the log-on's "Connecting to <host>. Please be patient, this takes a few seconds."
    static bool IsConnectingMessage(const QString& text);

protected:
    // Refreshes the log's time stamp, then writes the line (dropped when verbose-only and
    // verbose logging is off).
    virtual void Log(const QString& message, bool verboseOnly);
};
