// The help window's content: set-up, page loading, the contents and index lists, the opening of
// a chosen list row, and the search.

#include "help/HelpBook.h"
#include "help/HelpPageView.h"
#include "help/HelpSources.h"
#include "help/HelpText.h"
#include "help/HelpTopicRow.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "platformui/Dialogs.h"
#include "windows/WindowPlacement.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

using namespace HelpTopicRow;
using HelpSources::Resolved;
using HelpSources::SourceKind;

namespace {

const QString kTocMissing = QStringLiteral(
    "RavIdid cannot read the uhtoc.xml file. Please make sure that it is located in the help folder and that it is "
    "compatible with RavIdid.");
// Shown for malformed XML, and also by SelectListTopic when namesToPage yields no names for a page
// that was found.
const QString kTocFormat = QStringLiteral(
    "RavIdid cannot read the uhtoc.xml file. Please make sure that it is a valid XML file that is compatible with "
    "RavIdid's TOC format.");
const QString kIndexMissing = QStringLiteral(
    "RavIdid cannot read the uhindex.xml file. Please make sure that it is located in the help folder and that it "
    "is compatible with RavIdid.");
const QString kIndexFormat = QStringLiteral(
    "RavIdid cannot read the uhindex.xml file. Please make sure that it is a valid XML file that is compatible with "
    "RavIdid's Index format.");
const QString kInvalidFile = QStringLiteral(
    "The requested file is either invalid or could not be found or there is not enough memory to open it.");
// %1 takes the file name and %2 the limit in whole megabytes; LoadHelpFile fills them in that
// order.
const QString kTooLarge =
    QStringLiteral("The file \"%1\" is too large to show. The help shows pages and text files of up to %2 MB.");
const QString kNoMatches = QStringLiteral("Sorry, No Matches Were Found.");
// StartSearch compares this with the lower-cased query, so it has to stay in lower case to match.
const QString kCreditsQuery = QStringLiteral("xapyfow jbnygan");

bool isBlankQuery(const QString& q) { return q.isEmpty() || q == QLatin1String(" ") || q == QLatin1String("  "); }

HelpPageView::Kind viewKind(HelpSources::FileKind kind)
{
    // LoadHelpFile returns on FileKind::None before it asks here, so the default serves the
    // remaining kinds, which are shown as media.
    switch (kind) {
    case HelpSources::FileKind::Text: return HelpPageView::Kind::Text;
    case HelpSources::FileKind::Picture: return HelpPageView::Kind::Picture;
    case HelpSources::FileKind::Page: return HelpPageView::Kind::Page;
    default: return HelpPageView::Kind::Media;
    }
}

// A null pointer or a null picture gives an empty icon, so rows can be built without their
// pictures.
QIcon iconOf(const QPixmap* picture) { return picture && !picture->isNull() ? QIcon(*picture) : QIcon(); }

// Reads one of the book's XML files; false, with the message for what went wrong shown, when it
// cannot be read.
bool readBookFile(const QDir& folder, const QString& name, QDomDocument* document, const QString& missing,
                  const QString& malformed)
{
    switch (HelpBook::loadXml(folder, name, document)) {
    case HelpBook::Load::Ok: return true;
    case HelpBook::Load::Missing: RavIdidGlobals::UHError(missing); return false;
    case HelpBook::Load::Malformed: RavIdidGlobals::UHError(malformed); return false;
    }
    return false;
}

}   // namespace

// ---- set-up

