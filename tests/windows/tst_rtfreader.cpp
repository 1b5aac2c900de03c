// The RTF reader on small documents: text, escapes, skipped groups, formats and broken input.

#include "windows/RtfReader.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// The document's characters, paragraphs joined by "\n" (no conversion of other characters).
QString rawText(const QTextDocument& document)
{
    // QTextDocument::toPlainText() would turn line separators into "\n" and non-breaking spaces
    // into blanks, so the rows for \line and \~ could not tell them from a paragraph end or a
    // plain blank. Reading block by block keeps both.
    QStringList paragraphs;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    return paragraphs.join(QLatin1Char('\n'));
}

// The format of the first character of `probe` in the document.
QTextCharFormat formatOf(QTextDocument& document, const QString& probe)
{
    // An index into rawText() is also a document position: the "\n" between two paragraphs takes
    // one place, as the block separator does in the document. The search is case-sensitive and
    // takes the first hit, so a probe must not occur earlier in the row's text.
    const int at = int(rawText(document).indexOf(probe));
    // A probe that is not found gives an empty format with point size 0, which no row of
    // formats_data() expects, so the test fails instead of passing by chance.
    if (at < 0)
        return QTextCharFormat();
    QTextCursor cursor(&document);
    // charFormat() reports the character before the cursor, hence the step past the probe's first
    // character. In "aBc" the probe "B" is at 1; the cursor goes to 2 and reports B, where
    // position 1 would report a.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

}   // namespace

// Qt Test runs text() and formats() once for each row their _data() slots add, and each run reads
// into a new document, so rows do not influence one another.
class TestRtfReader : public QObject {
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void formats_data();
    void formats();
    void alignment();
    void everyPrefixIsSafe();
};

