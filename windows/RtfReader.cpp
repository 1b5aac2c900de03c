/*
 * Turns RTF bytes into formatted paragraphs of a QTextDocument, keeping text, weight, italics,
 * underline, size, colour and alignment and dropping the rest. A single pass dispatches on each
 * byte: braces push and pop a stack of formatting states, backslashes lead through readControl to
 * words, symbols or hex escapes, and other bytes become text. Shown characters gather in a run of
 * one format, which flush writes out when the format, the alignment or the paragraph changes.
 * Paragraph marks are only counted until more text arrives. The first problem stops the pass, and
 * what was read up to then stays in the document.
 */
#include "windows/RtfReader.h"
#include "link/LinkText.h"

#include <QColor>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <array>
#include <limits>

namespace RtfReader {
namespace {

// Windows code page 1252, the code page of "\ansi" documents, for the bytes 0x80 to 0x9F;
// the other bytes are the same as in Latin-1. Unassigned bytes give U+FFFD.
constexpr std::array<char16_t, 32> kCp1252High = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The table covers only 0x80 to 0x9F: byte 0x93 takes entry 19, U+201C, while 0xE9 falls outside
// it and maps to U+00E9.
QChar fromCodePage(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kCp1252High[byte - 0x80]);
    return QChar(char16_t(byte));
}

// Skip drops a group's text but not its structure: braces and \bin are still followed so that the
// group's end is found. ColourTable turns words and semicolons into m_colours instead of text.
enum class Destination { Text, Skip, ColourTable };

// The settings that a pair of braces scopes. A new group starts with a copy of its parent's and
// closing it brings the parent's back, so in {\b x{\i y}z} the z is bold but not italic.
struct GroupState {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;   // \fs: font size in half points
    int colour = 0;        // \cf: index into the colour table, 0 = automatic
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeFallback = 1;   // \uc: characters that follow a \u as its fallback
};

// Exact, case-sensitive match, asked only for the first word of a group. The names mark groups
// whose content is not body text; a field's \fldinst is listed but \fldrslt is not, so the field's
// visible result is still read.
bool isSkippedDestination(const QByteArray& word)
{
    static const char* const names[] = {"fonttbl",
                                        "stylesheet",
                                        "info",
                                        "pict",
                                        "object",
                                        "objdata",
                                        "objclass",
                                        "header",
                                        "headerl",
                                        "headerr",
                                        "headerf",
                                        "footer",
                                        "footerl",
                                        "footerr",
                                        "footerf",
                                        "footnote",
                                        "annotation",
                                        "atnid",
                                        "atnauthor",
                                        "fldinst",
                                        "xe",
                                        "tc",
                                        "txe",
                                        "rxe",
                                        "bkmkstart",
                                        "bkmkend",
                                        "listtable",
                                        "listoverridetable",
                                        "revtbl",
                                        "rsidtbl",
                                        "generator",
                                        "themedata",
                                        "colorschememapping",
                                        "latentstyles",
                                        "datastore",
                                        "xmlnstbl",
                                        "pgdsctbl",
                                        "filetbl",
                                        "nonshppict",
                                        "shp",
                                        "shpinst",
                                        "shptxt",
                                        "sp",
                                        "do",
                                        "template",
                                        "userprops",
                                        "docvar",
                                        "ftnsep",
                                        "ftnsepc",
                                        "aftnsep",
                                        "aftnsepc",
                                        "mmathPr",
                                        "result"};
    for (const char* name : names)
        if (word == name)
            return true;
    return false;
}

// One object reads one input: run() leaves its position, stack and counters used up, so read()
// makes a new one each time. The input is held by reference, so the bytes must outlive the reader.
class Reader {
public:
    Reader(const QByteArray& input, QTextDocument* document) : m_in(input), m_cursor(document) { }

