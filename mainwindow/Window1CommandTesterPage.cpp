// The "Command Tester" page's handlers: the terminal, its command field and the macro buttons.

#include "link/CommandMacros.h"
#include "link/Globals.h"
#include "link/SerialEngine.h"
#include "mainwindow/SecondaryWindows.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Pages.h"
#include "platform/ExchangeLock.h"
#include "platform/SerialPort.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// The keys of the command field that send its text, by their character's code. The key's
// character goes with the text; trimming takes a carriage return away again.
constexpr ushort kSemicolonKey = 59;    // ";"
constexpr ushort kReturnKey = 13;       // a carriage return
constexpr ushort kKeypadEnterKey = 3;   // the numeric keypad's Enter: no white space, so it stays

bool sendsTheCommand(ushort code) { return code == kSemicolonKey || code == kReturnKey || code == kKeypadEnterKey; }

// Everything outside printable ASCII shows as "\x" and its value in hex ("\xD", "\xFF").
QString escapedText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 32 && b <= 126)
            out += QLatin1Char(char(b));
        else
            out += QStringLiteral("\\x") + QString::number(b, 16).toUpper();
    }
    return out;
}

}   // namespace

// Writes one text to the tuner's port as it stands, in one write, as one exchange of the line,
// once the line is free; texts sent meanwhile follow in their order. What came in before it is
// taken first, so that the text's replies are told from what was on the line already. After a
// quiet spell long enough for the tuner to fall asleep, the link's wake-up handshake goes first
// (its answer is the link's, not the terminal's), unless the text goes on with a command the last
// one left without its ";": the handshake's ";" would end that command before the text does, and
// its reply would be taken for the wake-up's. A text that goes out once the page is left waits
// for no reply there.
void Window1::WriteTerminalText(const QString& text)
{
    if (text.isEmpty())
        return;
    ExchangeLock::line().whenFree(this, QString(), [this, bytes = text.toLatin1()] {
        ExchangeGuard line;
        const bool goesOn = m_terminalReplies.unended();
        if (Globals::m_TabPanel == Window1Pages::Tester) {
            ShowTerminalInput(Serial1().ReadAll());
            m_terminalReplies.sent(bytes, SerialEngine::LineRecord::of(Serial1()));
        }
        if (goesOn)
            Serial1().Write(bytes);
        else
            SerialEngine::Send(Serial1(), bytes);
    });
}

// ---- "Command Tester" page ----------------------------------------------------------------------

QColor Window1::EchoColour() { return QColor(8, 0, 0, 247); }

void Window1::ScrollTerminalToEnd()
{
    QScrollBar* bar = TesterTermField()->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void Window1::StaticText19_Open() { }

void Window1::TesterField_Open() { }

bool Window1::TesterField_KeyDown(const QString& key)
{
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (!sendsTheCommand(code))
        return false;
    const QString text = TesterField()->text();
    QTextEdit* term = TesterTermField();

    QTextCharFormat echo;
    echo.setForeground(EchoColour());
    QTextCursor cursor = term->textCursor();
    cursor.insertText(QStringLiteral("\n") + text + key.at(0), echo);
    term->setTextCursor(cursor);

    WriteTerminalText((text + key.at(0)).trimmed());
    ScrollTerminalToEnd();
    TesterField()->clear();
    return true;
}

void Window1::ProcessCommandMacro(int index)
{
    const QString command = CommandMacros::store().command(index);
    QTextEdit* term = TesterTermField();
    QTextCursor cursor = term->textCursor();
    cursor.insertText(QStringLiteral("\n"));
    QTextCharFormat echo;
    echo.setForeground(EchoColour());
    cursor.insertText(command, echo);
    term->setTextCursor(cursor);
    ScrollTerminalToEnd();
    WriteTerminalText(command);
}

void Window1::CommandMacroButton_Action(::CommandMacroButton* member) { ProcessCommandMacro(member->index()); }

void Window1::setCommandMacroCaption(int index, const QString& caption) { CommandMacroButton(index)->setText(caption); }

void Window1::EditMacrosButton_Action() { SecondaryWindows::showMacroEditor(); }

void Window1::ClearTextButton_Action() { TesterTermField()->clear(); }

// The tuner's output, read only on the "Command Tester" page. While another part of the program
// holds the line for an exchange, the input is left to that exchange.
void Window1::Serial1_DataAvailable()
{
    if (Globals::m_TabPanel != Window1Pages::Tester || mStartup || mEditingMacros || !ExchangeLock::line().isFree())
        return;
    ShowTerminalInput(Serial1().ReadAll());
}

void Window1::ShowTerminalInput(const QByteArray& input)
{
    // The boot loader answers in single characters, no reply of the tuner's language, and nothing
    // else talks to it meanwhile: what it sends is shown as it comes.
    const QByteArray replies = Globals::FirmwareStatusIs("BootLoader")
                                   ? input
                                   : m_terminalReplies.take(input, SerialEngine::LineRecord::of(Serial1()));
    if (replies.isEmpty())
        return;
    QTextEdit* term = TesterTermField();
    const QString text = escapedText(replies);
    QTextCharFormat received;
    received.setForeground(QColor(Qt::black));
    QTextCursor end(term->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text, received);
    // The next echo follows the reply.
    term->setTextCursor(end);
    ScrollTerminalToEnd();
}

void Window1::Serial1_LineLost(const QString& reason)
{
    Globals::SetStatusText(QStringLiteral("Serial port ") + Serial1().port() + QStringLiteral(" failed: ") + reason
                           + QStringLiteral(". It is opened again for the next exchange with the WQP640."));
}
