#pragma once
// Link identification and line speed: what answers at the other end of the serial line.

#include <QByteArray>
#include <QString>

#include <functional>

namespace RadioState {

extern QString strResult;          // value part of the last SendReadCommand reply
extern double dwVersionResult;     // last version read: major*100 + minor, or 9999
extern QString strVersionResult;   // "01.39", or "99.99"

// Senses speed and firmware status and, when the main firmware answers, reads version and
// serial number; retries up to retryCount more times, 500 ms apart. True when the main
// firmware answered.
//
// `abandoned`, when given, is asked before every speed probe and every retry (the window that
// asked for the search may have been closed meanwhile). Once it answers true the search ends
// there as one that found nothing: the port goes back to the speed the tuner last answered at,
// and the result is false. A search abandoned before its first probe changes nothing.
bool Refresh(qint64 retryCount, const std::function<bool()>& abandoned = {});
// An exchange got the tuner's answer. When the last identification found no main firmware (the
// tuner was gone and is back), the tuner is identified again now, so that the shared state and
// the main window's title show it again, its serial number and speed included.
void TunerAnswered();
// Stores the firmware status; any status but "Main"/"BootLoader" clears speed and version.
void setStatus(const QString& status);
// Switches tuner and port to another speed (38400, 19200, 9600, 4800) while the main
// firmware answers; otherwise does nothing.
void SetBaudRate(double bitsPerSecond);
// Puts the port alone at one of the four speeds, telling the tuner nothing (for a program on
// the tuner's side whose speed is fixed, such as the boot loader's 38400); other speeds are
// ignored.
void SetPortSpeed(double bitsPerSecond);

bool SenseStatus(qint64 passCount);
double SenseBaudRate(qint64 passCount);
void TestBaudRate(bool& found, double bitsPerSecond);
// Writes the command after the wake-up handshake and leaves the value of its reply (the text
// after the echo, up to the ";") in strResult: empty when no whole reply came within a second.
// False, sending nothing, unless the main firmware answers.
bool SendReadCommand(const QByteArray& command);
// Reads the version into dwVersionResult and strVersionResult: two digits, a separator, two
// digits. A reply of another form is asked for again, six sends in all; 9999 and "99.99" when
// none of them brings a version, or no reply comes. SendReadCommand's result.
bool SendReadVersionCommand(const QByteArray& command);
bool ReadFirmWareVersions();

// The version the main firmware reported when the tuner was last identified (major*100 + minor,
// 9999 when unreadable); kept when a later identification finds nothing (Globals::m_dwMcuVersion
// is 0 then). 0 before the first.
double IdentifiedVersion();

// Back to the values the program starts with (tests only; Globals::ResetToDefaults calls it).
void ResetToDefaults();

// Refresh's retries after an exchange went unanswered: the tuner is looked for once more, so that
// the main window shows what is at the other end of the line now.
inline constexpr qint64 kRetriesAfterSilence = 1;

}   // namespace RadioState
