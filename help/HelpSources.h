#pragma once
// Where the entries of the help lists and the links of the help pages lead: a page of the help
// folder, an anchor, an address for the system's browser or a script link. Nothing leaves the
// help folder: a path that would is refused. No widgets here.

#include <QDir>
#include <QString>
#include <QUrl>

#include <optional>

namespace HelpSources {

// How the help window shows a file, decided by the endings its name contains.
enum class FileKind { Text, Picture, Movie, Sound, Page, None };
FileKind classifyFile(const QString& fileName);
// Text files and pages join the history; pictures, movies and sounds do not.
bool joinsHistory(FileKind kind);

// What the source of a contents page, an index topic or a search result is.
enum class SourceKind {
    Anchor,    // begins with "#": opens nothing
    Address,   // holds "://" or begins with "mailto:", and holds no space
    Script,    // holds "UHScript:"
    Path,      // a "/"-separated path below the help folder
};
SourceKind classifySource(const QString& source);

// Whether a text holds a script link ("UHScript:", any letter case).
bool holdsScript(const QString& text);

// The text of a script link: what follows the first "UHScript:" up to a second one, with
// "%20", "%26" and "'" turned into a space, "&" and a double quote.
QString scriptText(const QString& source);

// Where a path source leads.
struct Resolved {
    enum Status {
        Found,     // `file` is the canonical path of an existing file inside the help folder
        Missing,   // the path is sound but names nothing (or the source is empty)
        Broken,    // a folder on the way is missing
        Refused,   // the path could lead outside the help folder or is malformed
    } status = Missing;
    QString file;
    QString fragment;   // the anchor after "#" in the source, to scroll the page to
};
// A path source ("%20" for a space, "%26" for "&") below the help folder, optionally followed
// by "#" and an anchor of the page ("page.htm#section"). Empty fields, "..", absolute paths,
// backslashes and NUL are refused, and so is any path whose canonical form lies outside the
// canonical help folder.
Resolved resolve(const QDir& helpFolder, const QString& source);

// The largest page or text file the help window shows and the search reads, in bytes. Help
// pages are tens of kilobytes; a file far beyond that would hold the window for seconds.
inline constexpr qint64 kLargestTextFile = 1024 * 1024;
// Whether a file is small enough to be read whole by the search.
bool withinSizeLimit(const QString& file);
// Whether a file is a page or text file too large to be shown (pictures have no limit).
bool tooLargeToShow(const QString& file);

// The canonical path of an existing file, when it lies inside the help folder.
std::optional<QString> insideFolder(const QDir& helpFolder, const QString& path);

// The file's path below the help folder with "/" between its parts, unescaped: the key under
// which the contents file lists the page. Empty for the help folder itself, nothing for a file
// outside it or one that does not exist.
std::optional<QString> pageKey(const QDir& helpFolder, const QString& file);

// The help window's own test for links in a page: holds "http://", "https://" or "ftp://", or
// begins with "mailto:".
bool isViewAddress(const QString& url);

// The address as the system may open it: an http or https URL with a host, or a mailto URL
// with an address. Anything else (other schemes, no host, text that is no URL) gives nothing.
std::optional<QUrl> systemAddress(const QString& text);

}   // namespace HelpSources
