#pragma once
// The configuration file types used by the save and open dialogs.

#include <QString>

struct FileType {
    QString displayName;
    QString extension;   // without the point
    QString typeCode;
    QString creatorCode;
    // Qt dialog filter: "WQP640 Configuration File (*.WQP640Config)"
    QString filter() const;
};

namespace FileTypes1 {
void Initialize();
const FileType& WQP640Config();
const FileType& WindowsWQP640Config();
// "WQP640 Configuration File;Windows WQP640 Config File;"
QString All();
// Dialog filter text accepting both types.
QString AllFilter();
}   // namespace FileTypes1
