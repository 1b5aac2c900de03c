#include "dialogs/EraseMemories.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/RadioState.h"
#include "link/SerialEngine.h"
#include "link/Window1Api.h"
#include "platform/ErrorReport.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/BusyInput.h"
#include "platformui/ControlRows.h"
#include "platformui/Dialogs.h"
#include "windows/WindowPlacement.h"

#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>

namespace {

using enum ControlKind;
using namespace RowTable;

// The controls' constants (members of an array share one).
namespace Id {
enum : int { CloseButton, GroupBox5, MemoriesBandButton, GroupBox7, AntennaButton, Label1 };
}
constexpr unsigned NoLk = 0;

constexpr int kDesignedWidth = 372;
constexpr int kDesignedHeight = 372;

// clang-format off
// In creation order. The focus runs from "Close" through the bands ("30" last) to the antennas;
// the focus order of a control inside a group box counts within its group.
const ControlRow kControls[] = {
//   id,                      name,                  idx,  kind,         parent,       page,  left,  top,  width,  height,  text,                                                   tab,  locks, flags,    size,  colour,     align, tooltip
    {Id::CloseButton,         "CloseButton",          -1, PushButton,   nullptr,       0,  264,  342,   80,   20, "Close",                                                  0, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::GroupBox5,           "GroupBox5",            -1, GroupBox,     nullptr,       0,   20,   90,  145,  217, "Band",                                                   1, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    0, RadioButton,  "GroupBox5",   0,   34,  116,   50,   20, "160",                                                    0, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    1, RadioButton,  "GroupBox5",   0,   34,  146,   50,   20, "80",                                                     1, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    2, RadioButton,  "GroupBox5",   0,   34,  176,   50,   20, "60",                                                     2, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    3, RadioButton,  "GroupBox5",   0,   34,  206,   50,   20, "40",                                                     3, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    5, RadioButton,  "GroupBox5",   0,   34,  266,   50,   20, "20",                                                     4, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    6, RadioButton,  "GroupBox5",   0,  102,  116,   50,   20, "17",                                                     5, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    7, RadioButton,  "GroupBox5",   0,  102,  146,   50,   20, "15",                                                     6, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    8, RadioButton,  "GroupBox5",   0,  102,  176,   50,   20, "12",                                                     7, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    9, RadioButton,  "GroupBox5",   0,  102,  206,   50,   20, "10",                                                     8, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",   10, RadioButton,  "GroupBox5",   0,  102,  236,   50,   20, "6",                                                      9, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",   11, RadioButton,  "GroupBox5",   0,  102,  266,   50,   20, "All",                                                   10, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::MemoriesBandButton,  "MemoriesBandButton",    4, RadioButton,  "GroupBox5",   0,   34,  236,   50,   20, "30",                                                    11, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::GroupBox7,           "GroupBox7",            -1, GroupBox,     nullptr,       0,  198,   90,  154,  217, "Erase Memories",                                         2, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::AntennaButton,       "AntennaButton",         0, PushButton,   "GroupBox7",   0,  232,  131,   80,   20, "Antenna 1",                                              0, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::AntennaButton,       "AntennaButton",         1, PushButton,   "GroupBox7",   0,  232,  196,   80,   20, "Antenna 2",                                              1, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::AntennaButton,       "AntennaButton",         2, PushButton,   "GroupBox7",   0,  232,  261,   80,   20, "Antenna 3",                                              2, NoLk,  0,         0, 0,          Dflt,  nullptr},
    {Id::Label1,              "Label1",               -1, Label,        nullptr,       0,   20,   20,  332,   20, "Choose Band, then click one or more Antenna buttons",    0, NoLk,  NoFocus,   0, BlackText,  Dflt,  nullptr},
};
// clang-format on

constexpr int kBands = 11;         // band indices 0 (160 m) to 10 (6 m)
constexpr int kLookPauseMs = 10;   // between two looks at the input

// The version query that ends every line: its reply tells that the tuner has worked through the
// line. The answers to the erase commands come before it.
constexpr QByteArrayView kVersionQuery("RV;");

struct SendResult {
    QByteArray reply;        // the reply to the version query or, failing that, what else the
                             // tuner answered (whole answers only), or empty
    bool answered = false;   // the version query was answered
};

// One send of the whole line: discards pending input, writes the line and waits for the reply
// to its version query (SerialEngine::FindReply). A tuner that keeps answering erase commands is
// still at work and is not interrupted: the wait gives up only after maxPolls + 1 looks, 10 ms
// apart, in a row that found no new input, or when the erase's whole allowance of looks
// (`looksLeft`) is used up, or when `stop` becomes true. With `wake` the line goes out after the
// link's wake-up handshake, for a tuner that sleeps when idle.
SendResult sendLine(const QByteArray& line, qint64 maxPolls, qint64& looksLeft, const bool& stop, bool wake)
{
    ExchangeGuard guard;
    SerialPort& port = LinkServices::serial();
    port.ReadAll();
    SerialEngine::SendForReply(port, line, wake ? SerialEngine::Wake::First : SerialEngine::Wake::Never);
    SerialEngine::LineRecord& record = SerialEngine::LineRecord::of(port);
    Platform::DoEvents(kLookPauseMs);
    qsizetype seen = 0;
    for (qint64 quietLooks = 0;;) {
        const QByteArray input = port.LookAhead();
        const SerialEngine::ReplySpan span = SerialEngine::FindReply(kVersionQuery, input, record);
        if (span.found()) {
            port.Read(int(span.to));
            const QByteArray reply = SerialEngine::TakeReply(kVersionQuery, input, span, record);
            // A garbled reply is one of another form: the line goes out again.
            return {reply, SerialEngine::CarriesEcho(reply, "RV")};
        }
        if (input.size() != seen) {
            seen = input.size();
            quietLooks = 0;
        }
        --looksLeft;
        if (++quietLooks > maxPolls || looksLeft <= 0 || stop)
            return {SerialEngine::AnswerCount(port.LookAhead()) > 0 ? port.ReadAll() : QByteArray(), false};
        Platform::DoEvents(kLookPauseMs);
    }
}

// "40 m, antenna 2", "all bands, antenna 3".
QString eraseText(qint64 band, int antenna)
{
    const QString name = Globals::BandName(band);
    return (name.isEmpty() ? QStringLiteral("all bands") : name) + QStringLiteral(", antenna %1").arg(antenna);
}

}   // namespace

