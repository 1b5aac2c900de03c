// The help window's controls, their edge locks, the window's own events and the pane splitter.

#include "help/HelpCanvas.h"
#include "help/HelpPageView.h"
#include "help/HelpTopicRow.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "platformui/ControlLayout.h"
#include "platformui/ControlRows.h"
#include "windows/Pictures.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A QPointer turns null by itself when the window is destroyed, so current() never returns a
// dangling pointer.
QPointer<RavIdidViewer> g_current;

constexpr QSize kDesignedSize(700, 400);
constexpr QSize kMinimumSize(400, 200);
constexpr QSize kMaximumSize(32000, 32000);

using enum ControlKind;
using namespace RowTable;
using namespace HelpViewerLayout;
constexpr unsigned Plain = RowFlag::PlatformColours;   // the window sets the fields' colours itself

// The controls on a page of "HelpTabs" are placed relative to the panel; those inside
// "TopNavBar" relative to the bar. Every control but the fields is of a class of the help's own
// or set up by the window.
// clang-format off
const ControlRow kRows[] = {
//   id            name            idx kind       parent       pg left  top  wid  hgt  text tab locks flags  sz cl align tooltip
    {TopNavSpacer, "TopNavSpacer", -1, Custom,    nullptr,     0,    0,   0, 240,   4, "",  0,  NoLk, 0,     0, 0, Dflt, nullptr},
    {TopNavBar,    "TopNavBar",    -1, Custom,    nullptr,     0,  108,   4, 132,  32, "",  0,  LT,   0,     0, 0, Dflt, nullptr},
    {BtnBack,      "BtnBack",      -1, Custom,    "TopNavBar", 0,  117,   5,  21,  27, "",  0,  LT,   0,     0, 0, Dflt, "Go Back in the History"},
    {BtnNext,      "BtnNext",      -1, Custom,    "TopNavBar", 0,  138,   5,  21,  27, "",  0,  LT,   0,     0, 0, Dflt, "Go Forward in the History"},
    {BtnHome,      "BtnHome",      -1, Custom,    "TopNavBar", 0,  175,   5,  27,  27, "",  0,  LT,   0,     0, 0, Dflt, "Go to the Home Page"},
    {BtnPrint,     "BtnPrint",     -1, Custom,    "TopNavBar", 0,  203,   5,  27,  27, "",  0,  LT,   0,     0, 0, Dflt, "Print the Selected Page"},
    {BtnHistory,   "BtnHistory",   -1, Custom,    "TopNavBar", 0,  159,  18,  15,  14, "",  0,  LT,   0,     0, 0, Dflt, "History List"},
    {HelpTabs,     "HelpTabs",     -1, Custom,    nullptr,     0,   -1,  44, 232, 331, "",  0,  LTB,  0,     0, 0, Dflt, nullptr},
    {SearchField,  "SearchField",  -1, TextField, "HelpTabs",  3,    5,  44, 190,  22, "",  0,  LT,   Plain, 0, 0, Dflt, nullptr},
    {HelpList,     "HelpList",     -1, Custom,    "HelpTabs",  1,   -1,  44, 231, 326, "",  0,  LTB,  0,     0, 0, Dflt, nullptr},
    {SearchList,   "SearchList",   -1, Custom,    "HelpTabs",  3,   -1,  72, 231, 298, "",  0,  LTB,  0,     0, 0, Dflt, nullptr},
    {SearchBtn,    "SearchBtn",    -1, Custom,    "HelpTabs",  3,  200,  44,  30,  22, "",  0,  NoLk, 0,     0, 0, Dflt, "Find"},
    {IndexField,   "IndexField",   -1, TextField, "HelpTabs",  2,    5,  44, 225,  22, "",  0,  LT,   Plain, 0, 0, Dflt, nullptr},
    {IndexList,    "IndexList",    -1, Custom,    "HelpTabs",  2,   -1,  72, 231, 298, "",  0,  LTB,  0,     0, 0, Dflt, nullptr},
    {VertGrabber,  "VertGrabber",  -1, Custom,    nullptr,     0,  233, 200,   3,  24, "",  0,  L,    0,     0, 0, Dflt, nullptr},
    {StatusLabel,  "StatusLabel",  -1, Custom,    nullptr,     0,  243, 375, 442,  20, "",  0,  LRB,  0,     0, 0, Dflt, nullptr},
    {HelpView,     "HelpView",     -1, Custom,    nullptr,     0,  240,   0, 460, 370, "",  0,  All,  0,     0, 0, Dflt, nullptr},
    {BtnContents,  "BtnContents",  -1, Custom,    nullptr,     0,    0,   4,  37,  32, "",  0,  LT,   0,     0, 0, Dflt, "Contents"},
    {BtnIndex,     "BtnIndex",     -1, Custom,    nullptr,     0,   36,   4,  37,  32, "",  0,  LT,   0,     0, 0, Dflt, "Index"},
    {BtnSearch,    "BtnSearch",    -1, Custom,    nullptr,     0,   72,   4,  37,  32, "",  0,  LT,   0,     0, 0, Dflt, "Search"},
    {BtnSmaller,   "BtnSmaller",   -1, Custom,    nullptr,     0,   53, 376,  16,  18, "",  0,  LB,   0,     0, 0, Dflt, "Make List Text Smaller"},
    {BtnLarger,    "BtnLarger",    -1, Custom,    nullptr,     0,   69, 376,  17,  18, "",  0,  LB,   0,     0, 0, Dflt, "Make List Text Bigger"},
    {BtnUp,        "BtnUp",        -1, Custom,    nullptr,     0,   10, 376,  16,  18, "",  0,  LB,   0,     0, 0, Dflt, "Select the Previous Topic"},
    {BtnDown,      "BtnDown",      -1, Custom,    nullptr,     0,   26, 376,  17,  18, "",  0,  LB,   0,     0, 0, Dflt, "Select the Next Topic"},
    {BtnCollapse,  "BtnCollapse",  -1, Custom,    nullptr,     0,   96, 376,  16,  18, "",  0,  LB,   0,     0, 0, Dflt, "Collapse Contents List"},
    {BtnExpand,    "BtnExpand",    -1, Custom,    nullptr,     0,  112, 376,  17,  18, "",  0,  LB,   0,     0, 0, Dflt, "Expand Contents List"},
};
// clang-format on

