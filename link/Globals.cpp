/*
 * Defines the program-wide state and the small helpers that read or format it. A status message
 * goes through the shared text and time stamp to the installed activity log, after which pending
 * events run. The firmware tests compare the version number, held as major times 100 plus minor,
 * with a fixed threshold. The other helpers turn bands, bytes, versions and times into display
 * text.
 */
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/RadioState.h"
#include "platform/Platform.h"

#include <QDateTime>

#include <cmath>
#include <iterator>

namespace Globals {

QString m_FirmwareStatus;
double m_dwBaudRate = 0;
double m_dwMcuVersion = 0;
QString m_strMcuVersion;
qint64 m_SerialNumber = 0;
QString m_FolderPath;
QString m_ConfigFolderPath;
qint64 m_TabPanel = 0;
bool m_Verbose = false;
bool m_TraceMode = false;
QString m_StatusMsg;
QString mTIMESTAMP;
bool m_MyYesWindowResponse = false;
bool FTPDone = false;
bool FTPError = false;
QString FTPFile;
bool mRETR = false;
quint32 m_dwCrc32 = 0;
QString fileToDisplay;
std::optional<QDir> appHelpFolder;

QString ShortVersion() { return QStringLiteral(WQP_VERSION); }

// Version 1.39 is held as 139. The value 9999 for an unreadable version passes all five tests, and
// 0 for no version passes none.
bool SupportsTuneOnQsy(double version) { return version >= 128; }
bool SupportsPowerStatusInitial(double version) { return version >= 137; }
bool SupportsSleep(double version) { return version >= 138; }
bool SupportsAutoFineTune(double version) { return version >= 139; }
bool SupportsXCVRKey(double version) { return version >= 178; }

void UpdateTimeStamp() { mTIMESTAMP = TimeStampText(QDateTime::currentDateTime()); }

void SetStatusText(const QString& message, bool verboseOnly)
{
    // The time stamp is refreshed even for a message that is then suppressed.
    UpdateTimeStamp();
    if (!verboseOnly || m_Verbose) {
        m_StatusMsg = message;
        // SetStatus is passed no text, so the message is stored first. Without an installed log it
        // just stays in m_StatusMsg.
        if (ActivityLog* log = LinkServices::log())
            log->SetStatus();
    }
    // Events run for suppressed messages too, so a handler may change shared state before the
    // caller continues.
    Platform::DoEvents(-1);
}

QString BandText(qint64 band)
{
    static const char* const kBands[] = {"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6"};
    return band >= 0 && band < qint64(std::size(kBands)) ? QString::fromLatin1(kBands[band]) : QString();
}

QString WithBandUnit(const QString& captions) { return captions + QChar(0x00A0) + QLatin1Char('m'); }

QString BandName(qint64 band)
{
    const QString caption = BandText(band);
    // Without this test an unknown band would show as a bare unit.
    return caption.isEmpty() ? QString() : WithBandUnit(caption);
}

QString Hex2(qint64 value)
{
    const QString digits = QString::number(value, 16).toUpper();
    // One digit needs the leading zero: 10 gives "A", then "0A", while 255 is already "FF".
    return value < 16 ? QStringLiteral("0") + digits : digits;
}

bool FirmwareStatusIs(const char* status)
{
    return m_FirmwareStatus.compare(QLatin1String(status), Qt::CaseInsensitive) == 0;
}

QString VersionText(double version)
{
    // Rounding comes before the sign test, so -0.3 shows as "00.00" without a minus.
    const double whole = std::round(version);
    QString digits = QString::number(std::fabs(whole), 'f', 0);
    if (digits.size() < 4)
        digits = digits.rightJustified(4, QLatin1Char('0'));
    // The last two digits are the minor part: 139 is padded to "0139" and split into "01" and
    // "39". The sign is added after padding, so -5 gives "-00.05".
    return (whole < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - 2) + QLatin1Char('.')
           + digits.right(2);
}

QString TimeStampText(const QDateTime& when) { return when.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' '); }

// A global added above needs a line here too, or its value carries over from one test to the next.
void ResetToDefaults()
{
    m_FirmwareStatus.clear();
    m_dwBaudRate = 0;
    m_dwMcuVersion = 0;
    m_strMcuVersion.clear();
    m_SerialNumber = 0;
    m_FolderPath.clear();
    m_ConfigFolderPath.clear();
    m_TabPanel = 0;
    m_Verbose = false;
    m_TraceMode = false;
    m_StatusMsg.clear();
    mTIMESTAMP.clear();
    m_MyYesWindowResponse = false;
    FTPDone = false;
    FTPError = false;
    FTPFile.clear();
    mRETR = false;
    m_dwCrc32 = 0;
    fileToDisplay.clear();
    appHelpFolder.reset();
    VersionedFilename::m_mstrPath.clear();
    RadioState::ResetToDefaults();
}

}   // namespace Globals

namespace VersionedFilename {
QString m_mstrPath;
// Only "-" means none, so the empty start value also gives true.
bool HasRequiredFiles() { return m_mstrPath != QLatin1String("-"); }
}   // namespace VersionedFilename