    Result run();

private:
    // Input.
    bool atEnd() const { return m_pos >= m_in.size(); }
    // Callers check atEnd() first. The unsigned value matters: as a signed char, bytes from 0x80
    // up would be negative and would fail the test for printable text.
    unsigned char peek() const { return static_cast<unsigned char>(m_in[m_pos]); }

    void readControl();
    void controlWord(const QByteArray& word, bool hasParameter, int parameter);
    void controlSymbol(char symbol);
    void hexEscape();
    void openGroup();
    void closeGroup();

    // Output.
    GroupState& state() { return m_stack.last(); }
    void text(const QString& chars);
    void text(QChar ch) { text(QString(ch)); }
    void unicode(int code);
    void paragraphEnd();
    void flush();
    QTextCharFormat charFormat() const;
    // True (and counted off) when the element just read is one of the fallback characters
    // that follow a \u and are not shown.
    bool consumeFallback();

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QTextCursor m_cursor;
    QList<GroupState> m_stack;
    QList<QColor> m_colours;   // the colour table; an invalid colour is "automatic"
    QColor m_nextColour;
    bool m_colourComponentSeen = false;
    bool m_skipNextDestination = false;   // after "\*": an unknown destination is skipped
    bool m_groupStart = false;            // the next control word is the group's first
    int m_fallbackToSkip = 0;
    int m_pendingParagraphs = 0;
    char16_t m_highSurrogate = 0;
    // Text not yet in the document. Its format and alignment are kept beside it because the group
    // they came from may have closed before flush() writes it.
    QString m_run;
    QTextCharFormat m_runFormat;
    Qt::Alignment m_runAlignment = Qt::AlignLeft;
    bool m_finished = false;
    QString m_problem;
};

Result Reader::run()
{
    static const QByteArray header("{\\rtf");
    // The test also guarantees that the first byte opens a group, so the stack is filled before a
    // control word calls state(); m_finished ends the loop as soon as the stack is empty again.
    if (!m_in.startsWith(header))
        return {false, QStringLiteral("not RTF")};

    while (!atEnd() && !m_finished && m_problem.isEmpty()) {
        const unsigned char ch = peek();
        switch (ch) {
        case '{':
            ++m_pos;
            openGroup();
            break;
        case '}':
            ++m_pos;
            closeGroup();
            break;
        case '\\':
            ++m_pos;
            readControl();
            break;
        case '\r':
        case '\n':
            ++m_pos;   // line ends of the file are not text
            break;
        default:
            ++m_pos;
            m_groupStart = false;
            // Inside the colour table plain bytes matter only as separators: in ";\red255;" the
            // first semicolon stores the automatic colour as index 0 and the second stores red as
            // index 1.
            if (!m_stack.isEmpty() && state().destination == Destination::ColourTable) {
                if (ch == ';') {
                    // An entry without components is the automatic colour.
                    m_colours.append(m_colourComponentSeen ? m_nextColour : QColor());
                    m_nextColour = QColor(0, 0, 0);
                    m_colourComponentSeen = false;
                }
            } else if (ch == '\t') {
                if (!consumeFallback())
                    text(QLatin1Char('\t'));
            } else if (ch >= 0x20) {
                if (!consumeFallback())
                    text(fromCodePage(ch));
            }
            break;
        }
    }
    if (m_highSurrogate && !m_stack.isEmpty()) {
        m_highSurrogate = 0;
        text(QChar(0xFFFD));
    }
    // The waiting run belongs before the pending marks, so it goes out first. After
    // "a\par\par\par}" three marks are pending and two empty paragraphs follow the a.
    flush();
    // Empty paragraphs before the document's last mark still count.
    while (m_pendingParagraphs > 1) {
        m_cursor.insertBlock();
        --m_pendingParagraphs;
    }
    if (m_problem.isEmpty() && !m_finished)
        m_problem = QStringLiteral("truncated");
    return {m_problem.isEmpty(), m_problem};
}

void Reader::openGroup()
{
    if (m_stack.size() >= MaxDepth) {
        m_problem = QStringLiteral("nested too deeply");
        return;
    }
    m_fallbackToSkip = 0;
    m_stack.append(m_stack.isEmpty() ? GroupState() : m_stack.last());
    m_groupStart = true;
    m_skipNextDestination = false;
}

void Reader::closeGroup()
{
    m_fallbackToSkip = 0;
    if (m_stack.isEmpty())
        return;
    if (state().destination == Destination::ColourTable && m_colourComponentSeen) {
        // A last entry without its ";".
        m_colours.append(m_nextColour);
        m_colourComponentSeen = false;
    }
    // Dropping the top state restores the outer formatting. Nothing has to be flushed here because
    // the run carries its own format.
    m_stack.removeLast();
    m_groupStart = false;
    if (m_stack.isEmpty())
        m_finished = true;   // the document's outermost group is complete
}

void Reader::readControl()
{
    if (atEnd()) {
        m_problem = QStringLiteral("truncated");
        return;
    }
    const unsigned char first = peek();
    const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
    if (!letter) {
        ++m_pos;
        if (first == '\'') {
            hexEscape();
        } else if (first == '\r' || first == '\n') {
            if (!consumeFallback())
                paragraphEnd();   // "\" at a line end is a paragraph mark
        } else {
            controlSymbol(char(first));
        }
        if (first != '*')
            m_groupStart = false;   // "{\*\word" still names the group's destination
        return;
    }

    // A control word: up to 32 letters, then an optional signed number of up to 10 digits,
    // then an optional blank that belongs to the word.
    QByteArray word;
    while (!atEnd() && word.size() < 32) {
        const unsigned char c = peek();
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            break;
        word.append(char(c));
        ++m_pos;
    }
    bool negative = false;
    // A minus sign belongs to the number only with a digit behind it; otherwise it stays in the
    // input and is read as text.
    if (!atEnd() && peek() == '-' && m_pos + 1 < m_in.size() && m_in[m_pos + 1] >= '0' && m_in[m_pos + 1] <= '9') {
        negative = true;
        ++m_pos;
    }
    bool hasParameter = false;
    qint64 value = 0;
    int digits = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
        // Digits past the tenth are consumed but ignored, which keeps the value within qint64;
        // 9999999999 is then clamped to 2147483647 before the cast to int.
        if (digits < 10)
            value = value * 10 + (peek() - '0');
        ++digits;
        hasParameter = true;
        ++m_pos;
    }
    if (!atEnd() && peek() == ' ')
        ++m_pos;
    if (negative)
        value = -value;
    value = std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    controlWord(word, hasParameter, int(value));
    m_groupStart = false;
}

