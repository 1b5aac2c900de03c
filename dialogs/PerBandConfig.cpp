#include "dialogs/PerBandConfig.h"
#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandFields.h"
#include "dialogs/PerBandOptionTabs.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platform/ErrorReport.h"
#include "platform/ExchangeLock.h"
#include "platformui/BusyInput.h"
#include "platformui/ControlLayout.h"
#include "platformui/ControlRows.h"
#include "platformui/Dialogs.h"
#include "platformui/TabPanel.h"
#include "windows/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace PerBand;
using namespace PerBandLayout;

namespace {

const QString kPowerOptimized = QString::number(PowerMaxWatts);   // the power limit the amplifier wants
const QString kOptimize = QStringLiteral("Optimize for HBX850");
const QString kOptimized = QStringLiteral("Now Optimized for HBX850");
constexpr int kPlacementDrop = 50;   // the window opens this far below the main window's top

Window1Api& mainWindow() { return Window1Api::current(); }

}   // namespace

// Work that runs events inside the window (reading, writing, reporting). A window closed
// meanwhile stays in memory, hidden, until the last such work has returned. While the work
// waits on the link's identification (after a tuner that fell silent), "Cancel", Escape and the
// close box still reach the window: the work ends once the identification has returned, which
// itself stops at its next probe.
class PerBandConfigWork {
public:
    explicit PerBandConfigWork(PerBandConfig* dialog) : m_dialog(dialog), m_input(dialog) { ++m_dialog->m_working; }
    ~PerBandConfigWork()
    {
        if (--m_dialog->m_working == 0 && m_dialog->m_closed)
            m_dialog->deleteLater();
    }
    PerBandConfigWork(const PerBandConfigWork&) = delete;
    PerBandConfigWork& operator=(const PerBandConfigWork&) = delete;

private:
    PerBandConfig* m_dialog;
    Platform::InputWhileBusy m_input;
};

PerBandConfig* PerBandConfig::openNew(PerBandConfig* dialog)
{
    try {
        dialog->Event_Open();
    } catch (...) {
        // An opening that did not end (the program quits, say) leaves no half-open window.
        dialog->m_closed = true;
        forgetOpen(dialog);
        dialog->hide();
        dialog->deleteLater();
        throw;
    }
    // Closed while it read the tuner: it goes once the opening has returned.
    return dialog->m_closed ? nullptr : dialog;
}

PerBandConfig::PerBandConfig()
    : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_controls(this, DesignedSize, makePerBandControl)
{
    Layout();
    CreateControls();
}

PerBandConfig::~PerBandConfig() { forgetOpen(this); }

void PerBandConfig::Layout()
{
    setObjectName(QStringLiteral("PerBandConfig"));
    setWindowTitle(QStringLiteral("Edit Configuration"));
    setModal(false);
    setFixedSize(DesignedSize);
}

void PerBandConfig::CreateControls()
{
    m_controls.build(rows());
    m_controls.finish();
    bindEvents();
}

void PerBandConfig::bindEvents()
{
    for (int i = 0; i < SelectorSize; ++i) {
        ::AntennaBandButton* antennaBand = AntennaBandButton(i);
        connect(antennaBand, &QRadioButton::clicked, this,
                [this, antennaBand] { AntennaBandButton_Action(antennaBand); });
        ::ThresholdsBandButton* thresholdBand = ThresholdsBandButton(i);
        connect(thresholdBand, &QRadioButton::clicked, this,
                [this, thresholdBand] { ThresholdsBandButton_Action(thresholdBand); });
    }
    for (int i = 0; i < AntennaCount; ++i) {
        ::AntEnabled* box = AntEnabled(i);
        connect(box, &QCheckBox::clicked, this, [this, box] { AntEnabled_Action(box); });
    }
    for (int i = 0; i <= AntennaCount; ++i) {
        ::AntPreferred* button = AntPreferred(i);
        connect(button, &QRadioButton::clicked, this, [this, button] { AntPreferred_Action(button); });
    }
    // The fields take only what the tuner takes, and say so when they refuse a key or a paste.
    const auto refused = [this](QLineEdit*, const QString& why) { fieldRefused(why); };
    for (QLineEdit* field : {AmpKeyInterrupt(), Autotune(), Bypass()})
        field->setValidator(new NumberFieldValidator(NumberFieldValidator::Threshold, field, refused));
    MaxPowerText()->setValidator(new NumberFieldValidator(NumberFieldValidator::Power, MaxPowerText(), refused));
    for (QLineEdit* field : {MaxPowerText(), AmpKeyInterrupt(), Autotune(), Bypass()})
        connect(field, &QLineEdit::editingFinished, this, [this, field] { commitField(field); });
    connect(AmpKeyInterrupt(), &QLineEdit::textChanged, this, [this] { AmpKeyInterrupt_TextChange(); });
    connect(Autotune(), &QLineEdit::textChanged, this, [this] { Autotune_TextChange(); });
    connect(Bypass(), &QLineEdit::textChanged, this, [this] { Bypass_TextChange(); });
    connect(MaxPowerText(), &QLineEdit::textChanged, this, [this] { MaxPowerText_TextChange(); });
    connect(OptimizeHBXButton(), &QPushButton::clicked, this, [this] { OptimizeHBXButton_Action(); });
    connect(SaveButton(), &QPushButton::clicked, this, Platform::guardedSlot([this] { SaveButton_Action(); }));
    connect(CancelButton(), &QPushButton::clicked, this, [this] { CancelButton_Action(); });
    connect(ApplyButton(), &QPushButton::clicked, this, Platform::guardedSlot([this] { ApplyButton_Action(); }));
    connect(HelpButton(), &QPushButton::clicked, this, [this] { HelpButton_Action(); });
}