void TestRtfReader::text_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("complete");

    QTest::newRow("plain") << QByteArray("{\\rtf1 Hello}") << "Hello" << true;
    // A \par ends its paragraph; the last one before the closing brace must not leave an empty
    // paragraph behind, so there is no trailing "\n".
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1 One\\par Two\\par}") << "One\nTwo" << true;
    QTest::newRow("empty paragraph kept") << QByteArray("{\\rtf1 A\\par\\par B\\par}") << "A\n\nB" << true;
    QTest::newRow("leading empty paragraph") << QByteArray("{\\rtf1\\par A}") << "\nA" << true;
    QTest::newRow("file line ends are not text") << QByteArray("{\\rtf1 A\r\nB\nC}") << "ABC" << true;
    QTest::newRow("line break and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}")
                                        << QString("a") + QChar(QChar::LineSeparator) + "b\tc" << true;
    // The first blank only ends the control word \b; the second is text.
    QTest::newRow("control word eats one blank") << QByteArray("{\\rtf1\\b  two}") << " two" << true;
    QTest::newRow("literal escapes") << QByteArray("{\\rtf1 a\\\\b\\{c\\}d}") << "a\\b{c}d" << true;
    // \- is an optional hyphen and leaves no character, so c and d end up adjacent.
    QTest::newRow("non-breaking space and hyphen")
        << QByteArray("{\\rtf1 a\\~b\\_c\\-d}") << QString("a") + QChar(0xA0) + "b" + QChar(0x2011) + "cd" << true;
    // In this code page 80 is the euro sign and 96 the en dash, neither of which Latin-1 has
    // there. The blank behind \'e9 is text, since a hex escape ends after its two digits.
    QTest::newRow("hex escapes in code page 1252")
        << QByteArray("{\\rtf1 caf\\'e9 \\'80\\'96}") << QString::fromUtf8("café €–") << true;
    QTest::newRow("named quotes and dashes") << QByteArray("{\\rtf1\\ldblquote x\\rdblquote \\lquote y\\rquote "
                                                           "\\emdash\\endash\\bullet}")
                                             << QString::fromUtf8("“x”‘y’—–•") << true;
    QTest::newRow("unicode with one fallback") << QByteArray("{\\rtf1 \\u8364?x}") << QString::fromUtf8("€x") << true;
    // The whole escape \'e9 counts as one fallback character, not four.
    QTest::newRow("unicode fallback as hex escape")
        << QByteArray("{\\rtf1 \\u233\\'e9!}") << QString::fromUtf8("é!") << true;
    QTest::newRow("uc2 skips two") << QByteArray("{\\rtf1\\uc2 \\u8364??x}") << QString::fromUtf8("€x") << true;
    QTest::newRow("uc0 skips none") << QByteArray("{\\rtf1\\uc0 \\u8364?}") << QString::fromUtf8("€?") << true;
    QTest::newRow("uc is scoped to its group") << QByteArray("{\\rtf1{\\uc2 \\u65??}\\u66?}") << "AB" << true;
    // RTF writes the code units as signed 16-bit numbers: -10179 + 65536 = 0xD83D and -8704 +
    // 65536 = 0xDE00, together U+1F600. The fallback "?" between the halves must not part them.
    QTest::newRow("negative unicode, surrogate pair")
        << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QString::fromUtf8("😀") << true;
    QTest::newRow("lone low surrogate") << QByteArray("{\\rtf1 \\u-8704?x}") << QString(QChar(0xFFFD)) + "x" << true;
    // A high surrogate has to wait for its partner; when x comes instead, the replacement
    // character must still go in front of it.
    QTest::newRow("lone high surrogate") << QByteArray("{\\rtf1 \\u-10179?x}") << QString(QChar(0xFFFD)) + "x" << true;
    QTest::newRow("font, colour and info tables skipped")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Helvetica;}}{\\colortbl;\\red1\\green2\\blue3;}"
                      "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author X}}Body}")
        << "Body" << true;
    QTest::newRow("picture skipped") << QByteArray("{\\rtf1 A{\\pict\\pngblip\\picw10 89504e470d0a}B}") << "AB" << true;
    // Even the readable text in \result is dropped with the object, unlike a field's result.
    QTest::newRow("object skipped") << QByteArray("{\\rtf1 A{\\object{\\*\\objdata 0102}{\\result R}}B}") << "AB"
                                    << true;
    QTest::newRow("unknown starred destination skipped")
        << QByteArray("{\\rtf1 A{\\*\\newthing {nested} secret}B}") << "AB" << true;
    QTest::newRow("field shows its result only")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}}") << "link" << true;
    // The four bytes behind the blank are data although they are braces. Only the fifth "}" closes
    // the picture's group, so B is text again.
    QTest::newRow("binary data skipped by count") << QByteArray("{\\rtf1 A{\\pict\\bin4 }}}}}B}") << "AB" << true;
    QTest::newRow("unknown control words ignored")
        << QByteArray("{\\rtf1\\deff0\\widowctrl\\f0 A\\zzz5 B}") << "AB" << true;
    QTest::newRow("text after the document ignored") << QByteArray("{\\rtf1 A}B{\\rtf1 C}") << "A" << true;
    // Numbers too large for an int must neither stop the reader nor wrap to some other character:
    // the text goes on, and the impossible code becomes U+FFFD with its fallback still skipped.
    QTest::newRow("huge parameter") << QByteArray("{\\rtf1\\fs999999999999999 A\\u99999999999?B}")
                                    << QString("A") + QChar(0xFFFD) + "B" << true;

    // From here on the input is broken: complete is false, and the text read up to the break is
    // kept.
    QTest::newRow("not RTF") << QByteArray("Hello") << "" << false;
    QTest::newRow("empty input") << QByteArray() << "" << false;
    QTest::newRow("truncated in a group") << QByteArray("{\\rtf1 Hello {\\b wor") << "Hello wor" << false;
    QTest::newRow("truncated after backslash") << QByteArray("{\\rtf1 A\\") << "A" << false;
    QTest::newRow("truncated hex escape") << QByteArray("{\\rtf1 A\\'e") << "A" << false;
    QTest::newRow("truncated in skipped group") << QByteArray("{\\rtf1 A{\\pict 0102") << "A" << false;
    QTest::newRow("binary count beyond the end") << QByteArray("{\\rtf1 A\\bin999 xyz") << "A" << false;
    QTest::newRow("nested too deeply") << QByteArray("{\\rtf1 A") + QByteArray(300, '{') + "x" + QByteArray(300, '}')
                                              + "}"
                                       << "A" << false;
    // The document's own brace is the first level, so MaxDepth more make MaxDepth + 1, one over
    // the limit. The row below opens one fewer and reaches the limit exactly.
    QTest::newRow("one group too deep") << QByteArray("{\\rtf1 A") + QByteArray(RtfReader::MaxDepth, '{') + "x"
                                               + QByteArray(RtfReader::MaxDepth, '}') + "}"
                                        << "A" << false;
    QTest::newRow("deep but allowed") << QByteArray("{\\rtf1 A") + QByteArray(RtfReader::MaxDepth - 1, '{') + "x"
                                             + QByteArray(RtfReader::MaxDepth - 1, '}') + "}"
                                      << "Ax" << true;
}

void TestRtfReader::text()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QFETCH(bool, complete);
    QTextDocument document;
    // Reading must replace what the document held, even when the input is rejected: the rows that
    // expect "" fail if this text stays.
    document.setPlainText(QStringLiteral("old content"));
    const RtfReader::Result result = RtfReader::read(rtf, &document);
    QCOMPARE(rawText(document), expected);
    QCOMPARE(result.complete, complete);
    // A problem text is given exactly when the read is incomplete.
    QCOMPARE(result.problem.isEmpty(), complete);
}

