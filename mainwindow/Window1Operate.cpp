// The "Operate" page's handlers and its polling: the handlers store the wanted value in Operate
// and set its change flag; the poll thread sends it with its next pass; the poll timer shows the
// results of the last finished pass and starts the next one.

#include "link/Globals.h"
#include "link/Operate.h"
#include "mainwindow/OperateDisplay.h"
#include "mainwindow/Window1.h"
#include "mainwindow/Window1Pages.h"
#include "platform/CoopThread.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/TabPanel.h"
#include "shell/EasyPrefs.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTimer>

#include <cmath>
#include <exception>
#include <limits>

namespace {

bool sameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// A typed relay value: the whole number of the text, 0 when it is none.
qint64 typedValue(const QString& text)
{
    const double value = std::trunc(EasyPrefs::LeadingValue(text));
    if (!(value > -9.2e18 && value < 9.2e18))
        return value > 0 ? std::numeric_limits<qint64>::max() : 0;
    return qint64(value);
}

}   // namespace

bool Window1::MouseButtonDown() { return QGuiApplication::mouseButtons() != Qt::NoButton; }

void Window1::SelectTab(int index)
{
    TabPanel* panel = TabPanel1();
    if (panel->currentIndex() == index)
        TabPanel1_Change();
    else
        panel->setCurrentIndex(index);
}

void Window1::RestartPolling()
{
    SelectTab(Window1Pages::Firmware);
    SelectTab(Window1Pages::Operate);
}

// ---- Tab change and polling -------------------------------------------------------------------

void Window1::TabPanel1_Change()
{
    const bool main = Globals::FirmwareStatusIs("Main");
    const int page = TabPanel1()->currentIndex();

    OperatePollTimer()->stop();
    OperatePollThread()->Kill();

    if (Globals::m_TabPanel == Window1Pages::Operate && page == Window1Pages::Tester) {
        // Late replies meant for the poll pass must not show in the terminal.
        ExchangeLock::line().whenFree(this, QStringLiteral("TesterFlush"), [this] {
            ExchangeGuard line;
            Serial1().Flush();
            Platform::SleepCurrentThread(100);
            Serial1().ReadAll();
        });
    }
    Globals::m_TabPanel = page;
    if (page != Window1Pages::Tester)
        m_terminalReplies.forget();   // the terminal no longer watches the line

    switch (page) {
    case Window1Pages::Tester:
        for (int i = 0; i < 16; ++i)
            CommandMacroButton(i)->setEnabled(main);
        if (main)
            TesterField()->setFocus(Qt::OtherFocusReason);
        break;
    case Window1Pages::Firmware: StatusField()->setFocus(Qt::OtherFocusReason); break;
    case Window1Pages::Operate:
        if (main) {
            OperatePollThread()->Run();
            OperatePollTimer()->setSingleShot(false);
            OperatePollTimer()->start();
        }
        break;
    default: break;
    }
}

void Window1::OperatePollTimer_Action()
{
    if (Globals::m_TabPanel != Window1Pages::Operate) {
        OperatePollTimer()->stop();
        return;
    }
    if (!OperatePollThread()->isRunning()) {
        Operate::updateControls();
        OperatePollThread()->Run();
    }
}

void Window1::OperatePollThread_Run()
{
    try {
        using Step = bool (*)();
        static constexpr Step pass[] = {
            Operate::queryMode,        Operate::queryAntenna,   Operate::querySide,     Operate::queryAttenuator,
            Operate::queryAmpInterupt, Operate::queryBand,      Operate::queryBypass,   Operate::queryFault,
            Operate::queryTuneState,   Operate::queryCapacitor, Operate::queryInductor, Operate::queryFrequency,
            Operate::queryVfwd,        Operate::queryVrfl,      Operate::queryVswr,     Operate::queryVswrBypass,
            Operate::queryPowerStatus, Operate::memorize,       Operate::setTune,
        };
        for (Step step : pass) {
            if (!step())
                return;
        }
    } catch (const CoopThreadKilled&) {
        throw;   // a kill unwinds the thread
    } catch (const std::exception&) {
        // The pass ends; the next tick starts a new one.
    }
}

// ---- Mode, antenna and "Others" ---------------------------------------------------------------

