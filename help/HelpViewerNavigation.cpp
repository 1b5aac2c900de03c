// The help window's history and navigation buttons, the presses of the list tool buttons, the
// links of the page view and the credits box.

#include "help/HelpBook.h"
#include "help/HelpCanvas.h"
#include "help/HelpPageView.h"
#include "help/HelpSources.h"
#include "help/HelpTopicRow.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidHistory.h"
#include "help/RavIdidViewer.h"
#include "platformui/Dialogs.h"

#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTreeWidget>

using namespace HelpTopicRow;

namespace {

constexpr int kHistoryMenuEntries = 15;   // the newest entries the history menu lists

const QString kCreditsAddress = QStringLiteral("https://www.quorvane.com/");

}   // namespace

// ---- history

void RavIdidViewer::AddToHistory(const QString& file)
{
    if (file.isEmpty() || !QFileInfo::exists(file) || !HelpSources::insideFolder(HelpFolder, file)
        || HelpSources::tooLargeToShow(file))
        return;
    QString title = QFileInfo(file).fileName();
    if (const std::optional<QString> key = HelpSources::pageKey(HelpFolder, file)) {
        const QDomElement page = HelpBook::pageBySource(tocxml, *key);
        if (!page.isNull())
            title = page.attribute(QStringLiteral("name"));
    }
    HistoryFile.insert(HistoryNum, file);
    HistoryTitle.insert(HistoryNum, title);
}

// A file shown by a step forward (a chosen row, a link, the home button): a new history entry,
// and the way back open.
void RavIdidViewer::joinHistory(const QString& file)
{
    AddToHistory(file);
    IsBackHistory = true;
    PaintBack();
    PaintHistory();
}

void RavIdidViewer::BtnBack_MouseDown()
{
    if (!IsBackHistory)
        return;
    const qint64 oldest = HistoryFile.size() - 2;
    QString file;
    if (HistoryNum < oldest)
        file = HistoryFile[++HistoryNum];
    else if (HistoryNum == oldest)
        file = HistoryFile[HistoryNum];
    showHistoryEntry(file);
}

void RavIdidViewer::BtnNext_MouseDown()
{
    if (!IsNextHistory)
        return;
    showHistoryEntry(HistoryFile[HistoryNum >= 1 ? --HistoryNum : 0]);
}

// After a step back or forward: whether older and newer entries remain, then the entry itself.
void RavIdidViewer::showHistoryEntry(const QString& file)
{
    const qint64 entries = HistoryFile.size() - 1;
    const qint64 oldest = entries - 1;
    IsNextHistory = entries > 1 && HistoryNum != 0;
    if (HistoryNum == oldest)
        IsBackHistory = false;
    else if (HistoryNum < oldest)
        IsBackHistory = true;
    PaintBack();
    PaintNext();
    if (!file.isEmpty())
        loadWithoutHistory(file);
}

void RavIdidViewer::BtnHome_MouseDown()
{
    if (!HomePage.isEmpty())
        loadWithHistory(HomePage);
}

void RavIdidViewer::BtnHistory_MouseDown() { ShowUHistoryMenu(); }

void RavIdidViewer::ShowUHistoryMenu()
{
    if (!IsBackHistory && !IsNextHistory)
        return;
    delete UHistoryMenu;
    UHistoryMenu = new QMenu(this);
    const qint64 last = std::min<qint64>(HistoryFile.size() - 1, kHistoryMenuEntries - 1);
    for (qint64 i = 0; i <= last; ++i) {
        if (HistoryFile[i].isEmpty())
            continue;
        auto* entry = new RavIdidHistory(HistoryTitle[i], HistoryFile[i], this, UHistoryMenu);
        entry->setText(HistoryTitle[i]);
        entry->setCheckable(true);
        entry->setChecked(i == HistoryNum);
        UHistoryMenu->addAction(entry);
    }
    UHistoryMenu->popup(QCursor::pos());
}

void RavIdidViewer::LoadHistoryTopic(const QString&, const QString& file)
{
    if (!file.isEmpty())
        loadWithHistory(file);
}

