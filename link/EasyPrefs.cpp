#include "link/EasyPrefs.h"
#include "platform/System.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>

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
                 && (text[i + 1] == QLatin1Char('n') || text[i + 1] == QLatin1Char('r') || text[i + 1] == QLatin1Char('\\')))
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
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('r')) { out += QLatin1Char('\r'); ++i; continue; }
            if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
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

} // namespace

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

double LeadingValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("&h"), Qt::CaseInsensitive)) {
        qint64 v = 0;
        for (qsizetype i = 2; i < t.size(); ++i) {
            const int d = QStringLiteral("0123456789abcdef").indexOf(t[i].toLower());
            if (d < 0)
                break;
            v = v * 16 + d;
        }
        return double(v);
    }
    // Longest leading run that reads as a C-locale decimal number.
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    const qsizetype digitsStart = end;
    while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    bool anyDigit = end > digitsStart;
    if (end < t.size() && t[end] == QLatin1Char('.')) {
        qsizetype f = end + 1;
        while (f < t.size() && t[f].isDigit() && t[f].unicode() < 128)
            ++f;
        if (f > end + 1 || anyDigit) {
            anyDigit = anyDigit || f > end + 1;
            end = f;
        }
    }
    if (!anyDigit)
        return 0;
    if (end < t.size() && (t[end] == QLatin1Char('e') || t[end] == QLatin1Char('E'))) {
        qsizetype e = end + 1;
        if (e < t.size() && (t[e] == QLatin1Char('-') || t[e] == QLatin1Char('+')))
            ++e;
        const qsizetype expDigits = e;
        while (e < t.size() && t[e].isDigit() && t[e].unicode() < 128)
            ++e;
        if (e > expDigits)
            end = e;
    }
    return QStringView(t).left(end).toString().toDouble();
}

qint64 LeadingNumber(const QString& text)
{
    const double v = std::trunc(LeadingValue(text));
    // A number no 64-bit integer can hold reads like a text that is no number.
    if (!std::isfinite(v) || v < -9.2e18 || v > 9.2e18)
        return 0;
    return qint64(v);
}

} // namespace EasyPrefs
