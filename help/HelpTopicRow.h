#pragma once
// The rows of the help window's three lists (contents, index, search results). Each row shows
// one text and keeps three hidden cells: 1 the entry's location (a search row: its source),
// 2 its kind ("chapter", "page", "topic"; a search row: the query) and 3 its source. A chapter
// row also keeps its XML element, whose children it lists when it is opened.
//
// Rows are numbered as the list shows them: from 0, top to bottom, the rows inside an open
// chapter right after it. A closed chapter holds no rows.

#include <QDomElement>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace HelpTopicRow {

enum Cell { Location = 1, Kind = 2, Source = 3 };

QString cell(const QTreeWidgetItem* row, int cell);
void setCell(QTreeWidgetItem* row, int cell, const QString& text);
QDomElement tag(const QTreeWidgetItem* row);
void setTag(QTreeWidgetItem* row, const QDomElement& element);
bool isKind(const QTreeWidgetItem* row, const char* kind);

int rowCount(const QTreeWidget* list);
QTreeWidgetItem* rowAt(const QTreeWidget* list, qint64 row);       // nullptr outside the list
int rowOf(const QTreeWidget* list, const QTreeWidgetItem* item);   // -1 when not shown
int selectedRow(const QTreeWidget* list);                          // -1 when none
void selectRow(QTreeWidget* list, int row);                        // -1 selects none

}   // namespace HelpTopicRow