EraseMemories* EraseMemories::openNew(EraseMemories* dialog)
{
    dialog->Event_Open();
    return dialog;
}

void EraseMemories::run()
{
    QPointer<EraseMemories> dialog = instance();
    const auto discard = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    WindowPlacement::overParent(dialog);
    Platform::runModal(dialog);
}

EraseMemories::EraseMemories()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    Layout();
    CreateControls();
}

EraseMemories::~EraseMemories() = default;

void EraseMemories::Layout()
{
    setWindowTitle(QStringLiteral("Erase Antenna Tuner Memories"));
    setFixedSize(kDesignedWidth, kDesignedHeight);
    setModal(true);
    m_controls = std::make_unique<ControlBuilder>(this, QSize(kDesignedWidth, kDesignedHeight),
                                                  [](const ControlRow& row, QWidget* parent) -> QWidget* {
                                                      if (row.id == Id::MemoriesBandButton)
                                                          return new ::MemoriesBandButton(row.index, parent);
                                                      if (row.id == Id::AntennaButton)
                                                          return new ::AntennaButton(row.index, parent);
                                                      return nullptr;
                                                  });
}

void EraseMemories::CreateControls()
{
    CreateControls0();
    m_controls->finish();
}

void EraseMemories::CreateControls0()
{
    m_controls->build(kControls);
    connect(CloseButton(), &QPushButton::clicked, this, [this] { CloseButton_Action(); });
    for (int i = 0; i <= AllBands; ++i) {
        ::MemoriesBandButton* band = MemoriesBandButton(i);
        connect(band, &QRadioButton::clicked, this, [this, band] { MemoriesBandButton_Action(band); });
    }
    for (int i = 0; i < 3; ++i) {
        ::AntennaButton* antenna = AntennaButton(i);
        connect(antenna, &QPushButton::clicked, this,
                Platform::guardedSlot([this, antenna] { AntennaButton_Action(antenna); }));
    }
}

QPushButton* EraseMemories::CloseButton() const { return m_controls->get<QPushButton>(Id::CloseButton); }
QGroupBox* EraseMemories::GroupBox5() const { return m_controls->get<QGroupBox>(Id::GroupBox5); }
::MemoriesBandButton* EraseMemories::MemoriesBandButton(int index) const
{
    return m_controls->get<::MemoriesBandButton>(Id::MemoriesBandButton, index);
}
QGroupBox* EraseMemories::GroupBox7() const { return m_controls->get<QGroupBox>(Id::GroupBox7); }
::AntennaButton* EraseMemories::AntennaButton(int index) const
{
    return m_controls->get<::AntennaButton>(Id::AntennaButton, index);
}
QLabel* EraseMemories::Label1() const { return m_controls->get<QLabel>(Id::Label1); }

// ---- Handlers ---------------------------------------------------------------------------------------

void EraseMemories::Event_Open()
{
    m_currentMemoriesBand = AllBands;
    MemoriesBandButton(AllBands)->setChecked(true);
}

void EraseMemories::Event_Activate() { }

