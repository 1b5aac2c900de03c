/*
 * Fills a list window with the fault records held in the tuner's EEPROM. Opening drives
 * everything: the window is shown first, then the index and the ring are read over the link, and
 * the collected bytes become list rows in one go. Reading and closing overlap, because the window
 * can be closed in the middle of an exchange; m_closed tells the reading to stop, and m_reading
 * tells the close handler to leave deletion to the opening. Painting runs apart from this: the
 * delegate calls back into the window for every cell's background and text colour.
 */
#include "dialogs/FaultTableDialog.h"
#include "config/FaultRecords.h"
#include "config/SaveRestoreWQP640Config.h"
#include "link/LinkText.h"
#include "link/SaveRestoreLink.h"
#include "link/Window1Api.h"
#include "platform/ExchangeLock.h"
#include "platformui/ControlLayout.h"
#include "platformui/ControlRows.h"
#include "platformui/Dialogs.h"
#include "windows/ProgressWheel.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

using enum ControlKind;
using namespace RowTable;

// The controls' constants (members of an array share one).
namespace Id {
enum : int { Listbox1, ProgressWheel1, PushButton1 };
}

// The control rows below are laid out in this size: the list and the button both end at x = 679,
// which leaves 20 pixels at the right.
constexpr int kDesignedWidth = 699;
constexpr int kDesignedHeight = 423;
constexpr int kMinimumSize = 64;
constexpr int kMaximumSize = 32000;
// Where the window opens, relative to the main window's content area.
constexpr int kLeftOfMain = -50;
constexpr int kBelowMain = 60;

// clang-format off
const ControlRow kControls[] = {
//   id,                  name,              idx,  kind,        parent,   page,  left,  top,  width,  height,  text,                                               tab,  locks,                       flags,    size,  colour,  align, tooltip
    {Id::Listbox1,        "Listbox1",         -1, ListBox,     nullptr,   0,   20,   14,  659,  373, "Index\tFault Code\tTime Stamp\tVariable Data\t ",   0, Lock::All,                   0,         0,  0, Dflt,  nullptr},
    {Id::ProgressWheel1,  "ProgressWheel1",   -1, Custom,      nullptr,   0,  323,  143,   32,   32, "",                                                  0, Lock::LeftTop,               NoFocus,   0,  0, Dflt,  nullptr},
    {Id::PushButton1,     "PushButton1",      -1, PushButton,  nullptr,   0,  599,  395,   80,   20, "Close",                                             1, Lock::Right | Lock::Bottom,  0,         0,  0, Dflt,  nullptr},
};
// clang-format on
constexpr int kColumnWidths[] = {50, 250, 120, 400};   // the fifth column takes what is left

const QColor kEvenRowFill(249, 249, 249);
const QColor kSelectedFill(66, 82, 255);

// The fault log's place in the tuner's EEPROM.
constexpr quint8 kIndexBank = 0;
constexpr quint8 kIndexOffset = 2;
constexpr quint8 kIndexBytes = 1;   // the index of the last record written
// Must divide 256 and the ring size evenly: ReadTable relies on the low address byte wrapping to
// exactly 0 after four blocks.
constexpr quint8 kBlockBytes = 64;
constexpr int kMaxResends = 5;

// Draws each cell through the window's paint handler: the handler fills the background and
// chooses the text colour, the list's style draws the text.
class CellPainter : public QStyledItemDelegate {
public:
    explicit CellPainter(FaultTableDialog* dialog) : QStyledItemDelegate(dialog), m_dialog(dialog) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // Has to run before cellTextColour() is read below, since this call sets the colour for
        // this very cell. The save and restore around it keep the handler's painter changes away
        // from the style's drawing.
        m_dialog->Listbox1_CellBackgroundPaint(*painter, option.rect, index.row(), index.column());
        painter->restore();
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // With the selected state or a background brush left in, the style would paint its own
        // highlight over the fill just made.
        cell.state &= ~QStyle::State_Selected;
        cell.backgroundBrush = Qt::NoBrush;
        cell.palette.setColor(QPalette::Text, m_dialog->cellTextColour());
        // An option may carry no widget; the application's style then draws the cell.
        const QWidget* list = cell.widget;
        QStyle* style = list ? list->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, list);
    }