void RavIdidViewer::CustomizeHelp()
{
    // Cleared here and set again by the step that fails. The first two failures end the set-up.
    // LoadTOC and ListIndex set the flag without stopping it, so a book with an unreadable
    // contents file still gets its index.
    StartError = false;
    if (!RavIdidGlobals::UHViewerStatus(HelpView() != nullptr)) {
        RavIdidGlobals::UHError(
            QStringLiteral("The WebKit library required by the HTML Help Viewer is not installed."));
        StartError = true;
        return;
    }
    if (!HelpFolder.exists()) {
        RavIdidGlobals::UHError(QStringLiteral("The \"%1\" folder is missing! The help is read from this folder: %2")
                                    .arg(HelpFolder.dirName(), QDir::toNativeSeparators(HelpFolder.absolutePath())));
        StartError = true;
        return;
    }
    HelpView()->setHelpFolder(HelpFolder);
    // The screen's centre less the window's own centre is the place for its top left corner. A
    // free area of 1920 by 1040 at the origin and a window of 700 by 400 give (959, 519) - (349,
    // 199) = (610, 320).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        WindowPlacement::moveContent(this, screen->availableGeometry().center() - rect().center());
    SetFontName(FontName);
    SetFontSize(FontSize);
    ConfigureGraphics();
    if (ShowPrintButton) {
        BtnPrint()->show();
        BtnPrint()->setEnabled(true);
    } else {
        BtnPrint()->setEnabled(false);
        BtnPrint()->hide();
    }
    // This only parses the file into tocxml. The contents rows appear when ListTOC runs, for
    // instance from OpenPage.
    LoadTOC();
    ListIndex();
}

void RavIdidViewer::OpenPage(const QString& page)
{
    // An empty page name means HomePage. With no home page either, the contents are listed and the
    // page view stays as it is.
    TabSelected(0);
    QString file = page.isEmpty() ? HomePage : page;
    if (file.isEmpty()) {
        ListTOC(HelpFolder.absolutePath());
        return;
    }
    // "page.htm#section" opens the page at that section.
    QString section;
    // "intro.htm#setup" has its last "#" at 9 and splits into "intro.htm" and "setup". A file that
    // exists under the full name is opened as it stands, and a name that begins with its only "#"
    // is not split.
    if (const qsizetype hash = file.lastIndexOf(u'#'); hash > 0 && !QFileInfo::exists(file)) {
        section = file.mid(hash + 1);
        file.truncate(hash);
    }
    // The history entry is made here, which is why LoadHelpFile below is told not to add one.
    AddToHistory(file);
    ListTOC(file);
    LoadHelpFile(file, false, false, QString());
    // LoadHelpFile can return without showing the file. The comparison keeps the section from
    // being looked up in the page that was there before.
    if (!section.isEmpty() && HelpView()->currentFile() == QFileInfo(file).canonicalFilePath())
        HelpView()->scrollToSection(section);
}

// ---- page loading

void RavIdidViewer::LoadHelpFile(const QString& file, bool addToHistory, bool fromSearch, const QString& query)
{
    // The checks before the size test return silently and leave the page and the lists untouched.
    // A caller that needs to know whether the file was opened has to compare currentFile()
    // afterwards.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    const std::optional<QString> inside = HelpSources::insideFolder(HelpFolder, file);
    if (!inside)
        return;
    const HelpSources::FileKind kind = HelpSources::classifyFile(QFileInfo(file).fileName());
    if (kind == HelpSources::FileKind::None)
        return;
    if (HelpSources::tooLargeToShow(*inside)) {
        // The shift by 20 turns bytes into megabytes: a limit of 8388608 bytes would read as 8 MB.
        RavIdidGlobals::UHError(kTooLarge.arg(QFileInfo(file).fileName()).arg(HelpSources::kLargestTextFile >> 20));
        selectShownPage();
        return;
    }
    // Stands after the size test, so a file refused for its size does not join the history here.
    if (addToHistory && HelpSources::joinsHistory(kind))
        joinHistory(file);
    QString marked;
    // The marked text stays empty unless a page is opened from a full-text search with highlights
    // switched on. An empty text also skips the scroll to the first mark below.
    if (kind == HelpSources::FileKind::Page && fromSearch && UseFullTextSearch && ShowSearchHighlights)
        marked = SearchHighlight(query, *inside);
    HelpView()->showFile(*inside, viewKind(kind), marked);
    if (!marked.isEmpty())
        HelpView()->scrollToFirstMarked(QColor(QRgb(HelpText::kMarkBackground)));
}

