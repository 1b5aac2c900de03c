/*
 * Keeps two file type descriptions in file-level objects that are filled on first use, and builds
 * dialog texts from them.
 */
#include "config/FileTypes1.h"

namespace {
FileType g_config;
FileType g_windowsConfig;
bool g_ready = false;
}   // namespace

QString FileType::filter() const { return displayName + QStringLiteral(" (*.") + extension + QLatin1Char(')'); }

namespace FileTypes1 {

void Initialize()
{
    g_config = {QStringLiteral("WQP640 Configuration File"), QStringLiteral("WQP640Config"), QStringLiteral("ttxt"),
                QStringLiteral("WQPU")};
    g_windowsConfig = {QStringLiteral("Windows WQP640 Config File"), QStringLiteral("WQP640Config"),
                       QStringLiteral("????"), QStringLiteral("WQPU")};
    g_ready = true;
}

// The reference is to the shared object, so a later Initialize assigns to what the caller holds.
// The flag is tested here because a caller may come before any explicit Initialize.
const FileType& WQP640Config()
{
    if (!g_ready)
        Initialize();
    return g_config;
}

const FileType& WindowsWQP640Config()
{
    if (!g_ready)
        Initialize();
    return g_windowsConfig;
}

QString All()
{
    return WQP640Config().displayName + QLatin1Char(';') + WindowsWQP640Config().displayName + QLatin1Char(';');
}

QString AllFilter()
{
    // Both types share one extension; one filter entry accepts them both.
    return WQP640Config().filter() + QStringLiteral(";;") + WindowsWQP640Config().filter();
}

}   // namespace FileTypes1
