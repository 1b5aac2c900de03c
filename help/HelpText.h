#pragma once
// Text rules of the help search: the readable text of a page, and a page with a query marked.
// No widgets here.

#include <QString>

namespace HelpText {

// The page's text as the full-text search reads it: everything before the first "<body" is
// dropped, every tag becomes one space and a fixed table of character references is decoded.
QString StripHTML(const QString& html);

// The text with every character that is special in a regular expression escaped, so that a
// pattern built from it matches the text literally.
QString ConvertSafeText(const QString& text);

// The most occurrences of a query that a page shows marked. Each mark adds some sixty characters
// to the page, so a page marked everywhere could be many times its size: the first ones show
// where to read, and the page costs about what it costs unmarked.
inline constexpr int kMostMarks = 300;

// The mark's background: a page opened from a search scrolls to the first character drawn on it.
inline constexpr unsigned kMarkBackground = 0xFFFF66;

// The page with the first kMostMarks occurrences of the query in its body text marked: bold on a
// yellow background, the query in capitals. White space in the query matches any run of white
// space. Tags, comments, character references and the contents of script, style and title
// elements are never marked, and a match never splits a reference. A page without "<body" is
// marked from its start. An empty query leaves the page unchanged.
QString markQuery(const QString& html, const QString& query);

// The text with every run of white space (line breaks and no-break spaces too) as one space.
QString collapseSpaces(const QString& text);

// Whether the text holds the query, letter case ignored and every run of white space, in
// either, read as one space: a page that breaks its line between two words still holds them.
bool holds(const QString& text, const QString& query);

}   // namespace HelpText
