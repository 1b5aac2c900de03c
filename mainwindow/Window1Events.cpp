// Binds each handled event of a designed control or non-visual object to the window's handler
// named after the control and the event.

#include "mainwindow/UpDownArrows.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Layout.h"
#include "platform/CoopThread.h"
#include "platform/ErrorReport.h"
#include "platform/ExchangeLock.h"
#include "platform/SerialPort.h"
#include "platformui/ControlEvents.h"
#include "platformui/TabPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

using Action = void (Window1::*)();
using KeyAction = bool (Window1::*)(const QString&);
using MouseAction = bool (Window1::*)(int, int);

// Every handler below is one Qt calls, so it ends its own unwinding (Platform::guardedSlot).

// Action of a push button: a click.
void onClick(Window1* w, QAbstractButton* button, Action action)
{
    QObject::connect(button, &QAbstractButton::clicked, w, Platform::guardedSlot([w, action] { (w->*action)(); }));
}

// Action of a check box: every change of its value.
void onToggle(Window1* w, QAbstractButton* box, Action action)
{
    QObject::connect(box, &QAbstractButton::toggled, w, Platform::guardedSlot([w, action] { (w->*action)(); }));
}

// Action of a radio button: it has been selected.
void onSelect(Window1* w, QAbstractButton* radio, Action action)
{
    QObject::connect(radio, &QAbstractButton::toggled, w, Platform::guardedSlot<bool>([w, action](bool on) {
                         if (on)
                             (w->*action)();
                     }));
}

void onTimer(Window1* w, QTimer* timer, Action action)
{
    QObject::connect(timer, &QTimer::timeout, w, Platform::guardedSlot([w, action] { (w->*action)(); }));
}

// A handler that talks to the tuner runs when the serial line is free: at once, normally; after
// the exchange under way when the event comes inside that exchange's wait. Events of the same
// control meanwhile count once, and the handler reads the controls as they are when it runs.
void whenLineFree(Window1* w, const QObject* source, Action action)
{
    ExchangeLock::line().whenFree(w, source->objectName(), [w, action] { (w->*action)(); });
}

void onClickWhenLineFree(Window1* w, QAbstractButton* button, Action action)
{
    QObject::connect(button, &QAbstractButton::clicked, w,
                     Platform::guardedSlot([w, button, action] { whenLineFree(w, button, action); }));
}

void onTimerWhenLineFree(Window1* w, QTimer* timer, Action action)
{
    QObject::connect(timer, &QTimer::timeout, w,
                     Platform::guardedSlot([w, timer, action] { whenLineFree(w, timer, action); }));
}

std::function<void()> call(Window1* w, Action action)
{
    return [w, action] { (w->*action)(); };
}

ControlEvents::KeyHandler key(Window1* w, KeyAction action)
{
    return [w, action](const QString& k) { return (w->*action)(k); };
}

ControlEvents::MouseHandler mouse(Window1* w, MouseAction action)
{
    return [w, action](int x, int y) { return (w->*action)(x, y); };
}

}   // namespace

