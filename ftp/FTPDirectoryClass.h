#pragma once
// One remote directory of a tree walk: its full server path, the names of its files still to be
// handled and the full paths of its subdirectories with a cursor over them.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class FTPDirectoryClass {
public:
    FTPDirectoryClass() = default;
    FTPDirectoryClass(const QString& name, const QString& parent) { Constructor(name, parent); }
    virtual ~FTPDirectoryClass() = default;

    virtual void Constructor(const QString& name, const QString& parent);
    virtual void AddFile(const QString& name);
    // Removes an entry equal to the name (names differing in case are different names); equal
    // entries are alike, so the list left is the same whichever of them goes.
    virtual void DeleteFile(const QString& name);
    // The last file name, which stays in the list; empty when there is none.
    virtual QString GetNextFileName() const;
    // Index of the last file name: -1 when there is none.
    virtual qint64 GetFileCount() const;
    // Appends the path and points the cursor at it.
    virtual void AddSubDirectory(const QString& path);
    virtual qint64 GetSubDirectoryCount() const;
    // The entry at the cursor, which then moves down by one; empty once the cursor is below 0.
    virtual QString GetNextSubDirectoryName();
    // Removes the first entry equal to the path; the cursor stays.
    virtual void DeleteSubDirectory(const QString& path);
    virtual QString GetCurrentSubDirectoryName() const;
    virtual QString GetName() const { return Name; }
    virtual QString GetParentDirectoryName() const { return ParentDirectory; }

private:
    QStringList Files;
    QString Name;
    QStringList SubDirectories;
    qint64 CurrentSubDirectory = -1;
    QString ParentDirectory;
};
