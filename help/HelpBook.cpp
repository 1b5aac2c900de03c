/*
 * Reads the help book's XML into DOM documents and turns their elements into rows, page lists and
 * search hits. A document filled by loadXml is what the other functions work on; they keep no
 * state between calls. contentsRows lists one level at a time: a chapter row carries the element
 * and location to pass in for the level below. Lookup by source and search both go through
 * pages(), which walks the whole tree on each call.
 */
#include "help/HelpBook.h"
#include "help/HelpSources.h"
#include "help/HelpText.h"

#include <QFile>

namespace HelpBook {

namespace {

bool isElement(const QDomNode& node, QLatin1String name)
{
    return node.isElement() && node.nodeName().compare(name, Qt::CaseInsensitive) == 0;
}

const QLatin1String kChapter("chapter");
const QLatin1String kPage("page");
const QLatin1String kTopic("topic");

QString attribute(const QDomElement& e, const char* name) { return e.attribute(QLatin1String(name)); }

// Every page below `parent`, in document order.
void collectPages(const QDomNode& parent, QList<QDomElement>* found)
{
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        if (isElement(child, kPage))
            found->append(child.toElement());
        // Descends into pages and elements of other names too, so a page nested in either is
        // found. Appending before descending puts a parent ahead of its children.
        collectPages(child, found);
    }
}

}   // namespace

Load loadXml(const QDir& helpFolder, const QString& fileName, QDomDocument* document)
{
    QFile file(helpFolder.filePath(fileName));
    if (!helpFolder.exists() || !file.open(QIODevice::ReadOnly))
        return Load::Missing;
    // Parsed into a local first, so the caller's document stays as it was when the result is
    // Malformed.
    QDomDocument parsed;
    if (!parsed.setContent(&file))
        return Load::Malformed;
    *document = parsed;
    return Load::Ok;
}

QList<Entry> contentsRows(const QDomElement& parent, const QString& parentLocation)
{
    QList<Entry> rows;
    int chapters = 0;
    int pagesSeen = 0;
    for (QDomNode child = parent.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QDomElement e = child.toElement();
        Entry row;
        if (isElement(child, kChapter)) {
            row.kind = Entry::Chapter;
            // Chapters and pages are counted apart: under "helpbook", the children chapter, page,
            // chapter become helpbook/chapter[1], helpbook/page[1] and helpbook/chapter[2].
            row.location = parentLocation + QStringLiteral("/chapter[%1]").arg(++chapters);
            row.element = e;
        } else if (isElement(child, kPage)) {
            row.kind = Entry::Page;
            row.location = parentLocation + QStringLiteral("/page[%1]").arg(++pagesSeen);
            row.source = attribute(e, "source");
        } else {
            continue;
        }
        row.name = attribute(e, "name");
        rows.append(row);
    }
    return rows;
}

QList<Entry> indexRows(const QDomDocument& index)
{
    QList<Entry> rows;
    int topics = 0;
    for (QDomNode child = index.documentElement().firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!isElement(child, kTopic))
            continue;
        const QDomElement e = child.toElement();
        Entry row;
        row.kind = Entry::Topic;
        row.name = attribute(e, "name");
        row.source = attribute(e, "source");
        row.location = QStringLiteral("helpindex/topic[%1]").arg(++topics);
        rows.append(row);
    }
    return rows;
}

QList<QDomElement> pages(const QDomDocument& contents)
{
    QList<QDomElement> found;
    collectPages(contents, &found);
    return found;
}

QDomElement pageBySource(const QDomDocument& contents, const QString& key)
{
    // A page with no source reads as empty text, so an empty key finds the first such page.
    for (const QDomElement& page : pages(contents))
        if (attribute(page, "source") == key)
            return page;
    return QDomElement();
}

std::optional<QStringList> namesToPage(const QDomElement& page)
{
    QStringList names{attribute(page, "name")};
    // Ends at the helpbook element or, failing that, at the first node that is no element, such as
    // the document above the root. Page C in chapter B in chapter A builds C, then B, C, then A,
    // B, C; the root's own name is left out.
    for (QDomNode up = page.parentNode();; up = up.parentNode()) {
        if (!up.isElement())
            return std::nullopt;
        if (isElement(up, QLatin1String("helpbook")))
            return names;
        names.prepend(attribute(up.toElement(), "name"));
    }
}

bool pageHolds(const QDir& helpFolder, const QString& source, const QString& query)
{
    if (HelpSources::classifySource(source) != HelpSources::SourceKind::Path)
        return false;
    const HelpSources::Resolved page = HelpSources::resolve(helpFolder, source);
    if (page.status != HelpSources::Resolved::Found)
        return false;
    QFile file(page.file);
    // The size is tested before opening, so a file over the limit is never read into memory.
    if (!HelpSources::withinSizeLimit(page.file) || !file.open(QIODevice::ReadOnly))
        return false;
    return HelpText::holds(HelpText::StripHTML(QString::fromUtf8(file.readAll())), query);
}

QList<Entry> search(const QDomDocument& contents, const QDir& helpFolder, const QString& query, bool fullText)
{
    QList<Entry> hits;
    for (const QDomElement& page : pages(contents)) {
        Entry hit;
        hit.kind = Entry::Page;
        hit.name = attribute(page, "name");
        hit.source = attribute(page, "source");
        const bool byEntry = HelpText::holds(hit.name, query) || HelpText::holds(attribute(page, "key"), query)
                             || HelpText::holds(attribute(page, "desc"), query);
        // The page file is read only when none of the three attributes matched.
        if (byEntry || (fullText && pageHolds(helpFolder, hit.source, query)))
            hits.append(hit);
    }
    return hits;
}

}   // namespace HelpBook