RavIdidHistory::RavIdidHistory(const QString& title, const QString& file, RavIdidViewer* window, QObject* parent)
    : QAction(parent), mPageTitle(title), mPageFile(file), m_window(window)
{
    connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

bool RavIdidHistory::Event_Action()
{
    if (mPageFile.isEmpty() || !QFileInfo::exists(mPageFile))
        return true;
    m_window->LoadHistoryTopic(mPageTitle, mPageFile);
    return true;
}

// ---- list tool buttons

// The list the up and down buttons work on: the one of the pane shown.
void RavIdidViewer::stepSelection(int step)
{
    const int pane = HelpTabs()->currentIndex();
    QTreeWidget* list = pane == 1 ? IndexList() : pane == 2 ? SearchList() : HelpList();
    const int rows = rowCount(list);
    if (rows == 0)
        return;
    // At either end, and moving up from no selection, the selection stays as it is.
    const int target = selectedRow(list) + step;
    if (target < 0 || target >= rows)
        return;
    selectRow(list, target);
    if (list == HelpList())
        GetSelectedTopic(selectedRow(list), 0);
}

void RavIdidViewer::BtnUp_MouseDown() { stepSelection(-1); }
void RavIdidViewer::BtnDown_MouseDown() { stepSelection(+1); }

void RavIdidViewer::BtnSmaller_MouseDown()
{
    const int size = StatusLabel()->font().pixelSize();
    if (size > kSmallestText)
        SetFontSize(size - 1);
}

void RavIdidViewer::BtnLarger_MouseDown()
{
    const int size = StatusLabel()->font().pixelSize();
    if (size < kLargestText)
        SetFontSize(size + 1);
}

// Opens or closes every chapter, top down: an opened chapter's rows come next in the walk, so
// one press opens every level; a closed chapter's rows are gone before the walk gets there.
void RavIdidViewer::walkChapters(bool expand)
{
    if (HelpTabs()->currentIndex() != 0)
        return;
    QTreeWidget* list = HelpList();
    for (int j = 0; j < rowCount(list); ++j) {
        QTreeWidgetItem* row = rowAt(list, j);
        if (isKind(row, "chapter"))
            row->setExpanded(expand);
    }
}

void RavIdidViewer::BtnCollapse_MouseDown() { walkChapters(false); }
void RavIdidViewer::BtnExpand_MouseDown() { walkChapters(true); }

// ---- the page view

// A clicked link. Addresses go to the system (http, https and mail only), script links to the
// engine's hook; anything else opens in the view when it is a file of the help folder, and a
// page or text file reached this way joins the history.
void RavIdidViewer::HelpView_LinkClicked(const QUrl& url)
{
    const QString text = url.toString();
    if (HelpSources::isViewAddress(text)) {
        openAddress(text);
        return;
    }
    if (HelpSources::holdsScript(text)) {
        runScript(text);
        return;
    }
    HelpPageView* view = HelpView();
    const QUrl target = QUrl::fromLocalFile(view->currentFile()).resolved(url);
    if (!target.isLocalFile())
        return;
    const QString path = target.toLocalFile();
    if (path == view->currentFile()) {
        if (!target.fragment().isEmpty())
            view->scrollToSection(target.fragment());
        return;
    }
    const std::optional<QString> file = HelpSources::insideFolder(HelpFolder, path);
    if (!file || !QFileInfo(*file).isFile())
        return;
    const HelpSources::FileKind kind = HelpSources::classifyFile(QFileInfo(*file).fileName());
    if (kind == HelpSources::FileKind::None)
        return;
    LoadHelpFile(*file, false, false, QString());
    if (view->currentFile() != *file)
        return;   // refused
    if (!target.fragment().isEmpty())
        view->scrollToSection(target.fragment());
    if (HelpSources::joinsHistory(kind)) {
        joinHistory(*file);
        ListTOC(*file);
    }
}

void RavIdidViewer::HelpView_StatusChanged(const QString& address)
{
    if (HelpSources::isViewAddress(address) && HelpSources::systemAddress(address))
        StatusLabel()->setText(address);
    else if (HelpSources::holdsScript(address))
        StatusLabel()->setText(QStringLiteral("Click to Run Script"));
    else
        StatusLabel()->clear();
}

void RavIdidViewer::HelpView_Error(qint64 code, const QString& text) { RavIdidGlobals::UHViewerError(code, text); }

// ---- credits

void RavIdidViewer::ShowCredits()
{
    Platform::MessageRequest box;
    box.kind = Platform::MessageRequest::Question;
    box.message = QStringLiteral("RavIdid 4.0");
    box.explanation = QStringLiteral("The RavIdid help viewer of the WQP640 Utility, made by Quorvane.");
    box.buttons = {QStringLiteral("Visit RavIdid Web Site"), QStringLiteral("Cancel")};
    Platform::Beep();
    if (Platform::showMessage(box) == 0)
        QDesktopServices::openUrl(QUrl(kCreditsAddress));
}
