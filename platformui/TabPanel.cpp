#include "platformui/TabPanel.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>

TabPanel::TabPanel(QWidget* parent) : QTabWidget(parent) { }

QPoint TabPanel::pageOrigin() const
{
    // The same computation that places the page stack when the panel lays itself out.
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
}
