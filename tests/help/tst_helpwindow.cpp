// The help window itself: its layout and edge locks, the splitter, the pane tabs, the history and
// its buttons, the list tool buttons and fonts, clicked links, and where the next window opens.

#include "Drawn.h"
#include "HelpFixture.h"
#include "LayoutDump.h"
#include "StandInWindow.h"
#include "help/HelpSources.h"
#include "help/HelpTopicRow.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidHistory.h"
#include "help/RavIdidViewer.h"

#include <QFontDatabase>
#include <QMenu>
#include <QTreeWidget>
#include <QtTest>

using namespace HelpTopicRow;

namespace {

// Turns history entries into bare file names, so that a test can list the expected history without
// folders. The empty entry that closes the history becomes "end": {"<folder>/basics.htm", ""}
// gives {"basics.htm", "end"}.
QStringList names(const QStringList& files)
{
    QStringList out;
    for (const QString& f : files)
        out.append(f.isEmpty() ? QStringLiteral("end") : fileName(f));
    return out;
}

// Where a control really is, in the window's coordinates.
QRect placed(const RavIdidViewer* w, const QWidget* control)
{
    // geometry() would give the place within the direct parent only. mapTo() goes up through the
    // parents in between, so w must be an ancestor of the control, and nested controls can be
    // compared with one another.
    return QRect(control->mapTo(w, QPoint(0, 0)), control->size());
}

QImage drawn(QWidget* w) { return Drawn::picture(w); }
using Drawn::background;
using Drawn::inked;
using Drawn::kSomeText;

// A list shows the text of its rows, and its one selected row stands out from the rest.
bool showsRowsAndSelection(QTreeWidget* list)
{
    // The picture is taken of the viewport, not of the whole list, because visualItemRect()
    // answers in viewport coordinates. The two must match for the band below to be cut from the
    // right place.
    const QImage rows = drawn(list->viewport());
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    // Exactly one selected row is required: with none there is no band to look at, and with
    // several the first would speak for the others.
    if (inked(rows) < kSomeText || selected.size() != 1)
        return false;
    // The row must have a real rectangle and its middle must lie inside the picture, so a selected
    // row that is hidden or scrolled out of sight counts as a failure. The selection shows when
    // the band's background differs from that of the whole picture.
    const QRect band = list->visualItemRect(selected.first());
    return !band.isEmpty() && rows.rect().contains(band.center()) && background(rows.copy(band)) != background(rows);
}

}   // namespace

// Qt Test runs the private slots in the order they stand here, once for each row where a slot has
// a _data partner. Tests of the bare window build a RavIdidViewer on the stack, which dies with
// the test. Tests that need pages call open() and work on the window it returns, which cleanup()
// closes. Many checks lean on the fixture's book: closed, its contents list has the rows Welcome,
// Using and Links, and WQP640Utility.htm is its welcome page.
class TestHelpWindow : public QObject {
    Q_OBJECT
    StandInWindow m_main;
    // One book serves the whole run, so the page names, titles and row numbers that the tests
    // expect all come from it. Changing its contents shifts the row numbers used below.
    HelpFixture m_book;

    // Opens a page of the book in the help window, by default the welcome page. The caller must
    // not delete the window, and needs to call open() again once a test has closed it.
    RavIdidViewer* open(const QString& page = QStringLiteral("WQP640Utility.htm")) { return m_book.open(page); }

    void shoot(QWidget* w, const char* name)
    {
        // Does nothing unless the variable names a folder. The folder must exist already, since
        // saving does not create it, and the result of saving is not checked, so a bad folder
        // never fails a test.
        if (const QByteArray shots = qgetenv("WQP_HELP_SHOTS"); !shots.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + QLatin1String(name) + ".png");
    }

private slots:
    // Runs once, before the first test. The handler and the answers to messages have to be in
    // place before a window opens.
    void initTestCase()
    {
        RavIdidGlobals::OpenHandler();
        answerUnexpectedMessages();
    }

