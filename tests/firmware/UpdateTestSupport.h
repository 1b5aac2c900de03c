#pragma once
// What the firmware update tests share: the maker's server played by pyftpdlib on 127.0.0.1
// (anonymous log-on, "/WQP640/firmware" in a folder of the test), and firmware files, good and
// bad, to put there.

#include "FirmwareTestSupport.h"
#include "FtpTestSupport.h"

#include "firmware/FTP.h"
#include "ftp/FTPSessionClass.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace update {

// A small firmware image: three rows from 0x800 on, the reconciliation word left 0000 for the
// loader to fill in. `seed` varies the bytes.
inline QMap<std::uint32_t, std::uint8_t> imageBytes(int seed)
{
    QMap<std::uint32_t, std::uint8_t> bytes;
    for (std::uint32_t a = 0x800; a < 0x800 + 3 * 128; ++a)
        bytes[a] = std::uint8_t(a * 7 + std::uint32_t(seed));
    bytes[0x800] = 0;
    bytes[0x801] = 0;
    return bytes;
}

// The contents of a firmware file by kind: "good", "not hex" (what a server's error page looks
// like), "truncated" (good records, the end record lost), "word sum" (every record good, but
// the reconciliation word is set and the image's sum is not zero).
inline QByteArray firmwareFile(const QString& kind, int seed = 1)
{
    QMap<std::uint32_t, std::uint8_t> bytes = imageBytes(seed);
    if (kind == QLatin1String("not hex"))
        return "<html><body>404 Not Found</body></html>\r\n";
    if (kind == QLatin1String("truncated")) {
        const QByteArray whole = hex::fileFor(bytes);
        return whole.left(whole.size() - hex::endRecord().size());
    }
    if (kind == QLatin1String("word sum")) {
        bytes[0x800] = 0x12;
        bytes[0x801] = 0x34;
    }
    return hex::fileFor(bytes);
}

// The server: a folder holding WQP640/firmware, served to anonymous users.
struct Server {
    QTemporaryDir root;
    FtpTest::ServerProcess process;

    QString firmwareFolder() const { return root.filePath(QStringLiteral("WQP640/firmware")); }

    // Starts the server and points the program's FTP settings at it.
    bool start(QString* error, const QString& anonymousPermissions = QString())
    {
        if (!root.isValid() || !QDir(root.path()).mkpath(QStringLiteral("WQP640/firmware"))) {
            *error = QStringLiteral("cannot make the server's folders");
            return false;
        }
        FtpTest::ServerOptions options;
        options.root = root.path();
        options.anonymousPermissions = anonymousPermissions;
        if (!process.start(options, error))
            return false;
        pointProgramHere();
        return true;
    }

    // Makes the program's update runs log on here.
    void pointProgramHere() const
    {
        FTPSessionClass::SetDefaultServerAddress(QStringLiteral("127.0.0.1"));
        FTP::CommandPort = process.port();
    }

    // Empties the firmware folder and puts these files there.
    void offer(const QMap<QString, QByteArray>& files) const
    {
        QDir folder(firmwareFolder());
        folder.removeRecursively();
        QDir().mkpath(firmwareFolder());
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFile(folder.filePath(it.key()), it.value());
    }
};

// The entries of a folder, hidden ones included, sorted.
inline QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}   // namespace update
