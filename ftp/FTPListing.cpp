// Listing lines, the remote directory tree and local/remote path texts.

#include "ftp/FTPSessionClass.h"

#include <limits>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isMonth(const QString& field)
{
    for (const char* month : kMonths) {
        if (field.compare(QLatin1String(month), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Fields s..n joined by one blank (leading white space removed); empty when s is past n.
QString nameFrom(const QStringList& fields, qsizetype s)
{
    const qsizetype n = fields.size() - 1;
    if (s > n)
        return QString();
    if (s == n)
        return fields.at(n);
    QStringList parts;
    for (qsizetype i = s; i <= n; ++i)
        parts.append(fields.at(i));
    QString name = parts.join(QLatin1Char(' '));
    qsizetype start = 0;
    while (start < name.size() && name.at(start).isSpace())
        ++start;
    return name.mid(start);
}

QString fieldAt(const QStringList& fields, qsizetype i)
{
    return (i >= 0 && i < fields.size()) ? fields.at(i) : QString();
}

} // namespace

qint64 FTPSessionClass::NumericValue(const QString& text, bool skipBlanks)
{
    qsizetype i = 0;
    if (skipBlanks) {
        while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        any = true;
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            value = std::numeric_limits<qint64>::max();   // saturate rather than wrap
        else
            value = value * 10 + (c.unicode() - '0');
    }
    if (!any)
        return 0;
    return negative ? -value : value;
}

QString FTPSessionClass::Squeeze(const QString& text, const QString& characters)
{
    if (text.size() < 2)
        return text;
    QString result = text;
    for (const QChar c : characters) {
        const QString twice = QString(2, c);
        const QString once(c);
        for (;;) {
            const qsizetype before = result.size();
            result.replace(twice, once);
            if (result.size() == before)
                break;
        }
    }
    return result;
}

FTPParsedDirListLineClass FTPSessionClass::ParseDirListLine(const QString& line) const
{
    FTPParsedDirListLineClass record;
    const QStringList fields = Squeeze(line, QStringLiteral(" ")).split(QLatin1Char(' '));
    const qsizetype n = fields.size() - 1;
    if (n < 4)
        return record;

    qsizetype m = -1;
    for (qsizetype i = 0; i <= n; ++i) {
        if (isMonth(fields.at(i))) {
            m = i;
            break;
        }
    }

    if (m >= 1 && m <= 25) {
        // Unix long-listing form: type and rights, links, owner, group, size, month, day,
        // time or year, name.
        record.ModDate = fields.at(m) + QLatin1Char(' ') + fieldAt(fields, m + 1);
        record.ModTime = fieldAt(fields, m + 2);
        record.Name = nameFrom(fields, m + 3);
        const QChar type = line.isEmpty() ? QChar() : line.at(0).toLower();
        if (type == QLatin1Char('d')) {
            record.IsDir = true;
        } else if (type == QLatin1Char('-')) {
            record.IsFile = true;
        } else if (type == QLatin1Char('l')) {
            record.IsFile = true;
            record.IsDir = true;
        }
        record.Permissions = fields.at(0).mid(1, 9);
        if (m >= 3)
            record.Size = NumericValue(fields.at(m - 1));
        return record;
    }

    // DOS form: date, time of day, AM/PM marker, "<DIR>" or the size, name.
    record.ModDate = fields.at(0);
    record.ModTime = fields.at(1) + QLatin1Char(' ') + fields.at(2);
    if (fields.at(3).compare(QLatin1String("<dir>"), Qt::CaseInsensitive) == 0) {
        record.IsDir = true;
    } else {
        record.IsFile = true;
        record.Size = NumericValue(fields.at(3));
    }
    record.Name = nameFrom(fields, 4);
    return record;
}

qint64 FTPSessionClass::GetCurrentDirectoryIndex(const QString& path) const
{
    for (qsizetype i = 0; i < DirList.size(); ++i) {
        if (DirList.at(i).GetName() == path)
            return i;
    }
    return -1;
}

QString FTPSessionClass::GetDirFromPath(const QString& path) const
{
    if (FileDelimiter.size() != 1)
        return QString();
    const qsizetype at = path.lastIndexOf(FileDelimiter.at(0));
    return at < 0 ? QString() : path.left(at + 1);
}

QString FTPSessionClass::GetFileFromPath(const QString& path) const
{
    return path.split(QLatin1Char('/')).last();
}

QString FTPSessionClass::UpOneLocalDirectory(const QString& path) const
{
    if (FileDelimiter.size() != 1)
        return QString();
    for (qsizetype i = path.size() - 2; i >= 0; --i) {
        if (path.at(i) == FileDelimiter.at(0))
            return path.left(i + 1);
    }
    return QString();
}
