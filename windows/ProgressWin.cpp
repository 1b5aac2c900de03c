#include "windows/ProgressWin.h"
#include "link/Progress.h"
#include "link/Window1Api.h"
#include "platform/Platform.h"
#include "windows/SmallWindowBuilder.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {

constexpr QSize kDesignedSize(500, 317);

namespace Id {
enum : int { GroupBox1, ActivityLog, ProgressBar1, CloseIt };
}

using enum ControlKind;
using namespace RowTable;

// The group box is the frame around the log; the log lies above it, not inside it.
// clang-format off
const ControlRow kControls[] = {
//   id                 name             idx  kind         parent    pg  left   top   wid   hgt  text      tab  locks  flags      sz  cl  align  tooltip
    {Id::GroupBox1,     "GroupBox1",      -1, GroupBox,    nullptr,   0,   12,   19,  476,  242, "",        0, NoLk,  0,          0,  0, Dflt,  nullptr},
    {Id::ActivityLog,   "ActivityLog",    -1, Custom,      nullptr,   0,   20,   28,  460,  225, "",        1, NoLk,  0,          0,  0, Dflt,  nullptr},
    {Id::ProgressBar1,  "ProgressBar1",   -1, Custom,      nullptr,   0,   12,  280,  360,   20, "",        2, NoLk,  0,          0,  0, Dflt,  nullptr},
    {Id::CloseIt,       "CloseIt",        -1, PushButton,  nullptr,   0,  408,  277,   80,   20, "Close",   3, NoLk,  Disabled,   0,  0, Dflt,  nullptr},
};
// clang-format on

QWidget* makeControl(const ControlRow& row, QWidget* parent)
{
    switch (row.id) {
    case Id::ActivityLog: return new QPlainTextEdit(parent);
    case Id::ProgressBar1: return new QProgressBar(parent);
    default: return nullptr;
    }
}

}   // namespace

namespace {

class ProgressWinReport final : public Progress {
public:
    void open(const QString& title) override
    {
        ProgressWin* window = ProgressWin::instance();
        window->placeOverMainWindow();
        if (!title.isEmpty())
            window->setWindowTitle(title);
        window->show();
    }
    void show() override { ProgressWin::instance(); }
    void line(const QString& text) override
    {
        if (ProgressWin* window = ProgressWin::existing())
            window->SetActivityLog(text);
    }
    void range(int maximum) override
    {
        if (ProgressWin* window = ProgressWin::existing())
            window->ProgressBar1()->setRange(0, maximum);
    }
    int maximum() const override
    {
        ProgressWin* window = ProgressWin::existing();
        return window ? window->ProgressBar1()->maximum() : 0;
    }
    void value(qint64 value) override
    {
        if (ProgressWin* window = ProgressWin::existing())
            window->ProgressBar1()->setValue(int(value));
    }
    void repaint() override
    {
        if (ProgressWin* window = ProgressWin::existing())
            window->repaint();
    }
    void setClosable(bool closable) override
    {
        if (ProgressWin* window = ProgressWin::existing())
            window->CloseIt()->setEnabled(closable);
    }
    void close() override
    {
        if (ProgressWin* window = ProgressWin::existing())
            window->close();
    }
};

}   // namespace

Progress& ProgressWin::report()
{
    static ProgressWinReport report;
    return report;
}

ProgressWin::ProgressWin() : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    CreateControls();
    WindowPlacement::overParent(this);
}

ProgressWin::~ProgressWin() = default;

void ProgressWin::placeOverMainWindow()
{
    WindowPlacement::moveContent(this, Window1Api::current().Bounds().topLeft() + QPoint(50, 150));
}