// A key or a paste a field does not take: a beep, and the reason in the status text until the
// next edit is taken or the field is left.
void PerBandConfig::fieldRefused(const QString& why)
{
    QApplication::beep();
    StatusLabel()->setText(why);
    m_refusalShown = true;
}

void PerBandConfig::clearRefusal()
{
    if (std::exchange(m_refusalShown, false))
        StatusLabel()->setText(QString());
}

// ---- Accessors --------------------------------------------------------------------------------

TabPanel* PerBandConfig::TabPanel1() const { return m_controls.get<TabPanel>(PerBandLayout::TabPanel1); }
QGroupBox* PerBandConfig::GroupBox1() const { return m_controls.get<QGroupBox>(PerBandLayout::GroupBox1); }
::AntennaBandButton* PerBandConfig::AntennaBandButton(int index) const
{
    return m_controls.get<::AntennaBandButton>(PerBandLayout::AntennaBandButton, index);
}
QGroupBox* PerBandConfig::GroupBox2() const { return m_controls.get<QGroupBox>(PerBandLayout::GroupBox2); }
::AntEnabled* PerBandConfig::AntEnabled(int index) const
{
    return m_controls.get<::AntEnabled>(PerBandLayout::AntEnabled, index);
}
QGroupBox* PerBandConfig::GroupBox3() const { return m_controls.get<QGroupBox>(PerBandLayout::GroupBox3); }
::AntPreferred* PerBandConfig::AntPreferred(int index) const
{
    return m_controls.get<::AntPreferred>(PerBandLayout::AntPreferred, index);
}
QGroupBox* PerBandConfig::GroupBox4() const { return m_controls.get<QGroupBox>(PerBandLayout::GroupBox4); }
::ThresholdsBandButton* PerBandConfig::ThresholdsBandButton(int index) const
{
    return m_controls.get<::ThresholdsBandButton>(PerBandLayout::ThresholdsBandButton, index);
}
QGroupBox* PerBandConfig::GroupBox6() const { return m_controls.get<QGroupBox>(PerBandLayout::GroupBox6); }
QLabel* PerBandConfig::Label1() const { return m_controls.get<QLabel>(PerBandLayout::Label1); }
QLineEdit* PerBandConfig::AmpKeyInterrupt() const { return m_controls.get<QLineEdit>(PerBandLayout::AmpKeyInterrupt); }
QLineEdit* PerBandConfig::Autotune() const { return m_controls.get<QLineEdit>(PerBandLayout::Autotune); }
QLabel* PerBandConfig::Label2() const { return m_controls.get<QLabel>(PerBandLayout::Label2); }
QLineEdit* PerBandConfig::Bypass() const { return m_controls.get<QLineEdit>(PerBandLayout::Bypass); }
QLabel* PerBandConfig::Label3() const { return m_controls.get<QLabel>(PerBandLayout::Label3); }
QWidget* PerBandConfig::FocusCatcher() const { return m_controls.get<QWidget>(PerBandLayout::FocusCatcher); }
QLabel* PerBandConfig::Label4() const { return m_controls.get<QLabel>(PerBandLayout::Label4); }
QLineEdit* PerBandConfig::MaxPowerText() const { return m_controls.get<QLineEdit>(PerBandLayout::MaxPowerText); }
QLabel* PerBandConfig::Label5() const { return m_controls.get<QLabel>(PerBandLayout::Label5); }
QPushButton* PerBandConfig::OptimizeHBXButton() const
{
    return m_controls.get<QPushButton>(PerBandLayout::OptimizeHBXButton);
}
QPushButton* PerBandConfig::SaveButton() const { return m_controls.get<QPushButton>(PerBandLayout::SaveButton); }
QPushButton* PerBandConfig::CancelButton() const { return m_controls.get<QPushButton>(PerBandLayout::CancelButton); }
QPushButton* PerBandConfig::ApplyButton() const { return m_controls.get<QPushButton>(PerBandLayout::ApplyButton); }
QPushButton* PerBandConfig::HelpButton() const { return m_controls.get<QPushButton>(PerBandLayout::HelpButton); }
QLabel* PerBandConfig::StatusLabel() const { return m_controls.get<QLabel>(PerBandLayout::StatusLabel); }