// After a refusal: the contents list selects the page still shown (its row where the list has
// it, else the list is built again around it), and the index and the search results let go of
// the row that was refused, so that choosing it again tells again.
void RavIdidViewer::selectShownPage()
{
    const QString shown = HelpView()->currentFile();
    QTreeWidget* contents = HelpList();
    const std::optional<QString> key = HelpSources::pageKey(HelpFolder, shown);
    int row = -1;
    // Rows inside closed chapters have no number, so a page there is not found and ListTOC below
    // opens the way to it. Selecting the row loads nothing, since the contents list opens pages on
    // a press and not on a selection change.
    for (int i = 0; key && i < rowCount(contents) && row < 0; ++i)
        if (isKind(rowAt(contents, i), "page") && cell(rowAt(contents, i), Source) == *key)
            row = i;
    if (row >= 0)
        selectRow(contents, row);
    else if (!shown.isEmpty())
        ListTOC(shown);
    else
        contents->clearSelection();
    for (QTreeWidget* list : {IndexList(), SearchList()}) {
        // A selection change in these two lists calls GetSelectedTopic, so their signals are held
        // back while the selection is cleared.
        const QSignalBlocker quiet(list);
        list->clearSelection();
        list->setCurrentItem(nullptr);
    }
}

void RavIdidViewer::loadWithoutHistory(const QString& file)
{
    // The list comes first: if LoadHelpFile then refuses the file for its size, selectShownPage
    // moves the selection back to the page on show. In the reverse order the refused file would
    // end up selected.
    ListTOC(file);
    LoadHelpFile(file, false, false, QString());
}

void RavIdidViewer::loadWithHistory(const QString& file)
{
    ListTOC(file);
    LoadHelpFile(file, true, false, QString());
}

// ---- contents

void RavIdidViewer::LoadTOC()
{
    if (!readBookFile(HelpFolder, HelpBook::kContentsFile, &tocxml, kTocMissing, kTocFormat))
        StartError = true;
}

void RavIdidViewer::addContentsRow(QTreeWidgetItem* parent, const HelpBook::Entry& entry)
{
    // Without a parent the row goes to the top level. A chapter row starts with no children; it
    // keeps its XML element, from which the itemExpanded handler in bindEvents lists them on
    // opening.
    auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(HelpList());
    row->setText(0, entry.name);
    setCell(row, Location, entry.location);
    if (entry.kind == HelpBook::Entry::Chapter) {
        row->setIcon(0, iconOf(IconCategory));
        // A row without children shows no arrow by default, and the reader could not tell that
        // this one opens.
        row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        setTag(row, entry.element);
        setCell(row, Kind, QStringLiteral("chapter"));
    } else {
        row->setIcon(0, iconOf(IconPage));
        setCell(row, Kind, QStringLiteral("page"));
        setCell(row, Source, entry.source);
    }
}

void RavIdidViewer::ListTOC(const QString& file)
{
    QTreeWidget* list = HelpList();
    // Deletes the rows, so item pointers and row numbers taken from this list earlier are void,
    // and open chapters are closed again.
    list->clear();
    list->setColumnCount(1);
    // The top level starts the path with "helpbook"; for a chapter, ListTOCFolder is given the
    // path from the chapter's Location cell.
    for (const HelpBook::Entry& entry : HelpBook::contentsRows(tocxml.documentElement(), QStringLiteral("helpbook")))
        addContentsRow(nullptr, entry);
    SelectListTopic(file);
}

qint64 RavIdidViewer::ListTOCFolder(const QDomElement& chapter, const QString& path, QTreeWidgetItem* row)
{
    const QList<HelpBook::Entry> entries = HelpBook::contentsRows(chapter, path);
    for (const HelpBook::Entry& entry : entries)
        addContentsRow(row, entry);
    // The itemExpanded handler stores this number in RowsAdded, where SelectListDig picks it up.
    return entries.size();
}

void RavIdidViewer::SelectListTopic(const QString& file)
{
    // FirstRow and RowsAdded bound the rows that SelectListDig searches, both ends included. They
    // start as the whole list, and each chapter opened on the way narrows them to its own rows. An
    // empty list gives 0 to -1, so no row is looked at.
    FirstRow = 0;
    RowsAdded = rowCount(HelpList()) - 1;
    const std::optional<QString> key = HelpSources::pageKey(HelpFolder, file);
    if (!key)
        return;
    const QDomElement page = HelpBook::pageBySource(tocxml, *key);
    if (page.isNull())
        return;
    const std::optional<QStringList> names = HelpBook::namesToPage(page);
    if (!names) {
        RavIdidGlobals::UHError(kTocFormat);
        return;
    }
    for (const QString& name : *names)
        SelectListDig(name);
}

