#include "help/HelpText.h"

#include <QRegularExpression>
#include <QStringView>

#include <vector>

namespace HelpText {

namespace {

// The character references the search decodes, in the order they are replaced: the numeric
// form first, then the named form. The ampersand comes last, so that "&amp;lt;" reads "&lt;".
// Names of accented letters, and of the markup characters and the no-break space, are matched
// exactly, so that capital and small letters stay apart; the others in any letter case.
struct Reference {
    const char* numeric;   // nullptr: only the named form is decoded
    const char* named;
    bool anyCase;
    char32_t character;
};

// clang-format off
constexpr Reference kReferences[] = {
    {"&#34;",   "&quot;",   true,  0x0022}, {"&#174;",  "&reg;",    true,  0x00AE},
    {"&#169;",  "&copy;",   true,  0x00A9}, {"&#8482;", "&trade;",  true,  0x2122},
    {"&#163;",  "&pound;",  true,  0x00A3}, {"&#162;",  "&cent;",   true,  0x00A2},
    {"&#8364;", "&euro;",   true,  0x20AC}, {"&#176;",  "&deg;",    true,  0x00B0},
    {"&#8722;", "&minus;",  true,  0x002D}, {"&#177;",  "&plusmn;", true,  0x00B1},
    {"&#8800;", "&ne;",     true,  0x2260}, {"&#8734;", "&infin;",  true,  0x221E},
    {"&#181;",  "&micro;",  true,  0x00B5}, {"&#039;",  "&apos;",   true,  0x0027},
    {"&#165;",  "&yen;",    true,  0x00A5}, {"&#8212;", "&mdash;",  true,  0x2013},
    {"&#192;",  "&Agrave;", false, 0x00C0}, {"&#193;",  "&Aacute;", false, 0x00C1},
    {"&#194;",  "&Acirc;",  false, 0x00C2}, {"&#195;",  "&Atilde;", false, 0x00C3},
    {"&#196;",  "&Auml;",   false, 0x00C4}, {"&#197;",  "&Aring;",  false, 0x00C5},
    {"&#224;",  "&agrave;", false, 0x00E0}, {"&#225;",  "&aacute;", false, 0x00E1},
    {"&#226;",  "&acirc;",  false, 0x00E2}, {"&#227;",  "&atilde;", false, 0x00E3},
    {"&#228;",  "&auml;",   false, 0x00E4}, {"&#229;",  "&aring;",  false, 0x00E5},
    {"&#199;",  "&Ccedil;", false, 0x00C7}, {"&#231;",  "&ccedil;", false, 0x00E7},
    {"&#200;",  "&Egrave;", false, 0x00C8}, {"&#201;",  "&Eacute;", false, 0x00C9},
    {"&#202;",  "&Ecirc;",  false, 0x00CA}, {"&#203;",  "&Euml;",   false, 0x00CB},
    {"&#232;",  "&egrave;", false, 0x00E8}, {"&#233;",  "&eacute;", false, 0x00E9},
    {"&#234;",  "&ecirc;",  false, 0x00EA}, {"&#235;",  "&euml;",   false, 0x00EB},
    {"&#204;",  "&Igrave;", false, 0x00CC}, {"&#205;",  "&Iacute;", false, 0x00CD},
    {"&#206;",  "&Icirc;",  false, 0x00CE}, {"&#207;",  "&Iuml;",   false, 0x00CF},
    {"&#236;",  "&igrave;", false, 0x00EC}, {"&#237;",  "&iacute;", false, 0x00ED},
    {"&#238;",  "&icirc;",  false, 0x00EE}, {"&#239;",  "&iuml;",   false, 0x00EF},
    {"&#209;",  "&Ntilde;", false, 0x00D1}, {"&#241;",  "&ntilde;", false, 0x00F1},
    {"&#210;",  "&Ograve;", false, 0x00D2}, {"&#211;",  "&Oacute;", false, 0x00D3},
    {"&#212;",  "&Ocirc;",  false, 0x00D4}, {"&#213;",  "&Otilde;", false, 0x00D5},
    {"&#214;",  "&Ouml;",   false, 0x00D6}, {"&#242;",  "&ograve;", false, 0x00F2},
    {"&#243;",  "&oacute;", false, 0x00F3}, {"&#244;",  "&ocirc;",  false, 0x00F4},
    {"&#245;",  "&otilde;", false, 0x00F5}, {"&#246;",  "&ouml;",   false, 0x00F6},
    {"&#217;",  "&Ugrave;", false, 0x00D9}, {"&#218;",  "&Uacute;", false, 0x00DA},
    {"&#219;",  "&Ucirc;",  false, 0x00DB}, {"&#220;",  "&Uuml;",   false, 0x00DC},
    {"&#249;",  "&ugrave;", false, 0x00F9}, {"&#250;",  "&uacute;", false, 0x00FA},
    {"&#251;",  "&ucirc;",  false, 0x00FB}, {"&#252;",  "&uuml;",   false, 0x00FC},
    {"&#221;",  "&Yacute;", false, 0x00DD}, {"&#376;",  "&Yuml;",   false, 0x0178},
    {"&#253;",  "&yacute;", false, 0x00FD}, {"&#255;",  "&yuml;",   false, 0x00FF},
    {"&#223;",  "&szlig;",  true,  0x00DF}, {"&#161;",  "&iexcl;",  true,  0x00A1},
    {"&#191;",  "&iquest;", true,  0x00BF}, {"&#339;",  "&oelig;",  false, 0x0153},
    {"&#338;",  "&OElig;",  false, 0x0152}, {"&#230;",  "&aelig;",  false, 0x00E6},
    {"&#198;",  "&AElig;",  false, 0x00C6}, {"&#60;",   "&lt;",     false, 0x003C},
    {"&#62;",   "&gt;",     false, 0x003E}, {"&#160;",  "&nbsp;",   false, 0x00A0},
    {nullptr,   "&amp;",    true,  0x0026},
};
// clang-format on

QString characterText(char32_t c) { return QString::fromUcs4(&c, 1); }

// Where the tag that opens at `open` ends (the index of its '>'), or -1 when no tag starts
// there. A tag normally ends at the first '>'. A '*' before it keeps the tag open only when
// the tag's first line ends in a carriage return: the search then goes on after that (or a
// later) carriage return, never across a line feed.
qsizetype tagEnd(const QString& text, qsizetype open)
{
    const qsizetype n = text.size();
    qsizetype from = open;
    for (;;) {
        for (qsizetype i = from + 1; i < n; ++i) {
            if (text[i] == u'>')
                return i;
            if (text[i] == u'*')
                break;
        }
        qsizetype i = from + 1;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        if (i >= n || text[i] == u'\n')
            return -1;
        from = i;
    }
}

qsizetype bodyStart(const QString& html) { return html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive); }

// ---- marking

// One unit of a text run: a character, or a whole character reference.
struct Unit {
    qsizetype rawStart;
    qsizetype rawEnd;   // one past the unit's last raw character
};

// The character a named reference stands for when the text is compared with a query;
// U+FFFC (which no query holds) for names we do not know.
QString namedCharacter(QStringView name)
{
    const QString full = QLatin1Char('&') + name.toString() + QLatin1Char(';');
    for (const Reference& r : kReferences)
        if (full.compare(QLatin1String(r.named), r.anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return characterText(r.character);
    return QStringLiteral("\uFFFC");
}

// The length of the character reference at `at` (0 when none starts there) and what it stands for.
qsizetype referenceAt(const QString& run, qsizetype at, QString* decoded)
{
    static const QRegularExpression reference(
        QStringLiteral("&(?:#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6})|([A-Za-z][A-Za-z0-9]{0,31}));"));
    const QRegularExpressionMatch m =
        reference.match(run, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    uint code = 0;
    if (m.hasCaptured(1))
        code = m.captured(1).toUInt(&ok, 10);
    else if (m.hasCaptured(2))
        code = m.captured(2).toUInt(&ok, 16);
    if (m.hasCaptured(3))
        *decoded = namedCharacter(m.capturedView(3));
    else if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
        *decoded = characterText(char32_t(code));
    else
        *decoded = QStringLiteral("\uFFFC");
    return m.capturedLength();
}

// Marks the matches of a run of text, at most `marksLeft` of them (counted down).
QString markRun(const QString& run, const QRegularExpression& pattern, const QString& mark, int& marksLeft)
{
    // The run as it reads, with white space as spaces, and where each read character came from.
    QString readable;
    std::vector<Unit> units;   // one per character of `readable`
    for (qsizetype i = 0; i < run.size();) {
        QString decoded;
        qsizetype length = run[i] == u'&' ? referenceAt(run, i, &decoded) : 0;
        if (length == 0) {
            length = 1;
            decoded = run[i].isSpace() ? QStringLiteral(" ") : QString(run[i]);
        }
        for (qsizetype k = 0; k < decoded.size(); ++k)
            units.push_back({i, i + length});
        readable += decoded;
        i += length;
    }

    QString out;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = pattern.globalMatch(readable);
    while (marksLeft > 0 && it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() == 0)
            continue;
        const qsizetype from = units[size_t(m.capturedStart())].rawStart;
        const qsizetype to = units[size_t(m.capturedEnd() - 1)].rawEnd;
        if (from < copied)
            continue;   // the match began inside a reference that an earlier mark took whole
        out += QStringView(run).mid(copied, from - copied);
        out += mark;
        copied = to;
        --marksLeft;
    }
    out += QStringView(run).mid(copied);
    return out;
}

// The query as a pattern that matches it literally, except that each run of white space in it
// matches any run of white space, as the search compares them.
QString spacedPattern(const QString& query)
{
    QString pattern;
    qsizetype i = 0;
    while (i < query.size()) {
        qsizetype j = i;
        const bool space = query[i].isSpace();
        while (j < query.size() && query[j].isSpace() == space)
            ++j;
        pattern += space ? QStringLiteral("\\s+") : ConvertSafeText(query.mid(i, j - i));
        i = j;
    }
    return pattern;
}

// Elements whose text is not shown as page text, or not as markup.
bool isRawTextElement(QStringView name)
{
    for (const char* raw : {"script", "style", "title", "textarea"})
        if (name.compare(QLatin1String(raw), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Where the markup that opens at `open` ('<') ends, one past its '>' (or the text's end); for a
// '<' that opens no markup, `open` itself.
qsizetype markupEnd(const QString& html, qsizetype open, QString* elementName)
{
    const qsizetype n = html.size();
    elementName->clear();
    if (QStringView(html).mid(open).startsWith(u"<!--")) {
        const qsizetype close = html.indexOf(QLatin1String("-->"), open + 4);
        return close < 0 ? n : close + 3;
    }
    if (open + 1 >= n)
        return open;
    const QChar next = html[open + 1];
    if (!next.isLetter() && next != u'/' && next != u'!' && next != u'?')
        return open;
    qsizetype i = open + 1;
    while (i < n && (html[i].isLetterOrNumber() || html[i] == u'-'))
        ++i;
    if (next.isLetter())
        *elementName = html.mid(open + 1, i - open - 1);
    QChar quote;
    for (; i < n; ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return n;
}

}   // namespace

QString StripHTML(const QString& html)
{
    const qsizetype body = bodyStart(html);
    const QString text = body > 0 ? html.mid(body) : html;

    QString stripped;
    stripped.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'<') {
            const qsizetype end = tagEnd(text, i);
            if (end >= 0) {
                stripped += QLatin1Char(' ');
                i = end + 1;
                continue;
            }
        }
        stripped += text[i++];
    }

    for (const Reference& r : kReferences) {
        const QString character = characterText(r.character);
        if (r.numeric)
            stripped.replace(QLatin1String(r.numeric), character);
        stripped.replace(QLatin1String(r.named), character, r.anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    }
    return stripped;
}

QString ConvertSafeText(const QString& text) { return QRegularExpression::escape(text); }

QString markQuery(const QString& html, const QString& query)
{
    if (query.isEmpty())
        return html;
    const QRegularExpression pattern(spacedPattern(query), QRegularExpression::CaseInsensitiveOption
                                                               | QRegularExpression::UseUnicodePropertiesOption);
    const QString background = QString::number(kMarkBackground, 16).toUpper().rightJustified(6, u'0');
    const QString mark = QStringLiteral("<span style=\"font-weight: bold;background: #%1;\">").arg(background)
                         + query.toUpper().toHtmlEscaped() + QStringLiteral("</span>");

    const qsizetype start = qMax<qsizetype>(0, bodyStart(html));
    QString out = html.left(start);
    const qsizetype n = html.size();
    qsizetype i = start;
    int marksLeft = kMostMarks;
    while (i < n) {
        if (marksLeft == 0) {
            out += QStringView(html).mid(i);
            break;
        }
        // A run of text up to the next markup.
        qsizetype runEnd = i;
        QString element;
        qsizetype markup = -1;
        while (runEnd < n) {
            if (html[runEnd] == u'<') {
                const qsizetype end = markupEnd(html, runEnd, &element);
                if (end > runEnd) {
                    markup = end;
                    break;
                }
            }
            ++runEnd;
        }
        out += markRun(html.mid(i, runEnd - i), pattern, mark, marksLeft);
        if (markup < 0)
            break;
        out += QStringView(html).mid(runEnd, markup - runEnd);
        i = markup;
        if (isRawTextElement(element)) {
            qsizetype close = html.indexOf(QLatin1String("</") + element, i, Qt::CaseInsensitive);
            if (close < 0)
                close = n;
            out += QStringView(html).mid(i, close - i);
            i = close;
        }
    }
    return out;
}

QString collapseSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!inSpace)
                out += QLatin1Char(' ');
            inSpace = true;
        } else {
            out += c;
            inSpace = false;
        }
    }
    return out;
}

bool holds(const QString& text, const QString& query)
{
    return collapseSpaces(text).contains(collapseSpaces(query), Qt::CaseInsensitive);
}

}   // namespace HelpText