// Reads the two digits after \' as one code page byte: 9 and 3 give 9 * 16 + 3 = 147, a left
// double quote. A character that is no hexadecimal digit is not consumed, so it is read next as
// ordinary input.
void Reader::hexEscape()
{
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        if (atEnd()) {
            m_problem = QStringLiteral("truncated");
            return;
        }
        const int digit = LinkText::hexDigitValue(char(peek()));
        if (digit < 0)
            return;   // a malformed escape stands for nothing
        value = value * 16 + digit;
        ++m_pos;
    }
    if (!consumeFallback())
        text(fromCodePage(static_cast<unsigned char>(value)));
}

void Reader::controlSymbol(char symbol)
{
    // A symbol counts as one fallback character, whichever it is. The opening brace has cleared
    // the count, so the star in "{\*" still reaches the switch.
    if (consumeFallback())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}': text(QLatin1Char(symbol)); break;
    case '~': text(QChar(0x00A0)); break;
    case '_': text(QChar(0x2011)); break;
    case '*': m_skipNextDestination = true; break;
    case '-':   // optional hyphen: not shown
    default: break;
    }
}

void Reader::controlWord(const QByteArray& word, bool hasParameter, int parameter)
{
    const bool startsGroup = m_groupStart;
    const bool starred = m_skipNextDestination;
    m_skipNextDestination = false;

    // Must come before the test for a skipped group: the data may hold braces and backslashes,
    // which would upset the group nesting. The blank after the number is already consumed, so
    // m_pos stands at the first data byte.
    if (word == "bin") {
        // Binary data of the given length follows; it is never text.
        const qint64 length = hasParameter && parameter > 0 ? parameter : 0;
        m_pos = std::min<qint64>(m_in.size(), m_pos + length);
        return;
    }
    if (state().destination == Destination::Skip)
        return;

    // A star skips the group whatever its word is, colortbl included.
    if (startsGroup && (isSkippedDestination(word) || starred)) {
        state().destination = Destination::Skip;
        return;
    }
    if (startsGroup && word == "colortbl") {
        state().destination = Destination::ColourTable;
        m_colours.clear();
        m_nextColour = QColor(0, 0, 0);
        m_colourComponentSeen = false;
        return;
    }
    if (state().destination == Destination::ColourTable) {
        const int v = std::clamp(parameter, 0, 255);
        if (word == "red") {
            m_nextColour.setRed(v);
            m_colourComponentSeen = true;
        } else if (word == "green") {
            m_nextColour.setGreen(v);
            m_colourComponentSeen = true;
        } else if (word == "blue") {
            m_nextColour.setBlue(v);
            m_colourComponentSeen = true;
        }
        return;
    }

    if (word == "u") {
        m_fallbackToSkip = 0;
        unicode(parameter);
        m_fallbackToSkip = std::max(0, state().unicodeFallback);
        return;
    }
    if (consumeFallback())
        return;

    GroupState& s = state();
    // A missing parameter arrives as 0, so hasParameter is needed to tell \b, which switches on,
    // from \b0, which switches off.
    const bool on = !hasParameter || parameter != 0;
    if (word == "par" || word == "sect" || word == "page" || word == "row") {
        paragraphEnd();
    } else if (word == "line") {
        text(QChar(QChar::LineSeparator));
    } else if (word == "tab" || word == "cell") {
        text(QLatin1Char('\t'));
    } else if (word == "b") {
        s.bold = on;
    } else if (word == "i") {
        s.italic = on;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "uldash" || word == "ulw" || word == "ulth"
               || word == "ulwave") {
        s.underline = on;
    } else if (word == "ulnone") {
        s.underline = false;
    } else if (word == "fs") {
        if (hasParameter && parameter > 0)
            s.halfPoints = std::min(parameter, 3276);
    } else if (word == "cf") {
        s.colour = std::max(0, parameter);
    } else if (word == "plain") {
        // Resets the character settings only; the alignment is left to \pard.
        s.bold = s.italic = s.underline = false;
        s.halfPoints = 24;
        s.colour = 0;
    } else if (word == "pard") {
        s.alignment = Qt::AlignLeft;
    } else if (word == "ql") {
        s.alignment = Qt::AlignLeft;
    } else if (word == "qc") {
        s.alignment = Qt::AlignHCenter;
    } else if (word == "qr") {
        s.alignment = Qt::AlignRight;
    } else if (word == "qj") {
        s.alignment = Qt::AlignJustify;
    } else if (word == "uc") {
        s.unicodeFallback = hasParameter ? std::clamp(parameter, 0, 16) : 1;
    } else if (word == "emdash") {
        text(QChar(0x2014));
    } else if (word == "endash") {
        text(QChar(0x2013));
    } else if (word == "bullet") {
        text(QChar(0x2022));
    } else if (word == "lquote") {
        text(QChar(0x2018));
    } else if (word == "rquote") {
        text(QChar(0x2019));
    } else if (word == "ldblquote") {
        text(QChar(0x201C));
    } else if (word == "rdblquote") {
        text(QChar(0x201D));
    } else if (word == "emspace") {
        text(QChar(0x2003));
    } else if (word == "enspace") {
        text(QChar(0x2002));
    } else if (word == "qmspace") {
        text(QChar(0x2005));
    }
    // Any other control word changes nothing that this reader shows.
}