void RavIdidViewer::SelectListDig(const QString& name)
{
    QTreeWidget* list = HelpList();
    // The first chapter or page row of that name in the range ends the search. A chapter must
    // still be closed when it is reached, because setExpanded emits itemExpanded only on a change,
    // and that handler fills in the rows and sets RowsAdded. ListTOC meets this by building the
    // list anew.
    for (qint64 i = FirstRow; i <= RowsAdded; ++i) {
        QTreeWidgetItem* row = rowAt(list, i);
        if (!row) {
            RavIdidGlobals::UHError(
                QStringLiteral("An Error occurred when attempting to highlight the selected item."));
            return;
        }
        if (row->text(0).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (isKind(row, "chapter")) {
            row->setExpanded(true);   // lists the chapter's rows and sets RowsAdded to their number
            // RowsAdded changes here from a count to the number of the last row. A chapter at row
            // 2 that lists 5 rows gives FirstRow = 3 and RowsAdded = 2 + 5 = 7, so the next name
            // is looked for in rows 3 to 7.
            FirstRow = i + 1;
            RowsAdded = i + RowsAdded;
            return;
        }
        if (isKind(row, "page")) {
            selectRow(list, int(i));
            return;
        }
    }
}

// ---- index

void RavIdidViewer::ListIndex()
{
    QTreeWidget* list = IndexList();
    list->clear();
    list->setColumnCount(1);
    // The old rows are already gone, so a failed read leaves the index empty.
    if (!readBookFile(HelpFolder, HelpBook::kIndexFile, &indexml, kIndexMissing, kIndexFormat)) {
        StartError = true;
        return;
    }
    for (const HelpBook::Entry& entry : HelpBook::indexRows(indexml)) {
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, entry.name);
        setCell(row, Location, entry.location);
        setCell(row, Kind, QStringLiteral("topic"));
        setCell(row, Source, entry.source);
    }
}

// ---- opening a chosen row

bool RavIdidViewer::openAddress(const QString& text)
{
    // False when the text is no address for the system, and also when the desktop does not open
    // it.
    const std::optional<QUrl> address = HelpSources::systemAddress(text);
    return address && QDesktopServices::openUrl(*address);
}

void RavIdidViewer::runScript(const QString& source)
{
    // Without an engine the script is dropped silently.
    if (RavIdidEngine* engine = RavIdidGlobals::RavIdid)
        engine->RunScript(HelpSources::scriptText(source));
}

void RavIdidViewer::GetSelectedTopic(qint64 row, qint64 list)
{
    // 1 is the index and 2 the search results; other values mean the contents.
    if (list != 1 && list != 2)
        list = 0;
    QTreeWidget* box = list == 1 ? IndexList() : list == 2 ? SearchList() : HelpList();
    const QTreeWidgetItem* selected = rowAt(box, selectedRow(box));
    const QTreeWidgetItem* item = rowAt(box, row);
    // A cleared selection arrives here as row -1, for which rowAt gives nullptr, so it ends
    // without opening a page.
    if (!selected || selected->text(0).isEmpty() || !item)
        return;
    // Chapter rows stop here; they are opened by the arrow or a double click. Search rows are not
    // tested, because their Kind cell holds the query.
    if ((list == 0 && !isKind(item, "page")) || (list == 1 && !isKind(item, "topic")))
        return;
    const QString source = cell(item, list == 2 ? Location : Source);
    const QString query = list == 2 ? cell(item, Kind) : QString();

    switch (HelpSources::classifySource(source)) {
    case SourceKind::Anchor: return;
    case SourceKind::Address: openAddress(source); return;
    case SourceKind::Script: runScript(source); return;
    case SourceKind::Path: break;
    }
    const Resolved target = HelpSources::resolve(HelpFolder, source);
    // A missing target is passed over without a word, while a broken or refused one is reported.
    switch (target.status) {
    case Resolved::Found: break;
    case Resolved::Missing: return;
    case Resolved::Broken:
    case Resolved::Refused: RavIdidGlobals::UHError(kInvalidFile); return;
    }
    // A contents row is already selected in its own list. For the other two lists the contents are
    // rebuilt around the page.
    if (list != 0)
        ListTOC(target.file);
    LoadHelpFile(target.file, true, list == 2, query);
    // Runs after the load, so a section named in the source takes over from the scroll to the
    // first mark.
    if (!target.fragment.isEmpty() && HelpView()->currentFile() == target.file)
        HelpView()->scrollToSection(target.fragment);
}

