/*
 * Turns a window's table of rows into live widgets and keeps them findable by name. create makes
 * each widget, through the caller's factory or else make, gives it its designed properties in
 * setUp, and enters it in the layout, the lookup table and the creation order. finish then places
 * everything and chains the focus, so it has to follow the last create. The row tables must stay
 * alive until then, because the builder keeps pointers to rows, not copies.
 */
#include "dialogs/DesignedControls.h"
#include "platformui/ControlLayout.h"
#include "windows/ProgressWheel.h"
#include "windows/TextEditing.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QWidget>


namespace DesignedControls {

namespace {

QWidget* make(Kind kind, QWidget* parent)
{
    switch (kind) {
    case Kind::Label: return new QLabel(parent);
    case Kind::TextField: return new QLineEdit(parent);
    case Kind::PushButton: return new QPushButton(parent);
    case Kind::RadioButton: return new QRadioButton(parent);
    case Kind::GroupBox: return new QGroupBox(parent);
    case Kind::ListBox: return new QTreeWidget(parent);
    case Kind::ProgressWheel: return new ProgressWheel(parent);
    }
    return nullptr;
}

// The designed properties every control of a kind has.
void setUp(QWidget* w, const Row& row)
{
    const QString text = QString::fromLatin1(row.text);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        // Without a group argument setColor covers the active, inactive and disabled groups, so a
        // disabled label gets black as well.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(p);
    } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
        field->setText(text);
        field->setFrame(true);
        TextEditing::setFieldColours(field);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(text);
        // Inside a QDialog push buttons are auto-default unless told otherwise, and Enter could
        // then press one of them.
        button->setAutoDefault(false);
        button->setDefault(false);
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        radio->setText(text);
        radio->setChecked(false);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(text);
    } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
        // Headings separated by tabs; a flat list of rows with one selectable row at a time.
        const QStringList headings = text.split(QLatin1Char('\t'));
        // Two headings with one tab between them give two columns; an empty text still gives one
        // column with a blank heading.
        list->setColumnCount(int(headings.size()));
        list->setHeaderLabels(headings);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        list->setUniformRowHeights(true);
        list->setSortingEnabled(false);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->header()->setSectionsMovable(false);
        list->header()->setStretchLastSection(false);
        TextEditing::setFieldColours(list);
    }
    w->setEnabled(!(row.flags & Disabled));
    // Zero and above leave the focus policy of the widget's own class untouched.
    if (row.tabOrder < 0)
        w->setFocusPolicy(Qt::NoFocus);
}

} // namespace

Builder::Builder(QWidget* content, const QSize& designedSize)
    : m_content(content), m_layout(new ControlLayout(content, designedSize))
{
}

// Member 3 of an array "B" is stored as "B#3", while index -1 gives plain "B", so a lone control
// and array members can share a name without clashing.
QString Builder::key(const QString& name, int index)
{
    return index < 0 ? name : name + QLatin1Char('#') + QString::number(index);
}

void Builder::create(std::span<const Row> rows, const Factory& factory)
{
    for (const Row& row : rows) {
        // The group box is looked up among the controls made so far, so its row must come before
        // those of its members; otherwise they land directly in the content area.
        QWidget* parent = row.parent ? control(QString::fromLatin1(row.parent)) : m_content;
        if (!parent)
            parent = m_content;
        QWidget* w = factory ? factory(row, parent) : nullptr;
        if (!w)
            w = make(row.kind, parent);
        w->setObjectName(QString::fromLatin1(row.name));
        setUp(w, row);
        m_layout->add(w, row.designedRect(), row.locks);
        m_controls.insert(key(QString::fromLatin1(row.name), row.index), w);
        // Keeps the row's address for finish, which reads the focus order from it.
        m_rows.insert(w, &row);
        m_order.append(w);
    }
}

void Builder::finish()
{
    m_layout->apply();
    QList<QPair<QWidget*, int>> order;
    for (QWidget* w : m_order)
        order.append({w, m_rows.value(w)->tabOrder});
    setDesignedTabOrder(m_content, order);
}

QWidget* Builder::control(const QString& name, int index) const { return m_controls.value(key(name, index), nullptr); }

} // namespace DesignedControls
