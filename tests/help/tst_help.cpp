// The help engine and the help window's content: set-up and its checks, the contents and index
// lists, opening a chosen row, the search, and the rules the program's own help folder keeps.

#include "HelpFixture.h"
#include "StandInWindow.h"
#include "help/HelpBook.h"
#include "help/HelpPageView.h"
#include "help/HelpSources.h"
#include "help/HelpText.h"
#include "help/HelpTopicRow.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "link/Globals.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

using namespace HelpTopicRow;

namespace {

// QCOMPARE checks this text whole, so one changed letter in the program's message fails the
// refused rows in chosenRowsAreRouted. A file that is missing from an existing folder is expected
// to stay silent and does not use it.
const QString kInvalidFile = QStringLiteral(
    "The requested file is either invalid or could not be found or there is not enough memory to open it.");

// The number counts rows as the list shows them, so a row inside a closed chapter is not found:
// callers open the chapters first. The text must match exactly, case included, and of two rows
// with the same text the upper one wins. The number holds only until a chapter opens or closes
// above the row.
int rowNamed(const QTreeWidget* list, const QString& text)
{
    // Walks with the same rowCount and rowAt that shownRows uses, so an index found here names the
    // same row in selectRow, GetSelectedTopic and visualItemRect.
    for (int i = 0; i < rowCount(list); ++i)
        if (rowAt(list, i)->text(0) == text)
            return i;
    // Callers check for -1 before they select or click; selecting -1 lets go of the selection, as
    // searchResultShowsThePageMarked does on purpose.
    return -1;
}

}   // namespace

// Qt Test runs the private slots in the order they are declared, once for each row of a matching
// _data slot, with cleanup after each run. The tests share one engine and the window bounds in
// RavIdidGlobals, which a closing window overwrites. A test therefore sets the help folder before
// it opens a window, and the first two tests depend on running before other windows have closed.
// The tests drive the real window through its lists, fields and page view, and read back rows,
// history, message boxes and drawn pixels.
class TestHelp : public QObject {
    Q_OBJECT
    StandInWindow m_main;
    // Shared by the tests that only read the book. A test that writes, removes or replaces help
    // files builds a HelpFixture of its own, so that its changes do not reach the tests after it.
    HelpFixture m_book;

    // Read from the global at each call instead of being kept, so that openHandlerSetsUpTheEngine
    // can see whether a second OpenHandler call put another engine there.
    RavIdidEngine* engine() const { return RavIdidGlobals::RavIdid; }

    // A help window on a page of the fixture book (nullptr when its set-up failed).
    RavIdidViewer* open(const QString& page = QStringLiteral("WQP640Utility.htm")) { return m_book.open(page); }

private slots:
    // Runs once, before the first test. The rectangle and the places expected in
    // openHandlerSetsUpTheEngine belong together: change one and the other must follow.
    void initTestCase()
    {
        // Set before OpenHandler runs, because the help window's first place is expected to be
        // measured from these bounds.
        m_main.bounds = QRect(200, 150, 600, 590);
        RavIdidGlobals::OpenHandler();
        // From here on a message box that no MessageLog takes is answered with 0 and collected,
        // and cleanup then fails the test that caused it.
        answerUnexpectedMessages();
    }

    // Runs after each test function and each data row, also after a failed one. A HelpFixture
    // local to the test is destroyed by then, so the window closes when its help folder is already
    // gone.
    void cleanup()
    {
        // closeHelpWindow hands over the collected messages and leaves the list empty, so a
        // message is charged to the run that caused it and not to the next one.
        const QStringList unexpected = closeHelpWindow();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    // Has to stay the first test: the four bounds checked here are the ones OpenHandler sets, and
    // a help window that closes stores its own in their place.
    void openHandlerSetsUpTheEngine()
    {
        QVERIFY(Globals::appHelpFolder);
        // absolutePath resolves the ".." on both sides, so the two folders compare equal however
        // the path was put together.
        QCOMPARE(Globals::appHelpFolder->absolutePath(),
                 QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Help")).absolutePath());
        // Kept to compare with the engine after the second OpenHandler call below. The comparison
        // is of pointers, so an equal but new engine would fail.
        RavIdidEngine* first = engine();
        QVERIFY(first);
        QCOMPARE(first->HelpFolder, *Globals::appHelpFolder);
        QCOMPARE(first->HelpTitle, QStringLiteral("WQP640 Utility Help"));
        // The expected left and top lie 80 beyond the bounds given in initTestCase: 200 + 80 = 280
        // and 150 + 80 = 230. The casts are needed because QCOMPARE wants both sides to be of the
        // same type, and the bounds are qint64.
        QCOMPARE(RavIdidGlobals::UHelpLeft, qint64(280));
        QCOMPARE(RavIdidGlobals::UHelpTop, qint64(230));
        QCOMPARE(RavIdidGlobals::UHelpWidth, qint64(800));
        QCOMPARE(RavIdidGlobals::UHelpHeight, qint64(400));
        RavIdidGlobals::OpenHandler();   // the engine is never replaced
        QCOMPARE(engine(), first);
    }

    // The menu's page of the program's own help, in the window where the last one was.
    void oneWindowAtATimeWhereTheLastOneWas()
    {
        // Uses the program's own help folder, not the fixture's book. The geometry expected below
        // is still the one from OpenHandler, which holds only while no other help window has
        // closed before.
        engine()->HelpFolder = *Globals::appHelpFolder;
        engine()->Run(engine()->HelpFolder.filePath(QStringLiteral("WQP640Utility.htm")));
        // A QPointer turns null when its object is deleted. That is how the wait further down can
        // tell that the first window is really gone and not merely hidden.
        QPointer<RavIdidViewer> first = RavIdidViewer::current();
        QVERIFY(first && first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("WQP640 Utility Help"));
        QCOMPARE(first->geometry(), QRect(280, 230, 800, 400));
        QVERIFY(first->HelpView()->toPlainText().contains(QStringLiteral("WQP640 Utility")));
        QCOMPARE(selectedText(first->HelpList()), QStringLiteral("Welcome"));
        // With WQP_HELP_SHOTS naming a folder, a picture of the window is saved there for people
        // to look at. Without it nothing is written, and the result of the save is not checked, so
        // it cannot fail the test.
        if (const QByteArray shots = qgetenv("WQP_HELP_SHOTS"); !shots.isEmpty())
            first->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/help-window.png"));

        first->setGeometry(QRect(300, 260, 700, 500));   // the user moves and sizes it
        engine()->Run(engine()->HelpFolder.filePath(QStringLiteral("EditConfiguration.htm")));
        // The old window may be deleted only once events are handled, so this waits for it instead
        // of checking at once.
        QTRY_VERIFY(!first);
        RavIdidViewer* second = RavIdidViewer::current();
        QVERIFY(second);
        QCOMPARE(second->geometry(), QRect(300, 260, 700, 500));
        QVERIFY(second->HelpView()->toPlainText().contains(QStringLiteral("Edit Configuration")));

        engine()->Run(engine()->HelpFolder.filePath(QStringLiteral("no-such-page.htm")));   // shows nothing
        QVERIFY(RavIdidViewer::current()->HelpView()->toPlainText().isEmpty());
        // The history starts with one empty entry and a page shown adds another. A page that does
        // not exist leaves only the empty one, where a found page gives a size of 2.
        QCOMPARE(RavIdidViewer::current()->HistoryFile, QStringList{QString()});
    }

    // The per-band window's power tab asks for its page at the suggested values: the window
    // opens there, at its place and size, with the page listed in the contents and history.
    void pageOpensAtItsSection()
    {
        engine()->HelpFolder = *Globals::appHelpFolder;
        // The window closed by the test before was 700 by 500, and the next window would take that
        // size over. Left and top are not reset because only the size is compared here.
        RavIdidGlobals::UHelpWidth = 800;
        RavIdidGlobals::UHelpHeight = 400;
        engine()->Run(engine()->HelpFolder.filePath(QStringLiteral("EditConfiguration.htm#akipvalues")));
        RavIdidViewer* w = RavIdidViewer::current();
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(800, 400));
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("EditConfiguration.htm"));
        QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Edit Configuration"));
        // The empty first entry and the page itself: opening at a section adds one entry, not one
        // for the page and one for the section.
        QCOMPARE(w->HistoryFile.size(), 2);
        // Ten pixels in from the corner of the view lies the first line in sight. Its paragraph
        // must be the one the section starts with, which shows that the view scrolled there and
        // did not stop at the top.
        const QString top = w->HelpView()->cursorForPosition(QPoint(10, 10)).block().text();
        QVERIFY2(top.startsWith(QStringLiteral("Suggested values.")), qPrintable(top));
    }

