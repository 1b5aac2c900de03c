#pragma once
// Program-wide shared state and the activity-log entry point.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdint>
#include <optional>

namespace Globals {

// Link state
extern QString m_FirmwareStatus;   // "Unknown", "Main" or "BootLoader" (compare without case)
extern double m_dwBaudRate;        // 38400, 19200, 9600, 4800; 0 while unknown
extern double m_dwMcuVersion;      // major*100 + minor; 9999 unreadable; 0 none
extern QString m_strMcuVersion;    // "01.39", "N/A", "--"
extern qint64 m_SerialNumber;

// Folders (absolute path texts; m_FolderPath ends with the separator)
extern QString m_FolderPath;
extern QString m_ConfigFolderPath;

// Main window and logging
extern qint64 m_TabPanel;
extern bool m_Verbose;
extern bool m_TraceMode;
extern QString m_StatusMsg;
extern QString mTIMESTAMP;

// Answer of the yes/cancel question box (windows/MyYesWindow), left here when the box closes.
extern bool m_MyYesWindowResponse;

// FTP completion flags
extern bool FTPDone;
extern bool FTPError;
extern QString FTPFile;
extern bool mRETR;

// Configuration file CRC
extern quint32 m_dwCrc32;

// Documents and help
extern QString fileToDisplay;
extern std::optional<QDir> appHelpFolder;   // unset until the application's open handler runs

// Whether the firmware status is the given one ("Main", "BootLoader", "Unknown"), letter case
// ignored.
bool FirmwareStatusIs(const char* status);

// The program's version ("1.0.0").
QString ShortVersion();

// Feature tests by firmware version (m_dwMcuVersion unless another is given).
bool SupportsTuneOnQsy(double version = m_dwMcuVersion);
bool SupportsPowerStatusInitial(double version = m_dwMcuVersion);
bool SupportsSleep(double version = m_dwMcuVersion);
bool SupportsAutoFineTune(double version = m_dwMcuVersion);
bool SupportsXCVRKey(double version = m_dwMcuVersion);

// Refreshes mTIMESTAMP from the clock.
void UpdateTimeStamp();

// Appends a time-stamped line to the activity log (unless verboseOnly while verbose logging
// is off) through the installed activity log (link/LinkServices.h), then lets pending events
// run once.
void SetStatusText(const QString& message, bool verboseOnly = false);

// A version number as the program shows versions: at least two digits, a point, two digits
// (139 -> "01.39", 12345 -> "123.45"); the number is rounded to a whole number first.
QString VersionText(double version);

// The caption of a band index: "160" (0) to "6" (10); empty for any other index.
QString BandText(qint64 band);
// A band as a message names it, "160 m", or a list of captions with its unit, "160, 80 m": the
// unit is joined by a non-breaking space, so a wrapped message never splits the number from it.
QString BandName(qint64 band);
QString WithBandUnit(const QString& captions);

// A byte as two upper-case hex digits ("0A", "FF"); larger values are not cut ("100").
QString Hex2(qint64 value);

// The time-of-day prefix of a log line for the given local time: "hh:mm:ss ".
QString TimeStampText(const class QDateTime& when);

// Back to the values the program starts with, the link identification's own included (tests
// only).
void ResetToDefaults();

}   // namespace Globals

namespace VersionedFilename {
extern QString m_mstrPath;   // plain file name of the newest local firmware file; "-" when none
// Whether the last examination of the firmware folder found a firmware file.
bool HasRequiredFiles();
}   // namespace VersionedFilename