void TestRtfReader::formats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("colour");   // empty: no colour of its own

    // The lone ";" at the start is entry 0, the automatic colour, so \cf1 is red and \cf2 blue.
    const QByteArray colours = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    QTest::newRow("default") << QByteArray("{\\rtf1 x}") << "x" << false << false << false << 12.0 << "";
    QTest::newRow("bold in group") << QByteArray("{\\rtf1 a{\\b B}c}") << "B" << true << false << false << 12.0 << "";
    QTest::newRow("group end restores") << QByteArray("{\\rtf1 a{\\b\\i\\ul\\fs40 B}c}") << "c" << false << false
                                        << false << 12.0 << "";
    QTest::newRow("b0 switches off") << QByteArray("{\\rtf1\\b a\\b0 C}") << "C" << false << false << false << 12.0
                                     << "";
    QTest::newRow("italic") << QByteArray("{\\rtf1\\i I}") << "I" << false << true << false << 12.0 << "";
    QTest::newRow("underline") << QByteArray("{\\rtf1\\ul U}") << "U" << false << false << true << 12.0 << "";
    QTest::newRow("ulnone") << QByteArray("{\\rtf1\\ul a\\ulnone N}") << "N" << false << false << false << 12.0 << "";
    // \fs counts half points: 36 / 2 = 18.
    QTest::newRow("font size in half points")
        << QByteArray("{\\rtf1\\fs36 S}") << "S" << false << false << false << 18.0 << "";
    QTest::newRow("colour from table") << QByteArray("{\\rtf1") + colours + "\\cf1 R\\cf2 B}"
                                       << "R" << false << false << false << 12.0 << "#ff0000";
    QTest::newRow("second colour") << QByteArray("{\\rtf1") + colours + "\\cf1 R\\cf2 B}"
                                   << "B" << false << false << false << 12.0 << "#0000ff";
    QTest::newRow("cf0 is automatic") << QByteArray("{\\rtf1") + colours + "\\cf1 r\\cf0 A}"
                                      << "A" << false << false << false << 12.0 << "";
    // The table ends at index 2; a colour beyond it is treated as none and the read still
    // completes.
    QTest::newRow("index beyond table") << QByteArray("{\\rtf1") + colours + "\\cf9 X}"
                                        << "X" << false << false << false << 12.0 << "";
    QTest::newRow("plain resets") << QByteArray("{\\rtf1") + colours + "\\b\\i\\ul\\fs40\\cf1 a\\plain P}"
                                  << "P" << false << false << false << 12.0 << "";
    QTest::newRow("nested groups") << QByteArray("{\\rtf1{\\b{\\i{\\ul\\fs30 N}}}}") << "N" << true << true << true
                                   << 15.0 << "";
}

void TestRtfReader::formats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, probe);
    QTextDocument document;
    QVERIFY(RtfReader::read(rtf, &document).complete);
    const QTextCharFormat format = formatOf(document, probe);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(double, points);
    QFETCH(QString, colour);
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    QCOMPARE(format.fontUnderline(), underline);
    QCOMPARE(format.fontPointSize(), points);
    // An unset foreground also reports black as its colour, so only the missing property tells "no
    // colour of its own" from black.
    if (colour.isEmpty())
        QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
    else
        QCOMPARE(format.foreground().color().name(), colour);
}

void TestRtfReader::alignment()
{
    QTextDocument document;
    // \pard puts the second paragraph back to left, while \qj replaces \qr without it. Each word
    // follows a \par and must act on the paragraph it opens, not on the one just ended.
    QVERIFY(
        RtfReader::read("{\\rtf1\\qc Centre\\par\\pard Left\\par\\qr Right\\par\\qj Justified}", &document).complete);
    QCOMPARE(document.blockCount(), 4);
    QCOMPARE(document.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(document.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    QCOMPARE(document.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(document.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
}

// Cut anywhere, a document gives a prefix of its text and is never read past its end; every
// cut but the whole reports incomplete. Each cut is a view into the whole document, so a read
// past the cut sees the document's real continuation (its closing brace at the end) and shows.
void TestRtfReader::everyPrefixIsSafe()
{
    // One of each construct with a length or an end of its own, so that cuts fall inside control
    // words, numbers, hex escapes, skipped groups and counted binary data.
    const QByteArray whole = "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red9\\green8\\blue7;}"
                             "\\pard\\qc\\b\\cf1 Title\\b0\\par caf\\'e9 \\u8364\\'80 {\\pict\\bin3 abc}"
                             "{\\*\\x y}\\ldblquote q\\rdblquote\\par}";
    QTextDocument full;
    QVERIFY(RtfReader::read(whole, &full).complete);
    const QString fullText = rawText(full);
    // Starts with the empty input and stops one byte short of the whole, which is the only
    // complete one.
    for (int n = 0; n < whole.size(); ++n) {
        const QByteArray cut = QByteArray::fromRawData(whole.constData(), n);
        QTextDocument document;
        const RtfReader::Result result = RtfReader::read(cut, &document);
        QVERIFY2(!result.complete, qPrintable(QString::number(n)));
        const QString text = rawText(document);
        QVERIFY2(fullText.startsWith(text.left(text.size() - 1)), qPrintable(QString::number(n) + ": " + text));
    }
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