// ---- Opening ----------------------------------------------------------------------------------

void PerBandConfig::Event_Open()
{
    PerBandConfigWork work(this);
    m_offered = Features::ofIdentifiedTuner();
    addOptionTabs();
    placeOverMainWindow();
    show();

    StatusLabel()->setText(QStringLiteral("Initializing..."));
    m_startup = true;
    TabPanel1()->setEnabled(false);
    CancelButton()->setEnabled(true);   // the reading can be cut short

    {
        ExchangeGuard line;   // nobody else's exchanges between the queries
        readFromTuner();
    }
    if (m_closed)
        return;

    m_currentAntBand = AllBands;
    m_currentThresholdBand = AllBands;
    AntennaBandButton(AllBands)->setChecked(true);
    ThresholdsBandButton(AllBands)->setChecked(true);
    showPowerLimit();
    takeBaselines();
    updateControls();

    TabPanel1()->setEnabled(true);
    for (QPushButton* b : {SaveButton(), CancelButton(), HelpButton()})
        b->setEnabled(true);
    // "Cancel" took the focus while it was the one control enabled.
    m_controls.focusFirst();
    m_startup = false;
    StatusLabel()->setText(QString());
    reportUnread();
}

void PerBandConfig::addOptionTabs()
{
    bool first = true;
    const auto add = [&]<typename Tab>(bool offered, OptionTab tab, QPointer<Tab>& field) {
        if (offered) {
            auto* page = new QWidget;
            TabPanel1()->addTab(page, QString::fromLatin1(optionTabCaption(tab)));
            field = new Tab(page);
            if (!first)
                setFixedWidth(width() + OptionTabWidening);
            m_controls.place(field, optionTabRect(tab), Lock::LeftTop);
        }
        first = false;
    };
    add(m_offered.tuneOnQsy, OptionTab::TuneOnQsy, cc1);
    add(m_offered.autoFineTune, OptionTab::AutoFineTune, cc_autofinetune);
    add(m_offered.powerStatusInitial, OptionTab::InitialPower, cc_initialpower);
    add(m_offered.sleep, OptionTab::IdleSleep, cc_idlesleep);
    add(m_offered.xcvrKey, OptionTab::XcvrKey, cc_XCVRKey);
}

QPoint PerBandConfig::placementOver(const QRect& mainBounds, int width)
{
    // Centred over the main window (cut toward zero), a little below its top.
    return QPoint(int(mainBounds.left() - (double(width) - mainBounds.width()) / 2.0),
                  mainBounds.top() + kPlacementDrop);
}

// Over the main window, but never off the screen it is on (a main window at the screen's left
// edge would leave the window's left part out of reach).
void PerBandConfig::placeOverMainWindow()
{
    const QRect main = mainWindow().Bounds();
    const QRect wanted(placementOver(main, width()), size());
    setGeometry(WindowPlacement::keptOnScreenOf(wanted, main, WindowPlacement::frameMargins(this)));
}

// The power limit as read; the field's own rule acts on it. A limit that could not be read is
// not offered for editing.
void PerBandConfig::showPowerLimit()
{
    MaxPowerText()->setText(m_currentAKIP);
    MaxPowerText()->setEnabled(!m_unread.akip);
    powerLimitApplied();
}

