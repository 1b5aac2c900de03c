/*
 * Turns a table of control rows into live widgets. PerBandControls::build takes the rows from top
 * to bottom: create makes each widget inside its parent, which is the content, a tab page or a
 * control built earlier, and build then registers it by name and index and hands its designed
 * rectangle to the ControlLayout. Parents must therefore precede their children, and the tab panel
 * must precede the rows on its pages. The focus chain and the placement come last, once every
 * widget of the table exists.
 */
#include "dialogs/PerBandControls.h"
#include "dialogs/PerBandArrays.h"
#include "platformui/ControlLayout.h"
#include "platformui/TabPanel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTabBar>

#include <cstring>

using namespace PerBandLayout;

namespace {

constexpr int kTabCaptionPixels = 10;   // the tab panel's small tabs
constexpr int kFieldCharacters = 4;     // a FourChars field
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

// A control array member of the row's array, or nullptr when the row is no array's.
QWidget* arrayMember(const ControlRow& row, QWidget* parent)
{
    if (row.index < 0)
        return nullptr;
    // Compares the characters, as equal literals need not share an address.
    const auto is = [&](const char* name) { return std::strcmp(row.name, name) == 0; };
    if (is("AntennaBandButton"))
        return new AntennaBandButton(row.index, parent);
    if (is("ThresholdsBandButton"))
        return new ThresholdsBandButton(row.index, parent);
    if (is("AntEnabled"))
        return new AntEnabled(row.index, parent);
    if (is("AntPreferred"))
        return new AntPreferred(row.index, parent);
    if (is("AutoFineBand"))
        return new AutoFineBand(row.index, parent);
    // An indexed row with another name ends the build here, so a new control array needs a branch
    // above as well as its rows.
    throw std::logic_error(std::string("no control array ") + row.name);
}

} // namespace

PerBandControls::PerBandControls(QWidget* content, const QSize& designedSize)
    : m_content(content), m_layout(new ControlLayout(content, designedSize))
{
    // Controls on a page of the tab panel are designed in the content's coordinates.
    m_layout->setOriginProvider([this](const QWidget* parent) -> QPoint {
        // A page's origin comes from the layout's rectangle for the panel, not from the page's own
        // position. An option tab's table has no panel row, so m_panel stays null there and every
        // parent takes the mapTo path.
        if (m_panel && m_panel->indexOf(const_cast<QWidget*>(parent)) >= 0)
            return m_layout->currentRect(m_panel).topLeft() + m_panel->pageOrigin();
        return parent->mapTo(m_content, QPoint(0, 0));
    });
}

QString PerBandControls::key(const char* name, int index)
{
    // Index 2 of AntEnabled gives "AntEnabled(2)"; a control outside an array keeps its bare name.
    return index < 0 ? QString::fromLatin1(name) : QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

QWidget* PerBandControls::control(const char* name, int index) const
{
    if (QWidget* w = m_controls.value(key(name, index)))
        return w;
    throw std::out_of_range("no control " + key(name, index).toStdString());
}

// Enters nothing in m_controls, so control() does not find a widget added this way.
void PerBandControls::place(QWidget* control, const QRect& designed, unsigned locks)
{
    m_layout->add(control, designed, locks);
    m_layout->apply();
}

void PerBandControls::build(std::span<const ControlRow> rows)
{
    QList<QPair<QWidget*, int>> order;
    for (const ControlRow& row : rows) {
        QWidget* w = create(row);
        // Within one table the name and index must be unique: a later row with the same key would
        // replace the earlier one in the hash.
        m_controls.insert(key(row.name, row.index), w);
        order.append({w, row.tabOrder});
        m_layout->add(w, row.designedRect(), row.locks);
    }
    setDesignedTabOrder(m_content, order);
    m_layout->apply();
}

QWidget* PerBandControls::create(const ControlRow& row)
{
    QWidget* parent = m_content;
    // Rows count pages from 1, the panel from 0: page 2 in a row is m_panel->page(1).
    if (row.parent)
        parent = std::strcmp(row.parent, "page") == 0 ? m_panel->page(row.page - 1) : control(row.parent);
    const QString text = QString::fromLatin1(row.text);

    // Null unless the row belongs to an array. Only the radio button and check box cases keep this
    // widget, and their static_cast checks nothing, so the row's kind must match the array's
    // class.
    QWidget* w = arrayMember(row, parent);
    switch (row.kind) {
    case Kind::TabPanel: {
        m_panel = new TabPanel(parent);
        QFont captions = m_panel->tabBar()->font();
        captions.setPixelSize(kTabCaptionPixels);
        m_panel->tabBar()->setFont(captions);
        // Small tabs: all eight captions fit across the widest window.
        auto* style = new SmallTabsStyle;
        // setStyle does not take ownership; as a child of the tab bar the style is deleted with
        // it.
        style->setParent(m_panel->tabBar());
        m_panel->tabBar()->setStyle(style);
        const QStringList pages = text.split(QLatin1Char('\r'));
        for (int i = 0; i < pages.size(); ++i) {
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("%1Page%2").arg(QLatin1String(row.name)).arg(i + 1));
            m_panel->addTab(page, pages[i]);
        }
        m_panel->setCurrentIndex(0);
        w = m_panel;
        break;
    }
    case Kind::GroupBox:
        w = new QGroupBox(text, parent);
        break;
    case Kind::RadioButton: {
        auto* radio = w ? static_cast<QRadioButton*>(w) : new QRadioButton(parent);
        radio->setText(text);
        w = radio;
        break;
    }
    case Kind::CheckBox: {
        auto* box = w ? static_cast<QCheckBox*>(w) : new QCheckBox(parent);
        box->setText(text);
        box->setCheckState(Qt::Unchecked);
        w = box;
        break;
    }
    case Kind::TextField: {
        auto* field = new QLineEdit(text, parent);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Four characters hold "1500", the largest power the window stores.
        if (row.flags & FourChars)
            field->setMaxLength(kFieldCharacters);
        w = field;
        break;
    }
    case Kind::Label: {
        auto* label = new QLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(row.flags & MultiLine);
        label->setAlignment(Qt::AlignLeft | ((row.flags & MultiLine) ? Qt::AlignTop : Qt::AlignVCenter));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        w = label;
        break;
    }
    case Kind::Canvas:
        // Draws nothing and shows no focus ring; it only lets the focus leave a field.
        w = new QWidget(parent);
        // A plain QWidget refuses the focus by default; StrongFocus takes it by click and by Tab.
        w->setFocusPolicy(Qt::StrongFocus);
        break;
    case Kind::PushButton: {
        auto* button = new QPushButton(text, parent);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a field
        // would then press one.
        button->setAutoDefault(false);
        button->setDefault(false);
        w = button;
        break;
    }
    }
    w->setObjectName(QString::fromLatin1(row.name));
    if (row.index >= 0)
        w->setProperty("index", row.index);
    if (row.flags & Disabled)
        w->setEnabled(false);
    return w;
}