    void cleanup()
    {
        // Runs after each test and each data row. The window is closed before the check, so a
        // failure here still leaves the next test to start without one. Messages that no test
        // expected make the test that just ran fail, with their texts as the reason.
        const QStringList unexpected = closeHelpWindow();
        QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join('\n')));
    }

    // The three rectangles show which edges a control is locked to. From 700 to 800 wide HelpView
    // grows from 460 to 560, so it follows the right edge, while the lists keep their width. From
    // 400 to 200 high HelpTabs shrinks from 331 to 131, BtnUp keeps its 24 pixels from the bottom
    // (376, then 176), and VertGrabber starts at half the height (200, then 100).
    void layout_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("designed");   // at 700 x 400
        QTest::addColumn<QRect>("wide");       // at 800 x 400
        QTest::addColumn<QRect>("smallest");   // at 400 x 200
        QTest::newRow("TopNavSpacer") << "TopNavSpacer" << QRect(0, 0, 240, 4) << QRect(0, 0, 240, 4)
                                      << QRect(0, 0, 240, 4);
        QTest::newRow("TopNavBar") << "TopNavBar" << QRect(108, 4, 132, 32) << QRect(108, 4, 132, 32)
                                   << QRect(108, 4, 132, 32);
        QTest::newRow("BtnBack") << "BtnBack" << QRect(117, 5, 21, 27) << QRect(117, 5, 21, 27)
                                 << QRect(117, 5, 21, 27);
        QTest::newRow("BtnHistory") << "BtnHistory" << QRect(159, 18, 15, 14) << QRect(159, 18, 15, 14)
                                    << QRect(159, 18, 15, 14);
        QTest::newRow("HelpTabs") << "HelpTabs" << QRect(-1, 44, 232, 331) << QRect(-1, 44, 232, 331)
                                  << QRect(-1, 44, 232, 131);
        QTest::newRow("HelpList") << "HelpList" << QRect(-1, 44, 231, 326) << QRect(-1, 44, 231, 326)
                                  << QRect(-1, 44, 231, 126);
        QTest::newRow("SearchField") << "SearchField" << QRect(5, 44, 190, 22) << QRect(5, 44, 190, 22)
                                     << QRect(5, 44, 190, 22);
        QTest::newRow("SearchList") << "SearchList" << QRect(-1, 72, 231, 298) << QRect(-1, 72, 231, 298)
                                    << QRect(-1, 72, 231, 98);
        QTest::newRow("SearchBtn") << "SearchBtn" << QRect(200, 44, 30, 22) << QRect(200, 44, 30, 22)
                                   << QRect(200, 44, 30, 22);
        QTest::newRow("IndexList") << "IndexList" << QRect(-1, 72, 231, 298) << QRect(-1, 72, 231, 298)
                                   << QRect(-1, 72, 231, 98);
        QTest::newRow("VertGrabber") << "VertGrabber" << QRect(233, 200, 3, 24) << QRect(233, 200, 3, 24)
                                     << QRect(233, 100, 3, 24);
        QTest::newRow("StatusLabel") << "StatusLabel" << QRect(243, 375, 442, 20) << QRect(243, 375, 542, 20)
                                     << QRect(243, 175, 142, 20);
        QTest::newRow("HelpView") << "HelpView" << QRect(240, 0, 460, 370) << QRect(240, 0, 560, 370)
                                  << QRect(240, 0, 160, 170);
        QTest::newRow("BtnSearch") << "BtnSearch" << QRect(72, 4, 37, 32) << QRect(72, 4, 37, 32)
                                   << QRect(72, 4, 37, 32);
        QTest::newRow("BtnUp") << "BtnUp" << QRect(10, 376, 16, 18) << QRect(10, 376, 16, 18) << QRect(10, 176, 16, 18);
        QTest::newRow("BtnExpand") << "BtnExpand" << QRect(112, 376, 17, 18) << QRect(112, 376, 17, 18)
                                   << QRect(112, 176, 17, 18);
    }
    void layout()
    {
        QFETCH(QString, control);
        QFETCH(QRect, designed);
        QFETCH(QRect, wide);
        QFETCH(QRect, smallest);
        RavIdidViewer w;
        w.show();
        QWidget* c = w.findChild<QWidget*>(control);
        QVERIFY(c);
        QCOMPARE(w.size(), QSize(700, 400));
        QCOMPARE(placed(&w, c), designed);
        w.resize(800, 400);
        // The window system may deliver a resize later, so the checks after a resize wait for the
        // expected place instead of reading it once.
        QTRY_COMPARE(placed(&w, c), wide);
        // Asking for 300 x 100 has to end at 400 x 200, which is the size the smallest rectangles
        // are written for.
        w.resize(300, 100);   // below the minimum
        QTRY_COMPARE(w.size(), QSize(400, 200));
        QTRY_COMPARE(placed(&w, c), smallest);
        // Going back to the first size must give exactly the first place, so no rounding or
        // clipping from the small size may stay behind in a control.
        w.resize(700, 400);
        QTRY_COMPARE(placed(&w, c), designed);
    }

    void createdAsDesigned()
    {
        RavIdidViewer w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("Help"));
        // A new history is not an empty list: it holds one empty entry, which marks the end, and
        // HistoryNum points at it until the first page opens.
        QCOMPARE(w.HistoryFile, QStringList{QString()});
        QCOMPARE(w.HistoryNum, qint64(0));
        QVERIFY(w.BtnPrint()->isHidden() && !w.BtnPrint()->isEnabled());
        QVERIFY(w.HelpList()->isVisible());
        QVERIFY(!w.IndexList()->isVisible() && !w.SearchField()->isVisible());
        QCOMPARE(w.BtnBack()->toolTip(), QStringLiteral("Go Back in the History"));
        QCOMPARE(w.BtnLarger()->toolTip(), QStringLiteral("Make List Text Bigger"));
        QCOMPARE(w.SearchBtn()->toolTip(), QStringLiteral("Find"));
        // Without NoFocus a press on the button could take the keyboard focus away from the search
        // field, which paneTabs() expects to hold it after such a press.
        QCOMPARE(w.BtnSearch()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w.SearchBtn()->focusPolicy(), Qt::NoFocus);
        QStringList focusOrder;
        const QStringList focusable{"HelpView", "SearchField", "HelpList", "SearchList", "IndexField", "IndexList"};
        // The focus chain is a ring that also passes through controls not named here, so those are
        // skipped. Because it is a ring, a missing control does not make the loop endless:
        // HelpView comes round again and the repeat makes the comparison fail.
        for (QWidget* next = w.HelpView(); focusOrder.size() < focusable.size(); next = next->nextInFocusChain())
            if (focusable.contains(next->objectName()))
                focusOrder.append(next->objectName());
        QCOMPARE(focusOrder, focusable);
    }

    // Here x is where the mouse lets go and p is where the divider ends up. The left limit is 230
    // and the right limit is the window width less 220, so 480 at 700 wide. At 420 wide the right
    // limit is 200 and the two cross: x = 100 is left of 230 and gives 230, while x = 231 passes
    // the left limit but not the right one and gives 200.
    void divider_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("p");
        QTest::newRow("to the left edge") << 700 << 0 << 230;
        QTest::newRow("at the left limit") << 700 << 230 << 230;
        QTest::newRow("between") << 700 << 300 << 300;
        QTest::newRow("at the right limit") << 700 << 480 << 480;
        QTest::newRow("beyond the right limit") << 700 << 690 << 480;
        QTest::newRow("narrow window, left") << 420 << 100 << 230;
        QTest::newRow("narrow window, the limits cross") << 420 << 231 << 200;
    }
    void divider()
    {
        QFETCH(int, width);
        QFETCH(int, x);
        QFETCH(int, p);
        RavIdidViewer w;
        w.show();
        w.resize(width, 400);
        QTRY_COMPARE(w.width(), width);
        // The lists start at -1 and are 231 wide, so right() is 229 and the press lands at x =
        // 232, inside the gap that grabZone() measures. A press outside that gap would not start a
        // drag.
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(w.windowRect(w.HelpList()).right() + 3, 300));
        QTest::mouseMove(&w, QPoint(x, 300));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(x, 300));
        // Everything beside the divider is placed from p. With p = 300 in a 700 wide window the
        // list is 301 wide, the search field 260, its button starts at 270 and the page view at
        // 310 with a width of 390.
        QCOMPARE(placed(&w, w.HelpList()).width(), p + 1);
        QCOMPARE(placed(&w, w.SearchField()).width(), p - 40);
        QCOMPARE(placed(&w, w.SearchBtn()).left(), p - 30);
        QCOMPARE(placed(&w, w.IndexField()).width(), p - 5);
        QCOMPARE(placed(&w, w.HelpTabs()).width(), p + 2);
        QCOMPARE(placed(&w, w.VertGrabber()).left(), p + 3);
        QCOMPARE(placed(&w, w.HelpView()), QRect(p + 10, 0, width - p - 10, 370));
        QCOMPARE(placed(&w, w.TopNavBar()).right(), p + 9);
        // At p = 230 this gives a width of 441, one pixel less than the 442 that layout() expects
        // before the divider has been dragged. The two numbers belong to different states.
        QCOMPARE(placed(&w, w.StatusLabel()), QRect(p + 13, 375, width - p - 29, 20));

        w.resize(width + 100, 500);   // the panes keep the divider; the page view takes the rest
        // The view still starts at p + 10, so its width is (width + 100) - (p + 10), which is
        // width + 90 - p: 490 for 700 and p = 300. Its height is the window's less 30.
        QTRY_COMPARE(placed(&w, w.HelpView()), QRect(p + 10, 0, width + 90 - p, 470));
        QCOMPARE(placed(&w, w.VertGrabber()).top(), 250);
    }

    // Every control's parent, place, font, colours and state, and the focus chain: as designed,
    // after the divider has moved, and then after the window has grown, as layouts/helpwindow.txt
    // records them.
    void layoutMatchesFixture()
    {
        RavIdidViewer w;
        w.show();
        // The dump records state as well as places, so it waits until the window is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList lines = LayoutDump::dump(&w);
        // Drags the divider from the gap at x = 232 to 300, between its limits, so that the later
        // dumps show places that differ from the designed ones.
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(w.windowRect(w.HelpList()).right() + 3, 300));
        QTest::mouseMove(&w, QPoint(300, 300));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(300, 300));
        // Adds the later states to the same list, so one fixture file covers the whole sequence. A
        // wanted change of the layout has to be made in that file too.
        lines << LayoutDump::dumpDesignedAndGrown(&w);
        QVERIFY(LayoutDump::matchesFixture(lines, QStringLiteral("help"), QStringLiteral("helpwindow")));
    }

    // The zone lies strictly between the tabs, whose last column is 230, and the page view, which
    // starts at 240, so x from 231 to 239 grabs. Downwards it starts one pixel below the lists'
    // top at 44.
    void grabZone_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("grabs");
        QTest::newRow("in the gap") << QPoint(235, 200) << true;
        QTest::newRow("first column right of the lists") << QPoint(231, 200) << true;
        QTest::newRow("last column before the page") << QPoint(239, 200) << true;
        QTest::newRow("on the lists' edge") << QPoint(230, 200) << false;
        QTest::newRow("on the page") << QPoint(240, 200) << false;
        QTest::newRow("level with the lists' top") << QPoint(235, 44) << false;
        QTest::newRow("just below it") << QPoint(235, 45) << true;
    }
    void grabZone()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, grabs);
        RavIdidViewer w;
        w.show();
        QCOMPARE(w.IsCursorGrabbing(at.x(), at.y()), grabs);
        // An odd height settles the rounding: half of 401 is cut down to 200, not raised to 201.
        w.resize(700, 401);
        QTRY_COMPARE(placed(&w, w.VertGrabber()).top(), 200);
    }

    // The panes are numbered 0 for contents, 1 for index and 2 for search. The buttons act on the
    // press itself, which is why the tests send mousePress and no release.
    void paneTabs()
    {
        RavIdidViewer* w = open();
        w->activateWindow();
        // hasFocus() is true only in the active window, so the focus checks below need the window
        // to be active first.
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Puts an old search message in the status line, to show that changing the pane clears it.
        w->StatusLabel()->setText(QStringLiteral("Sorry, No Matches Were Found."));
        QTest::mousePress(w->BtnSearch(), Qt::LeftButton);
        QCOMPARE(w->HelpTabs()->currentIndex(), 2);
        QVERIFY(w->StatusLabel()->text().isEmpty());
        // Outside the contents pane the two buttons are treated differently: collapse disappears,
        // while expand stays in view but is disabled.
        QVERIFY(w->BtnCollapse()->isHidden() && !w->BtnExpand()->isEnabled());
        QVERIFY(w->SearchField()->hasFocus());

        w->TabSelected(3);   // no such pane: nothing changes
        w->TabSelected(-1);
        QCOMPARE(w->HelpTabs()->currentIndex(), 2);

        QTest::mousePress(w->BtnIndex(), Qt::LeftButton);
        QCOMPARE(w->HelpTabs()->currentIndex(), 1);
        // Only the search pane moves the focus to its field; opening the index leaves the index
        // field without it.
        QVERIFY(!w->IndexField()->hasFocus());
        QTest::mousePress(w->BtnContents(), Qt::LeftButton);
        QVERIFY(w->BtnCollapse()->isVisible() && w->BtnExpand()->isEnabled());
    }

    void listEvents()
    {
        RavIdidViewer* w = open();
        QTreeWidget* contents = w->HelpList();
        // A double-click opens and closes a chapter.
        selectRow(contents, 1);
        // Row 1 is the closed chapter "Using". Opening it adds Basics, Deep and A/B Notes to the
        // three rows, which makes 6, since "Deep" stays closed. The signal is emitted directly, so
        // the test does not depend on the timing of two clicks.
        emit contents->itemDoubleClicked(rowAt(contents, 1), 0);
        QCOMPARE(rowCount(contents), 6);
        emit contents->itemDoubleClicked(rowAt(contents, 1), 0);
        QCOMPARE(rowCount(contents), 3);
        // A click on a page row opens it; moving the selection by keyboard does not.
        w->BtnExpand_MouseDown();
        // With all chapters open, row 2 is "Basics". The click goes to the viewport because that
        // is what visualItemRect() measures in.
        QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                          contents->visualItemRect(rowAt(contents, 2)).center());
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("basics.htm"));
        contents->setFocus();
        QTest::keyClick(contents, Qt::Key_Down);
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("basics.htm"));

        // Return in the search field and the find button both search.
        w->TabSelected(2);
        w->SearchField()->setText(QStringLiteral("relays"));
        QTest::keyClick(w->SearchField(), Qt::Key_Return);
        QCOMPARE(shownRows(w->SearchList()), (QStringList{"Deep Page", "Spaced"}));
        w->SearchField()->setText(QStringLiteral("begin"));
        w->SearchBtn()->click();
        QCOMPARE(shownRows(w->SearchList()), QStringList{"Basics"});

        // The index field brings the first row that begins with the typed text to the top.
        QTreeWidget* index = w->IndexList();
        // The extra rows make the list much longer than its viewport. A list can scroll a row to
        // the top only when enough rows follow it, so the checks below would fail on a short
        // index.
        for (int i = 0; i < 40; ++i)
            (new QTreeWidgetItem(index))->setText(0, QStringLiteral("Zulu %1").arg(i));
        w->TabSelected(1);
        w->IndexField()->setText(QStringLiteral("zulu 3"));
        // The point (5, 2) lies in the topmost visible row. "zulu 3" finds "Zulu 3", so case does
        // not count, and the first match wins although "Zulu 30" to "Zulu 39" begin the same way.
        QCOMPARE(index->itemAt(QPoint(5, 2))->text(0), QStringLiteral("Zulu 3"));
        // Text that matches nothing leaves the list where it was, and clearing the field takes it
        // back to the first row. Neither of them selects a row.
        w->IndexField()->setText(QStringLiteral("nothing like it"));
        QCOMPARE(index->itemAt(QPoint(5, 2))->text(0), QStringLiteral("Zulu 3"));
        w->IndexField()->clear();
        QCOMPARE(index->itemAt(QPoint(5, 2))->text(0), QStringLiteral("Tuning"));
        QCOMPARE(selectedRow(index), -1);
    }

    // The history: newest first, back and forward, pages inserted where the user stands.
    void history()
    {
        RavIdidViewer* w = open();
        const QString A = m_book.page("WQP640Utility.htm");
        const QString B = m_book.page("basics.htm");
        const QString C = m_book.page("notes.txt");
        struct Step {
            const char* action;
            QStringList files;
            qint64 num;
            bool back;
            bool next;
            const char* shown;
        };
        // Index 0 is the newest entry, and HistoryNum is the index of the page on show. Choosing a
        // page inserts it at HistoryNum and leaves HistoryNum alone, so newer entries are kept:
        // with {B, A} and HistoryNum 1, choosing C gives {B, C, A} and forward still leads to B.
        // Back is possible while an older page precedes the end entry, and forward while
        // HistoryNum is above 0.
        const Step steps[] = {
            {"open A", {"WQP640Utility.htm", "end"}, 0, false, false, "WQP640Utility.htm"},
            {"back does nothing yet", {"WQP640Utility.htm", "end"}, 0, false, false, "WQP640Utility.htm"},
            {"choose B", {"basics.htm", "WQP640Utility.htm", "end"}, 0, true, false, "basics.htm"},
            {"back", {"basics.htm", "WQP640Utility.htm", "end"}, 1, false, true, "WQP640Utility.htm"},
            {"choose C", {"basics.htm", "notes.txt", "WQP640Utility.htm", "end"}, 1, true, true, "notes.txt"},
            {"forward", {"basics.htm", "notes.txt", "WQP640Utility.htm", "end"}, 0, true, false, "basics.htm"},
            {"back", {"basics.htm", "notes.txt", "WQP640Utility.htm", "end"}, 1, true, true, "notes.txt"},
            {"back", {"basics.htm", "notes.txt", "WQP640Utility.htm", "end"}, 2, false, true, "WQP640Utility.htm"},
            {"home",
             {"basics.htm", "notes.txt", "WQP640Utility.htm", "WQP640Utility.htm", "end"},
             2,
             true,
             true,
             "WQP640Utility.htm"},
        };
        // "open A" matches none of the branches: open() has already done it, and the step only
        // checks the state it left.
        for (const Step& s : steps) {
            const QString action = QLatin1String(s.action);
            if (action == "back" || action == "back does nothing yet")
                QTest::mousePress(w->BtnBack(), Qt::LeftButton);
            else if (action == "forward")
                QTest::mousePress(w->BtnNext(), Qt::LeftButton);
            else if (action == "home")
                QTest::mousePress(w->BtnHome(), Qt::LeftButton);
            else if (action == "choose B")
                w->LoadHelpFile(B, true, false, QString());
            else if (action == "choose C")
                w->LoadHelpFile(C, true, false, QString());
            QCOMPARE(names(w->HistoryFile), s.files);
            QCOMPARE(w->HistoryNum, s.num);
            QCOMPARE(w->IsBackHistory, s.back);
            QCOMPARE(w->IsNextHistory, s.next);
            QCOMPARE(fileName(w->HelpView()->currentFile()), QLatin1String(s.shown));
        }
        // Titles stay in step with the files through the insertions in the middle. The text file
        // has the title "A/B Notes", the same text as its row in the contents list.
        QCOMPARE(w->HistoryTitle.mid(0, 3), (QStringList{"Basics", "A/B Notes", "Welcome"}));
        Q_UNUSED(A);
    }

    // Home opens the welcome page the contents list, and selects it there.
    void homeOpensTheListedWelcomePage()
    {
        // Starts on another page, so that Home has to change both the page and the selected row.
        RavIdidViewer* w = open("basics.htm");
        QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Basics"));
        QTest::mousePress(w->BtnHome(), Qt::LeftButton);
        QCOMPARE(w->HomePage, m_book.page("WQP640Utility.htm"));
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("WQP640Utility.htm"));
        QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Welcome"));
        QCOMPARE(w->HistoryTitle.constFirst(), QStringLiteral("Welcome"));
    }

    void historyMenu()
    {
        RavIdidViewer* w = open();
        QTest::mousePress(w->BtnHistory(), Qt::LeftButton);   // nothing older or newer: no menu
        QVERIFY(!w->UHistoryMenu);

        // Even values of i load notes.txt, so the last one, i = 16, makes "A/B Notes" the newest
        // entry. The welcome page, these 17 pages and the end entry make 19.
        for (int i = 0; i < 17; ++i)
            w->LoadHelpFile(m_book.page(i % 2 ? "basics.htm" : "notes.txt"), true, false, QString());
        QCOMPARE(w->HistoryFile.size(), 19);
        QTest::mousePress(w->BtnHistory(), Qt::LeftButton);
        QVERIFY(w->UHistoryMenu);
        QList<QAction*> entries = w->UHistoryMenu->actions();
        // The menu lists the 15 newest of the 18 pages and ticks the one on show. It does not
        // block the test, so its entries can be read while it is open.
        QCOMPARE(entries.size(), 15);
        QCOMPARE(entries[0]->text(), QStringLiteral("A/B Notes"));
        QVERIFY(entries[0]->isChecked());
        QCOMPARE(int(std::count_if(entries.begin(), entries.end(), [](QAction* a) { return a->isChecked(); })), 1);
        w->UHistoryMenu->close();

        // Fifteen steps back reach index 15, one past the last listed entry (14). The menu keeps
        // showing the newest pages instead of following the user, so nothing is ticked.
        for (int i = 0; i < 15; ++i)
            w->BtnBack_MouseDown();
        QCOMPARE(w->HistoryNum, qint64(15));
        w->ShowUHistoryMenu();
        entries = w->UHistoryMenu->actions();
        QCOMPARE(int(std::count_if(entries.begin(), entries.end(), [](QAction* a) { return a->isChecked(); })), 0);

        // Choosing an entry opens it as a new page at the place the user stands.
        entries[1]->trigger();
        w->UHistoryMenu->close();
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("basics.htm"));
        QCOMPARE(w->HistoryNum, qint64(15));
        QCOMPARE(fileName(w->HistoryFile[15]), QStringLiteral("basics.htm"));
        // The size grows from 19 to 20: the chosen page is inserted once more, not jumped to, so
        // the entry it was chosen from stays in place.
        QCOMPARE(w->HistoryFile.size(), 20);
    }

    // The list text starts at 11 pixels and the buttons move it one pixel at a time between 9 and
    // 16, where further presses change nothing. The page view has its own font, which must stay as
    // it was.
    void textSize()
    {
        RavIdidViewer* w = open();
        const QFont page = w->HelpView()->font();
        const QList<QWidget*> six{w->HelpList(),    w->IndexList(),  w->SearchList(),
                                  w->StatusLabel(), w->IndexField(), w->SearchField()};
        auto sizes = [&] {
            QList<int> out;
            for (QWidget* c : six)
                out.append(c->font().pixelSize());
            return out;
        };
        QCOMPARE(sizes(), QList<int>(6, 11));
        for (int expected : {10, 9, 9}) {
            QTest::mousePress(w->BtnSmaller(), Qt::LeftButton);
            QCOMPARE(sizes(), QList<int>(6, expected));
        }
        for (int expected : {10, 11, 12, 13, 14, 15, 16, 16}) {
            QTest::mousePress(w->BtnLarger(), Qt::LeftButton);
            QCOMPARE(sizes(), QList<int>(6, expected));
        }
        QCOMPARE(w->HelpView()->font(), page);
        // A size outside 9 to 16 falls back to 11 and is not moved to the nearest limit. The text
        // stands at 16 when 8 is asked for, so 11 can come neither from clamping, which would give
        // 9, nor from ignoring the call.
        for (qint64 asked : {8, 17, 0, -1}) {
            w->SetFontSize(asked);
            QCOMPARE(sizes(), QList<int>(6, 11));
        }
    }

    // The font name is looked for in three steps: the name asked for, then AltFont, then the
    // application's own font. Each check reads a different control, so the change has to reach
    // more than one of them.
    void fontFallbacks()
    {
        // Takes whatever family the machine lists first, so the test does not depend on a certain
        // font being installed.
        const QString installed = QFontDatabase::families().value(0);
        QVERIFY(!installed.isEmpty());
        RavIdidViewer* w = open();
        w->SetFontName(installed.toUpper());
        // The upper case name is accepted, so the search for an installed font ignores case, yet
        // the name is passed on as it was written.
        QCOMPARE(w->SearchField()->font().family(), installed.toUpper());   // the name as asked for
        w->AltFont = installed;
        w->SetFontName(QStringLiteral("No Such Font"));
        QCOMPARE(w->StatusLabel()->font().family(), installed);
        w->AltFont = QStringLiteral("Nor This One");
        w->SetFontName(QStringLiteral("No Such Font"));
        QCOMPARE(w->IndexList()->font().family(), QApplication::font().family());
    }

    // The up and down buttons work on the list of the pane on show. They open a page row they land
    // on, unlike the arrow keys, which listEvents() expects to move the selection only.
    void selectionSteps()
    {
        RavIdidViewer* w = open();
        QTreeWidget* contents = w->HelpList();
        w->BtnExpand_MouseDown();
        selectRow(contents, 2);   // "Basics"
        QTest::mousePress(w->BtnDown(), Qt::LeftButton);
        QCOMPARE(selectedText(contents), QStringLiteral("Deep"));
        QTest::mousePress(w->BtnDown(), Qt::LeftButton);   // a page row opens as a click would
        QCOMPARE(selectedText(contents), QStringLiteral("Deep Page"));
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("deep page.htm"));
        selectRow(contents, rowCount(contents) - 1);
        QTest::mousePress(w->BtnDown(), Qt::LeftButton);   // the ends keep the selection
        QCOMPARE(selectedRow(contents), rowCount(contents) - 1);

        w->TabSelected(1);
        QTreeWidget* index = w->IndexList();
        // With no selection the two buttons differ: up leaves it so, while down starts at row 0.
        // At the first row up keeps the selection where it is.
        QTest::mousePress(w->BtnUp(), Qt::LeftButton);   // none selected: up keeps none
        QCOMPARE(selectedRow(index), -1);
        QTest::mousePress(w->BtnDown(), Qt::LeftButton);   // down selects the first, which opens
        QCOMPARE(selectedRow(index), 0);
        QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("basics.htm"));
        QTest::mousePress(w->BtnUp(), Qt::LeftButton);
        QCOMPARE(selectedRow(index), 0);

        w->TabSelected(2);   // an empty result list
        QTest::mousePress(w->BtnDown(), Qt::LeftButton);
        QCOMPARE(selectedRow(w->SearchList()), -1);
    }

    void collapseAndExpandAll()
    {
        RavIdidViewer* w = open("sub/deep page.htm");   // "Using" and "Deep" are open
        QTreeWidget* contents = w->HelpList();
        // Opening a page also opens the chapters above it. The three top rows, the three of
        // "Using" and "Deep Page" inside "Deep" make 7.
        QCOMPARE(rowCount(contents), 7);
        QTest::mousePress(w->BtnExpand(), Qt::LeftButton);
        const QStringList all{"Welcome",   "Using",   "Basics",    "Deep",   "Deep Page", "A/B Notes",
                              "Links",     "Anchor",  "Web",       "Script", "Climb",     "Rooted",
                              "Backslash", "Missing", "No Folder", "Spaced", "Picture"};
        QCOMPARE(shownRows(contents), all);
        // A second press must change nothing: expanding opens what is closed and does not switch
        // chapters to and fro.
        QTest::mousePress(w->BtnExpand(), Qt::LeftButton);
        QCOMPARE(shownRows(contents), all);

        w->TabSelected(1);   // only in the contents pane
        // Calls the handler directly, because the button itself is hidden outside the contents
        // pane. The handler has to check the pane on its own, so the 17 rows stay.
        w->BtnCollapse_MouseDown();
        QCOMPARE(rowCount(contents), all.size());
        w->TabSelected(0);
        QTest::mousePress(w->BtnCollapse(), Qt::LeftButton);
        QCOMPARE(shownRows(contents), (QStringList{"Welcome", "Using", "Links"}));
        // Icons cannot be compared with ==, so both are drawn at 16 pixels and compared as images.
        // Collapsing must bring back the closed picture on the chapter rows, not only hide their
        // children.
        const QImage closed = QIcon(*w->IconCategory).pixmap(16).toImage();
        QCOMPARE(rowAt(contents, 1)->icon(0).pixmap(16).toImage(), closed);
        QCOMPARE(rowAt(contents, 2)->icon(0).pixmap(16).toImage(), closed);
    }

    // Each row starts on the welcome page. "shown" is the file in the view afterwards, "opened"
    // the address passed on to be opened outside the help, empty if there was none, and "history"
    // the number of pages in the history. A link that leads nowhere therefore leaves
    // WQP640Utility.htm, an empty address and 1.
    void clickedLinks_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("history");
        QTest::newRow("page") << "basics.htm"
                              << "basics.htm"
                              << "" << 2;
        QTest::newRow("page in a folder, with an anchor") << "sub/deep%20page.htm#end"
                                                          << "deep page.htm"
                                                          << "" << 2;
        QTest::newRow("text") << "notes.txt"
                              << "notes.txt"
                              << "" << 2;
        QTest::newRow("picture: shown, no history") << "pic.png"
                                                    << "pic.png"
                                                    << "" << 1;
        QTest::newRow("anchor on the page") << "#bottom"
                                            << "WQP640Utility.htm"
                                            << "" << 1;
        QTest::newRow("web address") << "https://example.org/x"
                                     << "WQP640Utility.htm"
                                     << "https://example.org/x" << 1;
        QTest::newRow("mail") << "mailto:owner@example.org"
                              << "WQP640Utility.htm"
                              << "mailto:owner@example.org" << 1;
        QTest::newRow("ftp is refused") << "ftp://example.org/pub"
                                        << "WQP640Utility.htm"
                                        << "" << 1;
        QTest::newRow("script scheme is refused") << "javascript:alert(1)"
                                                  << "WQP640Utility.htm"
                                                  << "" << 1;
        QTest::newRow("climbing out is refused") << "../secret.htm"
                                                 << "WQP640Utility.htm"
                                                 << "" << 1;
        QTest::newRow("a local file outside is refused") << "file:///etc/hostname"
                                                         << "WQP640Utility.htm"
                                                         << "" << 1;
        QTest::newRow("script link runs nothing") << "UHScript:run%20it"
                                                  << "WQP640Utility.htm"
                                                  << "" << 1;
        QTest::newRow("missing page") << "gone.htm"
                                      << "WQP640Utility.htm"
                                      << "" << 1;
        QTest::newRow("page over the size limit") << "big.htm"
                                                  << "WQP640Utility.htm"
                                                  << "" << 1;
    }
    void clickedLinks()
    {
        QFETCH(QString, href);
        QFETCH(QString, shown);
        QFETCH(QString, opened);
        QFETCH(int, history);
        const bool big = href == "big.htm";
        // One byte above the limit is the smallest file that must be turned down. It is written
        // before the window opens, and only this row expects a message.
        if (big)
            m_book.write(href, QByteArray(HelpSources::kLargestTextFile + 1, ' '));
        RavIdidViewer* w = open();
        UrlCatcher urls;
        MessageLog log;
        // Emits the signal in place of a mouse click, so a link can be tried without standing on
        // the page. The two recorders above must exist by now, or they would miss what the click
        // sets off.
        emit w->HelpView()->anchorClicked(QUrl(href));
        QCOMPARE(log.explanations(),
                 big ? QStringList{"The file \"big.htm\" is too large to show. The help shows pages and text files of "
                                   "up to 1 MB."}
                     : QStringList{});
        QCOMPARE(fileName(w->HelpView()->currentFile()), shown);
        QCOMPARE(urls.opened.isEmpty() ? QString() : urls.opened.constFirst().toString(), opened);
        // The end entry is not a page, so it is taken off the count.
        QCOMPARE(w->HistoryFile.size() - 1, history);
        QCOMPARE(w->IsBackHistory, history > 1);
        if (href == "basics.htm")
            QCOMPARE(selectedText(w->HelpList()), QStringLiteral("Basics"));
        if (href.endsWith("#end"))   // and the link from there back up
            emit w->HelpView()->anchorClicked(QUrl("../basics.htm"));
        if (href.endsWith("#end"))
            QCOMPARE(fileName(w->HelpView()->currentFile()), QStringLiteral("basics.htm"));
    }

    void statusLine_data()
    {
        QTest::addColumn<QString>("hovered");
        QTest::addColumn<QString>("status");
        QTest::newRow("web address") << "https://example.org/x"
                                     << "https://example.org/x";
        // QUrl turns the scheme into lower case, so the viewer gets "uhscript" here and must
        // recognise it in that form. The status line shows a fixed text and not the script.
        QTest::newRow("script") << "UHScript:run"
                                << "Click to Run Script";
        QTest::newRow("help page") << "basics.htm"
                                   << "";
        QTest::newRow("refused address") << "ftp://example.org"
                                         << "";
        QTest::newRow("leaving the link") << ""
                                          << "";
    }
    void statusLine()
    {
        QFETCH(QString, hovered);
        QFETCH(QString, status);
        RavIdidViewer* w = open();
        // The old text makes sure that an empty status in the data means cleared, not merely never
        // set.
        w->StatusLabel()->setText(QStringLiteral("before"));
        emit w->HelpView()->highlighted(QUrl(hovered));
        QCOMPARE(w->StatusLabel()->text(), status);
    }

    // The next window opens where this one was when it closed or lost the focus.
    void boundsCarryOver()
    {
        RavIdidViewer* w = open();
        w->setGeometry(QRect(150, 120, 640, 420));
        w->activateWindow();
        // The key press and the later loss of focus work only if the window was active, so the
        // test waits for that before going on.
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);   // Ctrl+W closes it
        // From here the old pointer must not be used; open() below assigns a new one.
        QTRY_VERIFY(!RavIdidViewer::current());
        QCOMPARE(QRect(RavIdidGlobals::UHelpLeft, RavIdidGlobals::UHelpTop, RavIdidGlobals::UHelpWidth,
                       RavIdidGlobals::UHelpHeight),
                 QRect(150, 120, 640, 420));

        w = open();
        QCOMPARE(w->geometry(), QRect(150, 120, 640, 420));
        w->setGeometry(QRect(90, 80, 500, 300));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // A second window takes the focus while the help window stays open, so the new bounds can
        // only have been stored by losing the focus, not by closing.
        QWidget other;
        other.show();
        other.activateWindow();
        QTRY_VERIFY(!w->isActiveWindow());
        QCOMPARE(RavIdidGlobals::UHelpLeft, qint64(90));
        QCOMPARE(RavIdidGlobals::UHelpWidth, qint64(500));
    }

    // What each pane draws: the page's text, the rows of the list on show with its selected row
    // marked, and the pictures of the navigation bar and the list tools; after the window has
    // grown and the divider has moved, the view sits where the divider puts it and still shows
    // the page. WQP_HELP_SHOTS set to a folder also saves the pictures for a person to look at.
    void drawsEveryPane()
    {
        RavIdidViewer* w = open("sub/deep page.htm");
        w->LoadHelpFile(m_book.page("basics.htm"), true, false, QString());
        QCOMPARE(drawn(w).size(), w->size());
        QVERIFY(inked(drawn(w->HelpView()->viewport())) >= kSomeText);
        QVERIFY(w->HelpList()->isVisible());
        // "Basics" is the one selected row, because loading a page selects its row in the
        // contents. The list and the collapse button are checked now, before the pane changes and
        // hides them.
        QVERIFY(showsRowsAndSelection(w->HelpList()));
        for (QWidget* button : std::initializer_list<QWidget*>{
                 w->BtnBack(), w->BtnNext(), w->BtnHome(), w->BtnContents(), w->BtnIndex(), w->BtnSearch(), w->BtnUp(),
                 w->BtnDown(), w->BtnSmaller(), w->BtnLarger(), w->BtnCollapse(), w->BtnExpand()})
            QVERIFY2(inked(drawn(button)) > 0, qPrintable(button->objectName()));
        shoot(w, "contents");

        w->TabSelected(1);
        QVERIFY(w->IndexList()->isVisible() && !w->HelpList()->isVisible());
        // The index has no selection of its own after the pane opens, and showsRowsAndSelection()
        // needs exactly one selected row. The search results below are handled the same way.
        selectRow(w->IndexList(), 1);
        QVERIFY(showsRowsAndSelection(w->IndexList()));
        shoot(w, "index");

        w->TabSelected(2);
        w->SearchField()->setText(QStringLiteral("tuning memory"));
        w->StartSearch();
        QVERIFY(w->SearchList()->isVisible() && w->SearchList()->topLevelItemCount() > 0);
        selectRow(w->SearchList(), 0);
        QVERIFY(showsRowsAndSelection(w->SearchList()));
        shoot(w, "search");

        w->resize(900, 500);
        // Moves the divider to 330 without mouse events. The right limit at this width is 900 -
        // 220 = 680, so 330 stands, and the view gets 340 to 900 across and 500 - 30 = 470 down.
        w->Event_MouseDrag(330, 0);
        w->TabSelected(0);
        w->BtnExpand_MouseDown();
        QCOMPARE(placed(w, w->HelpView()), QRect(340, 0, 560, 470));
        QCOMPARE(placed(w, w->HelpList()).width(), 331);
        QCOMPARE(drawn(w).size(), QSize(900, 500));
        QVERIFY(inked(drawn(w->HelpView()->viewport())) >= kSomeText);
        // The selected row must have survived the changes of pane, the drag and the opening of the
        // chapters.
        QVERIFY(showsRowsAndSelection(w->HelpList()));
        shoot(w, "wide");
        if (const QByteArray shots = qgetenv("WQP_HELP_SHOTS"); !shots.isEmpty()) {
            const QString folder = QString::fromLocal8Bit(shots);
            // Saves the navigation bar and the list tools at four times their size, so that single
            // pixels can be seen. The tools are cut from y = 470, the bottom 30 pixels of the 500
            // high window.
            w->grab(QRect(0, 0, 260, 40)).scaled(1040, 160).save(folder + "/navbar.png");
            w->grab(QRect(0, 470, 140, 30)).scaled(560, 120).save(folder + "/tools.png");
        }
    }
};

// Supplies main() with an application object, which widgets need. The .moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestHelpWindow)
#include "tst_helpwindow.moc"