void EraseMemories::MemoriesBandButton_Action(::MemoriesBandButton* button) { m_currentMemoriesBand = button->index(); }

// The band chosen at the click goes with it; a click made while the line is busy waits for it
// (a second click on the same antenna meanwhile replaces the first).
void EraseMemories::AntennaButton_Action(::AntennaButton* button)
{
    const int antenna = button->index() + 1;
    const qint64 band = m_currentMemoriesBand;
    m_waiting[antenna] = band;
    ExchangeLock::line().whenFree(this, QStringLiteral("erase antenna %1").arg(antenna),
                                  [this, band, antenna] { erase(band, antenna); });
}

void EraseMemories::erase(qint64 band, int antenna)
{
    m_waiting.remove(antenna);
    if (m_closed || m_sending)
        return;
    m_sending = true;
    // Meanwhile "Close" is the one button enabled, and takes the focus; afterwards it goes back.
    const QPointer<QWidget> focused = focusWidget();
    setButtonsEnabled(false);
    const auto sent = qScopeGuard([this] { m_sending = false; });
    bool erased = false;
    {
        // "Close" stays in reach while the erase waits on the link's identification (a tuner
        // that fell silent); the identification stops at its next probe.
        const Platform::InputWhileBusy input(this);
        erased = WriteEraseMemories(EraseLine(band, antenna), PollCount);
    }
    if (m_closed) {
        // Closed while the line was out: the dialog is gone for the user, the log tells what
        // became of the erase.
        if (!erased)
            Globals::SetStatusText(
                QStringLiteral("Erase Antenna Tuner Memories was closed before the WQP640 confirmed these erases, "
                               "which were sent: ")
                + eraseText(band, antenna));
        return;
    }
    setButtonsEnabled(true);
    m_controls->focusBack(focused);
    if (!erased)
        reportFailure(band, antenna);
}

// Ends the dialog: a send under way stops at its next look, and the next opening starts afresh.
void EraseMemories::CloseButton_Action()
{
    m_closed = true;
    if (!m_waiting.isEmpty()) {
        QStringList erases;
        for (auto it = m_waiting.cbegin(); it != m_waiting.cend(); ++it)
            erases << eraseText(it.value(), it.key());
        m_waiting.clear();
        Globals::SetStatusText(QStringLiteral("Erase Antenna Tuner Memories was closed before these erases were sent: ")
                               + erases.join(QStringLiteral("; ")));
    }
    forgetOpen(this);
    QDialog::reject();
}

// Escape and the close box press "Close".
void EraseMemories::reject() { CloseButton()->click(); }

QByteArray EraseMemories::EraseLine(qint64 band, int antenna)
{
    const QByteArray a = QByteArray::number(antenna);
    const auto eraseCommand = [&a](int b) {
        return QByteArrayLiteral("EM") + QByteArray::number(b).rightJustified(2, '0') + a;
    };
    QByteArray line;
    if (band == AllBands) {
        line = eraseCommand(0);
        for (int b = 1; b < kBands; ++b)
            line += ';' + eraseCommand(b);
    } else {
        line = eraseCommand(int(band));
    }
    return line + QByteArrayLiteral(";RV;");
}

bool EraseMemories::WriteEraseMemories(const QByteArray& command, qint64 maxPolls)
{
    ExchangeGuard line;   // nobody else's bytes between the sends and the look for the tuner
    qint64 looksLeft = SerialEngine::kSends * (std::max<qint64>(maxPolls, 0) + 1);
    // The tuner may have gone to sleep since the last exchange, or during a wait without reply.
    bool wake = true;
    for (int send = 1; send <= SerialEngine::kSends; ++send) {
        const SendResult result = sendLine(command, maxPolls, looksLeft, m_closed, wake);
        wake = result.reply.isEmpty();
        if (result.answered)
            return true;
        if (m_closed)
            return false;
        // A tuner that answered the sixth send at all is taken to have erased.
        if (send == SerialEngine::kSends && !result.reply.isEmpty())
            return true;
        if (looksLeft <= 0)
            break;
    }
    RadioState::Refresh(RadioState::kRetriesAfterSilence, [this] { return m_closed; });
    return false;
}

void EraseMemories::setButtonsEnabled(bool enabled)
{
    for (int i = 0; i <= AllBands; ++i)
        MemoriesBandButton(i)->setEnabled(enabled);
    for (int i = 0; i < 3; ++i)
        AntennaButton(i)->setEnabled(enabled);
}

void EraseMemories::reportFailure(qint64 band, int antenna)
{
    const QString text =
        QStringLiteral("The WQP640 did not answer erasing the tuning memories of %1.").arg(eraseText(band, antenna));
    Globals::SetStatusText(text);
    Platform::MsgBox(text);
}