private:
    FaultTableDialog* m_dialog;
};

// Data byte i of a read reply, valued as the reply check values it.
quint8 replyByte(const QByteArray& reply, int i)
{
    // Data starts at character 9 with two hex digits a byte, so byte 3 is characters 15 and 16.
    // sliced() demands that these exist, so call this only on a reply readBlock has accepted.
    return quint8(LinkText::hexValue(QByteArrayView(reply).sliced(9 + 2 * i, 2)));
}

}   // namespace

FaultTableDialog* FaultTableDialog::openNew(FaultTableDialog* window)
{
    // Returns only when the reading has ended, so m_closed is final here. A window closed during
    // the reading was not deleted by closeEvent and is disposed of here.
    window->Event_Open();
    if (window->m_closed) {
        window->deleteLater();
        return nullptr;
    }
    return window;
}

FaultTableDialog::FaultTableDialog()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                           | Qt::CustomizeWindowHint)
{
    // Layout creates m_controls, which CreateControls uses, so the order matters.
    Layout();
    CreateControls();
}

FaultTableDialog::~FaultTableDialog() = default;

void FaultTableDialog::Layout()
{
    setWindowTitle(QStringLiteral("Fault Table (Newest Entry at Top)"));
    resize(kDesignedWidth, kDesignedHeight);
    setMinimumSize(kMinimumSize, kMinimumSize);
    setMaximumSize(kMaximumSize, kMaximumSize);
    // Only the wheel's row needs a widget made here; nullptr leaves a row to the builder's usual
    // kinds.
    m_controls = std::make_unique<ControlBuilder>(
        this, QSize(kDesignedWidth, kDesignedHeight), [](const ControlRow& row, QWidget* parent) -> QWidget* {
            return row.id == Id::ProgressWheel1 ? new ::ProgressWheel(parent) : nullptr;
        });
}

void FaultTableDialog::CreateControls()
{
    CreateControls0();
    m_controls->finish();
}

void FaultTableDialog::CreateControls0()
{
    m_controls->build(kControls);
    QTreeWidget* list = Listbox1();
    // The list does not take ownership of a delegate; the dialog does, as its parent.
    list->setItemDelegate(new CellPainter(this));
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    list->header()->setStretchLastSection(true);
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        list->setColumnWidth(column, kColumnWidths[column]);
    connect(PushButton1(), &QPushButton::clicked, this, [this] { PushButton1_Action(); });
}

QTreeWidget* FaultTableDialog::Listbox1() const { return m_controls->get<QTreeWidget>(Id::Listbox1); }
::ProgressWheel* FaultTableDialog::ProgressWheel1() const
{
    return m_controls->get<::ProgressWheel>(Id::ProgressWheel1);
}
QPushButton* FaultTableDialog::PushButton1() const { return m_controls->get<QPushButton>(Id::PushButton1); }

// ---- Opening --------------------------------------------------------------------------------------

void FaultTableDialog::Event_Open()
{
    const QRect main = Window1Api::current().Bounds();
    // A main window at left 30, top 100 gives a wanted corner of -20, 160, which the placement
    // below then corrects.
    const QRect wanted(main.left() + kLeftOfMain, main.top() + kBelowMain, width(), height());
    // Near the main window's left edge it would open partly off the screen.
    setGeometry(WindowPlacement::keptOnScreenOf(wanted, main, WindowPlacement::frameMargins(this)));
    show();

    {
        m_reading = true;
        // Declared before the line guard and so destroyed after it: m_reading stays true until the
        // line has been released, on every way out of the block.
        const auto done = qScopeGuard([this] { m_reading = false; });
        ExchangeGuard line;   // nobody else's bytes between the reads
        if (GetLastUsedIndex() && ReadTable() && !m_closed)
            AddLines();
    }

    // Done after success, failure and closing alike; the rows hold their own text and no longer
    // need the bytes. After a failed read the window stays open with an empty list.
    m_faultTable.clear();
    if (!m_closed)
        ProgressWheel1()->hide();
}

