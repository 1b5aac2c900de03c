// The help search's text rules and where help sources lead, without a window.

#include "HelpFixture.h"
#include "help/HelpSources.h"
#include "help/HelpText.h"

#include <QtTest>

using HelpSources::FileKind;
using HelpSources::Resolved;
using HelpSources::SourceKind;

namespace {
// Builds the markup expected around one hit. The text goes in as given, so callers write it
// already in capitals and with its character references: the query "<b>" is expected as
// mark("&lt;B&gt;").
QString mark(const QString& query)
{
    // Compared character for character with what HelpText::markQuery writes, so a change of style,
    // colour or spacing there has to be made here too. The wrapping is 60 characters long, which
    // the size check in markedPageStaysNearItsSize takes from this string rather than from a
    // number of its own.
    return QStringLiteral("<span style=\"font-weight: bold;background: #FFFF66;\">") + query
           + QStringLiteral("</span>");
}
}   // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its table; the test then runs once per row. QFETCH finds a column by its name and
// type, so a column renamed or retyped in the table must change in the test as well. The expected
// values are exact, blanks included.
class TestHelpText : public QObject {
    Q_OBJECT

private slots:
    // Each tag taken out leaves one blank, and blanks are neither merged nor trimmed here. In the
    // first row the two opening tags give two blanks before T, </title> gives the one before x and
    // </html> the last: "  T x ". Whatever stands before the body tag is dropped, while the body
    // tag itself still leaves its blank, hence the blank that starts the later rows.
    void stripHTML_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("no body: everything is text") << "<html><title>T</title>x</html>"
                                                     << "  T x ";
        QTest::newRow("front of the body dropped, body tag in capitals")
            << "<head>skip</head><BODY class=a>Hi<b>there</b></body>"
            << " Hi there  ";
        // The text "< b >" counts as a tag and becomes one blank; with the blanks on both sides of
        // it, three stand between a and c.
        QTest::newRow("a lone < swallows up to the next >") << "<body>a < b > c"
                                                            << " a   c";
        QTest::newRow("a one-line tag with a star stays") << "<body>x<!-- a*b -->y"
                                                          << " x<!-- a*b -->y";
        // Compare the row above, where a star keeps the tag in the text. Here a carriage return
        // directly follows the star, and the tag is removed up to its ">". The next row has the
        // same star and return, but a line feed before them keeps the tag.
        QTest::newRow("a star line ending in CR lets the tag go on") << "<body>x<a*\r>y"
                                                                     << " x y";
        QTest::newRow("but not across a line feed before it") << "<body>x<a\n*\r>y"
                                                              << " x<a\n*\r>y";
        QTest::newRow("tags across lines") << "<body>x<a\nhref=\"q\">y"
                                           << " x y";
        // These names are decoded in any case, unlike the accented ones in the next row, where
        // &EACUTE; stays as written because case tells É from é.
        QTest::newRow("any-case names and numbers") << "<body>&QUOT;&quot;&#34;&Copy;&#8482;"
                                                    << " \"\"\"©™";
        QTest::newRow("accented names are exact")
            << QStringLiteral("<body>&Eacute;&eacute;&EACUTE;&#201;") << QStringLiteral(" Éé&EACUTE;É");
        // Both forms of the em dash come out as the shorter en dash, U+2013, and the minus sign as
        // a plain hyphen. &#039; is decoded but &#39; is not: numbers are matched as they are
        // spelled, not by their value.
        QTest::newRow("the table's own choices") << QStringLiteral("<body>&minus;&mdash;&#8212;&#039;&#39;&apos;")
                                                 << QStringLiteral(" -\u2013\u2013'&#39;'");
        // Decoding & before the other references would turn "&amp;lt;" into "&lt;" and then into
        // "<", so text that explains markup would be lost. With & last, "&lt;" is the end result.
        QTest::newRow("amp is last and decodes once") << "<body>&amp;lt; &AMP;quot;"
                                                      << " &lt; &quot;";
        // No-break spaces are kept as U+00A0 here; treating them as ordinary blanks is left to the
        // comparison, as the "a no-break space" row of holds_data shows.
        QTest::newRow("markup characters and no-break spaces")
            << "<body>File&nbsp;&gt;&nbsp;Quit &lt;ok&gt; &#60;&#62;&#160;"
            << QStringLiteral(" File\u00A0>\u00A0Quit <ok> <>\u00A0");
        QTest::newRow("an escaped reference decodes once") << "<body>&amp;gt; &amp;nbsp;"
                                                           << " &gt; &nbsp;";
        // Hexadecimal numbers, extra leading zeros and &LT; in capitals are left as written,
        // although &AMP; and &QUOT; are accepted in capitals.
        QTest::newRow("others stay") << "<body>&#x41;&#0034;&LT;"
                                     << " &#x41;&#0034;&LT;";
    }
    void stripHTML()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(HelpText::StripHTML(html), text);
    }

    // White space of any kind and length, in the text or in the query, compares as one blank, but
    // it has to be there on both sides: the last two rows fail in either direction. Without this
    // rule a phrase wrapped over two source lines would not be found.
    void holds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("found");
        QTest::newRow("any case") << "Main Firmware"
                                  << "main firmware" << true;
        QTest::newRow("a line break and indent between the words") << "the main\n   firmware"
                                                                   << "main firmware" << true;
        QTest::newRow("a carriage return and tab") << "main\r\n\tfirmware"
                                                   << "main firmware" << true;
        QTest::newRow("a run of spaces in the query") << "main firmware"
                                                      << "main  firmware" << true;
        QTest::newRow("a no-break space") << QStringLiteral("File\u00A0>\u00A0Quit") << "File > Quit" << true;
        QTest::newRow("words apart stay apart") << "mainfirmware"
                                                << "main firmware" << false;
        QTest::newRow("a space is still needed") << "main firmware"
                                                 << "mainfirmware" << false;
    }
    void holds()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, found);
        QCOMPARE(HelpText::holds(text, query), found);
    }

    // A hit is replaced by the query in capitals, not by the page's own letters, so the expected
    // text follows the query's spacing. References in the page are matched as the characters they
    // stand for and written again as references inside the mark.
    void markQuery_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("marked");
        QTest::newRow("every occurrence, any case, shown in capitals")
            << "<body>Tune tune</body>"
            << "tune"
            << "<body>" + mark("TUNE") + " " + mark("TUNE") + "</body>";
        QTest::newRow("the head is left alone") << "<head><title>tune</title></head><body>tune</body>"
                                                << "tune"
                                                << "<head><title>tune</title></head><body>" + mark("TUNE") + "</body>";
        // The quoted attribute holds a ">" followed by the letter searched for. If the tag were
        // taken to end at that sign, the p after it would count as text and be marked. The page
        // has no other p outside its tags, so it must come back unchanged.
        QTest::newRow("tag names and attributes are left alone") << "<body><p title=\"tune > p\">tune</p></body>"
                                                                 << "p"
                                                                 << "<body><p title=\"tune > p\">tune</p></body>";
        // A span put into a script or style would become part of its code, so the only hit is the
        // word after the comment.
        QTest::newRow("script, style and comments are left alone")
            << "<body><script>tune()</script><style>.tune{}</style><!-- tune -->tune</body>"
            << "tune"
            << "<body><script>tune()</script><style>.tune{}</style><!-- tune -->" + mark("TUNE") + "</body>";
        QTest::newRow("markup in the query is text") << "<body>&lt;b&gt; and <b>x</b></body>"
                                                     << "<b>"
                                                     << "<body>" + mark("&lt;B&gt;") + " and <b>x</b></body>";
        // Blanks in the page count too: "a &amp; b" is no hit for "a&b", while "a&amp;b" is one
        // and keeps its reference inside the mark.
        QTest::newRow("an ampersand matches its reference whole") << "<body>a &amp; b, a&amp;b</body>"
                                                                  << "a&b"
                                                                  << "<body>a &amp; b, " + mark("A&amp;B") + "</body>";
        // Marking the letters inside "&amp;" would break the reference apart and show the reader
        // its pieces.
        QTest::newRow("no match inside a character reference") << "<body>&amp; amp&nbsp;</body>"
                                                               << "amp"
                                                               << "<body>&amp; " + mark("AMP") + "&nbsp;</body>";
        // The query is plain text, never a pattern. Read as a pattern, x{2} would mark "xx" and
        // miss the "x{2}" that was typed; the next row does the same for the full stop, which
        // would otherwise also match "abc".
        QTest::newRow("braces are not a repeat count") << "<body>x{2} xx</body>"
                                                       << "x{2}"
                                                       << "<body>" + mark("X{2}") + " xx</body>";
        QTest::newRow("a full stop is a full stop") << "<body>a.c abc</body>"
                                                    << "a.c"
                                                    << "<body>" + mark("A.C") + " abc</body>";
        // The query also goes into the replacement, where "$1" or a backslash could be read as a
        // reference to a captured group. The C++ literal "\\n" is a backslash and an n, not a line
        // feed, which is why its capital form is "\\N".
        QTest::newRow("dollar and backslash stay literal") << "<body>$1 \\n</body>"
                                                           << "$1 \\n"
                                                           << "<body>" + mark("$1 \\N") + "</body>";
        QTest::newRow("a line break reads as a space") << "<body>two\nwords</body>"
                                                       << "two words"
                                                       << "<body>" + mark("TWO WORDS") + "</body>";
        QTest::newRow("words across a line break and indent") << "<body>the main\n   firmware</body>"
                                                              << "main firmware"
                                                              << "<body>the " + mark("MAIN FIRMWARE") + "</body>";
        // The page has one blank, but the mark shows the two that were typed. In the same way the
        // line break and indent of the row above shrink to the query's single blank.
        QTest::newRow("a run of spaces in the query") << "<body>main firmware</body>"
                                                      << "main  firmware"
                                                      << "<body>" + mark("MAIN  FIRMWARE") + "</body>";
        // The page's no-break spaces match the typed blanks and are replaced by them, so the mark
        // holds ordinary spaces; the ">" stays a reference.
        QTest::newRow("references for markup and no-break spaces") << "<body>File&nbsp;&gt;&nbsp;Quit</body>"
                                                                   << "File > Quit"
                                                                   << "<body>" + mark("FILE &gt; QUIT") + "</body>";
        QTest::newRow("a greater-than sign in the text does not hide a match")
            << "<body>tune -> ok</body>"
            << "tune"
            << "<body>" + mark("TUNE") + " -> ok</body>";
        QTest::newRow("a page without body is marked from its start") << "<p>tune</p>"
                                                                      << "tune"
                                                                      << "<p>" + mark("TUNE") + "</p>";
    }
    void markQuery()
    {
        QFETCH(QString, html);
        QFETCH(QString, query);
        QFETCH(QString, marked);
        QCOMPARE(HelpText::markQuery(html, query), marked);
    }

    // A page marked for a query it holds very often stays about its own size: its first hits are
    // marked, the rest of it is as it was.
    void markedPageStaysNearItsSize_data()
    {
        // The column hits is the number of letters e in the body's text. The paragraph has eight:
        // one each in The, tuner, memory and antenna, two each in keeps and every. Its tags have
        // none, so 16000 copies give 128000 hits. Changing the sentence means counting again.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hits");
        const QString paragraph =
            QStringLiteral("<p>The tuner keeps a tuning memory for every band and antenna.</p>\n");
        QTest::newRow("a letter half a million times") << QStringLiteral("e ").repeated(524000) << 524000;
        QTest::newRow("ordinary text of a megabyte") << paragraph.repeated(16000) << 16000 * 8;
        QTest::newRow("fewer hits than marks") << paragraph.repeated(10) << 80;
    }
    void markedPageStaysNearItsSize()
    {
        QFETCH(QString, text);
        QFETCH(int, hits);
        const QString html =
            QStringLiteral("<html><head><title>e</title></head><body>") + text + QStringLiteral("</body></html>");
        // Checks the table's own count before it is relied on. The e in the title does not count,
        // as it stands before the body. The count is for small letters only while marking ignores
        // case, so the text must hold no capital E.
        QCOMPARE(int(HelpText::StripHTML(html).count(u'e')), hits);
        const QString marked = HelpText::markQuery(html, QStringLiteral("e"));
        // Covers both sides of the limit: a page with fewer hits has all of them marked, a page
        // with more has exactly kMostMarks.
        const int marks = std::min(hits, HelpText::kMostMarks);
        QCOMPARE(int(marked.count(mark("E"))), marks);
        // Each mark puts 61 characters in place of one, so ten marks add 600. The marks' own
        // markup contains the letter e, in "style" and "weight"; if it were searched again, the
        // size would give it away.
        QCOMPARE(marked.size(), html.size() + marks * (mark("E").size() - 1));
        QCOMPARE(QString(marked).replace(mark("E"), QStringLiteral("e")), html);   // the first hits, in order
    }

    void fileKinds_data()
    {
        // The kind does not depend on the last ending alone: "old.txt.htm" is text although it
        // ends like a page. Endings longer than the usual three letters, such as .aiff and .midi,
        // have to be recognised as well.
        QTest::addColumn<QString>("name");
        QTest::addColumn<FileKind>("kind");
        QTest::newRow("text, any case") << "Notes.TXT" << FileKind::Text;
        QTest::newRow("text before page") << "old.txt.htm" << FileKind::Text;
        QTest::newRow("page") << "guide.html" << FileKind::Page;
        QTest::newRow("picture") << "photo.JPG" << FileKind::Picture;
        QTest::newRow("movie, not sound") << "clip.mpeg" << FileKind::Movie;
        QTest::newRow("sound by a part of the ending") << "tune.aiff" << FileKind::Sound;
        QTest::newRow("another") << "song.midi" << FileKind::Sound;
        QTest::newRow("unknown") << "manual.pdf" << FileKind::None;
    }
    void fileKinds()
    {
        QFETCH(QString, name);
        QFETCH(FileKind, kind);
        QCOMPARE(HelpSources::classifyFile(name), kind);
    }

    void sourceKinds_data()
    {
        // Several rows fit more than one kind and fix which one wins: a leading # makes an anchor
        // even with an address behind it, and an address comes before a script. A blank inside an
        // address makes it a path.
        QTest::addColumn<QString>("source");
        QTest::addColumn<SourceKind>("kind");
        QTest::addColumn<QString>("script");
        QTest::newRow("anchor") << "#top http://x" << SourceKind::Anchor << "";
        QTest::newRow("address") << "https://example.org" << SourceKind::Address << "";
        QTest::newRow("mail in capitals") << "MAILTO:a@b.c" << SourceKind::Address << "";
        QTest::newRow("an address with a space is a path") << "http://a b" << SourceKind::Path << "";
        QTest::newRow("an address beats a script") << "UHScript:x://y" << SourceKind::Address << "";
        // The script's text is percent-decoded and its single quotes become double ones, so a
        // script can hold double quotes while its source stands in a quoted attribute.
        QTest::newRow("script, decoded") << "UHScript:say%20hi%26bye 'now'" << SourceKind::Script
                                         << "say hi&bye \"now\"";
        // The marker is found in any case and anywhere in the source. What stands before the first
        // marker is dropped, and the text ends where the second begins, which leaves "one " with
        // its blank.
        QTest::newRow("script up to the second marker")
            << "run uhscript:one UHScript:two" << SourceKind::Script << "one ";
        QTest::newRow("path") << "sub/page.htm" << SourceKind::Path << "";
    }
    void sourceKinds()
    {
        QFETCH(QString, source);
        QFETCH(SourceKind, kind);
        QFETCH(QString, script);
        QCOMPARE(HelpSources::classifySource(source), kind);
        // The script column is empty for the other kinds and is not compared for them.
        if (kind == SourceKind::Script)
            QCOMPARE(HelpSources::scriptText(source), script);
    }

    void systemAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://example.org/help?x=1" << true;
        QTest::newRow("http") << "HTTP://example.org" << true;
        QTest::newRow("mail") << "mailto:owner@example.org" << true;
        QTest::newRow("ftp") << "ftp://example.org/pub" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("no host either") << "http:/relative" << false;
        QTest::newRow("address inside a path") << "page.htm?u=https://example.org" << false;
        QTest::newRow("mail with a host part") << "mailto://example.org" << false;
    }
    void systemAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QCOMPARE(HelpSources::systemAddress(text).has_value(), opens);
    }

    void pathsStayInTheHelpFolder_data()
    {
        // Missing means the folder is there but the file is not, or that the source is empty;
        // Broken means the folder itself does not exist. Refused depends on the form of the path
        // or on where it really leads, so "sub/../basics.htm" is refused although it ends at a
        // page of the book.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("file");
        QTest::newRow("page") << "basics.htm" << int(Resolved::Found) << "basics.htm";
        QTest::newRow("escaped space") << "sub/deep%20page.htm" << int(Resolved::Found) << "sub/deep page.htm";
        QTest::newRow("plain space") << "sub/deep page.htm" << int(Resolved::Found) << "sub/deep page.htm";
        QTest::newRow("missing file") << "gone.htm" << int(Resolved::Missing) << "";
        QTest::newRow("empty") << "" << int(Resolved::Missing) << "";
        QTest::newRow("missing folder") << "nofolder/x.htm" << int(Resolved::Broken) << "";
        QTest::newRow("climbing out") << "../secret.htm" << int(Resolved::Refused) << "";
        QTest::newRow("climbing inside") << "sub/../basics.htm" << int(Resolved::Refused) << "";
        QTest::newRow("absolute") << "/etc/hostname" << int(Resolved::Refused) << "";
        QTest::newRow("backslash") << "sub\\deep page.htm" << int(Resolved::Refused) << "";
        QTest::newRow("empty field") << "sub//deep page.htm" << int(Resolved::Refused) << "";
        QTest::newRow("trailing slash") << "sub/" << int(Resolved::Refused) << "";
        // Joined from QStrings because a plain C string would end at the NUL and the row would
        // test "basics.htm" alone. The same cut happens when a path is passed to the system, so
        // the name checked and the file opened could differ.
        QTest::newRow("NUL") << QStringLiteral("basics.htm") + QChar(0) + QStringLiteral(".txt")
                             << int(Resolved::Refused) << "";
        // The text of this path and of the next is harmless; only following the links shows that
        // the files lie outside the help folder.
        QTest::newRow("link to a file outside") << "link.htm" << int(Resolved::Refused) << "";
        QTest::newRow("through a linked folder") << "out/secret.htm" << int(Resolved::Refused) << "";
    }
    void pathsStayInTheHelpFolder()
    {
        QFETCH(QString, source);
        QFETCH(int, status);
        QFETCH(QString, file);
        HelpFixture f;
        // The links are made anew for each row, before the source is resolved. One is a file link,
        // the other a link to the outside folder, so both a last part and a part in the middle of
        // a path can lead out.
        QVERIFY(QFile::link(f.outside("secret.htm"), f.page("link.htm")));
        QVERIFY(QFile::link(f.outside("."), f.page("out")));
        const Resolved r = HelpSources::resolve(f.book(), source);
        QCOMPARE(int(r.status), status);
        // The result is compared with the canonical path, so the check also holds when the
        // fixture's own folder is reached through a link. Rows that find nothing leave the file
        // column empty and compare the status alone.
        if (!file.isEmpty())
            QCOMPARE(r.file, QFileInfo(f.page(file)).canonicalFilePath());
    }

    // A page's key is its path relative to the book, with plain blanks rather than %20. The book's
    // folder itself has an empty key, which differs from no key at all: that is the answer for a
    // file outside the book and for one that does not exist.
    void pageKeys()
    {
        HelpFixture f;
        QCOMPARE(HelpSources::pageKey(f.book(), f.page("sub/deep page.htm")),
                 std::optional<QString>("sub/deep page.htm"));
        QCOMPARE(HelpSources::pageKey(f.book(), f.book().absolutePath()), std::optional<QString>(""));
        QVERIFY(!HelpSources::pageKey(f.book(), f.outside("secret.htm")));
        QVERIFY(!HelpSources::pageKey(f.book(), f.page("gone.htm")));
    }
};

// Starts a QCoreApplication without any window system, so these tests also run where there is no
// display; a test that needs a widget or a font cannot be added here.
QTEST_GUILESS_MAIN(TestHelpText)
#include "tst_helptext.moc"