namespace {

void wantMode(QRadioButton* button, const char* mode)
{
    if (button->isChecked() && !sameText(Operate::m_currentMode, mode)) {
        Operate::m_currentMode = QString::fromLatin1(mode);
        Operate::m_ModeChanged = true;
    }
}

void wantAntenna(QRadioButton* button, qint64 antenna)
{
    if (button->isChecked() && Operate::m_currentAntenna != antenna) {
        Operate::m_currentAntenna = antenna;
        Operate::m_AntennaChanged = true;
    }
}

void wantText(QCheckBox* box, const char* ticked, const char* cleared, QString& value, bool& changed)
{
    const QString wanted = QString::fromLatin1(box->isChecked() ? ticked : cleared);
    if (wanted.compare(value, Qt::CaseInsensitive) != 0) {
        value = wanted;
        changed = true;
    }
}

void wantOnOff(QCheckBox* box, qint64& value, bool& changed)
{
    const qint64 wanted = box->isChecked() ? 1 : 0;
    if (value != wanted) {
        value = wanted;
        changed = true;
    }
}

}   // namespace

void Window1::RBModeAuto_Action() { wantMode(RBModeAuto(), "A"); }
void Window1::RBModeMan_Action() { wantMode(RBModeMan(), "M"); }
void Window1::RBModeBypass_Action() { wantMode(RBModeBypass(), "B"); }
void Window1::RBAntenna1_Action() { wantAntenna(RBAntenna1(), 1); }
void Window1::RBAntenna2_Action() { wantAntenna(RBAntenna2(), 2); }
void Window1::RBAntenna3_Action() { wantAntenna(RBAntenna3(), 3); }

void Window1::CBOthersSide_Action()
{
    wantText(CBOthersSide(), "A", "T", Operate::m_currentSide, Operate::m_SideChanged);
}

void Window1::CBOthersBypassed_Action()
{
    wantText(CBOthersBypassed(), "B", "N", Operate::m_currentBypass, Operate::m_BypassChanged);
}

void Window1::CBOthersAtt_Action()
{
    wantOnOff(CBOthersAtt(), Operate::m_currentAttenuator, Operate::m_AttenuatorChanged);
}

void Window1::CBOthersAmp_Action() { wantOnOff(CBOthersAmp(), Operate::m_currentAmpI, Operate::m_AmpIChanged); }

void Window1::PBTune_Action() { Operate::m_SetTuneChanged = true; }

void Window1::PBMemorize_Action() { Operate::m_MemorizeChanged = true; }

// ---- Relays -------------------------------------------------------------------------------------

namespace {

// One step of an arrow through the relay patterns in numeric order, while the mouse is down
// and no change of that pattern is pending.
void stepRelays(int step, quint8& pattern, bool& changed, const QList<qint64>& table, QLineEdit* field)
{
    if (!Window1::MouseButtonDown() || Operate::m_updatingControls || changed)
        return;
    const int next = int(pattern) + step;
    if (next < 0 || next > 255)
        return;
    pattern = quint8(next);
    changed = true;
    field->setText(Operate::relayTotalText(pattern, table));
}

template <typename Box>
quint8 patternOfBoxes(Box* (Window1::*box)(int) const, const Window1* w)
{
    quint8 pattern = 0;
    for (int i = 0; i < 8; ++i) {
        if ((w->*box)(i)->isChecked())
            pattern |= quint8(1u << (7 - i));
    }
    return pattern;
}

void commitTyped(QLineEdit* field, quint8& pattern, bool& changed, const QList<qint64>& table)
{
    const quint8 wanted = Operate::relayPatternFor(typedValue(field->text()), table);
    if (wanted != pattern) {
        pattern = wanted;
        changed = true;
    }
}

}   // namespace

void Window1::UDCapacitance_Up()
{
    stepRelays(+1, Operate::m_currentCapacitor, Operate::m_CapacitorChanged, Operate::s_rgwCapacitors, TFCapacitance());
    RestartPolling();
}

void Window1::UDCapacitance_Down()
{
    stepRelays(-1, Operate::m_currentCapacitor, Operate::m_CapacitorChanged, Operate::s_rgwCapacitors, TFCapacitance());
    RestartPolling();
}

void Window1::UDInductance_Up()
{
    stepRelays(+1, Operate::m_currentInductor, Operate::m_InductorChanged, Operate::s_rgwInductors, TFInductance());
    RestartPolling();
}

