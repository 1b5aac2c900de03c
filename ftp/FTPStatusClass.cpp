/*
 * Turns the reports of an FTP session into activity-log lines and into the global flags FTPDone
 * and FTPError. Each report that writes a line goes through Log, whose second argument marks it as
 * verbose-only, so the methods differ mainly in which texts they let through at the normal log
 * level. Success and error texts set their flag before they are logged.
 */
#include "ftp/FTPStatusClass.h"

#include "ftp/FTPSessionClass.h"

#include "link/Globals.h"

namespace {

bool sameNoCase(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}   // namespace

bool FTPStatusClass::IsConnectingMessage(const QString& text)
{
    return text.startsWith(QLatin1String("Connecting to "))
           && text.endsWith(QLatin1String(". Please be patient, this takes a few seconds."));
}

void FTPStatusClass::Log(const QString& message, bool verboseOnly)
{
    Globals::UpdateTimeStamp();
    Globals::SetStatusText(message, verboseOnly);
}

void FTPStatusClass::Error_FTP(const QString& text)
{
    Globals::FTPError = true;
    Log(text, true);
}

void FTPStatusClass::Progress_FTP(qint64) { }

void FTPStatusClass::Successful_FTP(const QString& text)
{
    // Set before the text is looked at, so a success text that ends up as a verbose-only line
    // counts as done too.
    Globals::FTPDone = true;
    if (sameNoCase(text, "File Transfer Complete."))
        Log(QStringLiteral("Copied \"") + Globals::FTPFile + QStringLiteral("\" from Quorvane"), false);
    else if (sameNoCase(text, "Connected to Quorvane server."))
        Log(text, false);
    else if (sameNoCase(text, "Logoff Complete."))
        Log(QStringLiteral("Ready"), false);
    else if (FTPSessionClass::IsSkippingEnding(text))
        Log(text, false);   // the user learns that the tree arrived incomplete
    else
        Log(text, true);
}

void FTPStatusClass::Response_FTP(const QString& text)
{
    if (text.isEmpty())
        return;
    if (text.left(4).compare(QLatin1String("RETR"), Qt::CaseInsensitive) == 0 && !Globals::mRETR) {
        // Set first: the log writer lets events run, and a later report must not announce again.
        Globals::mRETR = true;
        Log(QStringLiteral("Copying files to \"") + Globals::m_FolderPath + QLatin1Char('"'), false);
    }
    Log(text, true);   // the command itself too, like every other one
}

QString FTPStatusClass::FormatBytes(qint64 bytes)
{
    // Both limits are strict: 1572864 gives "1.5 MB", 1048576 falls through to "1024 KB", and 1024
    // stays "1024 bytes".
    if (bytes > 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (bytes > 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 0) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

// The connecting text is the one status line shown at the normal log level.
void FTPStatusClass::Status_FTP(const QString& text) { Log(text, !IsConnectingMessage(text)); }

void FTPStatusClass::Notice_FTP(const QString& text) { Log(text, false); }
