#pragma once
// What the program's text fields and text areas share: the contextual menu with which the user
// edits them.

#include <QPoint>

class QWidget;

namespace TextEditing {

enum class Choice { None, Cut, Copy, Paste, Delete, SelectAll };

// Shows the editing menu ("Cut", "Copy", "Paste", "Delete", a separator, "Select All") at a
// screen position and waits for the user: cut, copy and delete are offered only with a
// selection. Returns the entry chosen, or None when the menu was dismissed.
Choice runContextMenu(QWidget* parent, const QPoint& globalPos, bool hasSelection, bool canPaste, bool canSelectAll);

}   // namespace TextEditing
