#include "ftp/FTPLocalFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FTPLocalFiles {

namespace {

Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::File;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISLNK(mode))
        return Kind::Link;
    return Kind::Special;
}

Kind kindOfFailure(int error, bool followLink)
{
    if (error == ENOENT || error == ENOTDIR)
        return Kind::Missing;
    if (error == ELOOP && !followLink)
        return Kind::Link;   // O_NOFOLLOW met a link that took the file's place
    return Kind::Unreadable;
}

Kind kindAt(const QByteArray& native, bool followLink)
{
    struct stat item { };
    if ((followLink ? ::stat(native.constData(), &item) : ::lstat(native.constData(), &item)) != 0)
        return kindOfFailure(errno, followLink);
    return kindOfMode(item.st_mode);
}

// The descriptor of the plain file at native, open for reading; -1 with kind saying why not.
int openPlainFile(const QByteArray& native, bool followLink, Kind& kind)
{
    // Looked at first: opening a device can do something (a tape rewinds, a line hangs up).
    kind = kindAt(native, followLink);
    if (kind != Kind::File)
        return -1;
    // Not waiting: whatever took the file's place since it was looked at must not hold the upload.
    const int descriptor =
        ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (descriptor < 0) {
        kind = kindOfFailure(errno, followLink);
        return -1;
    }
    struct stat opened { };
    kind = ::fstat(descriptor, &opened) == 0 ? kindOfMode(opened.st_mode) : Kind::Unreadable;
    if (kind != Kind::File) {
        ::close(descriptor);
        return -1;
    }
    // A plain file's reads never wait; the flag was for the opening alone.
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

}   // namespace

Kind ReadableKind(const QString& path, bool followLink)
{
    Kind kind = Kind::Missing;
    const int descriptor = openPlainFile(QFile::encodeName(path), followLink, kind);
    if (descriptor >= 0)
        ::close(descriptor);
    return kind;
}

Opened OpenForUpload(const QString& path, bool followLink)
{
    Opened result;
    const int descriptor = openPlainFile(QFile::encodeName(path), followLink, result.kind);
    if (descriptor < 0)
        return result;
    auto file = std::make_unique<QFile>(path);
    if (!file->open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        result.kind = Kind::Unreadable;
        return result;
    }
    result.file = std::move(file);
    return result;
}

QString SkipReason(Kind kind)
{
    switch (kind) {
    case Kind::Missing: return QStringLiteral("it no longer exists");
    case Kind::Folder: return QStringLiteral("it is a folder now, no longer a file");
    case Kind::Link: return QStringLiteral("a symbolic link, which the upload does not follow");
    case Kind::Special: return QStringLiteral("a special file (a device, a pipe or a socket)");
    case Kind::Unreadable: return QStringLiteral("a file that cannot be read");
    case Kind::File: break;
    }
    return QString();
}

}   // namespace FTPLocalFiles
