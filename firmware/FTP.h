#pragma once
// The update run's FTP calls: one session with the maker's firmware server, driven through
// blocking calls that let events run while they wait, and the choice, fetch and check of the
// newest firmware file the server offers.
//
// Each call starts one operation of the session and returns once that session has reported the
// operation's ending (the log-off excepted, which is only started). An ending counts only for the
// session that reported it: a session the module has replaced is closed and reports nothing more.
//
// A firmware file from the server never lands in the firmware folder unchecked: it is fetched
// into a hidden staging folder inside the firmware folder, checked as a whole image, and only
// then moved over its final name. A file that fails the check is deleted from the staging folder;
// the firmware folder keeps what it had.

#include <QPointer>
#include <QString>
#include <QStringList>

class FTPSessionClass;

namespace FTP {

// ---- Settings ------------------------------------------------------------------------------------
// The server address and the anonymous password are FTPSessionClass's program-wide settings
// (DefaultServerAddress, DefaultAnonymousPassword); the user is "anonymous".
inline constexpr char UserID[] = "anonymous";
// Port of the server's control connection (21; tests point it at their own server).
extern qint64 CommandPort;
// Inactivity limit of every operation, in seconds.
inline constexpr qint64 TimeoutSeconds = 60;

// ---- Module state ----------------------------------------------------------------------------------
// The one session the calls work on; set by FTPLogon.
extern QPointer<FTPSessionClass> Session;
// The trimmed name of the newer firmware file chosen last on the server.
extern QString strFileName;

// ---- Blocking calls ------------------------------------------------------------------------------
// A call other than FTPLogon made before the first FTPLogon throws std::logic_error.

// Closes the previous session and logs on with a new one; true when the log-on succeeded.
bool FTPLogon();
// "CWD " + path; true when the server changed to it.
bool FTPChangeDir(const QString& path);
// The names in the current remote directory ("NLST"), one a line ("\n"), or "ERROR".
QString FTPGetDirectory();
// Fetches the remote file into the session's local folder; true when it arrived.
bool FTPGetFile(const QString& name);
// Starts the log-off and returns at once. When the connection is gone already, the log-off is
// complete at once.
void FTPLogoff();
// Logs, whatever the log level, that the file name did not arrive and why: the session's
// reason for the last call that failed.
void ReportFailedFetch(const QString& name);

// ---- The newest firmware on the server -------------------------------------------------------------
// Whether a listed name is a firmware file name: the prefix and the extension (any case) around
// a version text, and nothing that could leave the folder.
bool IsFirmwareName(const QString& name, const QString& prefix, const QString& extension);
// Picks the listed firmware file with the highest version; when it is newer than the newest
// local one, raises count and fetches it into the staging folder. True when it arrived there.
bool FTPGetNewVersion(const QStringList& names, const QString& prefix, const QString& extension, qint64& count);
// Checks the fetched file strFileName as a whole image; a good one takes its place in the
// firmware folder, a bad one is deleted. True when it passed and is in place.
bool FTPHexVerify();
// Fetch and check, up to three tries in all. True when a newer firmware file arrived, passed its
// check and is in place in the firmware folder.
bool FTPGetNewHexVersion(const QStringList& names, const QString& prefix, qint64& count);

}   // namespace FTP