constexpr int kPanePages = 3;   // contents, index, search

constexpr int kStatusGrey = 102;        // grey of the status line's text
// A starting size only; SetFontSize later replaces it in the lists, the two fields and the status
// line.
constexpr int kDesignedTextSize = 11;   // pixels

// The splitter keeps the left pane at least this wide and the page view at least 220 - 10.
constexpr int kLeftPaneMinimum = 230;
constexpr int kRightPaneMinimum = 220;

// Handed to ControlBuilder, which gets its widgets from here. Ids not named in the switch become a
// HelpCanvas, so a new row of the table that needs a ready-made Qt widget needs a case of its own.
QWidget* makeControl(const ControlRow& row, QWidget* parent)
{
    switch (row.id) {
    case HelpTabs: {
        auto* panel = new QStackedWidget(parent);
        // The pages get the indexes 0, 1 and 2, the numbers that TabSelected and paintTab use for
        // the panes. The panel owns them.
        for (int page = 0; page < kPanePages; ++page)
            panel->addWidget(new QWidget);
        return panel;
    }
    case SearchField:
    case IndexField: return new QLineEdit(parent);
    case HelpList:
    case SearchList:
    case IndexList: return new QTreeWidget(parent);
    case SearchBtn: return new QToolButton(parent);
    case StatusLabel: return new QLabel(parent);
    case HelpView: return new HelpPageView(parent);
    default: return new HelpCanvas(parent);
    }
}

}   // namespace

RavIdidViewer::RavIdidViewer() : QWidget(nullptr, Qt::Window)
{
    // The window deletes itself once it is closed, so it has to be created with new and not kept
    // by a plain pointer after closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // Layout: the window's designed properties.
    setWindowTitle(QStringLiteral("Help"));
    resize(kDesignedSize);
    setMinimumSize(kMinimumSize);
    setMaximumSize(kMaximumSize);
    // Without tracking, moves arrive only while a button is held, and the cursor would not change
    // over the splitter.
    setMouseTracking(true);
    CreateControls();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        WindowPlacement::moveContent(this, screen->availableGeometry().center() - rect().center());

    // Opening: the history position and the two shades of the window's drawing.
    HistoryNum = 0;
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    // Each channel drops by 50 but not below 0: 255 becomes 205, and 30 becomes 0.
    LightShade = QColor(qMax(0, light.red() - 50), qMax(0, light.green() - 50), qMax(0, light.blue() - 50));
    // The dark shade is taken down only when all three channels have 40 to give: (160, 160, 160)
    // becomes (120, 120, 120), but (30, 160, 160) stays as it is, which keeps its hue.
    if (dark.red() >= 40 && dark.green() >= 40 && dark.blue() >= 40)
        DarkShade = QColor(dark.red() - 40, dark.green() - 40, dark.blue() - 40);
    else
        DarkShade = dark;

    // The window made last is the current one.
    g_current = this;
}

