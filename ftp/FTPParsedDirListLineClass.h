#pragma once
// One line of a directory listing, taken apart (FTPSessionClass::ParseDirListLine).

#include <QString>
#include <QtGlobal>

class FTPParsedDirListLineClass {
public:
    QString Name;          // entry name as listed; for a symbolic link "name -> target"
    bool IsDir = false;    // a directory (also set for a symbolic link)
    bool IsFile = false;   // a plain file (also set for a symbolic link)
    qint64 Size = 0;       // size in bytes as listed
    QString ModTime;       // time of day or year of the last change, as listed
    QString ModDate;       // date of the last change, as listed ("Mar 3" in the Unix form)
    QString Permissions;   // the nine permission letters of the Unix form ("rwxr-xr-x")

    // A symbolic link carries both marks.
    bool IsLink() const { return IsDir && IsFile; }
    // The link's own name: Name up to its arrow.
    QString LinkName() const
    {
        const qsizetype arrow = Name.indexOf(QLatin1String(" -> "));
        return arrow < 0 ? Name : Name.left(arrow);
    }
};
