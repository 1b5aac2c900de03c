#pragma once
// The help window: contents, index and search panes on the left, the page view on the right,
// the pane tabs and a navigation bar (back, forward, history, home) above the panes, a row of
// list tool buttons below them, a splitter between the panes and a status line under the page.
//
// Only the help engine creates these windows, one per help request. The window keeps the pages
// it showed in a history (newest first) and never shows anything from outside the help folder.
//
// The operations are grouped by concern over several files: HelpViewerLayout.cpp (controls,
// edge locks, window events, splitter), HelpViewerContent.cpp (set-up, page loading, contents,
// index, topics, search), HelpViewerDrawing.cpp (navigation bar, tabs, tool buttons, fonts) and
// HelpViewerNavigation.cpp (history, tool button presses, page links, credits).

#include "help/HelpBook.h"
#include "help/HelpCanvas.h"
#include "help/HelpPageView.h"
#include "platformui/ControlRows.h"

#include <QColor>
#include <QDir>
#include <QDomDocument>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QStackedWidget>
#include <QStringList>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>

#include <memory>

// The help window's constants for its controls, in layout order.
namespace HelpViewerLayout {
enum Control : int {
    TopNavSpacer,
    TopNavBar,
    BtnBack,
    BtnNext,
    BtnHome,
    BtnPrint,
    BtnHistory,
    HelpTabs,
    SearchField,
    HelpList,
    SearchList,
    SearchBtn,
    IndexField,
    IndexList,
    VertGrabber,
    StatusLabel,
    HelpView,
    BtnContents,
    BtnIndex,
    BtnSearch,
    BtnSmaller,
    BtnLarger,
    BtnUp,
    BtnDown,
    BtnCollapse,
    BtnExpand,
};
}

class QMenu;
class QPainter;
class QPixmap;

class RavIdidViewer : public QWidget {
    Q_OBJECT
public:
    RavIdidViewer();
    ~RavIdidViewer() override;

    // The open help window, or nullptr.
    static RavIdidViewer* current();

    // ---- settings, copied in by the engine
    QDir HelpFolder;
    QString HomePage;   // the home page file (absolute path); empty: none
    QPixmap* IconCategory = nullptr;
    QPixmap* IconCategoryOpen = nullptr;
    QPixmap* IconPage = nullptr;
    QString FontName;
    QString AltFont;
    qint64 FontSize = 0;
    bool UseFullTextSearch = false;
    bool ShowSearchHighlights = false;
    bool ShowPrintButton = false;
    bool StartError = false;

    // ---- state
    QStringList HistoryFile{QString()};    // newest first; the empty last entry marks the end
    QStringList HistoryTitle{QString()};   // the title of each entry
    qint64 HistoryNum = 0;                 // the entry shown now
    bool IsBackHistory = false;            // an older entry can be reached
    bool IsNextHistory = false;            // a newer entry can be reached
    QPointer<QMenu> UHistoryMenu;          // the history menu last popped up
    QDomDocument tocxml;
    QDomDocument indexml;
    qint64 FirstRow = 0;   // the range of contents rows the selection walk scans next
    qint64 RowsAdded = 0;
    QColor LightShade;
    QColor DarkShade;

    // ---- the window's public operations
    virtual void CustomizeHelp();
    // Empty: the home page. "page.htm#section" opens the page at that section.
    virtual void OpenPage(const QString& page);
    virtual void OpenSearch(const QString& query);
    virtual void LoadHistoryTopic(const QString& title, const QString& file);