    // The first column is a small command that startChecks carries out on its own copy of the
    // book. The second lists the explanations expected, in order; an empty list means that the
    // window must open.
    void startChecks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("messages");
        const QString tocMissing = QStringLiteral(
            "RavIdid cannot read the uhtoc.xml file. Please make sure that it is located in the help folder and that "
            "it is compatible with RavIdid.");
        const QString tocFormat = QStringLiteral(
            "RavIdid cannot read the uhtoc.xml file. Please make sure that it is a valid XML file that is compatible "
            "with RavIdid's TOC format.");
        const QString indexMissing = QStringLiteral(
            "RavIdid cannot read the uhindex.xml file. Please make sure that it is located in the help folder and "
            "that it is compatible with RavIdid.");
        const QString indexFormat = QStringLiteral(
            "RavIdid cannot read the uhindex.xml file. Please make sure that it is a valid XML file that is "
            "compatible with RavIdid's Index format.");
        // Both files are gone with the folder, yet one message is expected: the check for the
        // folder ends the set-up. "<book>" stands in for the temporary folder's path, which is
        // known only when the test runs.
        QTest::newRow("help folder missing")
            << "no folder" << QStringList{"The \"book\" folder is missing! The help is read from this folder: <book>"};
        QTest::newRow("contents missing") << "remove uhtoc.xml" << QStringList{tocMissing};
        QTest::newRow("contents malformed") << "break uhtoc.xml" << QStringList{tocFormat};
        // A folder named uhtoc.xml exists but cannot be read as a file, and must give the message
        // for a missing file, not the one for a wrong format.
        QTest::newRow("contents unreadable") << "folder uhtoc.xml" << QStringList{tocMissing};
        QTest::newRow("index missing") << "remove uhindex.xml" << QStringList{indexMissing};
        QTest::newRow("index malformed") << "break uhindex.xml" << QStringList{indexFormat};
        QTest::newRow("both missing, contents first") << "remove both" << QStringList{tocMissing, indexMissing};
        QTest::newRow("an empty index is fine") << "empty index" << QStringList{};
    }
    // Makes one change to a fresh book, runs the engine on it, and checks the messages and whether
    // a window came. No window may exist after a message, and one must exist without any.
    void startChecks()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, messages);
        HelpFixture f;
        QDir book = f.book();
        if (change == "no folder")
            book.removeRecursively();
        // "remove", "break" and "folder" all take the original file away first; the steps below
        // then put something else in its place. The order matters for "folder", since mkdir cannot
        // make a folder where a file of that name still stands.
        if (change.contains("uhtoc.xml") || change == "remove both")
            book.remove("uhtoc.xml");
        if (change.contains("uhindex.xml") || change == "remove both")
            book.remove("uhindex.xml");
        // The page element is closed by the wrong tag, so the text is not well-formed XML. The
        // broken index below fails for a similar reason: its root element has no end.
        if (change == "break uhtoc.xml")
            f.write("uhtoc.xml", "<helpbook><page name='x'></helpbook>");
        if (change == "break uhindex.xml")
            f.write("uhindex.xml", "<helpindex>");
        if (change == "folder uhtoc.xml")
            book.mkdir("uhtoc.xml");
        // "empty index" does not contain the file name, so nothing was removed above; write
        // truncates the file and leaves a valid index without topics.
        if (change == "empty index")
            f.write("uhindex.xml", "<helpindex/>");

        // Fills in the real path with the system's own separators, as the message is expected to
        // show it. The list is changed in place, and a row without "<book>" stays as it was.
        messages.replaceInStrings(QStringLiteral("<book>"), QDir::toNativeSeparators(book.absolutePath()));
        // Must be in place before Run, because the messages come during the set-up of the window.
        // When it goes out of scope the collector for unexpected messages is put back.
        MessageLog log;
        // A marker: a value still at 10 after a failed set-up would mean that the closing window
        // had not stored its bounds.
        RavIdidGlobals::UHelpLeft = 10;
        engine()->HelpFolder = book;
        engine()->Run(f.page("WQP640Utility.htm"));
        QCOMPARE(log.explanations(), messages);
        for (const Platform::MessageRequest& r : log.shown)
            QCOMPARE(r.message, QStringLiteral("The Help System encountered a problem."));
        RavIdidViewer* window = RavIdidViewer::current();
        // Ties the two results together for all rows: no window after one message or two, a window
        // when there was none.
        QCOMPARE(window != nullptr, messages.isEmpty());
        // Only the row with the empty index gets here, and its index list must then have no rows.
        if (window)
            QCOMPARE(window->IndexList()->topLevelItemCount(), 0);
        else
            QVERIFY(RavIdidGlobals::UHelpLeft != 10);   // the unshown window's close stored its bounds
    }

    // The list holds a chapter's rows only while the chapter is open, so the row numbers below
    // shift as "Using" opens and closes.
    void contentsOpenChaptersOnDemand()
    {
        RavIdidViewer* w = open();
        QTreeWidget* list = w->HelpList();
        QCOMPARE(shownRows(list), (QStringList{"Welcome", "Using", "Links"}));
        // A location is a path through the contents file that counts elements by tag name, from 1.
        // "Using" holds Basics, Deep and A/B Notes; the last is the third element but the second
        // page, so its location ends in page[2], while the chapter Deep is chapter[1].
        QCOMPARE(cell(rowAt(list, 0), Location), QStringLiteral("helpbook/page[1]"));
        QCOMPARE(cell(rowAt(list, 0), Source), QStringLiteral("WQP640Utility.htm"));
        QCOMPARE(cell(rowAt(list, 1), Location), QStringLiteral("helpbook/chapter[1]"));
        QCOMPARE(cell(rowAt(list, 2), Location), QStringLiteral("helpbook/chapter[2]"));
        QCOMPARE(cell(rowAt(list, 2), Kind), QStringLiteral("chapter"));

        QTreeWidgetItem* using_ = rowAt(list, 1);
        using_->setExpanded(true);
        // Counts only the rows this opening added: Basics, Deep and A/B Notes. With the three top
        // rows that makes the six listed next.
        QCOMPARE(w->RowsAdded, qint64(3));
        QCOMPARE(shownRows(list), (QStringList{"Welcome", "Using", "Basics", "Deep", "A/B Notes", "Links"}));
        QCOMPARE(cell(rowAt(list, 3), Location), QStringLiteral("helpbook/chapter[1]/chapter[1]"));
        QCOMPARE(cell(rowAt(list, 4), Location), QStringLiteral("helpbook/chapter[1]/page[2]"));
        // QIcon has no comparison of its own, so both icons are drawn at 16 pixels and the images
        // compared.
        QCOMPARE(using_->icon(0).pixmap(16).toImage(), QIcon(*w->IconCategoryOpen).pixmap(16).toImage());

        using_->setExpanded(false);   // its rows go, and come back once when it opens again
        QCOMPARE(shownRows(list), (QStringList{"Welcome", "Using", "Links"}));
        QCOMPARE(using_->icon(0).pixmap(16).toImage(), QIcon(*w->IconCategory).pixmap(16).toImage());
        using_->setExpanded(true);
        QCOMPARE(rowCount(list), 6);
    }

    // The rows expected show which chapters had to open. The deep page needs two; notes.txt needs
    // only "Using", so "Deep" stays closed and its page is not listed. The name with a slash is
    // there because locations are joined by slashes too, and a name must not be split like one.
    void showingAPageOpensTheChaptersAboveIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("selected");
        QTest::newRow("two chapters deep")
            << "sub/deep page.htm"
            << QStringList{"Welcome", "Using", "Basics", "Deep", "Deep Page", "A/B Notes", "Links"} << "Deep Page";
        QTest::newRow("a name with a slash")
            << "notes.txt" << QStringList{"Welcome", "Using", "Basics", "Deep", "A/B Notes", "Links"} << "A/B Notes";
        QTest::newRow("top level") << "WQP640Utility.htm" << QStringList{"Welcome", "Using", "Links"} << "Welcome";
        // The path leads through the book's folder to the page HelpFixture writes beside it. No
        // chapter opens, and the selection that "Welcome" had is dropped.
        QTest::newRow("a file outside the help folder")
            << "../secret.htm" << QStringList{"Welcome", "Using", "Links"} << "";
    }
    void showingAPageOpensTheChaptersAboveIt()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QFETCH(QString, selected);
        RavIdidViewer* w = open();
        // Calls the contents list's own step directly: the page in the view stays the start page,
        // and only rows and selection change.
        w->ListTOC(m_book.page(file));
        QCOMPARE(shownRows(w->HelpList()), rows);
        QCOMPARE(selectedText(w->HelpList()), selected);
    }

    // The topics stand as in the file, not sorted: Tuning comes before Alpha. The topic without a
    // name keeps its row, so Alpha at row 3, counted from 0, is topic[4], counted from 1.
    void indexInFileOrder()
    {
        RavIdidViewer* w = open();
        QTreeWidget* index = w->IndexList();
        QCOMPARE(shownRows(index), (QStringList{"Tuning", "Deep", "", "Alpha", "Outside"}));
        QCOMPARE(cell(rowAt(index, 3), Location), QStringLiteral("helpindex/topic[4]"));
        QCOMPARE(cell(rowAt(index, 3), Kind), QStringLiteral("topic"));
        // The source is kept as the file writes it, with the escaped space; decoding is left until
        // the page is opened.
        QCOMPARE(cell(rowAt(index, 1), Source), QStringLiteral("sub/deep%20page.htm"));

        // "AL" fits "Alpha" apart from its case. The row must not become selected, because
        // selecting an index row opens its page.
        w->IndexField()->setText(QStringLiteral("AL"));   // type-ahead scrolls only
        QCOMPARE(selectedRow(index), -1);
    }

    // One row for each kind of source an entry can have. The history counts pages without the
    // empty first entry, so 1 means that only the start page is in it and 2 that the chosen page
    // was added.
    void chosenRowsAreRouted_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("shown");    // file name shown afterwards
        QTest::addColumn<QString>("opened");   // address handed to the system
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("history");   // entries afterwards
        QTest::newRow("chapter") << 0 << "Links"
                                 << "WQP640Utility.htm"
                                 << ""
                                 << "" << 1;
        QTest::newRow("anchor") << 0 << "Anchor"
                                << "WQP640Utility.htm"
                                << ""
                                << "" << 1;
        QTest::newRow("address") << 0 << "Web"
                                 << "WQP640Utility.htm"
                                 << "https://example.org/help"
                                 << "" << 1;
        // UrlCatcher also listens for the javascript scheme, so an empty address here shows that
        // the script was not handed to the system either.
        QTest::newRow("script runs nothing") << 0 << "Script"
                                             << "WQP640Utility.htm"
                                             << ""
                                             << "" << 1;
        QTest::newRow("climbing out") << 0 << "Climb"
                                      << "WQP640Utility.htm"
                                      << "" << kInvalidFile << 1;
        QTest::newRow("absolute") << 0 << "Rooted"
                                  << "WQP640Utility.htm"
                                  << "" << kInvalidFile << 1;
        QTest::newRow("backslash") << 0 << "Backslash"
                                   << "WQP640Utility.htm"
                                   << "" << kInvalidFile << 1;
        // A missing file in an existing folder is passed over in silence, while a missing folder,
        // in the row below, gives the message. In both the page shown stays.
        QTest::newRow("missing file") << 0 << "Missing"
                                      << "WQP640Utility.htm"
                                      << ""
                                      << "" << 1;
        QTest::newRow("missing folder") << 0 << "No Folder"
                                        << "WQP640Utility.htm"
                                        << "" << kInvalidFile << 1;
        QTest::newRow("escaped space") << 0 << "Spaced"
                                       << "deep page.htm"
                                       << ""
                                       << "" << 2;
        // A picture is shown in the view like a page but is not entered in the history.
        QTest::newRow("picture, no history") << 0 << "Picture"
                                             << "pic.png"
                                             << ""
                                             << "" << 1;
        QTest::newRow("index topic") << 1 << "Deep"
                                     << "deep page.htm"
                                     << ""
                                     << "" << 2;
        QTest::newRow("index topic outside") << 1 << "Outside"
                                             << "WQP640Utility.htm"
                                             << "" << kInvalidFile << 1;
        // The empty text finds the nameless topic, at row 2 of the index. Choosing it must do
        // nothing at all.
        QTest::newRow("index topic without name") << 1 << ""
                                                  << "WQP640Utility.htm"
                                                  << ""
                                                  << "" << 1;
    }
    // The catchers are made after the window is open, so they record only what the choice itself
    // causes; a message during set-up would go to the unexpected ones and fail in cleanup.
    void chosenRowsAreRouted()
    {
        QFETCH(int, list);
        QFETCH(QString, row);
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        QFETCH(int, history);
        RavIdidViewer* w = open();
        UrlCatcher urls;
        MessageLog log;
        QTreeWidget* box = list == 1 ? w->IndexList() : w->HelpList();
        // Opens the chapters, because rows such as "Anchor" and "Spaced" lie inside one and
        // rowNamed would return -1 for them. The index is looked up afterwards, as opening
        // chapters moves the rows.
        w->BtnExpand_MouseDown();
        const int index = rowNamed(box, row);
        QVERIFY(index >= 0);
        if (list == 0) {   // a click: the list selects the row, then opens it
            selectRow(box, index);
            w->GetSelectedTopic(index, 0);
        } else {
            selectRow(box, index);   // the index opens what is selected
        }
        QCOMPARE(fileName(w->HelpView()->currentFile()), shown);
        QCOMPARE(urls.opened.isEmpty() ? QString() : urls.opened.constFirst().toString(), opened);
        QCOMPARE(log.explanations(), message.isEmpty() ? QStringList{} : QStringList{message});
        // Takes off the empty entry the history starts with.
        QCOMPARE(w->HistoryFile.size() - 1, history);
        if (list == 1 && row == "Deep")   // the contents follow an index choice
            QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Deep Page"));
    }

    // An index topic may name a section of a page, "page.htm#section": the page opens there,
    // and its row in the contents is selected.
    void indexTopicsOpenTheirSection_data()
    {
        // "scrolled" tells whether the view must have left the top of the page. A section that
        // does not exist still opens the page, but at its top.
        QTest::addColumn<QString>("topic");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("a section") << "Section" << true;
        QTest::newRow("a section of a page with a space in its name") << "Spaced section" << true;
        QTest::newRow("a section named by an id") << "By id" << true;
        QTest::newRow("the top of the page") << "Top" << false;
        QTest::newRow("a section the page does not have") << "No such section" << false;
    }
    // The page's two sections stand below 300 paragraphs, far beyond one window height, so a
    // scroll value above 0 can only come from going to the section. One is marked by a name and
    // the other by an id, to cover both ways.
    void indexTopicsOpenTheirSection()
    {
        QFETCH(QString, topic);
        QFETCH(bool, scrolled);
        HelpFixture f;
        QByteArray page = "<html><body><h1>Long page</h1>";
        for (int i = 0; i < 300; ++i)
            page += "<p>Paragraph " + QByteArray::number(i) + "</p>";
        page += "<p><a name=\"section\">The section</a></p><h2 id=\"byid\">By id</h2></body></html>";
        f.write("long page.htm", page);
        // "Long" lies in a closed chapter, so finding it selected also shows that "More" was
        // opened for it. Its source has a plain space while one topic below writes %20: both must
        // lead to the same row.
        f.write("uhtoc.xml", "<helpbook><page name=\"Welcome\" source=\"WQP640Utility.htm\"/>"
                             "<chapter name=\"More\"><page name=\"Long\" source=\"long page.htm\"/></chapter>"
                             "</helpbook>");
        f.write("uhindex.xml", "<helpindex>"
                               "<topic name=\"Section\" source=\"long page.htm#section\"/>"
                               "<topic name=\"Spaced section\" source=\"long%20page.htm#section\"/>"
                               "<topic name=\"By id\" source=\"long page.htm#byid\"/>"
                               "<topic name=\"Top\" source=\"long page.htm\"/>"
                               "<topic name=\"No such section\" source=\"long page.htm#nowhere\"/>"
                               "</helpindex>");
        RavIdidViewer* w = f.open();
        QVERIFY(w);
        // Tab 0 is the contents, 1 the index and 2 the search; the lists are numbered the same way
        // in refusedPageGivesTheSelectionBack.
        w->TabSelected(1);
        selectRow(w->IndexList(), rowNamed(w->IndexList(), topic));
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("long page.htm"));
        QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Long"));
        QCOMPARE(w->HelpView()->verticalScrollBar()->value() > 0, scrolled);
        // The empty entry, the start page and the long page. Going to the section adds no entry of
        // its own.
        QCOMPARE(w->HistoryFile.size(), 3);
    }

    // The rows are names of contents entries, not files. "relays" stands in one file that two
    // entries point to, so both are listed, while "a/b" is in the name and the text of one entry
    // and gives a single row.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("page text, not the head") << "tuning" << QStringList{"Basics"};
        QTest::newRow("any case, words together") << "TUNING MEMORY" << QStringList{"Basics"};
        QTest::newRow("key") << "begin" << QStringList{"Basics"};
        QTest::newRow("description") << "first page" << QStringList{"Welcome"};
        QTest::newRow("name and text give one row") << "a/b" << QStringList{"A/B Notes"};
        QTest::newRow("one row per contents entry") << "relays" << QStringList{"Deep Page", "Spaced"};
        QTest::newRow("a decoded reference") << "a & b" << QStringList{"Basics"};
        QTest::newRow("words on two lines of the page") << "main firmware" << QStringList{"Basics"};
        QTest::newRow("a run of spaces in the query") << "the main   firmware" << QStringList{"Basics"};
        QTest::newRow("no-break spaces and a greater-than sign") << "File > Quit" << QStringList{"Basics"};
        QTest::newRow("a single greater-than sign") << ">" << QStringList{"Basics"};
        QTest::newRow("less-than and greater-than") << "<ok>" << QStringList{"Basics"};
        // Counterpart of "main firmware": the line end between the two words counts as a space and
        // must not vanish and join them.
        QTest::newRow("words apart stay apart") << "mainfirmware" << QStringList{};
        QTest::newRow("attributes are not text") << "hidden words" << QStringList{};
        // The word stands in secret.htm, which HelpFixture writes beside the book.
        QTest::newRow("nothing outside the folder") << "classified" << QStringList{};
    }
    // Starts the search with the Return key, as a user does; other tests call StartSearch
    // directly.
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, rows);
        RavIdidViewer* w = open();
        w->TabSelected(2);
        w->SearchField()->setText(query);
        QTest::keyClick(w->SearchField(), Qt::Key_Return);
        QCOMPARE(shownRows(w->SearchList()), rows);
        QCOMPARE(w->StatusLabel()->text(),
                 rows.isEmpty() ? QStringLiteral("Sorry, No Matches Were Found.") : QString());
        // The whole query is left selected, so that typing replaces it at once.
        QCOMPARE(w->SearchField()->selectedText(), query);
        // In a search result the Kind cell holds the query as it was typed, runs of spaces
        // included, where the contents hold "chapter" and the index "topic".
        if (!rows.isEmpty())
            QCOMPARE(cell(rowAt(w->SearchList(), 0), Kind), query);
    }

    // A mark is made by turning the found words into capitals in the page's text, so toPlainText
    // can tell a marked page from a plain one.
    void searchResultShowsThePageMarked()
    {
        RavIdidViewer* w = open();
        w->TabSelected(2);
        w->SearchField()->setText(QStringLiteral("tuning memory"));
        w->StartSearch();
        selectRow(w->SearchList(), 0);
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("basics.htm"));
        QVERIFY(w->HelpView()->toPlainText().contains(QStringLiteral("keeps a TUNING MEMORY for")));
        QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Basics"));
        QCOMPARE(w->HistoryFile.size(), 3);

        w->ShowSearchHighlights = false;   // then the page shows as it is
        // Row 0 is already selected, and selecting it once more would change nothing and load
        // nothing. Letting go of it first makes the second choice count.
        selectRow(w->SearchList(), -1);
        selectRow(w->SearchList(), 0);
        QVERIFY(w->HelpView()->toPlainText().contains(QStringLiteral("keeps a tuning memory for")));
    }

    // A page or text file over the size limit is refused with a message that says so, the
    // contents list keeps the page shown selected, and the search passes it by; one at the
    // limit is shown and searched.
    void oversizedFilesAreRefused_data()
    {
        // Each file is tried at the limit and one byte above it, which fixes the limit itself as
        // allowed.
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("shown");
        QTest::newRow("page at the limit") << "basics.htm" << HelpSources::kLargestTextFile << true;
        QTest::newRow("page over the limit") << "basics.htm" << HelpSources::kLargestTextFile + 1 << false;
        QTest::newRow("text file at the limit") << "notes.txt" << HelpSources::kLargestTextFile << true;
        QTest::newRow("text file over the limit") << "notes.txt" << HelpSources::kLargestTextFile + 1 << false;
    }
    void oversizedFilesAreRefused()
    {
        QFETCH(QString, file);
        QFETCH(qint64, size);
        QFETCH(bool, shown);
        HelpFixture f;
        // Pads the page with spaces to exactly the wanted size. The closing tags take 14 bytes and
        // the start 36, so for a size S there are S - 50 spaces, and 36 + S - 50 + 14 = S. The
        // word to search for stands at the start, within the first few bytes.
        QByteArray text = "<html><body><p>needle in the hay</p>";
        text += QByteArray(size - text.size() - 14, ' ') + "</body></html>";
        QCOMPARE(text.size(), size);
        f.write(file, text);

        RavIdidViewer* w = f.open();
        MessageLog log;
        w->LoadHelpFile(f.page(file), true, false, QString());
        QCOMPARE(fileName(w->HelpView()->currentFile()), shown ? file : QStringLiteral("WQP640Utility.htm"));
        const QString tooLarge = QStringLiteral("The file \"%1\" is too large to show. The help shows pages and "
                                                "text files of up to 1 MB.")
                                     .arg(file);
        // The message names the file without its folder, and nothing else may have been shown.
        QCOMPARE(log.explanations(), shown ? QStringList{} : QStringList{tooLarge});
        // Starts at 2, the empty entry and the start page; only a page that is shown makes it 3.
        QCOMPARE(w->HistoryFile.size(), shown ? 3 : 2);

        w->SearchField()->setText(QStringLiteral("needle"));
        w->StartSearch();
        QCOMPARE(w->SearchList()->topLevelItemCount(), shown ? 1 : 0);
        // The log is still in place and takes the second refusal's message, which would otherwise
        // count as unexpected in cleanup.
        w = f.open(file);   // a window opened on it keeps no history of it
        QCOMPARE(w->HistoryFile.size(), shown ? 2 : 1);
    }

    // A page refused for its size, chosen in any list: the page shown stays, the contents list
    // selects it again, and the list it was chosen in lets go of the row, so that choosing it
    // again tells again.
    void refusedPageGivesTheSelectionBack_data()
    {
        // The number picks both the list and the tab that shows it.
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("row");
        QTest::newRow("contents") << 0 << "Basics";
        QTest::newRow("index") << 1 << "Tuning";
        QTest::newRow("search result") << 2 << "Basics";
    }
    void refusedPageGivesTheSelectionBack()
    {
        QFETCH(int, list);
        QFETCH(QString, row);
        HelpFixture f;
        // One byte over the limit and nothing but spaces, so no word of the page itself can be
        // found.
        f.write("basics.htm", QByteArray(HelpSources::kLargestTextFile + 1, ' '));
        RavIdidViewer* w = f.open();
        QTreeWidget* box = list == 1 ? w->IndexList() : list == 2 ? w->SearchList() : w->HelpList();
        if (list == 2) {
            w->SearchField()->setText(QStringLiteral("Basics"));   // found by its name in the contents
            w->StartSearch();
        }
        // "Basics" lies in the chapter "Using" and has to be in sight to be clicked.
        w->BtnExpand_MouseDown();
        MessageLog log;
        // The tab has to be in front before the click, because a row in a hidden list has no place
        // on the screen to click on.
        w->TabSelected(list);
        // The second pass is the point of the test: if the row had stayed selected, clicking it
        // again would change nothing and the count of messages would stay at 1. The row is looked
        // up anew, since the first refusal may have changed the list.
        for (int time = 1; time <= 2; ++time) {
            const int index = rowNamed(box, row);
            QVERIFY(index >= 0);
            // A real click, not selectRow, so that the whole path from the mouse is tested.
            // visualItemRect gives the place within the viewport, which is why the click goes to
            // the viewport and not to the list.
            QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->visualItemRect(rowAt(box, index)).center());
            QCOMPARE(log.shown.size(), time);
            QVERIFY(log.shown.constLast().explanation.contains(QStringLiteral("too large to show")));
            QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("WQP640Utility.htm"));
            QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Welcome"));
            // The contents list is left out, as it has "Welcome" selected again instead of
            // nothing.
            if (list != 0)
                QCOMPARE(selectedRow(box), -1);
        }
        QCOMPARE(w->HistoryFile.size(), 2);
    }

    // A page opened from a search opens at its first mark, also once the window has its place.
    void searchResultOpensAtItsFirstMark()
    {
        // The word stands after 200 paragraphs and before 200 more, so neither the top nor the end
        // of the page would show it. Two places hold it, and the view must stop at the first.
        HelpFixture f;
        QByteArray page = "<html><body><h1>Long page</h1>";
        for (int i = 0; i < 200; ++i)
            page += "<p>Paragraph " + QByteArray::number(i) + "</p>";
        page += "<p>Here the needle is.</p><p>And here the needle again.</p>";
        for (int i = 200; i < 400; ++i)
            page += "<p>Paragraph " + QByteArray::number(i) + "</p>";
        page += "</body></html>";
        f.write("long page.htm", page);
        f.write("uhtoc.xml", "<helpbook><page name=\"Welcome\" source=\"WQP640Utility.htm\"/>"
                             "<page name=\"Long\" source=\"long page.htm\"/></helpbook>");
        RavIdidViewer* w = f.open();
        QVERIFY(w);
        w->TabSelected(2);
        w->SearchField()->setText(QStringLiteral("needle"));
        w->StartSearch();
        selectRow(w->SearchList(), 0);
        HelpPageView* view = w->HelpView();
        QCOMPARE(fileName(view->currentFile()), QStringLiteral("long page.htm"));
        // Checks the place on the screen, not just the scroll value. find ignores case by default
        // and returns the first match; without one, selectionStart gives -1 and the result is
        // false. cursorRect is measured from the viewport's corner, so it can be compared with the
        // viewport's rectangle.
        const auto firstMarkInSight = [view] {
            const int at = view->document()->find(QStringLiteral("NEEDLE")).selectionStart();
            QTextCursor cursor(view->document());
            cursor.setPosition(at);
            const QRect mark = view->cursorRect(cursor);
            return at >= 0 && view->viewport()->rect().contains(mark)
                   && mark.top() < view->viewport()->height() / 2;   // in the upper half, to read on
        };
        QVERIFY(view->verticalScrollBar()->value() > 0);
        QVERIFY(firstMarkInSight());
        // A wider window breaks the lines anew and moves the text under an unchanged scroll value.
        // The check is repeated for a while, because the new layout and scrolling may come with
        // later events.
        w->resize(w->width() + 150, w->height());   // the page reflows; the mark stays in sight
        QTRY_VERIFY(firstMarkInSight());

        // The same page is already in the view, scrolled to the mark. Opened without a search it
        // must go back to the top.
        w->LoadHelpFile(f.page("long page.htm"), true, false, QString());   // from the contents: at the top
        QCOMPARE(view->verticalScrollBar()->value(), 0);
    }

    // Each MessageLog has a block of its own, because its destructor puts the collector for
    // unexpected messages back: if an old log ended after a new one was made, it would take the
    // new one's place. UrlCatcher spans all the blocks, so its count runs on from one to the next.
    void blankAndCreditsQueries()
    {
        RavIdidViewer* w = open();
        UrlCatcher urls;
        {
            MessageLog log;
            // Two spaces count as no query, just like an empty field.
            w->SearchField()->setText(QStringLiteral("  "));
            w->StartSearch();
            QCOMPARE(log.explanations(), QStringList{"Please enter a keyword or phrase that you wish to search for."});
        }
        {
            MessageLog log(0);   // "Visit RavIdid Web Site"
            w->SearchField()->setText(QStringLiteral("XAPYFOW JBNYGAN"));
            // This phrase brings up a question box instead of a search, which is why the list of
            // results must stay empty.
            w->StartSearch();
            QCOMPARE(log.shown.size(), 1);
            QCOMPARE(log.shown[0].message, QStringLiteral("RavIdid 4.0"));
            QCOMPARE(log.shown[0].kind, Platform::MessageRequest::Question);
            QCOMPARE(w->SearchList()->topLevelItemCount(), 0);
            QCOMPARE(urls.opened.size(), 1);
        }
        {
            MessageLog log(1);   // cancel opens nothing
            // No text is set here: the block relies on the phrase from the block above still being
            // in the field. The count of 1 is the address opened there.
            w->StartSearch();
            QCOMPARE(urls.opened.size(), 1);
        }
    }

    // A Query makes the window open on the search tab with the first result already shown. Two
    // entries match "relays"; the first, "Deep Page", is the one shown and selected.
    void engineOpensASearch()
    {
        engine()->HelpFolder = m_book.book();
        engine()->Run(RavIdidEngine::Query{QStringLiteral("relays")});
        RavIdidViewer* w = RavIdidViewer::current();
        QCOMPARE(w->HelpTabs()->currentIndex(), 2);
        QCOMPARE(w->SearchField()->text(), QStringLiteral("relays"));
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("deep page.htm"));
        QVERIFY(w->HelpView()->toPlainText().contains(QStringLiteral("RELAYS and capacitors")));
        QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Deep Page"));

        engine()->Run(RavIdidEngine::Query{QStringLiteral("nowhere at all")});
        // Run has put a new window in place of the old one, so the earlier pointer must not be
        // used any more. Without a match the start page is shown.
        w = RavIdidViewer::current();
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("WQP640Utility.htm"));
        QCOMPARE(w->StatusLabel()->text(), QStringLiteral("Sorry, No Matches Were Found."));
    }

    // The view shows nothing from outside the help folder, also when a caller asks for it.
    void nothingFromOutside()
    {
        // There is no MessageLog here on purpose: the refusal is expected to be silent, and a
        // message box would be collected and fail in cleanup.
        RavIdidViewer* w = open();
        w->LoadHelpFile(m_book.outside("secret.htm"), true, false, QString());
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("WQP640Utility.htm"));
        QCOMPARE(w->HistoryFile.size(), 2);
        // Asked the way the page's layout asks for a picture or a style sheet: through the
        // document, which reads any local file itself when the view hands it nothing.
        QTextDocument* page = w->HelpView()->document();
        for (const char* outside : {"../secret.png", "../secret.htm", "/etc/hostname", "file:///etc/hostname"}) {
            const QUrl name{QLatin1String(outside)};
            QVERIFY2(page->resource(QTextDocument::StyleSheetResource, name).toByteArray().isEmpty(), outside);
            // Nothing: the broken-picture mark a page shows in its place is the view's own.
            const QVariant picture = page->resource(QTextDocument::ImageResource, name);
            // An invalid QVariant also turns into empty bytes, so the type is checked too. Only a
            // real but empty QByteArray shows that the view itself answered; otherwise the
            // document would go on to read the file.
            QVERIFY2(picture.userType() == QMetaType::QByteArray && picture.toByteArray().isEmpty(), outside);
        }
        // The counter-check: a picture of the folder still arrives, at its 2 by 2 pixels, so the
        // empty answers above do not come from a view that hands out nothing.
        const QImage inside = page->resource(QTextDocument::ImageResource, QUrl("pic.png")).value<QImage>();
        QCOMPARE(inside.size(), QSize(2, 2));
    }

    // What a page shows for each picture it names: only pictures of the page's own folder, however
    // the name is written; a picture refused is a broken-picture mark, also where a file of that
    // name lies outside the folder or in the folder the program was started in.
    void picturesComeOnlyFromThePagesFolder_data()
    {
        // The marks in angle brackets are filled in by the test, as the temporary folders have no
        // fixed names. "<sheet>" names nothing: it asks for the same file to be linked as a style
        // sheet as well.
        QTest::addColumn<QString>("src");
        QTest::addColumn<bool>("shown");
        QTest::newRow("beside the page") << "green.png" << true;
        QTest::newRow("beside the page, as an address") << "<book>/green.png" << true;
        QTest::newRow("in the data itself") << "<data>" << true;
        QTest::newRow("only in the start-up folder") << "outside.png" << false;
        QTest::newRow("absolute path outside") << "<root>/outside.png" << false;
        QTest::newRow("file address outside") << "file://<root>/outside.png" << false;
        QTest::newRow("climbing out") << "../outside.png" << false;
        QTest::newRow("inside but no picture") << "broken.png" << false;
        QTest::newRow("inside but no picture, outside one by that name") << "fake.png" << false;
        QTest::newRow("inside but no picture, read as a style sheet first") << "<sheet>fake.png" << false;
        QTest::newRow("outside, read as a style sheet first") << "<sheet>outside.png" << false;
    }
    // Colours tell where a picture came from: green ones lie in the help folder or in the page
    // itself, red ones outside it. A single red pixel fails the test.
    void picturesComeOnlyFromThePagesFolder()
    {
        QFETCH(QString, src);
        QFETCH(bool, shown);
        const QColor green(0, 200, 0);
        const QColor red(230, 0, 0);
        auto picture = [](const QColor& colour) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(colour);
            return image;
        };
        HelpFixture f;
        // The same names outside the help folder, and in the folder the program started in.
        QTemporaryDir startedIn;
        for (const QString& folder : {f.outside(QString()), startedIn.path()})
            for (const char* name : {"outside.png", "fake.png"})
                QVERIFY(picture(red).save(QDir(folder).filePath(QLatin1String(name))));
        // PNG keeps colours exactly, so the pixels can be compared for equality below.
        QVERIFY(picture(green).save(f.page("green.png")));
        f.write("broken.png", "no picture");
        // The same name is a red picture in the two folders outside. If the view went looking
        // there after failing to read this one, red would show.
        f.write("fake.png", "no picture");
        QByteArray data;
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && picture(green).save(&buffer, "PNG"));
        src.replace("<book>", QUrl::fromLocalFile(f.book().absolutePath()).toString());
        src.replace("<root>", QDir(f.outside(QString())).absolutePath());
        src.replace("<data>", QStringLiteral("data:image/png;base64,") + QString::fromLatin1(data.toBase64()));
        QByteArray head;
        // The link stands in the head, so the name is asked for as a style sheet before the
        // picture in the body needs it. The mark has to be removed before the page is written, or
        // it would end up in the picture's name.
        if (src.startsWith("<sheet>")) {
            src.remove("<sheet>");
            head = "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + src.toUtf8() + "\">";
        }
        f.write("pictures.htm",
                "<html><head>" + head + "</head><body><p><img src=\"" + src.toUtf8() + "\"></p></body></html>");

        const QString wasIn = QDir::currentPath();
        // The current folder belongs to the whole program, and relative file names are looked up
        // in it. It stays changed until the view has been drawn, since pictures may be read as
        // late as that, and is put back before the checks that follow.
        QVERIFY(QDir::setCurrent(startedIn.path()));
        RavIdidViewer* w = f.open("pictures.htm");
        QVERIFY(w);
        const QImage view = w->HelpView()->viewport()->grab().toImage();
        QDir::setCurrent(wasIn);
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("pictures.htm"));
        bool sawGreen = false;
        bool sawRed = false;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const QColor c = view.pixelColor(x, y);
                sawGreen = sawGreen || c == green;
                sawRed = sawRed || c == red;
            }
        QVERIFY(!sawRed);
        QCOMPARE(sawGreen, shown);
    }

    // A background a page may not or cannot show is left out, so that the text in front of it
    // stays readable; a background of the help folder is drawn. A picture in the text that is
    // refused shows as the broken-picture mark.
    void refusedBackgroundsAreLeftOut_data()
    {
        // A background that is refused leaves no trace: neither red nor the broken-picture mark.
        // The mark is expected only for the refused picture in the text.
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("green");    // the folder's own background is drawn
        QTest::addColumn<bool>("broken");   // a broken-picture mark is drawn
        const QString cell = QStringLiteral("<tr><td>Antenna</td><td>Band</td></tr>");
        QTest::newRow("table, outside") << "<table background=\"../outside.png\">" + cell + "</table>" << false
                                        << false;
        QTest::newRow("cell, missing") << "<table><tr><td background=\"gone.png\">Antenna</td></tr></table>" << false
                                       << false;
        QTest::newRow("table, no picture") << "<table background=\"broken.png\">" + cell + "</table>" << false << false;
        QTest::newRow("style, outside") << "<table style=\"background-image: url(../outside.png)\">" + cell + "</table>"
                                        << false << false;
        QTest::newRow("table, inside") << "<table background=\"green.png\">" + cell + "</table>" << true << false;
        QTest::newRow("a picture in the text, outside")
            << QStringLiteral("<p><img src=\"../outside.png\"></p>") << false << true;
    }
    void refusedBackgroundsAreLeftOut()
    {
        QFETCH(QString, body);
        QFETCH(bool, green);
        QFETCH(bool, broken);
        HelpFixture f;
        auto picture = [](const QColor& colour) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(colour);
            return image;
        };
        QVERIFY(picture(QColor(230, 0, 0)).save(f.outside(QStringLiteral("outside.png"))));
        QVERIFY(picture(QColor(0, 200, 0)).save(f.page(QStringLiteral("green.png"))));
        f.write("broken.png", "no picture");
        f.write("backgrounds.htm", "<html><body>" + body.toUtf8() + "</body></html>");
        RavIdidViewer* w = f.open("backgrounds.htm");
        QVERIFY(w);
        const QImage view = w->HelpView()->viewport()->grab().toImage();
        const QImage mark = HelpPageView::brokenPicture();
        // The centre of the mark lies on its cross. Taking the colour from the picture itself lets
        // the test follow a change of the mark, provided that nothing else on the page has this
        // colour.
        const QColor cross = mark.pixelColor(mark.width() / 2, mark.height() / 2);
        bool sawGreen = false;
        bool sawRed = false;
        bool sawCross = false;
        // Looks at all the pixels, because where the table or the picture ends up depends on fonts
        // and margins.
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const QColor c = view.pixelColor(x, y);
                sawGreen = sawGreen || c == QColor(0, 200, 0);
                sawRed = sawRed || c == QColor(230, 0, 0);
                sawCross = sawCross || c == cross;
            }
        QVERIFY(!sawRed);
        QCOMPARE(sawGreen, green);
        QCOMPARE(sawCross, broken);
    }

    // A background the page may not or cannot show stays left out after the same name was shown
    // as a broken picture, on another page or on the same page shown before.
    void brokenPicturesNeverComeBackAsBackgrounds_data()
    {
        // Three ways to fail: outside the folder, inside but not a picture, and not there at all,
        // as gone.png is never written. Each is tried with a second page and with the same page
        // loaded again, which makes six rows.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("samePage");
        for (const char* name : {"../outside.png", "broken.png", "gone.png"}) {
            QTest::addRow("%s, another page", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s, same page again", name) << QString::fromLatin1(name) << true;
        }
    }
    // The picture has to be shown first, so that the view has already dealt with the name as a
    // broken picture when the table asks for it as a background.
    void brokenPicturesNeverComeBackAsBackgrounds()
    {
        QFETCH(QString, name);
        QFETCH(bool, samePage);
        HelpFixture f;
        QImage red(60, 40, QImage::Format_RGB32);
        red.fill(QColor(230, 0, 0));
        QVERIFY(red.save(f.outside(QStringLiteral("outside.png"))));
        f.write("broken.png", "no picture");
        const QByteArray picture = "<p><img src=\"" + name.toUtf8() + "\"></p>";
        const QByteArray table = "<table background=\"" + name.toUtf8()
                                 + "\"><tr><td>Antenna</td><td>Band</td></tr><tr><td>1</td><td>20 m</td></tr></table>";
        f.write("picture.htm", "<html><body>" + picture + "</body></html>");
        f.write("both.htm", "<html><body>" + picture + table + "</body></html>");
        f.write("table.htm", "<html><body>" + table + "</body></html>");

        const QImage mark = HelpPageView::brokenPicture();
        const QColor cross = mark.pixelColor(mark.width() / 2, mark.height() / 2);
        // The crosses are counted, not just noticed, because on the page with both the picture's
        // own mark stays in view. Only a higher number gives away a mark drawn behind the table.
        struct Seen {
            int crosses = 0;
            bool red = false;
        };
        const auto seen = [&](RavIdidViewer* w) {
            const QImage view = w->HelpView()->viewport()->grab().toImage();
            Seen s;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x) {
                    const QColor c = view.pixelColor(x, y);
                    // The comparison is added as 0 or 1.
                    s.crosses += c == cross;
                    s.red = s.red || c == QColor(230, 0, 0);
                }
            return s;
        };

        RavIdidViewer* w = f.open(samePage ? "both.htm" : "picture.htm");
        QVERIFY(w);
        const Seen first = seen(w);
        QVERIFY(first.crosses > 0);   // the picture's own mark
        // Loaded into the same window on purpose: a new window would bring a new view, with
        // nothing kept from the first page.
        w->LoadHelpFile(f.page(samePage ? "both.htm" : "table.htm"), true, false, QString());
        const Seen then = seen(w);
        QVERIFY(!first.red && !then.red);
        // The same page again must show exactly the mark it showed before; the page with only the
        // table must show none.
        QCOMPARE(then.crosses, samePage ? first.crosses : 0);
    }

    // A picture whose scaled copy is larger than all the copies the view keeps together (900 by
    // 14000 pixels on a page shown 800 pixels wide) is drawn whole, at the text's width, wherever
    // the page is scrolled to. Run under the sanitizer build too: nothing drawn may come from
    // memory already freed.
    void aTallPictureIsDrawnWhole()
    {
        HelpFixture f;
        QImage tall(900, 14000, QImage::Format_RGB32);
        tall.fill(QColor(0, 200, 0));
        QVERIFY(tall.save(f.page(QStringLiteral("tall.png"))));
        f.write("tall.htm", "<html><body><p>Antenna</p><p><img src=\"tall.png\"></p><p>Band</p></body></html>");
        RavIdidViewer* w = f.open("tall.htm");
        QVERIFY(w);
        HelpPageView* view = w->HelpView();
        // Sets the size of the viewport through the window: the window grows by what the viewport
        // lacks. For a viewport of 560 by 330 it would grow by 240 by 70. This works only if the
        // page view gets all of the difference, which the next line checks.
        w->resize(w->size() + QSize(800, 400) - view->viewport()->size());
        QCOMPARE(view->viewport()->size(), QSize(800, 400));
        QScrollBar* bar = view->verticalScrollBar();
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        // At a width of 800 the picture is 14000 * 800 / 900, about 12444 pixels high, and
        // somewhat less inside the margins. Less the 400 in view, more than 10000 remain to
        // scroll; a picture shrunk to the window's height would leave hardly any.
        QVERIFY2(bar->maximum() > 10000, "the picture is shown at nearly its own size");
        // Looks only at the middle column, which the picture covers at any scroll place within it,
        // and counts the rows of exactly its colour.
        const auto greenRows = [view] {
            const QImage shown = view->viewport()->grab().toImage();
            int rows = 0;
            for (int y = 0; y < shown.height(); ++y)
                rows += shown.pixelColor(shown.width() / 2, y) == QColor(0, 200, 0);
            return rows;
        };
        QVERIFY(greenRows() > 0);   // below the first line of text
        // Around the middle the picture fills the view, so all 400 rows must be green. The second
        // place is only 150 further, less than the view's height, so part of what was drawn before
        // is still in sight.
        for (const int at : {bar->maximum() / 2, bar->maximum() / 2 + 150}) {
            bar->setValue(at);
            QCOMPARE(greenRows(), view->viewport()->height());
        }
    }

    // The program's own help folder keeps the rules the help window relies on.
    void programHelpKeepsTheRules()
    {
        const QDir help(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Help"));
        QDomDocument contents;
        QDomDocument index;
        // The rest of the test relies on both files: a document that did not load would give empty
        // lists, and the loops below would check nothing.
        QCOMPARE(HelpBook::loadXml(help, HelpBook::kContentsFile, &contents), HelpBook::Load::Ok);
        QCOMPARE(HelpBook::loadXml(help, HelpBook::kIndexFile, &index), HelpBook::Load::Ok);
        QCOMPARE(contents.documentElement().tagName(), QStringLiteral("helpbook"));
        QCOMPARE(index.documentElement().tagName(), QStringLiteral("helpindex"));

        QStringList sources;
        for (const QDomElement& page : HelpBook::pages(contents)) {
            QVERIFY2(!page.attribute("name").isEmpty(), qPrintable(page.attribute("source")));
            sources.append(page.attribute("source"));
        }
        // The contents' sources come first and the index topics after them, so a position below
        // this number belongs to the contents. With 5 pages, positions 0 to 4 may not carry an
        // anchor and those from 5 on may.
        const qsizetype contentsPages = sources.size();
        for (const HelpBook::Entry& topic : HelpBook::indexRows(index))
            sources.append(topic.source);
        // A page's anchors: <a name="..."> and id="...".
        const auto anchorsOf = [&help](const QString& page) {
            static const QRegularExpression anchor(QStringLiteral("(?:name|id)=\"([^\"]+)\""));
            QFile file(help.filePath(page));
            QStringList names;
            if (file.open(QIODevice::ReadOnly)) {
                const QString html = QString::fromUtf8(file.readAll());
                for (auto it = anchor.globalMatch(html); it.hasNext();)
                    names << it.next().captured(1);
            }
            return names;
        };
        for (qsizetype i = 0; i < sources.size(); ++i) {
            const QString& source = sources[i];
            const HelpSources::Resolved r = HelpSources::resolve(help, source);
            QVERIFY2(r.status == HelpSources::Resolved::Found, qPrintable(source));
            // Listed exactly as the file's key, so that showing it selects its row; an index
            // topic may add "#" and an anchor that its page holds.
            const bool anchored = !r.fragment.isEmpty();
            QVERIFY2(!anchored || i >= contentsPages, qPrintable(source));
            // Cuts off the fragment and its "#": for "page.htm#section" the fragment has 7
            // letters, so 8 are dropped and "page.htm" remains.
            const QString key = anchored ? source.chopped(r.fragment.size() + 1) : source;
            QVERIFY2(HelpSources::pageKey(help, r.file) == key, qPrintable(source));
            if (anchored) {
                QVERIFY2(anchorsOf(key).contains(r.fragment), qPrintable(source));
            }
        }

        // The pages the program opens: the menu's, the per-band dialog's and the home page, which
        // is the contents' own welcome page so that Home selects it.
        const QStringList pages = help.entryList({"*.htm", "*.html"}, QDir::Files);
        for (const QString& needed :
             {QStringLiteral("WQP640Utility.htm"), QStringLiteral("EditConfiguration.htm"), engine()->HomePage})
            QVERIFY2(pages.contains(needed), qPrintable(needed));
        QVERIFY(sources.contains(engine()->HomePage));
        static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
        for (const QString& name : pages) {
            QFile file(help.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(file.readAll());
            QVERIFY2(html.contains(QStringLiteral("<body"), Qt::CaseInsensitive), qPrintable(name));
            QVERIFY2(sources.contains(name), qPrintable(name + " is not in the contents"));
            for (auto it = link.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                // Addresses meant for the system are passed over; only targets within the help
                // folder can be checked here.
                if (HelpSources::systemAddress(target))
                    continue;
                const QUrl url(target);
                // A link that is only "#section" has no path and means the page it stands on, so
                // both the file and the anchor are looked up there.
                const QString path = url.path().isEmpty() ? name : url.path();
                QVERIFY2(HelpSources::resolve(help, path).status == HelpSources::Resolved::Found,
                         qPrintable(name + ": " + target));
                QVERIFY2(!url.hasFragment() || anchorsOf(path).contains(url.fragment()),
                         qPrintable(name + ": " + target));
            }
            // The search matches the page's text as it is written, line ends included: a message
            // quoted on a page stays on one line, so that searching for it finds the page.
            static const QRegularExpression quoted(QStringLiteral("\"[^\"<>]*\""));
            const QString text = HelpText::StripHTML(html);
            for (auto it = quoted.globalMatch(text); it.hasNext();) {
                const QString quote = it.next().captured(0);
                QVERIFY2(!quote.contains(u'\n'), qPrintable(name + ": " + quote));
            }
        }
    }

    // Calls the two viewer functions directly, without a help window. The error text is put
    // together as the number in brackets followed by the description, and the status function
    // hands back the value it was given.
    void messageBoxes()
    {
        MessageLog log;
        RavIdidGlobals::UHViewerError(-1, QStringLiteral("abc"));
        QCOMPARE(log.shown.size(), 1);
        QCOMPARE(log.shown[0].message, QStringLiteral("The Help System's HTML Viewer encountered a problem."));
        QCOMPARE(log.shown[0].explanation, QStringLiteral("HTMLViewer.Error (-1): abc"));
        QVERIFY(RavIdidGlobals::UHViewerStatus(true));
        QVERIFY(!RavIdidGlobals::UHViewerStatus(false));
    }
};

// Creates the QApplication before the TestHelp object, which the help windows opened by the tests
// need. The .moc file is included below because a class with Q_OBJECT is defined in this source
// file and not in a header.
QTEST_MAIN(TestHelp)
#include "tst_help.moc"
