#include "ftp/FTPDirectoryClass.h"

namespace {

void removeFirst(QStringList& list, const QString& value)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i) == value) {
            list.removeAt(i);
            return;
        }
    }
}

// Removes one entry equal to the value, looking from the back. Equal names cannot be told apart,
// so the list that remains is the one removeFirst leaves; the walk takes its files from the back,
// so the name is found at once and a folder of many files is not searched once per file.
void removeOneFromBack(QStringList& list, const QString& value)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i) == value) {
            list.removeAt(i);
            return;
        }
    }
}

}   // namespace

void FTPDirectoryClass::Constructor(const QString& name, const QString& parent)
{
    Name = name;
    ParentDirectory = parent;
    CurrentSubDirectory = SubDirectories.size() - 1;
}

void FTPDirectoryClass::AddFile(const QString& name) { Files.append(name); }

void FTPDirectoryClass::DeleteFile(const QString& name) { removeOneFromBack(Files, name); }

QString FTPDirectoryClass::GetNextFileName() const { return Files.isEmpty() ? QString() : Files.last(); }

qint64 FTPDirectoryClass::GetFileCount() const { return Files.size() - 1; }

void FTPDirectoryClass::AddSubDirectory(const QString& path)
{
    SubDirectories.append(path);
    CurrentSubDirectory = SubDirectories.size() - 1;
}

qint64 FTPDirectoryClass::GetSubDirectoryCount() const { return SubDirectories.size() - 1; }

QString FTPDirectoryClass::GetNextSubDirectoryName()
{
    if (CurrentSubDirectory < 0)
        return QString();
    // A removal can leave the cursor past the end; it then starts again at the last entry.
    if (CurrentSubDirectory >= SubDirectories.size())
        CurrentSubDirectory = SubDirectories.size() - 1;
    if (CurrentSubDirectory < 0)
        return QString();
    return SubDirectories.at(CurrentSubDirectory--);
}

void FTPDirectoryClass::DeleteSubDirectory(const QString& path) { removeFirst(SubDirectories, path); }

QString FTPDirectoryClass::GetCurrentSubDirectoryName() const
{
    if (CurrentSubDirectory < 0 || CurrentSubDirectory >= SubDirectories.size())
        return QString();
    return SubDirectories.at(CurrentSubDirectory);
}
