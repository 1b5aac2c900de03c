/*
 * Answers questions about the running system and the user's folders. The platform's name is fixed
 * at build time for the systems listed, while the version is read from the kernel's release text
 * at each call.
 */
#include "platform/System.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

#include <sys/utsname.h>

namespace Platform {

QString systemName()
{
#if defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    return QSysInfo::kernelType();
#endif
}

SystemVersion systemVersion()
{
    SystemVersion v;
    utsname info{};
    // When the call fails, the version stays 0.0.0.
    if (::uname(&info) != 0)
        return v;
    // "6.1.0-18-amd64" -> 6, 1, 0
    const QRegularExpression re(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const auto m = re.match(QString::fromLatin1(info.release));
    if (m.hasMatch()) {
        // A part that the release text lacks is captured empty and converts to 0, so "6.1-rc2"
        // gives 6, 1, 0.
        v.major = m.captured(1).toLongLong();
        v.minor = m.captured(2).toLongLong();
        v.patch = m.captured(3).toLongLong();
    }
    return v;
}

QString preferencesFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(dir);
    return dir;
}

QString applicationDataFolder() { return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); }

}   // namespace Platform
