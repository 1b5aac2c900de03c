#pragma once
// The desktop's services.

#include <QString>

namespace Platform {

// Opens a file or page with the system's default application.
bool openWithDefaultApplication(const QString& path);

}   // namespace Platform
