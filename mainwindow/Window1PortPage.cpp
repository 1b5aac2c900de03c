// The "Port" page's handlers: the serial port and the identification of the tuner on it.

#include "link/Globals.h"
#include "link/RadioState.h"
#include "mainwindow/Window1.h"
#include "platform/ExchangeLock.h"
#include "platform/SerialPort.h"
#include "platformui/Dialogs.h"
#include "shell/App.h"
#include "windows/MyMsgBoxWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace {

// Identification attempts after the first that fails, 500 ms apart.
constexpr qint64 kTestCommunicationsRetries = 1;   // the user is waiting for the answer box
constexpr qint64 kVersionCheckRetries = 2;

// Line speed without leading zeros; nothing for 0.
QString speedText()
{
    const qint64 bps = qint64(Globals::m_dwBaudRate);
    return bps == 0 ? QString() : QString::number(bps);
}

QString serialText() { return QString::number(Globals::m_SerialNumber).rightJustified(5, QLatin1Char('0')); }

// The port changes between exchanges, never under one; of changes asked for meanwhile the last
// one is made.
void changePort(Window1* window, std::function<void()> change)
{
    ExchangeLock::line().whenFree(window, QStringLiteral("Serial1"), std::move(change));
}

}   // namespace

// ---- "Port" page ----------------------------------------------------------------------------------

bool Window1::OpenSerial1(const QString& port)
{
    Serial1().Close();
    Serial1().setPort(port);
    if (!Serial1().Open())
        return false;
    // The request-to-send line stays off (the port object does not keep it across an open).
    Serial1().setRTS(false);
    return true;
}

void Window1::ReopenSerial1(const QString& port, const QString& name)
{
    if (!OpenSerial1(port))
        Platform::MsgBox(QStringLiteral("Unable to open serial port ") + name);
}

void Window1::SerialPortMenu_Open() { }

void Window1::SerialPortMenu_Change()
{
    if (mStartup)
        return;
    const int row = SerialPortMenu()->currentIndex();
    changePort(this, [this, row] {
        m_Port = row;
        if (row < 0)
            return;
        // The system's port of that index; a row whose port has gone since the list was built
        // keeps the port it was listed with.
        const QList<SerialPortInfo> ports = SerialPort::systemPorts();
        const SerialPortInfo port = row < ports.size() ? ports[row]
                                                       : SerialPortInfo{SerialPortMenu()->itemText(row),
                                                                        SerialPortMenu()->itemData(row).toString()};
        m_PortName = port.name;
        ReopenSerial1(port.systemLocation.isEmpty() ? port.name : port.systemLocation, port.name);
    });
}

void Window1::SerialPortMenu_Close() { m_Port = SerialPortMenu()->currentIndex(); }

void Window1::RefreshPortButton_Action()
{
    mStartup = true;
    SerialPortMenu()->clear();
    // The system's ports are counted anew before every row.
    for (int i = 0;; ++i) {
        const QList<SerialPortInfo> ports = SerialPort::systemPorts();
        if (i > int(ports.size()) - 1)
            break;
        SerialPortMenu()->addItem(ports[i].name, ports[i].systemLocation);
    }
    // The kept index, not looked up again by name; one beyond the list selects no row.
    SerialPortMenu()->setCurrentIndex(m_Port < SerialPortMenu()->count() ? int(m_Port) : -1);
    mStartup = false;
}

// The hidden manual port: a device named in PortField, used while PortCheck is ticked.
// Returns false when the box is ticked but no device is named (nothing changes then).
bool Window1::ApplyManualPort()
{
    if (PortCheck()->isChecked() && !mStartup) {
        const QString name = PortField()->text();
        if (name.isEmpty())
            return false;
        changePort(this, [this, name] { ReopenSerial1(name, name); });
    } else {
        changePort(this, [this] { Serial1().Close(); });
    }
    return true;
}

void Window1::PortCheck_Action() { ApplyManualPort(); }

void Window1::PortCheck_Open() { }

void Window1::PortField_Open() { }

void Window1::PortField_TextChange() { bPortFieldChange = true; }

void Window1::PortField_LostFocus()
{
    if (!bPortFieldChange || !ApplyManualPort())
        return;
    bPortFieldChange = false;
}

// ---- Identification -----------------------------------------------------------------------------

// Every identification, also one the link makes on its own (at another speed, after a
// firmware load), shows what it found in the title.
void Window1::LinkIdentified(bool identified)
{
    if (identified)
        setWindowTitle(QStringLiteral("Quorvane WQP640 Utility v") + App::ShortVersion() + QStringLiteral(" - S/N ")
                       + serialText() + QStringLiteral(" on ") + SerialPortMenu()->currentText().toUpper()
                       + QStringLiteral(" at ") + speedText() + QStringLiteral(" bps"));
    else
        setWindowTitle(PlainTitle());
}

void Window1::ShowIdentification(bool identified)
{
    LinkIdentified(identified);
    if (identified) {
        MCUinstalledText()->setText(Globals::m_strMcuVersion);
        UIElementsEnable(true);
    } else {
        MCUinstalledText()->setText(QStringLiteral("--"));
        UIElementsEnable(false);
        SendWQP640Button()->setEnabled(Globals::FirmwareStatusIs("BootLoader"));
    }
    HoldFirmwareActions();
}

void Window1::TestCommunicationsButton_Action()
{
    const bool identified = RadioState::Refresh(kTestCommunicationsRetries);
    if (Globals::FirmwareStatusIs("Main")) {
        MyMsgBox(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion + QStringLiteral(". \nRS-232 speed ")
                 + speedText() + QStringLiteral(" bps."));
        Globals::SetStatusText(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion
                               + QStringLiteral(". RS-232 speed ") + speedText() + QStringLiteral(" bps."));
    } else if (Globals::FirmwareStatusIs("BootLoader")) {
        const QString text =
            QStringLiteral("WQP640 waiting for firmware load. RS-232 speed ") + speedText() + QStringLiteral(" bps.");
        MyMsgBox(text);
        Globals::SetStatusText(text);
    } else {
        MyMsgBox(QStringLiteral("WQP640 is not responding."));
    }
    ShowIdentification(identified);
}

bool Window1::CheckWQP640Versions()
{
    const bool identified = RadioState::Refresh(kVersionCheckRetries);
    if (Globals::FirmwareStatusIs("Main"))
        Globals::SetStatusText(QStringLiteral("WQP640 version ") + Globals::m_strMcuVersion
                               + QStringLiteral(". RS-232 speed ") + speedText() + QStringLiteral(" bps."));
    else if (Globals::FirmwareStatusIs("BootLoader"))
        Globals::SetStatusText(QStringLiteral("WQP640 waiting for firmware load."));
    else
        Globals::SetStatusText(QStringLiteral("WQP640 is not responding."));
    ShowIdentification(identified);
    GetRevButton()->setEnabled(true);
    HoldFirmwareActions();
    return identified;
}

void Window1::UIElementsEnable(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             SaveConfigButton(), RestoreConfigButton(), DisplayFaultTableButton(), PerBandConfigButton(), ModeGroup(),
             AntennaGroup(), OthersGroup(), CapacitanceGroup(), InductanceGroup(), LastObservedGroup(), PBTune(),
             FaultLabel(), EraseMemoriesButton(), ResetButton(), SendWQP640Button()})
        w->setEnabled(enable);
    HoldFirmwareActions();
}

void Window1::MyMsgBox(const QString& message) { MyMsgBoxWin::showMessage(message); }

bool Window1::isWQP640() { return true; }