void ProgressWin::CreateControls()
{
    SmallWindowBuilder controls(
        this, {.title = QStringLiteral("Loading WQP640 Firmware"), .size = kDesignedSize, .modal = true}, kControls,
        makeControl);
    m_groupBox1 = controls.get<QGroupBox>(Id::GroupBox1);
    m_activityLog = controls.get<QPlainTextEdit>(Id::ActivityLog);
    m_progressBar1 = controls.get<QProgressBar>(Id::ProgressBar1);
    m_closeIt = controls.get<QPushButton>(Id::CloseIt);

    m_activityLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_activityLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_activityLog->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_activityLog->setTabChangesFocus(false);
    m_activityLog->setFont(QApplication::font());
    // Black text on white. A selection shows only while the log has the keyboard focus: without
    // it the log paints its selection in the inactive colours, which here look like the text.
    QPalette logPalette = m_activityLog->palette();
    logPalette.setColor(QPalette::Base, Qt::white);
    logPalette.setColor(QPalette::Text, Qt::black);
    logPalette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    logPalette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    m_activityLog->setPalette(logPalette);
    m_activityLog->setContextMenuPolicy(Qt::CustomContextMenu);
    m_activityLog->installEventFilter(this);
    connect(m_activityLog, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& at) { ActivityLog_MouseDown(at); });
    connect(m_activityLog, &QPlainTextEdit::textChanged, this, [this] { ActivityLog_TextChange(); });

    m_progressBar1->setRange(0, 100);
    m_progressBar1->setValue(0);
    m_progressBar1->setTextVisible(false);

    connect(m_closeIt, &QPushButton::clicked, this, [this] { CloseIt_Action(); });
}

void ProgressWin::SetActivityLog(const QString& text)
{
    QTextCursor end(m_activityLog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    // The line that holds the end of the text becomes the top visible line, as far as the
    // scroll range allows (so the newest lines show at the bottom of a full log).
    const int lastLine = m_activityLog->document()->lastBlock().blockNumber();
    m_activityLog->verticalScrollBar()->setValue(lastLine);
    m_activityLog->viewport()->repaint();
    Platform::DoEvents();
}

QMenu* ProgressWin::buildActivityLogMenu()
{
    auto* menu = new QMenu(m_activityLog);
    const bool selected = m_activityLog->textCursor().hasSelection();
    for (const char* caption : {"Copy", "Cut", "Delete"}) {
        QAction* action = menu->addAction(QString::fromLatin1(caption));
        action->setEnabled(selected);
    }
    return menu;
}

void ProgressWin::ActivityLog_MouseDown(const QPoint& at)
{
    QMenu* menu = buildActivityLogMenu();
    QAction* chosen = menu->exec(m_activityLog->viewport()->mapToGlobal(at));
    const QString choice = chosen ? chosen->text() : QString();
    delete menu;
    QTextCursor cursor = m_activityLog->textCursor();
    if (choice == QLatin1String("Copy")) {
        QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
    } else if (choice == QLatin1String("Cut")) {
        QApplication::clipboard()->setText(cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')));
        cursor.removeSelectedText();
    } else if (choice == QLatin1String("Delete")) {
        cursor.removeSelectedText();
    }
}

void ProgressWin::ActivityLog_KeyDown(QKeyEvent* key)
{
    if (!(key->modifiers() & Qt::ControlModifier))
        return;
    QTextCursor cursor = m_activityLog->textCursor();
    if (!cursor.hasSelection())
        return;
    switch (key->key()) {
    case Qt::Key_A: m_activityLog->selectAll(); break;
    case Qt::Key_C: m_activityLog->copy(); break;
    case Qt::Key_X:
        m_activityLog->copy();
        cursor.removeSelectedText();
        break;
    default: break;
    }
}

void ProgressWin::ActivityLog_TextChange()
{
    // Every change, an append or the user's own editing, leaves the insertion point at the end.
    QTextCursor cursor = m_activityLog->textCursor();
    if (cursor.hasSelection() || !cursor.atEnd()) {
        cursor.movePosition(QTextCursor::End);
        m_activityLog->setTextCursor(cursor);
    }
}

void ProgressWin::CloseIt_Action() { close(); }

bool ProgressWin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_activityLog && event->type() == QEvent::KeyPress)
        ActivityLog_KeyDown(static_cast<QKeyEvent*>(event));   // the log's own handling follows
    return QDialog::eventFilter(watched, event);
}

void ProgressWin::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a window manager that closes it anyway is refused while
    // the operation runs ("Close" disabled). The operation's own close() always works.
    if (event->spontaneous() && !m_closeIt->isEnabled()) {
        event->ignore();
        return;
    }
    event->accept();
    forgetOpen(this);
}

void ProgressWin::reject()
{
    // No cancel button: Escape closes nothing.
}