void Window1::UDInductance_Down()
{
    stepRelays(-1, Operate::m_currentInductor, Operate::m_InductorChanged, Operate::s_rgwInductors, TFInductance());
    RestartPolling();
}

void Window1::CBCapacitor_Action(::CBCapacitor* member)
{
    Q_UNUSED(member);   // the whole row makes the pattern
    if (Operate::m_updatingControls)
        return;
    Operate::m_currentCapacitor = patternOfBoxes(&Window1::CBCapacitor, this);
    Operate::m_CapacitorChanged = true;
    TFCapacitance()->setText(Operate::relayTotalText(Operate::m_currentCapacitor, Operate::s_rgwCapacitors));
    if (!mStartup)
        RestartPolling();
}

void Window1::CBInductor_Action(::CBInductor* member)
{
    Q_UNUSED(member);
    if (Operate::m_updatingControls)
        return;
    Operate::m_currentInductor = patternOfBoxes(&Window1::CBInductor, this);
    Operate::m_InductorChanged = true;
    TFInductance()->setText(Operate::relayTotalText(Operate::m_currentInductor, Operate::s_rgwInductors));
    if (!mStartup)
        RestartPolling();
}

void Window1::TFCapacitance_GotFocus() { m_fEditCapacitorHasFocus = true; }

void Window1::TFCapacitance_LostFocus()
{
    commitTyped(TFCapacitance(), Operate::m_currentCapacitor, Operate::m_CapacitorChanged, Operate::s_rgwCapacitors);
    m_fEditCapacitorHasFocus = false;
}

// Return or Enter in a relay field moves the focus to the tab panel; leaving the field commits
// the value. Other keys are typed as usual.
static bool commitKey(Window1* w, const QString& key)
{
    const ushort code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (code == 13 || code == 3) {
        w->TabPanel1()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool Window1::TFCapacitance_KeyDown(const QString& key) { return commitKey(this, key); }

void Window1::TFInductance_GotFocus() { m_fEditInductorHasFocus = true; }

void Window1::TFInductance_LostFocus()
{
    commitTyped(TFInductance(), Operate::m_currentInductor, Operate::m_InductorChanged, Operate::s_rgwInductors);
    m_fEditInductorHasFocus = false;
}

bool Window1::TFInductance_KeyDown(const QString& key) { return commitKey(this, key); }

// ---- Power --------------------------------------------------------------------------------------

namespace {

// The user's changes that the poll pass sends, with the flag that says one waits, in the
// pass's order.
struct PollChange {
    bool* waiting;
    bool (*send)();
};
const PollChange kPollChanges[] = {
    {&Operate::m_ModeChanged, Operate::queryMode},           {&Operate::m_AntennaChanged, Operate::queryAntenna},
    {&Operate::m_SideChanged, Operate::querySide},           {&Operate::m_AttenuatorChanged, Operate::queryAttenuator},
    {&Operate::m_AmpIChanged, Operate::queryAmpInterupt},    {&Operate::m_BypassChanged, Operate::queryBypass},
    {&Operate::m_CapacitorChanged, Operate::queryCapacitor}, {&Operate::m_InductorChanged, Operate::queryInductor},
    {&Operate::m_MemorizeChanged, Operate::memorize},        {&Operate::m_SetTuneChanged, Operate::setTune},
};

}   // namespace

// Bound to the user's click only: the display writing the box sends nothing. The wanted state
// is stored at once; the query goes out when the line is free and sends the state wanted then,
// so of clicks made while an exchange waits the last one wins. Changes the user made before
// this click and the poll pass has not sent yet go out first, so that the tuner gets them in
// the order they were made.
void Window1::cbPower_Action()
{
    Operate::m_currentPowerStatus = cbPower()->isChecked() ? 1 : 0;
    Operate::m_PowerStatusChanged = true;
    QList<const PollChange*> earlier;
    for (const PollChange& change : kPollChanges) {
        if (*change.waiting)
            earlier << &change;
    }
    ExchangeLock::line().whenFree(this, QStringLiteral("cbPower"), [earlier] {
        for (const PollChange* change : earlier) {
            if (*change->waiting && !change->send())
                return;   // the tuner does not answer: the poll pass tries again
        }
        Operate::queryPowerStatus();
    });
}
