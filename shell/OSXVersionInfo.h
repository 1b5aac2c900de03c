#pragma once
// The operating system's version, for the activity log's start-up line.

#include <QString>

namespace OSXVersionInfo {

struct OSVersionInfo {
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
};

OSVersionInfo OSVersion();
// "Linux Version 6.1.0": the running system's name and version.
QString VersionLine();

} // namespace OSXVersionInfo
