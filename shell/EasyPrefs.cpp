#include "shell/EasyPrefs.h"
#include "link/LinkText.h"
#include "platform/System.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace EasyPrefs {

QString prefFile;
QStringList prefNames;
QStringList prefItems;

namespace {

// Line ends inside a name or value would shift the pairing of the file's lines, so they are
// written as escapes: "\n" for LF, "\r" for CR and "\\" for a backslash that precedes one of
// these letters or another backslash. Texts without line ends stay as they stand, except that
// such backslash sequences are doubled so that they read back unchanged.
QString escapeLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\\') && i + 1 < text.size()
                 && (text[i + 1] == QLatin1Char('n') || text[i + 1] == QLatin1Char('r')
                     || text[i + 1] == QLatin1Char('\\')))
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

QString unescapeLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar n = text[i + 1];
            if (n == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (n == QLatin1Char('r')) {
                out += QLatin1Char('\r');
                ++i;
                continue;
            }
            if (n == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Splits a text at CR, LF or CR LF.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    QString current;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        lines.append(current);
    return lines;
}

int findName(const QString& name)
{
    for (int i = 0; i < prefNames.size(); ++i) {
        if (prefNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

}   // namespace

void InitPrefFile(const QString& fileName)
{
    // A re-created main window reads the file again: start from empty lists.
    prefNames.clear();
    prefItems.clear();
    prefFile = QDir(Platform::preferencesFolder()).filePath(fileName);
    QFile file(prefFile);
    if (!file.exists()) {
        if (file.open(QIODevice::WriteOnly))
            file.close();
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        return;   // start-up goes on with the defaults
    const QStringList lines = splitLines(QString::fromUtf8(file.readAll()));
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        prefNames.append(unescapeLine(lines[i]));
        prefItems.append(i + 1 < lines.size() ? unescapeLine(lines[i + 1]) : QString());
    }
}

QString GetPrefString(const QString& name, const QString& defaultValue)
{
    const int i = findName(name);
    return i < 0 ? defaultValue : prefItems[i];
}

qint64 GetPrefNumber(const QString& name, qint64 defaultValue)
{
    return LeadingNumber(GetPrefString(name, QString::number(defaultValue)));
}

bool GetPrefBoolean(const QString& name, bool defaultValue)
{
    const QString text = GetPrefString(name, defaultValue ? QStringLiteral("true") : QStringLiteral("false"));
    return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

void SetPrefString(const QString& name, const QString& value)
{
    const int i = findName(name);
    if (i >= 0) {
        prefItems[i] = value;
        return;
    }
    prefNames.append(name);
    prefItems.append(value);
}

void SetPrefNumber(const QString& name, qint64 value) { SetPrefString(name, QString::number(value)); }

void SetPrefBoolean(const QString& name, bool value)
{
    SetPrefString(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool WritePrefsFile()
{
    if (prefFile.isEmpty())
        return false;
    QByteArray content;
    for (int i = 0; i < prefNames.size(); ++i) {
        content += escapeLine(prefNames[i]).toUtf8() + '\n';
        content += escapeLine(i < prefItems.size() ? prefItems[i] : QString()).toUtf8() + '\n';
    }
    // Written beside the old file and renamed over it: an interrupted write keeps the old one.
    QSaveFile file(prefFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

double LeadingValue(const QString& text) { return LinkText::numericValue(text.toLatin1()); }

qint64 LeadingNumber(const QString& text)
{
    // A number no 64-bit integer can hold reads like a text that is no number.
    return LinkText::wholeValue(text.toLatin1()).value_or(0);
}

}   // namespace EasyPrefs
