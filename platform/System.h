#pragma once
// Facts about the running system and the user's folders.

#include <QString>

namespace Platform {

struct SystemVersion {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
};

// The name of the running platform, for texts that name the system ("Linux").
QString systemName();
// The running system's version (on Linux the kernel's major.minor.patch).
SystemVersion systemVersion();

// The user's preferences folder (created when missing).
QString preferencesFolder();
// The user's application-data folder.
QString applicationDataFolder();

}   // namespace Platform
