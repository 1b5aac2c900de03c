// Binds each handled event of a designed control or non-visual object to the window's handler
// named after the control and the event.

#include "mainwindow/UpDownArrows.h"
#include "mainwindow/Window1.h"
#include "platform/CoopThread.h"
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

using Binder = void (*)(Window1* w, QObject* control, ControlEvents* events,
                        QVector<std::function<void()>>& opens, QVector<std::function<void()>>& closes);

// Action of a push button: a click.
template <void (Window1::*Handler)()>
void onClick(Window1* w, QObject* c)
{
    QObject::connect(static_cast<QAbstractButton*>(c), &QAbstractButton::clicked, w, [w] { (w->*Handler)(); });
}

// Action of a check box: every change of its value.
template <void (Window1::*Handler)()>
void onToggle(Window1* w, QObject* c)
{
    QObject::connect(static_cast<QAbstractButton*>(c), &QAbstractButton::toggled, w, [w] { (w->*Handler)(); });
}

// Action of a radio button: it has been selected.
template <void (Window1::*Handler)()>
void onSelect(Window1* w, QObject* c)
{
    QObject::connect(static_cast<QAbstractButton*>(c), &QAbstractButton::toggled, w, [w](bool on) {
        if (on)
            (w->*Handler)();
    });
}

template <void (Window1::*Handler)()>
void onTimer(Window1* w, QObject* c)
{
    QObject::connect(static_cast<QTimer*>(c), &QTimer::timeout, w, [w] { (w->*Handler)(); });
}

// A handler that talks to the tuner runs when the serial line is free: at once, normally; after
// the exchange under way when the event comes inside that exchange's wait. Events of the same
// control meanwhile count once, and the handler reads the controls as they are when it runs.
template <void (Window1::*Handler)()>
void whenLineFree(Window1* w, QObject* c)
{
    ExchangeLock::line().whenFree(w, c->objectName(), [w] { (w->*Handler)(); });
}

template <void (Window1::*Handler)()>
void onClickWhenLineFree(Window1* w, QObject* c)
{
    QObject::connect(static_cast<QAbstractButton*>(c), &QAbstractButton::clicked, w, [w, c] { whenLineFree<Handler>(w, c); });
}

template <void (Window1::*Handler)()>
void onTimerWhenLineFree(Window1* w, QObject* c)
{
    QObject::connect(static_cast<QTimer*>(c), &QTimer::timeout, w, [w, c] { whenLineFree<Handler>(w, c); });
}

template <void (Window1::*Handler)()>
std::function<void()> call(Window1* w)
{
    return [w] { (w->*Handler)(); };
}

template <bool (Window1::*Handler)(const QString&)>
ControlEvents::KeyHandler key(Window1* w)
{
    return [w](const QString& k) { return (w->*Handler)(k); };
}

template <bool (Window1::*Handler)(int, int)>
ControlEvents::MouseHandler mouse(Window1* w)
{
    return [w](int x, int y) { return (w->*Handler)(x, y); };
}

QWidget* widget(QObject* c) { return static_cast<QWidget*>(c); }

#define BINDER [](Window1* w, [[maybe_unused]] QObject* c, [[maybe_unused]] ControlEvents* ev, \
                  [[maybe_unused]] QVector<std::function<void()>>& opens,                      \
                  [[maybe_unused]] QVector<std::function<void()>>& closes)

