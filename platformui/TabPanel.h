#pragma once
// A tab panel whose pages hold controls designed in window coordinates. The layout needs to know
// where a page's area starts inside the panel for the panel's present size, also before the
// panel has been shown.

#include <QTabWidget>

class TabPanel : public QTabWidget {
    Q_OBJECT
public:
    explicit TabPanel(QWidget* parent = nullptr);

    // Top-left corner of the page area in the panel's coordinates.
    QPoint pageOrigin() const;
    // The page with the given index (0 to count()-1).
    QWidget* page(int index) const { return widget(index); }
};
