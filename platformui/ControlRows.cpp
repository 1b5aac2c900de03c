/*
 * Turns rows of design data into live widgets under one content widget. For each row, build()
 * finds the parent, takes the widget from the window's factory or makes the usual kind, applies
 * the settings of the kind and then the common ones, and registers the result. Parents are looked
 * up in that same registry, so a row that serves as a parent must come before the rows inside it.
 * build() also hands each rectangle to the layout and notes the focus order; finish() uses both
 * once the rows are built.
 */
#include "platformui/ControlRows.h"
#include "platformui/TabPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstring>

namespace {

constexpr int kFourChars = 4;

Qt::Alignment alignment(TextAlign align)
{
    switch (align) {
    case TextAlign::Left: return Qt::AlignLeft | Qt::AlignVCenter;
    case TextAlign::Centre: return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::TopLeft: return Qt::AlignLeft | Qt::AlignTop;
    case TextAlign::Default: break;
    }
    return {};
}

// A designed text colour applies to the active and inactive looks; a disabled control keeps
// the platform's disabled look.
void setTextColour(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Active, role, colour);
    p.setColor(QPalette::Inactive, role, colour);
    w->setPalette(p);
}

QWidget* makeUsual(ControlKind kind, QWidget* parent)
{
    switch (kind) {
    case ControlKind::Label: return new QLabel(parent);
    case ControlKind::TabPanel: return new TabPanel(parent);
    case ControlKind::PopupMenu: return new QComboBox(parent);
    case ControlKind::CheckBox: return new QCheckBox(parent);
    case ControlKind::TextField: return new QLineEdit(parent);
    case ControlKind::GroupBox: return new QGroupBox(parent);
    case ControlKind::PushButton: return new QPushButton(parent);
    case ControlKind::TextArea: return new QTextEdit(parent);
    case ControlKind::RadioButton: return new QRadioButton(parent);
    case ControlKind::ListBox: return new QTreeWidget(parent);
    case ControlKind::Canvas: return new QWidget(parent);
    case ControlKind::Custom: break;
    }
    // Reached for a Custom row when there is no factory or the factory returned nullptr.
    throw std::logic_error("a custom control needs the window's factory");
}