// One entry per control that hands events to the window, in the order the events are bound.
const QHash<QString, Binder>& binders()
{
    static const QHash<QString, Binder> table = {
        {QStringLiteral("DisplayStatus"), BINDER { opens.append(call<&Window1::DisplayStatus_Open>(w)); }},
        {QStringLiteral("TabPanel1"), BINDER {
             QObject::connect(static_cast<QTabWidget*>(c), &QTabWidget::currentChanged, w, [w] { w->TabPanel1_Change(); }); }},
        {QStringLiteral("SerialPortMenu"), BINDER {
             opens.append(call<&Window1::SerialPortMenu_Open>(w));
             // A change of the row, by the user or from code, is a change; so is the user's choice
             // of the row already selected (the menu reports no change then, only the choice).
             // A choice that changed the row reports the change first and the choice right after
             // it: that choice counts once.
             auto* menu = static_cast<QComboBox*>(c);
             auto changedRow = std::make_shared<int>(-2);
             QObject::connect(menu, &QComboBox::currentIndexChanged, w, [w, menu, changedRow](int row) {
                 *changedRow = row;
                 QTimer::singleShot(0, menu, [changedRow] { *changedRow = -2; });
                 w->SerialPortMenu_Change();
             });
             QObject::connect(menu, &QComboBox::activated, w, [w, changedRow](int row) {
                 const bool reported = *changedRow == row;
                 *changedRow = -2;
                 if (!reported)
                     w->SerialPortMenu_Change();
             });
             closes.append(call<&Window1::SerialPortMenu_Close>(w)); }},
        {QStringLiteral("PortCheck"), BINDER {
             onToggle<&Window1::PortCheck_Action>(w, c);
             opens.append(call<&Window1::PortCheck_Open>(w)); }},
        {QStringLiteral("PortField"), BINDER {
             opens.append(call<&Window1::PortField_Open>(w));
             QObject::connect(static_cast<QLineEdit*>(c), &QLineEdit::textChanged, w, [w] { w->PortField_TextChange(); });
             ev->onLostFocus(widget(c), call<&Window1::PortField_LostFocus>(w)); }},
        {QStringLiteral("DefaultButton"), BINDER { onClick<&Window1::DefaultButton_Action>(w, c); }},
        {QStringLiteral("BrowseButton"), BINDER { onClick<&Window1::BrowseButton_Action>(w, c); }},
        {QStringLiteral("FolderPath"), BINDER {
             ev->onKeyDown(widget(c), key<&Window1::FolderPath_KeyDown>(w), /*takesTab=*/true); }},
        {QStringLiteral("GetRevButton"), BINDER { onClick<&Window1::GetRevButton_Action>(w, c); }},
        {QStringLiteral("CopyNewFilesButton"), BINDER { onClick<&Window1::CopyNewFilesButton_Action>(w, c); }},
        {QStringLiteral("SendWQP640Button"), BINDER { onClick<&Window1::SendWQP640Button_Action>(w, c); }},
        {QStringLiteral("StatusField"), BINDER {
             auto* area = static_cast<QTextEdit*>(c);
             ev->onMouseDown(area->viewport(), mouse<&Window1::StatusField_MouseDown>(w));
             opens.append(call<&Window1::StatusField_Open>(w));
             ev->onKeyDown(area, key<&Window1::StatusField_KeyDown>(w), /*takesTab=*/true); }},
        {QStringLiteral("StaticText19"), BINDER { opens.append(call<&Window1::StaticText19_Open>(w)); }},
        {QStringLiteral("TesterTermField"), BINDER {
             auto* area = static_cast<QTextEdit*>(c);
             ev->onMouseDown(area->viewport(), mouse<&Window1::TesterTermField_MouseDown>(w));
             ev->onKeyDown(area, key<&Window1::TesterTermField_KeyDown>(w)); }},
        {QStringLiteral("TesterField"), BINDER {
             ev->onKeyDown(widget(c), key<&Window1::TesterField_KeyDown>(w));
             opens.append(call<&Window1::TesterField_Open>(w)); }},
        {QStringLiteral("RefreshPortButton"), BINDER { onClick<&Window1::RefreshPortButton_Action>(w, c); }},
        {QStringLiteral("TestCommunicationsButton"), BINDER { onClickWhenLineFree<&Window1::TestCommunicationsButton_Action>(w, c); }},
        {QStringLiteral("SaveConfigButton"), BINDER { onClickWhenLineFree<&Window1::SaveConfigButton_Action>(w, c); }},
        {QStringLiteral("RestoreConfigButton"), BINDER { onClickWhenLineFree<&Window1::RestoreConfigButton_Action>(w, c); }},
        {QStringLiteral("EditMacrosButton"), BINDER { onClick<&Window1::EditMacrosButton_Action>(w, c); }},
        {QStringLiteral("ClearTextButton"), BINDER { onClick<&Window1::ClearTextButton_Action>(w, c); }},
        {QStringLiteral("DisplayFaultTableButton"), BINDER { onClickWhenLineFree<&Window1::DisplayFaultTableButton_Action>(w, c); }},
        {QStringLiteral("ResetButton"), BINDER { onClickWhenLineFree<&Window1::ResetButton_Action>(w, c); }},
        {QStringLiteral("CommandMacroButton"), BINDER {
             auto* member = static_cast<::CommandMacroButton*>(c);
             QObject::connect(member, &QAbstractButton::clicked, w, [w, member] { w->CommandMacroButton_Action(member); }); }},
        {QStringLiteral("RBModeAuto"), BINDER { onSelect<&Window1::RBModeAuto_Action>(w, c); }},
        {QStringLiteral("RBModeMan"), BINDER { onSelect<&Window1::RBModeMan_Action>(w, c); }},
        {QStringLiteral("RBModeBypass"), BINDER { onSelect<&Window1::RBModeBypass_Action>(w, c); }},
        {QStringLiteral("RBAntenna1"), BINDER { onSelect<&Window1::RBAntenna1_Action>(w, c); }},
        {QStringLiteral("RBAntenna2"), BINDER { onSelect<&Window1::RBAntenna2_Action>(w, c); }},
        {QStringLiteral("RBAntenna3"), BINDER { onSelect<&Window1::RBAntenna3_Action>(w, c); }},
        {QStringLiteral("CBOthersSide"), BINDER { onToggle<&Window1::CBOthersSide_Action>(w, c); }},
        {QStringLiteral("CBOthersBypassed"), BINDER { onToggle<&Window1::CBOthersBypassed_Action>(w, c); }},
        {QStringLiteral("CBOthersAtt"), BINDER { onToggle<&Window1::CBOthersAtt_Action>(w, c); }},
        {QStringLiteral("CBOthersAmp"), BINDER { onToggle<&Window1::CBOthersAmp_Action>(w, c); }},
        {QStringLiteral("PBTune"), BINDER { onClick<&Window1::PBTune_Action>(w, c); }},
        {QStringLiteral("PBMemorize"), BINDER { onClick<&Window1::PBMemorize_Action>(w, c); }},
        {QStringLiteral("TFCapacitance"), BINDER {
             ev->onLostFocus(widget(c), call<&Window1::TFCapacitance_LostFocus>(w));
             ev->onGotFocus(widget(c), call<&Window1::TFCapacitance_GotFocus>(w));
             ev->onKeyDown(widget(c), key<&Window1::TFCapacitance_KeyDown>(w)); }},
        {QStringLiteral("UDCapacitance"), BINDER {
             QObject::connect(static_cast<UpDownArrows*>(c), &UpDownArrows::Up, w, [w] { w->UDCapacitance_Up(); });
             QObject::connect(static_cast<UpDownArrows*>(c), &UpDownArrows::Down, w, [w] { w->UDCapacitance_Down(); }); }},
        {QStringLiteral("CBCapacitor"), BINDER {
             auto* member = static_cast<::CBCapacitor*>(c);
             QObject::connect(member, &QAbstractButton::toggled, w, [w, member] { w->CBCapacitor_Action(member); }); }},
        {QStringLiteral("TFInductance"), BINDER {
             ev->onKeyDown(widget(c), key<&Window1::TFInductance_KeyDown>(w));
             ev->onLostFocus(widget(c), call<&Window1::TFInductance_LostFocus>(w));
             ev->onGotFocus(widget(c), call<&Window1::TFInductance_GotFocus>(w)); }},
        {QStringLiteral("UDInductance"), BINDER {
             QObject::connect(static_cast<UpDownArrows*>(c), &UpDownArrows::Down, w, [w] { w->UDInductance_Down(); });
             QObject::connect(static_cast<UpDownArrows*>(c), &UpDownArrows::Up, w, [w] { w->UDInductance_Up(); }); }},
        {QStringLiteral("CBInductor"), BINDER {
             auto* member = static_cast<::CBInductor*>(c);
             QObject::connect(member, &QAbstractButton::toggled, w, [w, member] { w->CBInductor_Action(member); }); }},
        {QStringLiteral("PerBandConfigButton"), BINDER { onClickWhenLineFree<&Window1::PerBandConfigButton_Action>(w, c); }},
        // The Power box acts on the user's click only: the display writing it sends nothing.
        {QStringLiteral("cbPower"), BINDER { onClick<&Window1::cbPower_Action>(w, c); }},
        {QStringLiteral("EraseMemoriesButton"), BINDER { onClickWhenLineFree<&Window1::EraseMemoriesButton_Action>(w, c); }},
        {QStringLiteral("WQP640VersionsTimer"), BINDER { onTimerWhenLineFree<&Window1::WQP640VersionsTimer_Action>(w, c); }},
        {QStringLiteral("FTPTimer"), BINDER { onTimerWhenLineFree<&Window1::FTPTimer_Action>(w, c); }},
        {QStringLiteral("SendAllTimer"), BINDER { onTimerWhenLineFree<&Window1::SendAllTimer_Action>(w, c); }},
        {QStringLiteral("Serial1"), BINDER {
             auto* port = static_cast<SerialPort*>(c);
             QObject::connect(port, &SerialPort::DataAvailable, w, [w] { w->Serial1_DataAvailable(); });
             // Logged from the event loop, not from inside the failed write.
             QObject::connect(port, &SerialPort::LineLost, w, [w](const QString& reason) { w->Serial1_LineLost(reason); },
                              Qt::QueuedConnection); }},
        {QStringLiteral("OperatePollTimer"), BINDER { onTimer<&Window1::OperatePollTimer_Action>(w, c); }},
        {QStringLiteral("OperatePollThread"), BINDER {
             static_cast<CoopThread*>(c)->setRunFunction([w] { w->OperatePollThread_Run(); }); }},
    };
    return table;
}

#undef BINDER

} // namespace

void Window1::bindEvents(const QString& name, QObject* control)
{
    if (Binder bind = binders().value(name))
        bind(this, control, m_events, m_openHandlers, m_closeHandlers);
}
