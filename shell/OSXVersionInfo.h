#pragma once
// The operating system's version, for the activity log's start-up line.

#include "platform/System.h"

#include <QString>

namespace OSXVersionInfo {

// The running system's version, as the platform reads it.
using OSVersionInfo = Platform::SystemVersion;

OSVersionInfo OSVersion();
// "Linux Version 6.1.0": the running system's name and version.
QString VersionLine();

}   // namespace OSXVersionInfo
