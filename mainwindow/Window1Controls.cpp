// Creates a designed control from its row of the layout table.

#include "mainwindow/FittingLabel.h"
#include "mainwindow/UpDownArrows.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Layout.h"
#include "platformui/ControlLayout.h"
#include "platformui/TabPanel.h"
#include "windows/TextEditing.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTextEdit>
#include <cstring>

namespace {

using namespace Window1Layout;

// Each explicit choice sets only the horizontal side and keeps the text centred vertically.
// Align::Default leaves the switch and returns the caller's usual alignment, so the fallback can
// differ from one kind of control to another.
Qt::Alignment alignmentOf(const ControlRow& row, Qt::Alignment usual)
{
    switch (row.align) {
    case Align::Left:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case Align::Centre:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case Align::Default:
        break;
    }
    return usual;
}

// Designed text colours apply to the active and inactive looks; a disabled control keeps the
// platform's disabled look.
void setTextColour(QWidget* w, QPalette::ColorRole role, const QColor& colour)
{
    // The palette is changed as a copy and takes effect only when it is set back; its Disabled
    // group goes back as it was.
    QPalette p = w->palette();
    p.setColor(QPalette::Active, role, colour);
    p.setColor(QPalette::Inactive, role, colour);
    w->setPalette(p);
}

} // namespace

// Builds one control in a fixed order: find the parent, make the widget for the row's kind,
// register it, then apply what all kinds share. Parents are looked up by name among the controls,
// so a container's row must be handled before the rows placed in it. The Qt parent owns the
// widget; the returned pointer is for use, not for deletion.
QWidget* Window1::createControl(const ControlRow& row)
{
    QWidget* parent = m_content;
    if (row.parent) {
        // "page" is a reserved word here: it selects the tab page numbered row.page, not a control
        // of that name.
        parent = std::strcmp(row.parent, "page") == 0
                     ? page(row.page)
                     : qobject_cast<QWidget*>(control(QString::fromLatin1(row.parent)));
    }
    const QString text = QString::fromLatin1(row.text);
    const QString name = QString::fromLatin1(row.name);
    QWidget* w = nullptr;

    // There is no default case: a new Kind needs its own, or w stays null and the shared steps
    // after the switch would use it.
    switch (row.kind) {
    case Kind::Label: {
        auto* label = new FittingLabel(parent);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setWordWrap(row.flags & MultiLine);
        label->setAlignment(alignmentOf(row, Qt::AlignLeft | Qt::AlignVCenter));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        setTextColour(label, QPalette::WindowText, row.textColour ? QColor::fromRgb(row.textColour) : QColor(Qt::black));
        w = label;
        break;
    }
    case Kind::TabPanel: {
        auto* panel = new TabPanel(parent);
        // One caption makes one page: "A\rB" gives two, whose object names end in Page1 and Page2
        // although their tab indexes are 0 and 1. An empty text still makes one page, with an
        // empty caption.
        const QStringList captions = text.split(QLatin1Char('\r'));
        for (int i = 0; i < captions.size(); ++i) {
            auto* pageWidget = new QWidget;
            pageWidget->setObjectName(QStringLiteral("%1Page%2").arg(name).arg(i + 1));
            panel->addTab(pageWidget, captions[i]);
        }
        panel->setCurrentIndex(0);
        w = panel;
        break;
    }
    case Kind::PopupMenu:
        w = new QComboBox(parent);
        break;
    case Kind::CheckBox: {
        QCheckBox* box = nullptr;
        // The leading :: is needed because Window1 has member functions of the same names, which
        // hide the classes inside this method.
        if (name == QLatin1String("CBCapacitor"))
            box = new ::CBCapacitor(row.index, parent);
        else if (name == QLatin1String("CBInductor"))
            box = new ::CBInductor(row.index, parent);
        else
            box = new QCheckBox(parent);
        box->setText(text);
        box->setChecked(false);
        w = box;
        break;
    }
    case Kind::TextField: {
        auto* field = new QLineEdit(parent);
        field->setText(text);
        field->setFrame(true);
        field->setReadOnly(row.flags & ReadOnly);
        TextEditing::setFieldColours(field);
        w = field;
        break;
    }
    case Kind::GroupBox:
        w = new QGroupBox(text, parent);
        break;
    case Kind::PushButton: {
        // Macro buttons share one name and differ by index, which CommandMacroButton_Action later
        // uses to pick the command.
        QPushButton* button = name == QLatin1String("CommandMacroButton")
                                  ? new ::CommandMacroButton(row.index, parent)
                                  : new QPushButton(parent);
        button->setText(text);
        button->setAutoDefault(false);
        button->setDefault(false);
        w = button;
        break;
    }
    case Kind::TextArea: {
        auto* area = new QTextEdit(parent);
        area->setAcceptRichText(false);
        area->setReadOnly(row.flags & ReadOnly);
        // This must follow setReadOnly, which resets the interaction flags. Without the editable
        // flag the user can select and copy but not type, whatever the row's ReadOnly says; code
        // can still insert text.
        area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        area->setTabChangesFocus(!(row.flags & TakesTab));
        // Wrapping and the horizontal bar go together: with the bar, long lines run on and are
        // scrolled to; without it, they wrap at the widget's width.
        area->setLineWrapMode((row.flags & HScrollBar) ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
        area->setHorizontalScrollBarPolicy((row.flags & HScrollBar) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy((row.flags & VScrollBar) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // The only contextual menu is the one the window's mouse-down handler shows.
        area->setContextMenuPolicy(Qt::NoContextMenu);
        area->setPlainText(text);
        TextEditing::setFieldColours(area);
        w = area;
        break;
    }
    case Kind::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        radio->setChecked(false);
        w = radio;
        break;
    }
    case Kind::UpDownArrows:
        w = new UpDownArrows(parent);
        break;
    }

    addControl(name, row.index, w);

    // Designed font: a size in the layout's units (one per pixel), or the platform's default
    // for the kind of control. It is set on every control, so that the font of a tab panel or
    // group box (which is that of its captions) does not pass on to the controls inside.
    QFont font = QApplication::font(w);
    if (row.fontSize > 0)
        font.setPixelSize(row.fontSize);
    // This also clears bold when the row lacks the flag, even if the platform's font for the
    // control is bold.
    font.setBold(row.flags & Bold);
    w->setFont(font);
    if (row.tooltip)
        w->setToolTip(QString::fromLatin1(row.tooltip));
    if (row.flags & NoFocus)
        w->setFocusPolicy(Qt::NoFocus);
    // Disabling or hiding the control itself outlasts its parent's changes: enabling the tab panel
    // again after an action, or showing the parent, leaves it disabled or hidden until code
    // changes it.
    if (row.flags & Disabled)
        w->setEnabled(false);
    if (row.flags & Hidden)
        w->hide();

    m_layout->add(w, row.designedRect(), row.locks);
    return w;
}
