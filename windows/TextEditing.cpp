/*
 * Builds a temporary menu, enables its entries from the caller's flags, and turns the picked
 * action into a Choice; the editing itself is left to the caller.
 */
#include "windows/TextEditing.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace TextEditing {

Choice runContextMenu(QWidget* parent, const QPoint& globalPos, bool hasSelection, bool canPaste, bool canSelectAll)
{
    // The menu owns its actions, so the pointers below hold only until this function returns.
    QMenu menu(parent);
    QAction* cut = menu.addAction(QStringLiteral("Cut"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    QAction* paste = menu.addAction(QStringLiteral("Paste"));
    QAction* remove = menu.addAction(QStringLiteral("Delete"));
    menu.addSeparator();
    QAction* selectAll = menu.addAction(QStringLiteral("Select All"));
    cut->setEnabled(hasSelection);
    copy->setEnabled(hasSelection);
    remove->setEnabled(hasSelection);
    paste->setEnabled(canPaste);
    selectAll->setEnabled(canSelectAll);

    // Blocks in an event loop of its own until the menu closes. A disabled entry cannot be picked,
    // so the result needs no second check against the flags.
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return Choice::None;
    if (chosen == cut)
        return Choice::Cut;
    if (chosen == copy)
        return Choice::Copy;
    if (chosen == paste)
        return Choice::Paste;
    if (chosen == remove)
        return Choice::Delete;
    return chosen == selectAll ? Choice::SelectAll : Choice::None;
}

}   // namespace TextEditing
