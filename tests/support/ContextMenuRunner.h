#pragma once
// Runs a control's contextual menu as the user would: a secondary click on `target`, then the
// entry `entry` chosen from the menu that comes up (or the menu dismissed for an empty text).
// Returns the enabled state of the menu's entries, one character each: "1" enabled, "0"
// disabled, "-" a separator.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

inline QString runContextMenu(QWidget* target, const QString& entry)
{
    QString enabled;
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            enabled += a->isSeparator() ? QStringLiteral("-")
                       : a->isEnabled() ? QStringLiteral("1")
                                        : QStringLiteral("0");
            if (a->text() == entry)
                chosen = a;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    QTest::mouseClick(target, Qt::RightButton, {}, QPoint(20, 10));
    return enabled;
}
