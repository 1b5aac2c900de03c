#pragma once
// The preferences file: name and value lines, read once at start-up, written once at close.

#include <QString>
#include <QStringList>

namespace EasyPrefs {

extern QString prefFile;   // absolute path; empty until InitPrefFile
extern QStringList prefNames;
extern QStringList prefItems;

void InitPrefFile(const QString& fileName);
QString GetPrefString(const QString& name, const QString& defaultValue);
qint64 GetPrefNumber(const QString& name, qint64 defaultValue);
bool GetPrefBoolean(const QString& name, bool defaultValue);
void SetPrefString(const QString& name, const QString& value);
void SetPrefNumber(const QString& name, qint64 value);
void SetPrefBoolean(const QString& name, bool value);
// Rewrites the whole file; returns false (and leaves the old file intact) when it cannot.
bool WritePrefsFile();

// The leading number of a text: decimal, or hexadecimal after "&h"; 0 when there is none
// (LinkText::numericValue). LeadingNumber cuts the fraction toward zero.
qint64 LeadingNumber(const QString& text);
double LeadingValue(const QString& text);

}   // namespace EasyPrefs
