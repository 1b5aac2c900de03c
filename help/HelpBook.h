#pragma once
// The help book: the contents file "uhtoc.xml" (chapters and pages) and the index file
// "uhindex.xml" (topics), read with Qt's DOM, and the search over the book's pages. No widgets
// here.
//
// Element names are compared without regard to letter case; attribute values exactly. A missing
// attribute reads as empty text.

#include <QDir>
#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace HelpBook {

inline const QString kContentsFile = QStringLiteral("uhtoc.xml");
inline const QString kIndexFile = QStringLiteral("uhindex.xml");

enum class Load { Ok, Missing, Malformed };
// Reads an XML file directly in the help folder. A file that is not there, or cannot be read,
// is Missing; one that is no well-formed XML is Malformed.
Load loadXml(const QDir& helpFolder, const QString& fileName, QDomDocument* document);

// One row of the contents or the index.
struct Entry {
    enum Kind { Chapter, Page, Topic } kind = Page;
    QString name;
    QString source;        // pages and topics
    QString location;      // "helpbook/chapter[2]/page[3]", "helpindex/topic[4]"
    QDomElement element;   // chapters: the element whose children the chapter lists
};

// The chapters and pages directly inside `parent` (the root or a chapter) in document order.
// `parentLocation` is the parent's own location ("helpbook" for the root); each child's
// location adds "/chapter[n]" or "/page[n]", n counting the same-named children from 1.
QList<Entry> contentsRows(const QDomElement& parent, const QString& parentLocation);

// The topics directly inside the index's root, in document order.
QList<Entry> indexRows(const QDomDocument& index);

// Every page of the contents at any depth, in document order.
QList<QDomElement> pages(const QDomDocument& contents);

// The first page (document order) whose "source" is exactly `key`, or a null element.
QDomElement pageBySource(const QDomDocument& contents, const QString& key);

// The names on the way to a page: the chapters from the outermost in, then the page's own
// name. Nothing when the walk up from the page never meets the root "helpbook".
std::optional<QStringList> namesToPage(const QDomElement& page);

// Whether the page file that a path source names holds the query in its readable text.
// Anchors, addresses, script links, refused paths, missing or unreadable files and files over
// the size limit hold nothing.
bool pageHolds(const QDir& helpFolder, const QString& source, const QString& query);

// The pages the search finds for the query: every page whose "name", "key" or "desc" holds
// it, or else (with fullText) whose page file holds it; contents order, one hit per page
// element.
QList<Entry> search(const QDomDocument& contents, const QDir& helpFolder, const QString& query, bool fullText);

}   // namespace HelpBook