// The designed settings of the row's kind.
void setUpKind(QWidget* w, const ControlRow& row, const QString& text)
{
    // The casts below are unchecked, so a widget that the factory supplies for any kind but Custom
    // must derive from that kind's usual class.
    const unsigned flags = row.flags;
    const bool fieldColours = !(flags & RowFlag::PlatformColours);
    switch (row.kind) {
    case ControlKind::Label: {
        auto* label = static_cast<QLabel*>(w);
        // Without this, QLabel guesses the format, and a caption that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(flags & RowFlag::MultiLine);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        // Zero means no designed colour. Opaque black is 0xFF000000 and so not zero, which lets a
        // row ask for black explicitly.
        if (row.colour)
            setTextColour(label, QPalette::WindowText, QColor::fromRgb(row.colour));
        break;
    }
    case ControlKind::TabPanel: {
        auto* panel = static_cast<TabPanel*>(w);
        // "One\rTwo" gives two pages; an empty text still gives one page, with an empty caption.
        const QStringList captions = text.split(QLatin1Char('\r'));
        for (int i = 0; i < captions.size(); ++i) {
            // The page starts without a parent; addTab() makes the panel its owner. A panel named
            // Tabs gets pages named TabsPage1, TabsPage2 and so on.
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("%1Page%2").arg(QLatin1String(row.name)).arg(i + 1));
            panel->addTab(page, captions[i]);
        }
        panel->setCurrentIndex(0);
        break;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton: {
        auto* button = static_cast<QAbstractButton*>(w);
        button->setText(text);
        button->setChecked(false);
        break;
    }
    case ControlKind::TextField: {
        auto* field = static_cast<QLineEdit*>(w);
        field->setText(text);
        field->setFrame(true);
        field->setReadOnly(flags & RowFlag::ReadOnly);
        // The limit also cuts text that is already set, so an initial "ABCDE" becomes "ABCD".
        if (flags & RowFlag::FourChars)
            field->setMaxLength(kFourChars);
        if (fieldColours)
            setFieldColours(field);
        break;
    }
    case ControlKind::GroupBox: static_cast<QGroupBox*>(w)->setTitle(text); break;
    case ControlKind::PushButton: {
        auto* button = static_cast<QPushButton*>(w);
        button->setText(text);
        // In a dialog, push buttons are auto-default unless told otherwise, and Return would press
        // whichever has the focus. Turning this off leaves Return to the row flagged
        // PressedByReturn.
        button->setAutoDefault(false);
        button->setDefault(flags & RowFlag::PressedByReturn);
        break;
    }
    case ControlKind::TextArea: {
        auto* area = static_cast<QTextEdit*>(w);
        area->setAcceptRichText(false);
        area->setReadOnly(flags & RowFlag::ReadOnly);
        area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        area->setTabChangesFocus(!(flags & RowFlag::TakesTab));
        // One flag drives both settings: with HScrollBar lines keep their length and the bar is
        // always there, without it they wrap at the widget's width and the bar never shows.
        area->setLineWrapMode((flags & RowFlag::HScrollBar) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
        area->setHorizontalScrollBarPolicy((flags & RowFlag::HScrollBar) ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy((flags & RowFlag::VScrollBar) ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
        area->setPlainText(text);
        if (fieldColours)
            setFieldColours(area);
        break;
    }
    case ControlKind::ListBox: {
        // Headings separated by tabs; a flat list of rows with one selectable row at a time.
        auto* list = static_cast<QTreeWidget*>(w);
        // "Name\tSize" gives two columns; an empty text gives a single column with an empty
        // heading.
        const QStringList headings = text.split(QLatin1Char('\t'));
        list->setColumnCount(int(headings.size()));
        list->setHeaderLabels(headings);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        // Lets the view measure one row and reuse its height, which holds only while all rows are
        // equally high.
        list->setUniformRowHeights(true);
        list->setSortingEnabled(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->header()->setSectionsMovable(false);
        list->header()->setStretchLastSection(false);
        if (fieldColours)
            setFieldColours(list);
        break;
    }
    // These kinds have no settings of their own, and the row's text is not used for them.
    case ControlKind::PopupMenu:
    case ControlKind::Canvas:
    case ControlKind::Custom: break;
    }
    // The casts test the real class and not the row's kind, so a custom control derived from
    // QLabel or QLineEdit is aligned too. Other widgets ignore the setting.
    if (row.align != TextAlign::Default) {
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setAlignment(alignment(row.align));
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            field->setAlignment(alignment(row.align));
    }
}

}   // namespace

void setFieldColours(QWidget* control)
{
    QPalette p = control->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Text, Qt::black);
        p.setColor(g, QPalette::Base, Qt::white);
    }
    control->setPalette(p);
}

// The builder never deletes the layout, which goes on serving the content after the builder is
// gone.
ControlBuilder::ControlBuilder(QWidget* content, const QSize& designedSize, Factory factory)
    : m_content(content), m_layout(new ControlLayout(content, designedSize)), m_factory(std::move(factory))
{
}

// Gives the registry key for a name: "Port" with index -1 stays "Port", with index 2 it becomes
// "Port#2". Registration and look-up both go through here, so they agree on the form.
QString ControlBuilder::key(const QString& name, int index)
{
    return index < 0 ? name : name + QLatin1Char('#') + QString::number(index);
}

void ControlBuilder::registerObject(int id, const QString& name, int index, QObject* object)
{
    object->setObjectName(name);
    // Only array members carry the "index" property; on a single control, reading it gives an
    // invalid QVariant.
    if (index >= 0)
        object->setProperty("index", index);
    // A second object with the same id and index, or the same name and index, replaces the earlier
    // one in the look-ups.
    m_byId.insert({id, index}, object);
    m_byName.insert(key(name, index), object);
}

void ControlBuilder::add(int id, const char* name, QObject* object)
{
    registerObject(id, QString::fromLatin1(name), -1, object);
}

QWidget* ControlBuilder::parentOf(const ControlRow& row) const
{
    if (!row.parent)
        return m_content;
    // The word "page" is tested before the registry, so a control of that name cannot serve as a
    // parent. Row pages count from 1 and widget indexes from 0: page 2 is widget 1.
    if (std::strcmp(row.parent, "page") == 0) {
        if (!m_panel)
            throw std::logic_error(std::string("no tab panel for ") + row.name);
        return m_panel->page(row.page - 1);
    }
    // The look-up uses index -1, so the bare name of a control array does not find its members. A
    // name registered for an object that is no widget fails here as well.
    auto* parent = qobject_cast<QWidget*>(find(QString::fromLatin1(row.parent)));
    if (!parent)
        throw std::logic_error(std::string("no parent ") + row.parent + " for " + row.name);
    if (row.page > 0) {
        if (auto* tabs = qobject_cast<QTabWidget*>(parent))
            return tabs->widget(row.page - 1);
        if (auto* pages = qobject_cast<QStackedWidget*>(parent))
            return pages->widget(row.page - 1);
    }
    // Also the result for a row with a page number whose parent is neither a tab widget nor a
    // stack: the control then lies directly in that parent.
    return parent;
}

QWidget* ControlBuilder::create(const ControlRow& row, QWidget* parent)
{
    QWidget* w = m_factory ? m_factory(row, parent) : nullptr;
    return w ? w : makeUsual(row.kind, parent);
}

QWidget* ControlBuilder::build(const ControlRow& row)
{
    QWidget* w = create(row, parentOf(row));
    // Only the first tab panel becomes the one that "page" rows refer to and that the origin
    // provider knows.
    if (!m_panel && row.kind == ControlKind::TabPanel) {
        m_panel = qobject_cast<TabPanel*>(w);
        // Controls on a page of the tab panel are designed in the content's coordinates. The
        // layout outlives this builder, so its origins come from the layout and the panel alone.
        if (m_panel) {
            // Local copies keep `this` out of the lambda, and the QPointer turns null if the panel
            // is destroyed first. With the panel at (10, 20) and its page area starting at (2,
            // 25), a page's origin is (12, 45). For other parents mapTo() needs the content to be
            // an ancestor of the parent or the parent itself.
            ControlLayout* layout = m_layout;
            QPointer<TabPanel> panel = m_panel;
            QWidget* content = m_content;
            m_layout->setOriginProvider([layout, panel, content](const QWidget* parent) -> QPoint {
                if (panel && panel->indexOf(const_cast<QWidget*>(parent)) >= 0)
                    return layout->currentRect(panel).topLeft() + panel->pageOrigin();
                return parent->mapTo(content, QPoint(0, 0));
            });
        }
    }
    setUpKind(w, row, QString::fromLatin1(row.text));
    registerObject(row.id, QString::fromLatin1(row.name), row.index, w);

    // The designed font: a size in pixels (or points), or the platform's default for the kind
    // of control. It is set on every control, so that the font of a tab panel or group box
    // (which is that of its captions) does not pass on to the controls inside.
    QFont font = QApplication::font(w);
    if (row.fontSize > 0) {
        if (row.flags & RowFlag::Points)
            font.setPointSize(row.fontSize);
        else
            font.setPixelSize(row.fontSize);
    }
    font.setBold(row.flags & RowFlag::Bold);
    w->setFont(font);
    if (row.tooltip)
        w->setToolTip(QString::fromLatin1(row.tooltip));
    if (row.flags & RowFlag::NoFocus)
        w->setFocusPolicy(Qt::NoFocus);
    // Tested after NoFocus, so a row with both flags does take the focus.
    if (row.flags & RowFlag::TakesFocus)
        w->setFocusPolicy(Qt::StrongFocus);
    if (row.flags & RowFlag::Disabled)
        w->setEnabled(false);
    // An explicit hide() keeps the control hidden when its window is shown later.
    if (row.flags & RowFlag::Hidden)
        w->hide();

    m_layout->add(w, row.designedRect(), row.locks);
    m_focusOrder.append({w, row.tabOrder});
    return w;
}

void ControlBuilder::build(std::span<const ControlRow> rows)
{
    for (const ControlRow& row : rows)
        build(row);
}

// Call this after the last row: a control built later would be missing from the focus chain set
// here.
void ControlBuilder::finish()
{
    setDesignedTabOrder(m_content, m_focusOrder);
    m_layout->apply();
}

namespace {
// isVisible() is false while any ancestor is hidden, so controls on a tab page that is not showing
// are passed over, and so is everything before the window is shown. Controls that take the focus
// by click only do not count either.
bool canTakeFocus(const QWidget* w) { return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus); }
}   // namespace

void ControlBuilder::focusFirst() const
{
    // The focus chain is a ring through the whole window. The walk therefore ends when it comes
    // back to the content, and widgets outside the content are skipped.
    for (QWidget* w = m_content->nextInFocusChain(); w && w != m_content; w = w->nextInFocusChain()) {
        if (m_content->isAncestorOf(w) && canTakeFocus(w)) {
            // With the Tab reason a line edit selects its whole text, as if the user had tabbed
            // into it.
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

// `had` may be null but must not point to a deleted widget, since it is dereferenced here.
void ControlBuilder::focusBack(QWidget* had) const
{
    if (had && m_content->isAncestorOf(had) && canTakeFocus(had))
        had->setFocus(Qt::OtherFocusReason);
    else
        focusFirst();
}

// The control enters the layout only; it is neither registered for look-ups nor added to the
// designed focus order.
void ControlBuilder::place(QWidget* control, const QRect& designed, unsigned locks)
{
    m_layout->add(control, designed, locks);
    m_layout->apply();
}

// Applies the layout at once, so the new rectangle needs no further finish().
void ControlBuilder::redesign(QWidget* control, const QRect& designed)
{
    m_layout->setDesignedRect(control, designed);
    m_layout->apply();
}
