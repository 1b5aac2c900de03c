#include "shell/OSXVersionInfo.h"
#include "platform/System.h"

namespace OSXVersionInfo {

OSVersionInfo OSVersion()
{
    const Platform::SystemVersion v = Platform::systemVersion();
    return {v.major, v.minor, v.patch};
}

QString VersionLine()
{
    const OSVersionInfo v = OSVersion();
    return Platform::systemName() + QStringLiteral(" Version ") + QString::number(v.major) + QLatin1Char('.')
        + QString::number(v.minor) + QLatin1Char('.') + QString::number(v.patch);
}

} // namespace OSXVersionInfo