bool Reader::consumeFallback()
{
    if (m_fallbackToSkip <= 0)
        return false;
    --m_fallbackToSkip;
    return true;
}

void Reader::unicode(int code)
{
    if (state().destination != Destination::Text)
        return;
    if (code < 0)
        code += 65536;   // RTF writes code points above 32767 as negative 16-bit numbers
    if (code < 0 || code > 0xFFFF)
        code = 0xFFFD;
    const char16_t unit = char16_t(code);
    if (QChar::isHighSurrogate(unit)) {
        if (m_highSurrogate) {
            m_highSurrogate = 0;
            text(QChar(0xFFFD));   // two high halves in a row
        }
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit) && m_highSurrogate) {
        const QChar pair[2] = {QChar(m_highSurrogate), QChar(unit)};
        // Cleared before the call, because text() writes U+FFFD for a half that is still waiting.
        m_highSurrogate = 0;
        text(QString(pair, 2));
        return;
    }
    if (QChar::isLowSurrogate(unit))
        code = 0xFFFD;   // a low half without its high half
    text(QChar(char16_t(code)));
}

QTextCharFormat Reader::charFormat() const
{
    const GroupState& s = m_stack.last();
    QTextCharFormat format;
    format.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(s.italic);
    format.setFontUnderline(s.underline);
    format.setFontPointSize(s.halfPoints / 2.0);
    // Index 0, an index past the table's end and an entry without components all leave the
    // foreground unset, so the text takes the default colour.
    if (s.colour > 0 && s.colour < m_colours.size() && m_colours[s.colour].isValid())
        format.setForeground(m_colours[s.colour]);
    return format;
}

