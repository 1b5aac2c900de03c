#pragma once
// What an upload finds at a local path, and the opening of a local file to send. The path itself
// decides, asked of the system when it is needed: never what a folder listing said the entry was
// (a file bound over by a device still lists as a file), and never by reading what stands there.

#include <QFile>
#include <QString>

#include <memory>

namespace FTPLocalFiles {

enum class Kind {
    Missing,      // nothing stands at the path (any more)
    Folder,       // a folder
    File,         // a plain file (one that can be read, where the answer comes from opening it)
    Link,         // a symbolic link, where links are not followed
    Special,      // a device, a pipe or a socket: nothing that ends like a file
    Unreadable,   // there, but this process may not read it
};

// What stands at path; with followLink a link counts as the item it leads to. Only a plain file
// is opened, to see that it can be read, and closed again at once: File when it could be read.
Kind ReadableKind(const QString& path, bool followLink);

struct Opened {
    std::unique_ptr<QFile> file;   // open for reading; null when it could not be opened
    Kind kind = Kind::Missing;     // File when open, otherwise why not
};

// Opens the plain file at path for reading. Anything else that stands there is left unopened
// (a device is never opened, so nothing endless is read), and the opening never waits: a pipe
// that takes a file's place meanwhile is refused, not waited on.
Opened OpenForUpload(const QString& path, bool followLink);

// Why a tree upload leaves out an entry that is not (or no longer) a file it can read, as its
// report says it after "Skipped "<path>": ".
QString SkipReason(Kind kind);

}   // namespace FTPLocalFiles
