/*
 * Keeps hidden data in the item-data roles of a tree row's column 0 and translates between items
 * and row numbers. Cells and the XML element use separate roles, so neither overwrites the other.
 * Row numbers come from rows(), which walks the tree again on each call, so a number holds only
 * until a chapter opens or closes or the list is rebuilt.
 */
#include "help/HelpTopicRow.h"

#include <QTreeWidget>

// Lets a QVariant carry a QDomElement, which tag() and setTag() rely on.
Q_DECLARE_METATYPE(QDomElement)

namespace HelpTopicRow {

namespace {

constexpr int kCellRole = Qt::UserRole;   // + cell number
constexpr int kTagRole = Qt::UserRole + 10;

// The rows as shown, top to bottom.
void collect(QTreeWidgetItem* parent, QList<QTreeWidgetItem*>* rows)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        rows->append(child);
        // Children follow their chapter directly: when chapter A at row 0 is open on two pages,
        // the next chapter B is row 3.
        if (child->isExpanded())
            collect(child, rows);
    }
}

QList<QTreeWidgetItem*> rows(const QTreeWidget* list)
{
    QList<QTreeWidgetItem*> out;
    collect(list->invisibleRootItem(), &out);
    return out;
}

}   // namespace

QString cell(const QTreeWidgetItem* row, int cell) { return row->data(0, kCellRole + cell).toString(); }

void setCell(QTreeWidgetItem* row, int cell, const QString& text) { row->setData(0, kCellRole + cell, text); }

QDomElement tag(const QTreeWidgetItem* row) { return row->data(0, kTagRole).value<QDomElement>(); }

void setTag(QTreeWidgetItem* row, const QDomElement& element)
{
    row->setData(0, kTagRole, QVariant::fromValue(element));
}

bool isKind(const QTreeWidgetItem* row, const char* kind)
{
    return cell(row, Kind).compare(QLatin1String(kind), Qt::CaseInsensitive) == 0;
}

int rowCount(const QTreeWidget* list) { return int(rows(list).size()); }

QTreeWidgetItem* rowAt(const QTreeWidget* list, qint64 row)
{
    const QList<QTreeWidgetItem*> all = rows(list);
    return row >= 0 && row < all.size() ? all[row] : nullptr;
}

int rowOf(const QTreeWidget* list, const QTreeWidgetItem* item) { return int(rows(list).indexOf(item)); }

int selectedRow(const QTreeWidget* list)
{
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : rowOf(list, selected.constFirst());
}

void selectRow(QTreeWidget* list, int row)
{
    QTreeWidgetItem* item = rowAt(list, row);
    if (!item) {
        list->clearSelection();
        return;
    }
    list->setCurrentItem(item);
    item->setSelected(true);
    list->scrollToItem(item);
}

}   // namespace HelpTopicRow