bool FaultTableDialog::readBlock(const QByteArray& command, QByteArray& reply, const QString& errorText, unsigned first,
                                 unsigned second)
{
    for (;;) {
        if (m_closed)
            return false;
        // The window can be closed during this call, hence the same test before and after it; a
        // reply that arrives after closing is dropped.
        reply = SaveRestoreWQP640Config::SendCommandGetResponse(command);
        if (m_closed)
            return false;
        if (SaveRestoreWQP640Config::IsValidReadReply(command, reply))
            return true;
        // The count is not reset by a good reply. If the index read used two re-sends, the whole
        // table has three left, and the next bad reply after those ends the reading.
        if (m_retries < kMaxResends) {
            ++m_retries;
            continue;
        }
        m_retries = 0;
        SaveRestoreWQP640Config::m_ErrorText = errorText;
        Platform::MsgBox(QStringLiteral("*Unable to read EEPROM address ")
                         + SaveRestoreWQP640Config::AddressText(first, second));
        return false;
    }
}

bool FaultTableDialog::GetLastUsedIndex()
{
    const QByteArray command = SaveRestoreWQP640Config::FormatERCommand("ERP", kIndexBank, kIndexOffset, kIndexBytes);
    QByteArray reply;
    if (!readBlock(command, reply, QStringLiteral("Error reading fault table index EEPROM Data."), kIndexBank,
                   kIndexOffset))
        return false;
    m_FaultTableIndex = replyByte(reply, 0);
    return true;
}

bool FaultTableDialog::ReadTable()
{
    m_faultTable.resize(FaultRecords::RingSize);
    quint8 high = 0;
    quint8 low = 0;
    // Addresses run (0,0), (0,64), (0,128), (0,192), (1,0) and so on up to (15,192). The first
    // failed block abandons the table, so a partly filled ring never reaches the list.
    for (int remaining = FaultRecords::RingSize; remaining > 0; remaining -= kBlockBytes) {
        const QByteArray command = SaveRestoreWQP640Config::FormatERCommand("ERS", high, low, kBlockBytes);
        QByteArray reply;
        if (!readBlock(command, reply, QStringLiteral("Error reading EEPROM Data."), high, low))
            return false;
        for (int i = 0; i < kBlockBytes; ++i)
            m_faultTable[256 * high + low + i] = replyByte(reply, i);
        // 192 + 64 = 256 becomes 0 in a byte, which is the signal to carry into the high byte.
        low = quint8(low + kBlockBytes);
        if (low == 0)
            ++high;
    }
    return true;
}

void FaultTableDialog::AddLines()
{
    // The fixed-size span below requires a full ring; a shorter one would be read past its end.
    if (m_faultTable.size() < FaultRecords::RingSize)
        return;
    // A view, not a copy: m_faultTable must stay unchanged while the rows are made.
    const std::span<const quint8, FaultRecords::RingSize> ring(m_faultTable.constData(), FaultRecords::RingSize);
    QTreeWidget* list = Listbox1();
    for (const FaultRecords::Row& row : FaultRecords::rows(ring, m_FaultTableIndex)) {
        // Constructing the item with the list appends it and hands over ownership, so the rows
        // keep the order rows() gives them.
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, QString::number(row.index));
        item->setText(1, row.code);
        item->setText(2, row.timeStamp);
        item->setText(3, row.detail);
    }
}

// ---- Painting and closing ---------------------------------------------------------------------------

bool FaultTableDialog::Listbox1_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int)
{
    if (row % 2 == 0)
        g.fillRect(cell, kEvenRowFill);
    // The row number serves as the top-level position because no item has children. The selected
    // fill goes over the stripe, so selection wins on even rows.
    const QTreeWidgetItem* item = Listbox1()->topLevelItem(row);
    if (item && item->isSelected()) {
        g.fillRect(cell, kSelectedFill);
        m_cellTextColour = Qt::white;
    } else {
        // Set for each cell, since the member still holds the previous cell's colour.
        m_cellTextColour = Qt::black;
    }
    return false;
}

void FaultTableDialog::PushButton1_Action() { close(); }

void FaultTableDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Set even when deletion is put off: it is what makes readBlock give up and openNew return
    // nullptr.
    m_closed = true;
    forgetOpen(this);
    // While the opening reads, the reading ends first and the opening discards the window.
    if (!m_reading)
        deleteLater();
}