void PerBandConfig::powerLimitApplied()
{
    const bool optimized = sameText(m_currentAKIP, kPowerOptimized);
    OptimizeHBXButton()->setText(optimized ? kOptimized : kOptimize);
    OptimizeHBXButton()->setEnabled(!optimized && !m_unread.akip);
}

void PerBandConfig::reportUnread()
{
    if (!m_unread.any())
        return;
    const QString values = m_unread.describe();
    StatusLabel()->setText(QStringLiteral("Incomplete"));
    Globals::SetStatusText(QStringLiteral("Edit Configuration could not read from the WQP640: ") + values);
    if (m_closed)
        return;
    Platform::MsgBox(QStringLiteral("Some values could not be read from the WQP640: %1. They are not shown, "
                                    "and they are not written unless you change them.")
                         .arg(values));
}

// ---- Applying and the bottom buttons ------------------------------------------------------------

void PerBandConfig::ApplyChanges()
{
    PerBandConfigWork work(this);
    writeChanges();
    if (m_closed)
        return;
    ApplyButton()->setEnabled(isDirty());
    updateControls();
}

// "Cancel" stays: it ends the writing at its next step. Meanwhile it takes the focus; afterwards
// the focus goes back where it was.
void PerBandConfig::setBusy(bool busy, const QString& status)
{
    if (busy)
        m_focusBeforeWork = focusWidget();
    TabPanel1()->setEnabled(!busy);
    for (QPushButton* b : {SaveButton(), HelpButton()})
        b->setEnabled(!busy);
    if (busy)
        ApplyButton()->setEnabled(false);
    StatusLabel()->setText(status);
    if (!busy)
        m_controls.focusBack(m_focusBeforeWork);
}

// OK and Apply: the window shows it is busy at once; the writing starts when the line is free.
void PerBandConfig::startApplying(const QString& status, bool closeWhenDone)
{
    commitFields();
    setBusy(true, status);
    ExchangeLock::line().whenFree(this, QStringLiteral("apply"),
                                  [this, closeWhenDone] { applyAndThen(closeWhenDone); });
}

void PerBandConfig::applyAndThen(bool closeWhenDone)
{
    if (m_closed)
        return;
    PerBandConfigWork work(this);
    {
        ExchangeGuard line;   // nobody else's exchanges between the writes
        ApplyChanges();
    }
    const ValueMask unwritten = pendingChanges();
    if (m_closed) {
        if (unwritten.any())
            Globals::SetStatusText(QStringLiteral("Edit Configuration was closed before these changes were written: ")
                                   + unwritten.describe());
        return;
    }
    setBusy(false, QString());
    if (unwritten.any()) {
        // What was not written stays pending: its baseline is the tuner's value still.
        const QString values = unwritten.describe();
        Globals::SetStatusText(QStringLiteral("Edit Configuration could not write to the WQP640: ") + values);
        if (!m_closed)
            Platform::MsgBox(QStringLiteral("These changes could not be written to the WQP640: %1. "
                                            "They are still pending.")
                                 .arg(values));
        return;
    }
    if (closeWhenDone)
        close();
}

void PerBandConfig::SaveButton_Action() { startApplying(QStringLiteral("Saving..."), true); }

void PerBandConfig::ApplyButton_Action() { startApplying(QStringLiteral("Applying..."), false); }

void PerBandConfig::CancelButton_Action() { close(); }

void PerBandConfig::HelpButton_Action()
{
    // The power tab's text sends the user to Help for suggested values: the page opens there.
    const QWidget* tab = TabPanel1()->currentWidget();
    const bool power = tab && tab->isAncestorOf(MaxPowerText());
    if (RavIdidEngine* engine = RavIdidGlobals::RavIdid)
        engine->Run(engine->HelpFolder.filePath(power ? QStringLiteral("EditConfiguration.htm#akipvalues")
                                                      : QStringLiteral("EditConfiguration.htm")));
}

// Escape presses "Cancel" while it is enabled.
void PerBandConfig::reject()
{
    if (CancelButton()->isEnabled())
        CancelButton_Action();
}

// Closing writes nothing. Reading or writing under way ends at its next step; the window stays
// in memory until that work has returned.
void PerBandConfig::closeEvent(QCloseEvent* event)
{
    m_closed = true;
    forgetOpen(this);
    event->accept();
    if (m_working == 0)
        deleteLater();
}