RavIdidViewer::~RavIdidViewer() = default;

RavIdidViewer* RavIdidViewer::current() { return g_current; }

void RavIdidViewer::CreateControls()
{
    // Kept as a member because windowRect and setWindowRect use its layout for as long as the
    // window lives. The controls must be built before applySettings and bindEvents, which both
    // reach for them.
    m_controls = std::make_unique<ControlBuilder>(this, kDesignedSize, makeControl);
    m_controls->build(kRows);
    m_controls->finish();
    applySettings();
    bindEvents();
}

void RavIdidViewer::applySettings()
{
    // Hidden until CustomizeHelp has looked at ShowPrintButton.
    BtnPrint()->hide();
    BtnPrint()->setEnabled(false);

    QFont system = QApplication::font();
    system.setPixelSize(kDesignedTextSize);
    for (QLineEdit* field : {SearchField(), IndexField()}) {
        field->setFont(system);
        field->setFrame(true);
        // Text and background are set together, so the fields stay black on white under a dark
        // system palette too.
        QPalette colours = field->palette();
        colours.setColor(QPalette::Text, Qt::black);
        colours.setColor(QPalette::Base, Qt::white);
        field->setPalette(colours);
    }
    for (QTreeWidget* list : {HelpList(), IndexList(), SearchList()}) {
        list->setFont(system);
        list->setColumnCount(1);
        list->setHeaderHidden(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setDragEnabled(false);
        // The itemDoubleClicked handler in bindEvents toggles chapters itself. With Qt's own
        // toggling left on, a double click would open a chapter and close it again.
        list->setExpandsOnDoubleClick(false);
        // The single column fills the width of the list, also after the splitter has moved.
        list->header()->setStretchLastSection(true);
    }
    // Only the contents have chapters to open; the other two lists are flat.
    IndexList()->setRootIsDecorated(false);
    SearchList()->setRootIsDecorated(false);

    QLabel* status = StatusLabel();
    status->setFont(system);
    // A label does not fill its background by default.
    status->setAutoFillBackground(true);
    QPalette colours = status->palette();
    colours.setColor(QPalette::WindowText, QColor(kStatusGrey, kStatusGrey, kStatusGrey));
    status->setPalette(colours);
    status->setTextInteractionFlags(Qt::NoTextInteraction);

    // A click on the button leaves the keyboard focus where it is.
    SearchBtn()->setFocusPolicy(Qt::NoFocus);
    SearchBtn()->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // Done before bindEvents connects currentChanged, so that handler does not run during
    // construction.
    HelpTabs()->setCurrentIndex(0);

    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(HelpView(), SearchField());
    setTabOrder(SearchField(), HelpList());
    setTabOrder(HelpList(), SearchList());
    setTabOrder(SearchList(), IndexField());
    setTabOrder(IndexField(), IndexList());
}

// The callers compare the result with mouse positions in the window, also for controls that sit
// inside the panel or the bar.
QRect RavIdidViewer::windowRect(const QWidget* control) const { return m_controls->layout().currentRect(control); }

void RavIdidViewer::setWindowRect(QWidget* control, const QRect& rect)
{
    // Goes through the same layout that windowRect reads, not through setGeometry on the control.
    // Position changes made elsewhere should take this way too.
    m_controls->layout().setPresentRect(control, rect);
    m_controls->layout().apply();
}

void RavIdidViewer::resizeEvent(QResizeEvent* event)
{
    // The layout has placed the controls for the new size by their locks; the splitter's grip
    // stays half-way down the window.
    QRect grip = windowRect(VertGrabber());
    // moveTop keeps the grip's size, where setTop would stretch it. At the designed height of 400
    // the top is 200, as in the table.
    grip.moveTop(height() / 2);
    setWindowRect(VertGrabber(), grip);
    QWidget::resizeEvent(event);
}

// ---- closing and deactivating: the next help window opens where this one was

void RavIdidViewer::rememberBounds()
{
    // geometry() leaves out the window frame, so these are the bounds of the inner area.
    const QRect r = geometry();
    RavIdidGlobals::UHelpLeft = r.left();
    RavIdidGlobals::UHelpTop = r.top();
    RavIdidGlobals::UHelpWidth = r.width();
    RavIdidGlobals::UHelpHeight = r.height();
}

void RavIdidViewer::closeEvent(QCloseEvent* event)
{
    rememberBounds();
    // An older window that closes must not clear the pointer to a newer one. It is cleared before
    // UHClosed, so code called from there no longer finds this window through current().
    if (g_current == this)
        g_current = nullptr;
    RavIdidGlobals::UHClosed();
    event->accept();
}

void RavIdidViewer::changeEvent(QEvent* event)
{
    // The event comes both on gaining and on losing activation; only the loss counts, and only
    // while the window is visible.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        rememberBounds();
    QWidget::changeEvent(event);
}

// ---- the splitter: the gap between the left pane and the page view

bool RavIdidViewer::IsCursorGrabbing(int x, int y) const
{
    const QRect list = windowRect(HelpList());
    // At the designed size the list is 231 wide and the page view starts at 240, so x from 231 to
    // 239 takes hold of the splitter.
    return x > list.width() - 1 && x < windowRect(HelpView()).left() && y > list.top() && y < height();
}

void RavIdidViewer::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Only a left press in the gap starts a drag. Other presses are marked as not accepted, and
    // the flag they leave is false.
    m_dragging = event->button() == Qt::LeftButton && IsCursorGrabbing(at.x(), at.y());
    event->setAccepted(m_dragging);
}

