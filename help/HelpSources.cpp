/*
 * Sorts the sources named by help lists and pages, and turns path sources into existing files
 * below the help folder. classifySource tells what a source is; for a path, resolve unescapes it,
 * walks its folders and hands the candidate to insideFolder, which compares canonical paths. The
 * functions keep no state beyond compiled patterns, but they ask the disk on every call, so an
 * answer holds only while the files stay as they are.
 */
#include "help/HelpSources.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace HelpSources {

namespace {

const QLatin1String kScript("UHScript:");

bool holds(const QString& text, QLatin1String part) { return text.contains(part, Qt::CaseInsensitive); }

bool holdsAny(const QString& name, const QRegularExpression& endings) { return endings.match(name).hasMatch(); }

// Canonical form resolves symbolic links and is empty when the folder does not exist; callers test
// for that before comparing.
QString canonicalFolder(const QDir& folder) { return QFileInfo(folder.absolutePath()).canonicalFilePath(); }

}   // namespace

FileKind classifyFile(const QString& fileName)
{
    static const QRegularExpression picture(QStringLiteral("\\.jpeg|\\.jpg|\\.gif|\\.png"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression movie(QStringLiteral("\\.mov|\\.mpeg|\\.mpg|\\.avi|\\.swf"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sound(QStringLiteral("\\.mp3|\\.mp2|\\.aif|\\.wav|\\.mid"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The order decides when a name holds several endings, since a match anywhere counts:
    // "map.png.htm" is a picture, not a page. ".htm" covers ".html" too.
    if (holds(fileName, QLatin1String(".txt")))
        return FileKind::Text;
    if (holdsAny(fileName, picture))
        return FileKind::Picture;
    if (holdsAny(fileName, movie))
        return FileKind::Movie;
    if (holdsAny(fileName, sound))
        return FileKind::Sound;
    if (holds(fileName, QLatin1String(".htm")))
        return FileKind::Page;
    return FileKind::None;
}

bool joinsHistory(FileKind kind) { return kind == FileKind::Text || kind == FileKind::Page; }

SourceKind classifySource(const QString& source)
{
    if (source.startsWith(u'#'))
        return SourceKind::Anchor;
    // Tested before the script form, so a script link that holds "://" and no space counts as an
    // address; with a space it goes on to the script test.
    if ((holds(source, QLatin1String("://")) || source.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        && !source.contains(u' '))
        return SourceKind::Address;
    if (holdsScript(source))
        return SourceKind::Script;
    return SourceKind::Path;
}

bool holdsScript(const QString& text) { return holds(text, kScript); }

QString scriptText(const QString& source)
{
    const qsizetype first = source.indexOf(kScript, 0, Qt::CaseInsensitive);
    if (first < 0)
        return QString();
    const qsizetype from = first + kScript.size();
    const qsizetype second = source.indexOf(kScript, from, Qt::CaseInsensitive);
    // A length of -1 takes the rest of the text. "UHScript:go%20'a'" starts at 9 and gives go "a".
    QString text = source.mid(from, second < 0 ? -1 : second - from);
    text.replace(QLatin1String("%20"), QLatin1String(" "));
    text.replace(QLatin1String("%26"), QLatin1String("&"));
    text.replace(u'\'', u'"');
    return text;
}

Resolved resolve(const QDir& helpFolder, const QString& source)
{
    if (source.isEmpty())
        return {};
    // Split before unescaping. With no "#", left(-1) keeps the whole source.
    // "maps/big%20city.htm#north" gives the path "maps/big city.htm" and the fragment "north",
    // which stays as written.
    const qsizetype hash = source.indexOf(u'#');
    QString path = source.left(hash);
    const QString fragment = hash < 0 ? QString() : source.mid(hash + 1);
    path.replace(QLatin1String("%20"), QLatin1String(" "));
    path.replace(QLatin1String("%26"), QLatin1String("&"));
    if (path.contains(u'\\') || path.contains(QChar(0)))
        return {Resolved::Refused, {}, {}};
    // The split keeps empty fields, so a leading, doubled or trailing "/" is refused, and so is a
    // source that is only an anchor.
    const QStringList fields = path.split(u'/');
    for (const QString& field : fields)
        if (field.isEmpty() || field == QLatin1String(".."))
            return {Resolved::Refused, {}, {}};

    // Folder by folder, so that a missing folder on the way can be told from a missing file.
    QDir at(helpFolder.absolutePath());
    // The last field is left out, being the file itself.
    for (qsizetype i = 0; i + 1 < fields.size(); ++i) {
        if (!at.cd(fields[i]))
            return {Resolved::Broken, {}, {}};
    }
    const QString candidate = at.filePath(fields.constLast());
    if (!QFileInfo::exists(candidate))
        return {};
    // The field checks cannot see symbolic links; the canonical comparison catches one that leads
    // outside.
    const std::optional<QString> inside = insideFolder(helpFolder, candidate);
    if (!inside)
        return {Resolved::Refused, {}, {}};
    return {Resolved::Found, *inside, fragment};
}

// The limit itself still passes. A missing file has size 0 and passes too, so this does not test
// existence.
bool withinSizeLimit(const QString& file) { return QFileInfo(file).size() <= kLargestTextFile; }

bool tooLargeToShow(const QString& file)
{
    const FileKind kind = classifyFile(QFileInfo(file).fileName());
    return (kind == FileKind::Text || kind == FileKind::Page) && !withinSizeLimit(file);
}

std::optional<QString> insideFolder(const QDir& helpFolder, const QString& path)
{
    const QString folder = canonicalFolder(helpFolder);
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added "/" keeps a sibling such as "help2" from passing as part of "help". The folder
    // itself does not pass either.
    if (folder.isEmpty() || file.isEmpty() || !file.startsWith(folder + u'/'))
        return std::nullopt;
    return file;
}

std::optional<QString> pageKey(const QDir& helpFolder, const QString& file)
{
    const QString folder = canonicalFolder(helpFolder);
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (folder.isEmpty() || canonical.isEmpty())
        return std::nullopt;
    // An empty key is a result of its own, distinct from nullopt, so callers must test the
    // optional and not the string.
    if (canonical == folder)
        return QString();
    if (!canonical.startsWith(folder + u'/'))
        return std::nullopt;
    // Skips the folder and its "/": for "/help", "/help/maps/a.htm" is cut at 6 and gives
    // "maps/a.htm".
    return canonical.mid(folder.size() + 1);
}

// Wider than systemAddress: an ftp link passes here but gets no address there.
bool isViewAddress(const QString& url)
{
    return holds(url, QLatin1String("http://")) || holds(url, QLatin1String("https://"))
           || holds(url, QLatin1String("ftp://")) || url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

std::optional<QUrl> systemAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    if (scheme == QLatin1String("mailto")) {
        if (url.path().isEmpty() || !url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

}   // namespace HelpSources
