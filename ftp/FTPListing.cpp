// Listing lines, the remote directory tree and local/remote path texts.

#include "ftp/FTPSessionEngine.h"

#include <limits>

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isMonth(const QString& field)
{
    for (const char* month : kMonths) {
        if (field.compare(QLatin1String(month), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One blank-separated field of a listing line: where it stands in the line.
struct Field {
    qsizetype start = 0;
    qsizetype end = 0;   // one past its last character
};

// The fields of a line. A run of blanks separates two fields; a line that begins (ends) with
// blanks has an empty first (last) field.
QList<Field> fieldsOf(const QString& line)
{
    QList<Field> fields;
    qsizetype i = 0;
    for (;;) {
        const qsizetype start = i;
        while (i < line.size() && line.at(i) != QLatin1Char(' '))
            ++i;
        fields.append({start, i});
        if (i == line.size())
            return fields;
        while (i < line.size() && line.at(i) == QLatin1Char(' '))
            ++i;
    }
}

}   // namespace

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
    const QList<Field> where = fieldsOf(line);
    const qsizetype n = where.size() - 1;
    if (n < 4)
        return record;
    const auto field = [&](qsizetype i) {
        return (i >= 0 && i <= n) ? line.mid(where.at(i).start, where.at(i).end - where.at(i).start) : QString();
    };

    qsizetype m = -1;
    for (qsizetype i = 0; i <= n; ++i) {
        if (isMonth(field(i))) {
            m = i;
            break;
        }
    }

    if (m >= 1 && m <= 25) {
        // Unix long-listing form: type and rights, links, owner, group, size, month, day,
        // time or year, one blank, name.
        record.ModDate = field(m) + QLatin1Char(' ') + field(m + 1);
        record.ModTime = field(m + 2);
        // The name is taken from its column as it stands: blanks inside it, before it and after
        // it are part of it (they tell two files apart).
        if (m + 3 <= n)
            record.Name = line.mid(where.at(m + 2).end + 1);
        const QChar type = line.isEmpty() ? QChar() : line.at(0).toLower();
        if (type == QLatin1Char('d')) {
            record.IsDir = true;
        } else if (type == QLatin1Char('-')) {
            record.IsFile = true;
        } else if (type == QLatin1Char('l')) {
            record.IsFile = true;
            record.IsDir = true;
        }
        record.Permissions = field(0).mid(1, 9);
        if (m >= 3)
            record.Size = NumericValue(field(m - 1));
        return record;
    }

    // DOS form: date, time of day, AM/PM marker, "<DIR>" or the size, the blanks that pad the
    // column, name.
    record.ModDate = field(0);
    record.ModTime = field(1) + QLatin1Char(' ') + field(2);
    if (field(3).compare(QLatin1String("<dir>"), Qt::CaseInsensitive) == 0) {
        record.IsDir = true;
    } else {
        record.IsFile = true;
        record.Size = NumericValue(field(3));
    }
    record.Name = line.mid(where.at(4).start);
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

QString FTPSessionClass::GetFileFromPath(const QString& path) const { return path.split(QLatin1Char('/')).last(); }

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