void RavIdidViewer::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // While the button is held Qt keeps sending moves here even from outside the window, so x can
    // be negative or beyond the right edge; Event_MouseDrag limits it.
    if (m_dragging)
        Event_MouseDrag(at.x(), at.y());
    else
        setCursor(IsCursorGrabbing(at.x(), at.y()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void RavIdidViewer::mouseReleaseEvent(QMouseEvent*) { m_dragging = false; }

void RavIdidViewer::Event_MouseDrag(int x, int)
{
    const int w = width();
    // p is the splitter's position, and the right-hand limit is the starting value. In a window
    // 700 wide, x = 300 gives p = 300, x = 100 gives 230 and x = 650 gives 480, which leaves the
    // page view 700 - 490 = 210 wide.
    int p = w - kRightPaneMinimum;
    if (x >= kLeftPaneMinimum && x <= w - kRightPaneMinimum)
        p = x;
    else if (x < kLeftPaneMinimum)
        p = kLeftPaneMinimum;

    auto setWidth = [this](QWidget* c, int width) {
        QRect r = windowRect(c);
        r.setWidth(width);
        setWindowRect(c, r);
    };
    auto setLeft = [this](QWidget* c, int left) {
        QRect r = windowRect(c);
        r.moveLeft(left);
        setWindowRect(c, r);
    };
    // The offsets repeat the designed gaps of the table. With p = 230 HelpList is 231 wide,
    // SearchField 190, SearchBtn starts at 200, and HelpView starts at 240 with a width of 460. A
    // changed row in the table needs its offset here changed too.
    setWidth(HelpList(), p + 1);
    setWidth(SearchField(), p - 40);
    setLeft(SearchBtn(), p - 30);
    setWidth(SearchList(), p + 1);
    setWidth(IndexList(), p + 1);
    setWidth(IndexField(), p - 5);
    setWidth(HelpTabs(), p + 2);
    setLeft(VertGrabber(), p + 3);
    setLeft(HelpView(), p + 10);
    setWidth(HelpView(), w - (p + 10));
    setWidth(TopNavSpacer(), p + 10);
    // The bar keeps its left edge and stretches to where the page view begins: 240 - 108 = 132 at
    // the designed size.
    setWidth(TopNavBar(), p + 10 - windowRect(TopNavBar()).left());
    setLeft(StatusLabel(), p + 13);
    // Start and width add up to w - 16, so the status line ends at the same distance from the
    // window's edge wherever the splitter stands.
    setWidth(StatusLabel(), w - p - 29);
}

// ---- events of the controls

void RavIdidViewer::bindEvents()
{
    // The strip above the tabs and the navigation bar with its buttons.
    TopNavSpacer()->paint = [this](QPainter& p) {
        p.fillRect(TopNavSpacer()->rect(), palette().color(QPalette::Dark));
    };
    TopNavBar()->paint = [this](QPainter& p) {
        HelpCanvas* bar = TopNavBar();
        p.fillRect(bar->rect(), palette().color(QPalette::Dark));
        p.setPen(DarkShade);
        p.drawLine(0, 0, 0, bar->height());
        p.drawLine(0, bar->height() - 1, bar->width(), bar->height() - 1);
    };
    BtnBack()->paint = [this](QPainter& p) {
        // The history flag is read at paint time and picks the picture, so a change of the flag
        // shows only after an update of the button, such as PaintBack makes.
        paintNavButton(p, BtnBack(), IsBackHistory, Pictures::navbackcr(), Pictures::navback(), Pictures::navbackmask(),
                       {2, 4});
    };
    BtnNext()->paint = [this](QPainter& p) {
        paintNavButton(p, BtnNext(), IsNextHistory, Pictures::navnextcr(), Pictures::navnext(), Pictures::navnextmask(),
                       {4, 4});
    };
    BtnHistory()->paint = [this](QPainter& p) {
        // Usable as soon as there is history in either direction.
        paintNavButton(p, BtnHistory(), IsBackHistory || IsNextHistory, Pictures::navhistorycr(),
                       Pictures::navhistory(), Pictures::navhistorymask(), {3, 4});
    };
    BtnHome()->paint = [this](QPainter& p) {
        // Always active, so the same picture serves both states.
        paintNavButton(p, BtnHome(), true, Pictures::navhome(), Pictures::navhome(), Pictures::navhomemask(), {4, 4});
    };
    BtnPrint()->paint = [this](QPainter& p) {
        if (ShowPrintButton)
            paintNavButton(p, BtnPrint(), true, Pictures::navprint(), Pictures::navprint(), Pictures::navprintmask(),
                           {4, 4});
    };
    for (HelpCanvas* button : {BtnBack(), BtnNext(), BtnHistory(), BtnHome(), BtnPrint()}) {
        // The hover frame is drawn from hovered() during painting, so entering and leaving each
        // have to ask for a repaint.
        button->mouseEnter = [button] { button->update(); };
        button->mouseExit = [button] { button->update(); };
    }
    BtnBack()->mouseDown = [this] { BtnBack_MouseDown(); };
    BtnNext()->mouseDown = [this] { BtnNext_MouseDown(); };
    BtnHome()->mouseDown = [this] { BtnHome_MouseDown(); };
    BtnHistory()->mouseDown = [this] { BtnHistory_MouseDown(); };
    BtnPrint()->mouseDown = [this] {
        // Tested at the press and not at binding, because the setting may change after the window
        // is built.
        if (ShowPrintButton)
            RavIdidGlobals::UHPrint();
    };

    // The pane tabs.
    BtnContents()->paint = [this](QPainter& p) {
        // The tab borrows the icon of a closed chapter. The number is the pane's index and must
        // agree with the one its mouseDown passes to TabSelected.
        paintTab(p, BtnContents(), 0, IconCategory, Pictures::contentsmask());
    };
    BtnIndex()->paint = [this](QPainter& p) {
        paintTab(p, BtnIndex(), 1, Pictures::navindex(), Pictures::navindexmask());
    };
    BtnSearch()->paint = [this](QPainter& p) {
        paintTab(p, BtnSearch(), 2, Pictures::navsearch(), Pictures::navsearchmask());
    };
    BtnContents()->mouseDown = [this] { TabSelected(0); };
    BtnIndex()->mouseDown = [this] { TabSelected(1); };
    BtnSearch()->mouseDown = [this] { TabSelected(2); };
    connect(HelpTabs(), &QStackedWidget::currentChanged, this, [this] {
        // A message such as the one for no matches belongs to the pane it appeared on and goes
        // when the pane changes.
        StatusLabel()->clear();
        HelpTabs()->update();
    });

    // The list tool buttons.
    struct Tool {
        HelpCanvas* button;
        // A function and not a picture, so the picture is asked for afresh at each paint.
        QPixmap* (*picture)();
        // The buttons stand in pairs. The left one leaves its right edge to its neighbour, whose
        // left line divides the two.
        bool leftMember;
        void (RavIdidViewer::*press)();
    };
    for (const Tool& tool : {Tool{BtnUp(), Pictures::navlstup, true, &RavIdidViewer::BtnUp_MouseDown},
                             Tool{BtnDown(), Pictures::navlstdown, false, &RavIdidViewer::BtnDown_MouseDown},
                             Tool{BtnSmaller(), Pictures::navtssmall, true, &RavIdidViewer::BtnSmaller_MouseDown},
                             Tool{BtnLarger(), Pictures::navtslarge, false, &RavIdidViewer::BtnLarger_MouseDown},
                             Tool{BtnCollapse(), Pictures::navlstcoll, true, &RavIdidViewer::BtnCollapse_MouseDown},
                             Tool{BtnExpand(), Pictures::navlstexp, false, &RavIdidViewer::BtnExpand_MouseDown}}) {
        // The entry is captured by value: the list it comes from is gone when the loop ends, long
        // before the first paint.
        tool.button->paint = [this, tool](QPainter& p) {
            paintToolButton(p, tool.button, tool.picture(), tool.leftMember);
        };
        tool.button->mouseDown = [this, press = tool.press] { (this->*press)(); };
    }

    // The splitter's grip shows the resize arrow; presses on it go to the window.
    VertGrabber()->setCursor(Qt::SizeHorCursor);
    VertGrabber()->paint = [](QPainter& p) {
        if (const QPixmap* grip = Pictures::grabber(); grip && !grip->isNull())
            p.drawPixmap(0, 0, *grip);
    };

    // The lists.
    QTreeWidget* contents = HelpList();
    // Bound to the press and not to the selection, so SelectListDig and selectShownPage can select
    // a row without loading its page, and a press on the selected row opens it again.
    connect(contents, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* item) { GetSelectedTopic(HelpTopicRow::rowOf(HelpList(), item), 0); });
    connect(contents, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (QTreeWidgetItem* row = HelpTopicRow::rowAt(HelpList(), HelpTopicRow::selectedRow(HelpList())))
            if (HelpTopicRow::isKind(row, "chapter"))
                row->setExpanded(!row->isExpanded());
    });
    connect(contents, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
        row->setIcon(0, IconCategoryOpen ? QIcon(*IconCategoryOpen) : QIcon());
        const QDomElement chapter = HelpTopicRow::tag(row);
        // A row that already has children is left alone, which prevents listing them twice.
        // RowsAdded is set before setExpanded returns, and SelectListDig reads it right after that
        // call.
        if (!chapter.isNull() && row->childCount() == 0)
            RowsAdded = ListTOCFolder(chapter, HelpTopicRow::cell(row, HelpTopicRow::Location), row);
    });
    connect(contents, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
        row->setIcon(0, IconCategory ? QIcon(*IconCategory) : QIcon());
        // takeChildren hands the rows over to the caller, so they are deleted here. The next
        // opening lists them anew from the XML element, with the chapters inside closed.
        qDeleteAll(row->takeChildren());
    });
    connect(IndexField(), &QLineEdit::textChanged, this, [this](const QString& typed) {
        QTreeWidget* index = IndexList();
        for (int i = 0; i < index->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = index->topLevelItem(i);
            // Scrolls to the first match without selecting it, so typing opens no page: "pr" stops
            // at "Print" before "Project". Empty text matches the first row and brings the list
            // back to its top.
            if (row->text(0).startsWith(typed, Qt::CaseInsensitive)) {
                index->scrollToItem(row, QAbstractItemView::PositionAtTop);
                return;
            }
        }
    });
    // Follows the selection, so moving through the index with the arrow keys opens topics as well.
    connect(IndexList(), &QTreeWidget::itemSelectionChanged, this,
            [this] { GetSelectedTopic(HelpTopicRow::selectedRow(IndexList()), 1); });
    connect(SearchField(), &QLineEdit::returnPressed, this, [this] { StartSearch(); });
    connect(SearchBtn(), &QToolButton::clicked, this, [this] { StartSearch(); });
    connect(SearchList(), &QTreeWidget::itemSelectionChanged, this,
            [this] { GetSelectedTopic(HelpTopicRow::selectedRow(SearchList()), 2); });

    // The page view.
    HelpPageView* view = HelpView();
    connect(view, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { HelpView_LinkClicked(url); });
    // Qt sends an empty address when the pointer leaves a link, so the handler gets an empty text
    // then.
    connect(view, &QTextBrowser::highlighted, this,
            [this](const QUrl& url) { HelpView_StatusChanged(url.toString()); });
    connect(view, &HelpPageView::viewError, this,
            [this](qint64 code, const QString& text) { HelpView_Error(code, text); });

    // Ctrl+W closes the window.
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    // close() passes through closeEvent, so the bounds are remembered this way too.
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}