// In layout order; the open handlers run in the order they are listed here.
void Window1::bindEvents()
{
    ControlEvents* ev = m_events;
    auto& opens = m_openHandlers;

    opens.append(call(this, &Window1::DisplayStatus_Open));
    connect(TabPanel1(), &QTabWidget::currentChanged, this, Platform::guardedSlot([this] { TabPanel1_Change(); }));

    opens.append(call(this, &Window1::SerialPortMenu_Open));
    {
        // A change of the row, by the user or from code, is a change; so is the user's choice
        // of the row already selected (the menu reports no change then, only the choice).
        // A choice that changed the row reports the change first and the choice right after
        // it: that choice counts once.
        QComboBox* menu = SerialPortMenu();
        auto changedRow = std::make_shared<int>(-2);
        connect(menu, &QComboBox::currentIndexChanged, this,
                Platform::guardedSlot<int>([this, menu, changedRow](int row) {
                    *changedRow = row;
                    QTimer::singleShot(0, menu, [changedRow] { *changedRow = -2; });
                    SerialPortMenu_Change();
                }));
        connect(menu, &QComboBox::activated, this, Platform::guardedSlot<int>([this, changedRow](int row) {
                    const bool reported = *changedRow == row;
                    *changedRow = -2;
                    if (!reported)
                        SerialPortMenu_Change();
                }));
    }
    m_closeHandlers.append(call(this, &Window1::SerialPortMenu_Close));

    onToggle(this, PortCheck(), &Window1::PortCheck_Action);
    opens.append(call(this, &Window1::PortCheck_Open));

    opens.append(call(this, &Window1::PortField_Open));
    connect(PortField(), &QLineEdit::textChanged, this, Platform::guardedSlot([this] { PortField_TextChange(); }));
    ev->onLostFocus(PortField(), call(this, &Window1::PortField_LostFocus));

    onClick(this, DefaultButton(), &Window1::DefaultButton_Action);
    onClick(this, BrowseButton(), &Window1::BrowseButton_Action);
    ev->onKeyDown(FolderPath(), key(this, &Window1::FolderPath_KeyDown), /*takesTab=*/true);
    onClick(this, GetRevButton(), &Window1::GetRevButton_Action);
    onClick(this, CopyNewFilesButton(), &Window1::CopyNewFilesButton_Action);
    onClick(this, SendWQP640Button(), &Window1::SendWQP640Button_Action);

    // The only contextual menu of the two text areas is the one their mouse-down handler shows.
    StatusField()->setContextMenuPolicy(Qt::NoContextMenu);
    ev->onMouseDown(StatusField()->viewport(), mouse(this, &Window1::StatusField_MouseDown));
    opens.append(call(this, &Window1::StatusField_Open));
    ev->onKeyDown(StatusField(), key(this, &Window1::StatusField_KeyDown), /*takesTab=*/true);

    opens.append(call(this, &Window1::StaticText19_Open));

    TesterTermField()->setContextMenuPolicy(Qt::NoContextMenu);
    ev->onMouseDown(TesterTermField()->viewport(), mouse(this, &Window1::TesterTermField_MouseDown));
    ev->onKeyDown(TesterTermField(), key(this, &Window1::TesterTermField_KeyDown));

    ev->onKeyDown(TesterField(), key(this, &Window1::TesterField_KeyDown));
    opens.append(call(this, &Window1::TesterField_Open));

    onClick(this, RefreshPortButton(), &Window1::RefreshPortButton_Action);
    onClickWhenLineFree(this, TestCommunicationsButton(), &Window1::TestCommunicationsButton_Action);
    onClickWhenLineFree(this, SaveConfigButton(), &Window1::SaveConfigButton_Action);
    onClickWhenLineFree(this, RestoreConfigButton(), &Window1::RestoreConfigButton_Action);
    onClick(this, EditMacrosButton(), &Window1::EditMacrosButton_Action);
    onClick(this, ClearTextButton(), &Window1::ClearTextButton_Action);
    onClickWhenLineFree(this, DisplayFaultTableButton(), &Window1::DisplayFaultTableButton_Action);
    onClickWhenLineFree(this, ResetButton(), &Window1::ResetButton_Action);
    for (int i = 0; i < Window1Layout::CommandMacroCount; ++i) {
        ::CommandMacroButton* member = CommandMacroButton(i);
        connect(member, &QAbstractButton::clicked, this,
                Platform::guardedSlot([this, member] { CommandMacroButton_Action(member); }));
    }

    onSelect(this, RBModeAuto(), &Window1::RBModeAuto_Action);
    onSelect(this, RBModeMan(), &Window1::RBModeMan_Action);
    onSelect(this, RBModeBypass(), &Window1::RBModeBypass_Action);
    onSelect(this, RBAntenna1(), &Window1::RBAntenna1_Action);
    onSelect(this, RBAntenna2(), &Window1::RBAntenna2_Action);
    onSelect(this, RBAntenna3(), &Window1::RBAntenna3_Action);
    onToggle(this, CBOthersSide(), &Window1::CBOthersSide_Action);
    onToggle(this, CBOthersBypassed(), &Window1::CBOthersBypassed_Action);
    onToggle(this, CBOthersAtt(), &Window1::CBOthersAtt_Action);
    onToggle(this, CBOthersAmp(), &Window1::CBOthersAmp_Action);
    onClick(this, PBTune(), &Window1::PBTune_Action);
    onClick(this, PBMemorize(), &Window1::PBMemorize_Action);

    ev->onLostFocus(TFCapacitance(), call(this, &Window1::TFCapacitance_LostFocus));
    ev->onGotFocus(TFCapacitance(), call(this, &Window1::TFCapacitance_GotFocus));
    ev->onKeyDown(TFCapacitance(), key(this, &Window1::TFCapacitance_KeyDown));
    connect(UDCapacitance(), &UpDownArrows::Up, this, Platform::guardedSlot([this] { UDCapacitance_Up(); }));
    connect(UDCapacitance(), &UpDownArrows::Down, this, Platform::guardedSlot([this] { UDCapacitance_Down(); }));
    for (int i = 0; i < Window1Layout::RelayCount; ++i) {
        ::CBCapacitor* member = CBCapacitor(i);
        connect(member, &QAbstractButton::toggled, this,
                Platform::guardedSlot([this, member] { CBCapacitor_Action(member); }));
    }

    ev->onKeyDown(TFInductance(), key(this, &Window1::TFInductance_KeyDown));
    ev->onLostFocus(TFInductance(), call(this, &Window1::TFInductance_LostFocus));
    ev->onGotFocus(TFInductance(), call(this, &Window1::TFInductance_GotFocus));
    connect(UDInductance(), &UpDownArrows::Down, this, Platform::guardedSlot([this] { UDInductance_Down(); }));
    connect(UDInductance(), &UpDownArrows::Up, this, Platform::guardedSlot([this] { UDInductance_Up(); }));
    for (int i = 0; i < Window1Layout::RelayCount; ++i) {
        ::CBInductor* member = CBInductor(i);
        connect(member, &QAbstractButton::toggled, this,
                Platform::guardedSlot([this, member] { CBInductor_Action(member); }));
    }

    onClickWhenLineFree(this, PerBandConfigButton(), &Window1::PerBandConfigButton_Action);
    // The Power box acts on the user's click only: the display writing it sends nothing.
    onClick(this, cbPower(), &Window1::cbPower_Action);
    onClickWhenLineFree(this, EraseMemoriesButton(), &Window1::EraseMemoriesButton_Action);

    onTimerWhenLineFree(this, WQP640VersionsTimer(), &Window1::WQP640VersionsTimer_Action);
    onTimerWhenLineFree(this, FTPTimer(), &Window1::FTPTimer_Action);
    onTimerWhenLineFree(this, SendAllTimer(), &Window1::SendAllTimer_Action);
    connect(m_serial1, &SerialPort::DataAvailable, this, Platform::guardedSlot([this] { Serial1_DataAvailable(); }));
    // Logged from the event loop, not from inside the failed write.
    connect(m_serial1, &SerialPort::LineLost, this,
            Platform::guardedSlot<const QString&>([this](const QString& reason) { Serial1_LineLost(reason); }),
            Qt::QueuedConnection);
    onTimer(this, OperatePollTimer(), &Window1::OperatePollTimer_Action);
    OperatePollThread()->setRunFunction([this] { OperatePollThread_Run(); });
}