// ---- search

void RavIdidViewer::StartSearch()
{
    SearchList()->clear();
    StatusLabel()->clear();
    const QString query = SearchField()->text();
    if (isBlankQuery(query)) {
        SearchList()->setFocus();
        RavIdidGlobals::UHError(QStringLiteral("Please enter a keyword or phrase that you wish to search for."));
        return;
    }
    if (query.toLower() == kCreditsQuery) {
        SearchList()->setFocus();
        ShowCredits();
        return;
    }
    SearchTOC(query);
    if (SearchList()->topLevelItemCount() == 0) {
        Platform::Beep();
        StatusLabel()->setText(kNoMatches);
    }
    SearchField()->setFocus();
    SearchField()->selectAll();
}

void RavIdidViewer::SearchTOC(const QString& query)
{
    // Adds to what the list holds, so callers clear it first. Each row keeps the query it was
    // found with, because the field may hold other text by the time the row is chosen.
    for (const HelpBook::Entry& hit : HelpBook::search(tocxml, HelpFolder, query, UseFullTextSearch)) {
        auto* row = new QTreeWidgetItem(SearchList());
        row->setText(0, hit.name);
        row->setIcon(0, iconOf(IconPage));
        setCell(row, Location, hit.source);
        setCell(row, Kind, query);
    }
}

void RavIdidViewer::showHomeForSearch()
{
    if (HomePage.isEmpty()) {
        ListTOC(HelpFolder.absolutePath());
        return;
    }
    // The entry is made here, so the load that follows must not add a second one.
    AddToHistory(HomePage);
    loadWithoutHistory(HomePage);
}

void RavIdidViewer::OpenSearch(const QString& query)
{
    // The pane changes before a message is set, since the currentChanged handler clears the status
    // line.
    TabSelected(2);
    SearchList()->clear();
    StatusLabel()->clear();
    if (isBlankQuery(query)) {
        SearchField()->clear();
    } else {
        SearchField()->setText(query);
        SearchTOC(query);
    }
    if (SearchList()->topLevelItemCount() == 0) {
        showHomeForSearch();
        Platform::Beep();
        StatusLabel()->setText(kNoMatches);
        return;
    }
    // The first hit is opened without selecting its row. Selecting it would run GetSelectedTopic,
    // which loads the page as well and asks for a history entry of its own.
    const QString source = cell(SearchList()->topLevelItem(0), Location);
    switch (HelpSources::classifySource(source)) {
    case SourceKind::Anchor: showHomeForSearch(); return;
    // The home page is shown first, so that the help has a page of its own while the address opens
    // elsewhere.
    case SourceKind::Address:
        showHomeForSearch();
        openAddress(source);
        return;
    case SourceKind::Script:
        showHomeForSearch();
        runScript(source);
        return;
    case SourceKind::Path: break;
    }
    const Resolved target = HelpSources::resolve(HelpFolder, source);
    // Unlike in GetSelectedTopic, a target that is missing, broken or refused brings up the home
    // page and no message.
    if (target.status != Resolved::Found) {
        showHomeForSearch();
        return;
    }
    AddToHistory(target.file);
    ListTOC(target.file);
    LoadHelpFile(target.file, false, true, query);
    if (!target.fragment.isEmpty() && HelpView()->currentFile() == target.file)
        HelpView()->scrollToSection(target.fragment);
}

QString RavIdidViewer::SearchHighlight(const QString& query, const QString& file) const
{
    QFile page(file);
    // An empty result makes LoadHelpFile show the file without marks.
    if (file.isEmpty() || !page.open(QIODevice::ReadOnly))
        return QString();
    return HelpText::markQuery(QString::fromUtf8(page.readAll()), query);
}
