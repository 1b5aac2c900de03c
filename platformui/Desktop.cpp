/*
 * Turns a local path into a file URL for Qt's desktop services.
 */
#include "platformui/Desktop.h"

#include <QDesktopServices>
#include <QUrl>

namespace Platform {

bool openWithDefaultApplication(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

}   // namespace Platform
