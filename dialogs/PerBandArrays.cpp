#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandLayout.h"
#include "platformui/TabPanel.h"

#include <QProxyStyle>
#include <QTabBar>

namespace {

constexpr int kTabCaptionPixels = 10;   // the tab panel's small tabs
constexpr int kTabCaptionSpace = 12;    // pixels beside a tab's caption

// Tabs with less room around their captions than the platform gives them.
class SmallTabsStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return kTabCaptionSpace;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}   // namespace

QWidget* makePerBandControl(const ControlRow& row, QWidget* parent)
{
    switch (row.id) {
    case PerBandLayout::TabPanel1: {
        // Small tabs: all eight captions fit across the widest window.
        auto* panel = new TabPanel(parent);
        QFont captions = panel->tabBar()->font();
        captions.setPixelSize(kTabCaptionPixels);
        panel->tabBar()->setFont(captions);
        auto* style = new SmallTabsStyle;
        style->setParent(panel->tabBar());
        panel->tabBar()->setStyle(style);
        return panel;
    }
    case PerBandLayout::AntennaBandButton: return new AntennaBandButton(row.index, parent);
    case PerBandLayout::ThresholdsBandButton: return new ThresholdsBandButton(row.index, parent);
    case PerBandLayout::AntEnabled: return new AntEnabled(row.index, parent);
    case PerBandLayout::AntPreferred: return new AntPreferred(row.index, parent);
    case PerBandLayout::AutoFineBand: return row.index >= 0 ? new AutoFineBand(row.index, parent) : nullptr;
    default: return nullptr;
    }
}
