#pragma once
// A small, strict reader of Rich Text Format into styled text.
//
// It understands what documents like the program's licence use: paragraphs and their
// alignment, line breaks and tabs, bold, italic, underline, font size, text colour from the
// colour table, the usual escapes (\\ \{ \} \~ \'hh and the named quotes and dashes) and
// Unicode escapes (\uN with \ucN fallbacks). Pictures, objects, fields' instructions, font and
// style tables, document information and every destination it does not know are skipped.
// It never reads past its input, skips \bin data by its count, and stops at a nesting depth
// of MaxDepth groups.

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace RtfReader {

constexpr int MaxDepth = 100;

struct Result {
    bool complete = false;   // the outermost group was read to its closing brace
    QString problem;         // why not: "not RTF", "truncated", "nested too deeply"
};

// Replaces the document's content with the styled text of the RTF data. Text read before a
// problem stays in the document; input that does not begin with "{\rtf" leaves it empty.
Result read(const QByteArray& rtf, QTextDocument* document);

}   // namespace RtfReader