void Reader::text(const QString& chars)
{
    if (m_stack.isEmpty() || state().destination != Destination::Text)
        return;
    if (m_highSurrogate) {
        m_highSurrogate = 0;
        text(QString(QChar(0xFFFD)));   // a high half without its low half
    }
    if (m_pendingParagraphs > 0) {
        // The run belongs to the paragraph before the marks, so it must be written before new
        // blocks are inserted. After text, two marks in a row give one empty paragraph.
        flush();
        while (m_pendingParagraphs > 0) {
            m_cursor.insertBlock();
            --m_pendingParagraphs;
        }
    }
    const QTextCharFormat format = charFormat();
    if (!m_run.isEmpty() && (format != m_runFormat || state().alignment != m_runAlignment))
        flush();
    m_runFormat = format;
    m_runAlignment = state().alignment;
    m_run.append(chars);
}

void Reader::paragraphEnd()
{
    if (m_stack.isEmpty() || state().destination != Destination::Text)
        return;
    // A paragraph mark ends the paragraph before it. The next paragraph begins with the next
    // text, so the mark that ends the document adds no empty paragraph of its own.
    ++m_pendingParagraphs;
}

void Reader::flush()
{
    if (m_run.isEmpty())
        return;
    // Alignment holds for the whole paragraph, so the last run written to it decides.
    // insertBlock() carries the previous paragraph's format over, which is why left alignment also
    // has to be set explicitly.
    QTextBlockFormat block = m_cursor.blockFormat();
    if (block.alignment() != m_runAlignment) {
        block.setAlignment(m_runAlignment);
        m_cursor.setBlockFormat(block);
    }
    m_cursor.insertText(m_run, m_runFormat);
    m_run.clear();
}

}   // namespace

// Clears the document first, so input that is not RTF leaves it empty. The document must not be
// null.
Result read(const QByteArray& rtf, QTextDocument* document)
{
    document->clear();
    Reader reader(rtf, document);
    return reader.run();
}

}   // namespace RtfReader
