/*
 * Joins the name and version that Platform reports, asked for at each call, into text with three
 * dotted numbers.
 */
#include "shell/OSXVersionInfo.h"

namespace OSXVersionInfo {

OSVersionInfo OSVersion() { return Platform::systemVersion(); }

QString VersionLine()
{
    const OSVersionInfo v = OSVersion();
    return Platform::systemName() + QStringLiteral(" Version ") + QString::number(v.major) + QLatin1Char('.')
           + QString::number(v.minor) + QLatin1Char('.') + QString::number(v.patch);
}

}   // namespace OSXVersionInfo
