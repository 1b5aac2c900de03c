#pragma once
// One entry of the help window's history menu: a page and its title. Choosing it opens the
// page in the help window that popped the menu up.

#include <QAction>

class RavIdidViewer;

class RavIdidHistory : public QAction {
    Q_OBJECT
public:
    RavIdidHistory(const QString& title, const QString& file, RavIdidViewer* window, QObject* parent);

    QString mPageTitle;
    QString mPageFile;

    // The entry was chosen.
    bool Event_Action();

private:
    RavIdidViewer* m_window;
};