    // ---- controls
    HelpCanvas* TopNavSpacer() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::TopNavSpacer); }
    HelpCanvas* TopNavBar() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::TopNavBar); }
    HelpCanvas* BtnBack() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnBack); }
    HelpCanvas* BtnNext() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnNext); }
    HelpCanvas* BtnHome() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnHome); }
    HelpCanvas* BtnPrint() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnPrint); }
    HelpCanvas* BtnHistory() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnHistory); }
    QStackedWidget* HelpTabs() const { return m_controls->get<QStackedWidget>(HelpViewerLayout::HelpTabs); }
    QLineEdit* SearchField() const { return m_controls->get<QLineEdit>(HelpViewerLayout::SearchField); }
    QTreeWidget* HelpList() const { return m_controls->get<QTreeWidget>(HelpViewerLayout::HelpList); }
    QTreeWidget* SearchList() const { return m_controls->get<QTreeWidget>(HelpViewerLayout::SearchList); }
    QToolButton* SearchBtn() const { return m_controls->get<QToolButton>(HelpViewerLayout::SearchBtn); }
    QLineEdit* IndexField() const { return m_controls->get<QLineEdit>(HelpViewerLayout::IndexField); }
    QTreeWidget* IndexList() const { return m_controls->get<QTreeWidget>(HelpViewerLayout::IndexList); }
    HelpCanvas* VertGrabber() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::VertGrabber); }
    QLabel* StatusLabel() const { return m_controls->get<QLabel>(HelpViewerLayout::StatusLabel); }
    HelpPageView* HelpView() const { return m_controls->get<HelpPageView>(HelpViewerLayout::HelpView); }
    HelpCanvas* BtnContents() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnContents); }
    HelpCanvas* BtnIndex() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnIndex); }
    HelpCanvas* BtnSearch() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnSearch); }
    HelpCanvas* BtnSmaller() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnSmaller); }
    HelpCanvas* BtnLarger() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnLarger); }
    HelpCanvas* BtnUp() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnUp); }
    HelpCanvas* BtnDown() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnDown); }
    HelpCanvas* BtnCollapse() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnCollapse); }
    HelpCanvas* BtnExpand() const { return m_controls->get<HelpCanvas>(HelpViewerLayout::BtnExpand); }

    // A control's rectangle in window coordinates (also for controls inside another control).
    QRect windowRect(const QWidget* control) const;

    // ---- page loading and contents
    // Shows a file of the help folder; a page or text file over the size limit is refused with
    // a message that says so, and the lists select the page still shown. A page opened from a
    // search opens at its first mark.
    void LoadHelpFile(const QString& file, bool addToHistory, bool fromSearch, const QString& query);
    void LoadTOC();
    void ListTOC(const QString& file);
    qint64 ListTOCFolder(const QDomElement& chapter, const QString& path, QTreeWidgetItem* row);
    void SelectListTopic(const QString& file);
    void SelectListDig(const QString& name);
    void ListIndex();
    void GetSelectedTopic(qint64 row, qint64 list);

    // ---- search
    void StartSearch();
    void SearchTOC(const QString& query);
    QString SearchHighlight(const QString& query, const QString& file) const;

    // ---- panes, drawing and fonts
    void TabSelected(qint64 index);
    void ConfigureGraphics();
    void PaintBack();
    void PaintNext();
    void PaintHome();
    void PaintPrint();
    void PaintHistory();
    void SetFontName(const QString& name);
    void SetFontSize(qint64 size);
    static bool FontCheck(const QString& name);

    // ---- history and buttons
    // Inserts a file the window can show at the current history position.
    void AddToHistory(const QString& file);
    void ShowUHistoryMenu();
    void BtnBack_MouseDown();
    void BtnNext_MouseDown();
    void BtnHome_MouseDown();
    void BtnHistory_MouseDown();
    void BtnUp_MouseDown();
    void BtnDown_MouseDown();
    void BtnSmaller_MouseDown();
    void BtnLarger_MouseDown();
    void BtnCollapse_MouseDown();
    void BtnExpand_MouseDown();

    // ---- page view and window events
    void HelpView_LinkClicked(const QUrl& url);
    void HelpView_StatusChanged(const QString& address);
    void HelpView_Error(qint64 code, const QString& text);
    void Event_MouseDrag(int x, int y);
    bool IsCursorGrabbing(int x, int y) const;
    void ShowCredits();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Layout (HelpViewerLayout.cpp)
    void CreateControls();
    void applySettings();
    void bindEvents();
    // Moves a control to a rectangle in window coordinates for the present window size.
    void setWindowRect(QWidget* control, const QRect& rect);
    void rememberBounds();

    // Content (HelpViewerContent.cpp)
    void addContentsRow(QTreeWidgetItem* parent, const HelpBook::Entry& entry);
    void showHomeForSearch();
    void loadWithoutHistory(const QString& file);
    void loadWithHistory(const QString& file);
    void selectShownPage();
    void showHistoryEntry(const QString& file);
    void joinHistory(const QString& file);
    bool openAddress(const QString& text);
    void runScript(const QString& source);

    // Drawing (HelpViewerDrawing.cpp)
    void paintNavButton(QPainter& p, const HelpCanvas* button, bool active, const QPixmap* activePicture,
                        const QPixmap* picture, const QPixmap* mask, QPoint at);
    void paintTab(QPainter& p, const HelpCanvas* tab, qint64 pane, const QPixmap* picture, const QPixmap* mask);
    void paintToolButton(QPainter& p, const HelpCanvas* button, const QPixmap* picture, bool leftMember);
    void walkChapters(bool expand);
    void stepSelection(int step);

    // The list pane's text sizes, in pixels: what the size buttons step between, and what a size
    // outside them falls back to.
    static constexpr int kSmallestText = 9;
    static constexpr int kLargestText = 16;
    static constexpr int kDefaultText = 11;

    std::unique_ptr<ControlBuilder> m_controls;
    bool m_dragging = false;
};
