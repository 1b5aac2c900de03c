/*
 * Builds the main window, keeps one registered instance of it, and runs its opening, placement,
 * log output and closing. The constructor registers the window, then Layout makes the content area
 * and the ControlBuilder, CreateControls fills that builder, and AddMenuHandlers ties the shared
 * menu bar to the window's handlers. The open events run only after construction, and the window
 * is shown last. Closing goes through closeEvent, which can be vetoed and otherwise runs the close
 * handlers and ends the program. QuitApplication takes the same path by asking all windows to
 * close.
 */
#include "mainwindow/Window1.h"
#include "link/CommandMacros.h"
#include "link/Globals.h"
#include "mainwindow/FittingLabel.h"
#include "mainwindow/UpDownArrows.h"
#include "mainwindow/Window1Layout.h"
#include "platform/CoopThread.h"
#include "platform/ErrorReport.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"
#include "platformui/ControlEvents.h"
#include "platformui/ControlLayout.h"
#include "platformui/ControlRows.h"
#include "platformui/QuitKey.h"
#include "platformui/TabPanel.h"
#include "shell/MenuBar1.h"
#include "windows/WindowPlacement.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

namespace {
namespace W = Window1Layout;

// Set while the platform's Quit asks the windows to close.
bool s_appQuitting = false;
}   // namespace

// ---- The shared instance ------------------------------------------------------------------------

Window1* Window1::instance()
{
    // The constructor registers the window, so a call made while RunOpenEvents is still running
    // finds this same window and does not build a second one.
    if (auto* existing = dynamic_cast<Window1*>(Window1Api::existing()))
        return existing;
    auto* window = new Window1;
    // Opened after construction, not inside it: Event_Open is virtual, and a call from the
    // constructor would not reach a derived class's override.
    window->RunOpenEvents();
    window->show();
    return window;
}

// With no window registered the cast yields null and delete does nothing. Otherwise the destructor
// does the clean-up without passing through closeEvent, so a veto in Event_CancelClose has no say
// here.
void Window1::discardInstance() { delete dynamic_cast<Window1*>(Window1Api::existing()); }

Window1::Window1()
{
    // Closing hides the window but keeps it: it stays the run's main window (see instance()).
    registerInstance(this);
    LinkServices::installLog(this);
    Layout();
    CreateControls();
    AddMenuHandlers();
    // The window is the connection's context object, so Qt drops the connection when the window is
    // destroyed and the lambda does not run on a deleted window.
    connect(&CommandMacros::store(), &CommandMacros::captionChanged, this,
            [this](int index, const QString& caption) { setCommandMacroCaption(index, caption); });
}

Window1::~Window1()
{
    unregisterInstance(this);
    LinkServices::uninstallLog(this);
    // The port comes from LinkServices and is closed here, not deleted. m_serial1 is a QPointer,
    // so it reads as null if the port was destroyed before the window.
    if (m_serial1)
        m_serial1->Close();
}

void Window1::RunOpenEvents()
{
    for (const auto& handler : m_openHandlers)
        handler();
    Event_Open();
}

// ---- Frame ------------------------------------------------------------------------------------

void Window1::Layout()
{
    using namespace Window1Layout;
    MenuBar1::instance()->attachTo(this);
    setWindowTitle(QStringLiteral("Quorvane WQP640 Utility"));

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("Window1Content"));
    m_content->setMinimumSize(MinimumWidth, MinimumHeight);
    m_content->setMaximumSize(MaximumWidth, MaximumHeight);
    setCentralWidget(m_content);
    // The frame's minimum and maximum follow from the content area's; the designed height is
    // below the minimum, so the window opens at the minimum height.
    layout()->activate();
    // After the first activate() the content has its laid-out height, and the difference is what
    // the menu bar takes up. For example, a 480-high window with 456 of content gives 24, which is
    // added so that the designed height applies to the content alone.
    const int chrome = height() - m_content->height();
    resize(DesignedWidth, DesignedHeight + chrome);
    layout()->activate();

    m_controls =
        std::make_unique<ControlBuilder>(m_content, QSize(DesignedWidth, DesignedHeight), &Window1::makeControl);
    m_events = new ControlEvents(this);
}

QWidget* Window1::contentArea() const { return m_content; }

QRect Window1::Bounds() const { return QRect(m_content->mapToGlobal(QPoint(0, 0)), m_content->size()); }

void Window1::setBounds(const QRect& contentBounds)
{
    // The content's offset and the extra size around it are measured from the present layout. With
    // content at (0, 24), 800 by 600, in an 800 by 624 window, a request for (100, 100, 800, 600)
    // gives setGeometry(100, 76, 800, 624). setGeometry leaves out the window manager's frame, so
    // the frame does not enter the sum.
    const QPoint offset = m_content->pos();
    const QSize chrome = size() - m_content->size();
    setGeometry(contentBounds.x() - offset.x(), contentBounds.y() - offset.y(), contentBounds.width() + chrome.width(),
                contentBounds.height() + chrome.height());
}

QMargins Window1::FrameMargins() const { return WindowPlacement::ownFrame(this); }

QMargins Window1::outerMargins() const
{
    const QPoint offset = m_content->pos();
    const QSize chrome = size() - m_content->size();
    // Right and bottom are what remains of the extra size after the left and top offsets. An
    // offset of (0, 24) and an extra size of (0, 24) give margins 0, 24, 0, 0, to which the window
    // manager's frame is added.
    return QMargins(offset.x(), offset.y(), chrome.width() - offset.x(), chrome.height() - offset.y())
           + WindowPlacement::frameMargins(this);
}

void Window1::keepOnFirstScreen()
{
    QScreen* screen = QGuiApplication::screens().value(0);
    if (!screen)
        return;
    const QMargins around = outerMargins();
    const QRect content = Bounds();
    // The margins are added before the fit and removed after it, so the menu bar and frame count
    // towards what must lie on the screen while setBounds still receives a content rectangle.
    const QRect placed =
        WindowPlacement::keptOn(content.marginsAdded(around), screen->availableGeometry()).marginsRemoved(around);
    if (placed != content)
        setBounds(placed);
}

void Window1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The native window handle exists once the window is being shown, which is why the filter is
    // installed here and not in the constructor. A further show before m_framed is set installs
    // the same filter again; Qt keeps one installation, so an event is not handled twice.
    if (!m_framed && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool Window1::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager has framed the window by the time it is exposed; one that starts after
    // the program frames it later, and exposes it again.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        keepOnFirstScreen();
        // Zero frame margins are taken to mean that the frame is not known yet, so the filter
        // stays and the next exposure checks again. Once there are margins the filter goes, and
        // exposures no longer move the window.
        m_framed = !WindowPlacement::ownFrame(this).isNull();
        if (m_framed)
            windowHandle()->removeEventFilter(this);
    }
    return QMainWindow::eventFilter(watched, event);
}

QPoint Window1::DefaultPosition(int availableWidth, int screenTop, const QSize& size)
{
    const double left = (double(availableWidth) - size.width()) / 2.0;
    // The top uses a third of the window's own height, not of the screen's. A 1000 by 600 content
    // area on a 1920-wide screen with top 25 goes to (460, 225). A window wider than the screen
    // gets a negative left: 800 available for 1001 gives -100.5, cut to -100.
    const double top = double(screenTop) + size.height() / 3.0;
    return QPoint(int(left), int(top));   // cut toward zero
}

// ---- Controls ---------------------------------------------------------------------------------

void Window1::CreateControls()
{
    // The builder holds the visible controls as well as the timers, the port and the thread, so
    // that they are all registered by the time bindEvents runs.
    m_controls->build(Window1Layout::rows());
    createNonVisualObjects();
    bindEvents();
    m_controls->finish();
}

QWidget* Window1::makeControl(const ControlRow& row, QWidget* parent)
{
    // The leading :: names the global classes; inside Window1 the accessors CommandMacroButton,
    // CBCapacitor and CBInductor hide them. The row's index is passed on because one id serves a
    // whole array.
    switch (row.id) {
    case W::CommandMacroButton: return new ::CommandMacroButton(row.index, parent);
    case W::CBCapacitor: return new ::CBCapacitor(row.index, parent);
    case W::CBInductor: return new ::CBInductor(row.index, parent);
    case W::UDCapacitance:
    case W::UDInductance: return new UpDownArrows(parent);
    default:
        // Every label keeps its whole text in view.
        return row.kind == ControlKind::Label ? new FittingLabel(parent) : nullptr;
    }
}

QObject* Window1::control(const QString& name, int index) const
{
    // A negative index stands for a control outside the arrays and is left out of the error text:
    // a failed lookup of CBCapacitor with index 9 reports "CBCapacitor(9)", and one without an
    // index only the name.
    if (QObject* c = m_controls->find(name, index))
        return c;
    throw std::out_of_range("Window1 has no control " + name.toStdString()
                            + (index < 0 ? std::string() : "(" + std::to_string(index) + ")"));
}

// Page numbers start at 1 but the panel counts from 0, so page(3), "Operate", asks the panel for
// page 2.
QWidget* Window1::page(int pageNumber) const { return TabPanel1()->page(pageNumber - 1); }

QRect Window1::layoutRect(const QWidget* control) const { return m_controls->layout().currentRect(control); }

void Window1::createNonVisualObjects()
{
    auto makeTimer = [this](W::Control id, const char* name, int period) {
        auto* timer = new QTimer(this);
        m_controls->add(id, name, timer);
        timer->setInterval(period);
        timer->setSingleShot(true);
        timer->stop();   // off until the program switches it on
    };
    makeTimer(W::WQP640VersionsTimer, "WQP640VersionsTimer", 250);
    makeTimer(W::FTPTimer, "FTPTimer", 250);
    makeTimer(W::SendAllTimer, "SendAllTimer", 250);

    m_serial1 = &LinkServices::serial();
    m_controls->add(W::Serial1, "Serial1", m_serial1);
    m_serial1->Close();
    m_serial1->setBaud(12);   // 38400 bit/s, 8 data bits, no parity, 1 stop bit, no handshake

    makeTimer(W::OperatePollTimer, "OperatePollTimer", 1000);

    auto* thread = new CoopThread(this);
    m_controls->add(W::OperatePollThread, "OperatePollThread", thread);
    thread->setPriority(5);
}

// ---- Accessors --------------------------------------------------------------------------------

QLabel* Window1::DisplayStatus() const { return m_controls->get<QLabel>(W::DisplayStatus); }
// The accessors look the control up in the builder on every call and keep no copy. The class in
// angle brackets has to fit what was registered for that id. m_controls is null until Layout has
// run, so none of them may be called earlier.
TabPanel* Window1::TabPanel1() const { return m_controls->get<TabPanel>(W::TabPanel1); }
QLabel* Window1::StaticText18() const { return m_controls->get<QLabel>(W::StaticText18); }
QComboBox* Window1::SerialPortMenu() const { return m_controls->get<QComboBox>(W::SerialPortMenu); }
QCheckBox* Window1::PortCheck() const { return m_controls->get<QCheckBox>(W::PortCheck); }
QLineEdit* Window1::PortField() const { return m_controls->get<QLineEdit>(W::PortField); }
QLabel* Window1::StaticText1() const { return m_controls->get<QLabel>(W::StaticText1); }
QGroupBox* Window1::GroupBox2() const { return m_controls->get<QGroupBox>(W::GroupBox2); }
QPushButton* Window1::DefaultButton() const { return m_controls->get<QPushButton>(W::DefaultButton); }
QPushButton* Window1::BrowseButton() const { return m_controls->get<QPushButton>(W::BrowseButton); }
QLineEdit* Window1::FolderPath() const { return m_controls->get<QLineEdit>(W::FolderPath); }
QLabel* Window1::StaticText21() const { return m_controls->get<QLabel>(W::StaticText21); }
QLabel* Window1::StaticText22() const { return m_controls->get<QLabel>(W::StaticText22); }
QLabel* Window1::Firmwareversionstext() const { return m_controls->get<QLabel>(W::Firmwareversionstext); }
QGroupBox* Window1::CheckNewFilesGroup() const { return m_controls->get<QGroupBox>(W::CheckNewFilesGroup); }
QPushButton* Window1::GetRevButton() const { return m_controls->get<QPushButton>(W::GetRevButton); }
QPushButton* Window1::CopyNewFilesButton() const { return m_controls->get<QPushButton>(W::CopyNewFilesButton); }
QGroupBox* Window1::DownloadGroup() const { return m_controls->get<QGroupBox>(W::DownloadGroup); }
QLabel* Window1::MCUinstalledText() const { return m_controls->get<QLabel>(W::MCUinstalledText); }
QLabel* Window1::StaticText6() const { return m_controls->get<QLabel>(W::StaticText6); }
QLabel* Window1::MCUavailableTextLabel() const { return m_controls->get<QLabel>(W::MCUavailableText); }
QPushButton* Window1::SendWQP640Button() const { return m_controls->get<QPushButton>(W::SendWQP640Button); }
QLabel* Window1::StaticText5() const { return m_controls->get<QLabel>(W::StaticText5); }
QLabel* Window1::StaticText23() const { return m_controls->get<QLabel>(W::StaticText23); }
QGroupBox* Window1::GroupBox1() const { return m_controls->get<QGroupBox>(W::GroupBox1); }
QTextEdit* Window1::StatusField() const { return m_controls->get<QTextEdit>(W::StatusField); }
QLabel* Window1::StaticText19() const { return m_controls->get<QLabel>(W::StaticText19); }
QTextEdit* Window1::TesterTermField() const { return m_controls->get<QTextEdit>(W::TesterTermField); }
QLineEdit* Window1::TesterField() const { return m_controls->get<QLineEdit>(W::TesterField); }
QPushButton* Window1::RefreshPortButton() const { return m_controls->get<QPushButton>(W::RefreshPortButton); }
QPushButton* Window1::TestCommunicationsButton() const
{
    return m_controls->get<QPushButton>(W::TestCommunicationsButton);
}
QPushButton* Window1::SaveConfigButton() const { return m_controls->get<QPushButton>(W::SaveConfigButton); }
QPushButton* Window1::RestoreConfigButton() const { return m_controls->get<QPushButton>(W::RestoreConfigButton); }
QPushButton* Window1::EditMacrosButton() const { return m_controls->get<QPushButton>(W::EditMacrosButton); }
QPushButton* Window1::ClearTextButton() const { return m_controls->get<QPushButton>(W::ClearTextButton); }
QPushButton* Window1::DisplayFaultTableButton() const
{
    return m_controls->get<QPushButton>(W::DisplayFaultTableButton);
}
QPushButton* Window1::ResetButton() const { return m_controls->get<QPushButton>(W::ResetButton); }
::CommandMacroButton* Window1::CommandMacroButton(int index) const
{
    return m_controls->get<::CommandMacroButton>(W::CommandMacroButton, index);
}
QGroupBox* Window1::ModeGroup() const { return m_controls->get<QGroupBox>(W::ModeGroup); }
QRadioButton* Window1::RBModeAuto() const { return m_controls->get<QRadioButton>(W::RBModeAuto); }
QRadioButton* Window1::RBModeMan() const { return m_controls->get<QRadioButton>(W::RBModeMan); }
QRadioButton* Window1::RBModeBypass() const { return m_controls->get<QRadioButton>(W::RBModeBypass); }
QGroupBox* Window1::AntennaGroup() const { return m_controls->get<QGroupBox>(W::AntennaGroup); }
QRadioButton* Window1::RBAntenna1() const { return m_controls->get<QRadioButton>(W::RBAntenna1); }
QRadioButton* Window1::RBAntenna2() const { return m_controls->get<QRadioButton>(W::RBAntenna2); }
QRadioButton* Window1::RBAntenna3() const { return m_controls->get<QRadioButton>(W::RBAntenna3); }
QGroupBox* Window1::OthersGroup() const { return m_controls->get<QGroupBox>(W::OthersGroup); }
QCheckBox* Window1::CBOthersSide() const { return m_controls->get<QCheckBox>(W::CBOthersSide); }
QCheckBox* Window1::CBOthersBypassed() const { return m_controls->get<QCheckBox>(W::CBOthersBypassed); }
QCheckBox* Window1::CBOthersAtt() const { return m_controls->get<QCheckBox>(W::CBOthersAtt); }
QCheckBox* Window1::CBOthersAmp() const { return m_controls->get<QCheckBox>(W::CBOthersAmp); }
QPushButton* Window1::PBTune() const { return m_controls->get<QPushButton>(W::PBTune); }
QPushButton* Window1::PBMemorize() const { return m_controls->get<QPushButton>(W::PBMemorize); }
QGroupBox* Window1::CapacitanceGroup() const { return m_controls->get<QGroupBox>(W::CapacitanceGroup); }
QLineEdit* Window1::TFCapacitance() const { return m_controls->get<QLineEdit>(W::TFCapacitance); }
UpDownArrows* Window1::UDCapacitance() const { return m_controls->get<UpDownArrows>(W::UDCapacitance); }
::CBCapacitor* Window1::CBCapacitor(int index) const { return m_controls->get<::CBCapacitor>(W::CBCapacitor, index); }
QGroupBox* Window1::InductanceGroup() const { return m_controls->get<QGroupBox>(W::InductanceGroup); }
QLineEdit* Window1::TFInductance() const { return m_controls->get<QLineEdit>(W::TFInductance); }
UpDownArrows* Window1::UDInductance() const { return m_controls->get<UpDownArrows>(W::UDInductance); }
::CBInductor* Window1::CBInductor(int index) const { return m_controls->get<::CBInductor>(W::CBInductor, index); }
QGroupBox* Window1::LastObservedGroup() const { return m_controls->get<QGroupBox>(W::LastObservedGroup); }
QLabel* Window1::Label1() const { return m_controls->get<QLabel>(W::Label1); }
QLabel* Window1::Label2() const { return m_controls->get<QLabel>(W::Label2); }
QLabel* Window1::Label3() const { return m_controls->get<QLabel>(W::Label3); }
QLabel* Window1::Label4() const { return m_controls->get<QLabel>(W::Label4); }
QLabel* Window1::Label5() const { return m_controls->get<QLabel>(W::Label5); }
QLabel* Window1::Label6() const { return m_controls->get<QLabel>(W::Label6); }
QLabel* Window1::Label7() const { return m_controls->get<QLabel>(W::Label7); }
QLabel* Window1::LastObservedFreq() const { return m_controls->get<QLabel>(W::LastObservedFreq); }
QLabel* Window1::LastObservedVRFL() const { return m_controls->get<QLabel>(W::LastObservedVRFL); }
QLabel* Window1::LastObservedVSWR() const { return m_controls->get<QLabel>(W::LastObservedVSWR); }
QLabel* Window1::LastObservedBypassVSWR() const { return m_controls->get<QLabel>(W::LastObservedBypassVSWR); }
QLabel* Window1::LastObservedBand() const { return m_controls->get<QLabel>(W::LastObservedBand); }
QLabel* Window1::LastObservedTuneState() const { return m_controls->get<QLabel>(W::LastObservedTuneState); }
QLabel* Window1::LastObservedVFWD() const { return m_controls->get<QLabel>(W::LastObservedVFWD); }
QPushButton* Window1::PerBandConfigButton() const { return m_controls->get<QPushButton>(W::PerBandConfigButton); }
QLabel* Window1::FaultLabel() const { return m_controls->get<QLabel>(W::FaultLabel); }
QCheckBox* Window1::cbPower() const { return m_controls->get<QCheckBox>(W::cbPower); }
QPushButton* Window1::EraseMemoriesButton() const { return m_controls->get<QPushButton>(W::EraseMemoriesButton); }
QTimer* Window1::WQP640VersionsTimer() const { return m_controls->get<QTimer>(W::WQP640VersionsTimer); }
QTimer* Window1::FTPTimer() const { return m_controls->get<QTimer>(W::FTPTimer); }
QTimer* Window1::SendAllTimer() const { return m_controls->get<QTimer>(W::SendAllTimer); }
QTimer* Window1::OperatePollTimer() const { return m_controls->get<QTimer>(W::OperatePollTimer); }
CoopThread* Window1::OperatePollThread() const { return m_controls->get<CoopThread>(W::OperatePollThread); }

bool Window1::CommandKeyDown() { return ControlEvents::commandKeyDown(); }
bool Window1::IsContextualClick() { return ControlEvents::contextualClick(); }

SerialPort& Window1::Serial1() { return *m_serial1; }

// ---- Window1Api ---------------------------------------------------------------------------------

QString Window1::MCUavailableText() const { return MCUavailableTextLabel()->text(); }

void Window1::setMCUinstalledText(const QString& text) { MCUinstalledText()->setText(text); }

// Appends the time-stamped line at the end of the log (wherever the user's selection is),
// scrolls so that the first visible line is eight lines above the last one, and repaints at
// once so that the line shows before the caller goes on.
void Window1::SetStatus()
{
    // The message text travels in Globals::m_StatusMsg, which the caller sets before calling. The
    // stamp must be refreshed first, because the inserted line reads Globals::mTIMESTAMP.
    Globals::UpdateTimeStamp();
    QTextEdit* log = StatusField();
    QTextDocument* doc = log->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    // Given explicitly because text inserted with no format takes on that of the text before it.
    QTextCharFormat plain;
    plain.setForeground(QColor(Qt::black));
    cursor.insertText(Globals::mTIMESTAMP + Globals::m_StatusMsg + QLatin1Char('\n'), plain);

    // The last character position lies on the empty line behind the new message.
    const int lastLine = doc->blockCount() - 1;
    // With 20 blocks the last index is 19 and block 11 comes to the top; with 5 blocks, 4 - 8 is
    // negative and the first block is taken instead. The scroll bar limits a value beyond its
    // range.
    const QTextBlock first = doc->findBlockByNumber(std::max(0, lastLine - 8));
    const int y = int(doc->documentLayout()->blockBoundingRect(first).top());
    log->verticalScrollBar()->setValue(y);
    log->viewport()->repaint();
}

void Window1::ScrollStatusToEnd()
{
    QTextEdit* log = StatusField();
    QTextDocument* doc = log->document();
    // The character count includes a closing separator, so subtracting 2 lands on the newline of
    // the last message, not on the empty line after it. A log of "abc" and a newline counts 5,
    // position 3 is that newline, and its block is the "abc" line. An empty log counts 1, and
    // max() turns -1 into 0.
    const QTextBlock last = doc->findBlock(std::max(0, doc->characterCount() - 2));
    log->verticalScrollBar()->setValue(int(doc->documentLayout()->blockBoundingRect(last).top()));
}

// ---- Menus ----------------------------------------------------------------------------------------

void Window1::AddMenuHandlers()
{
    MenuBar1* bar = MenuBar1::instance();
    auto bindItem = [this, bar](const char* name, bool (Window1::*handler)()) {
        QAction* item = bar->item(QString::fromLatin1(name));
        bar->bind(this, QString::fromLatin1(name), [this, item, handler] {
            // Choosing a checkable item flips its mark before the choice is reported; the
            // handlers set the marks themselves, from the state the user saw.
            if (item && item->isCheckable())
                item->setChecked(!item->isChecked());
            // A call through a pointer to a virtual member still dispatches virtually, so an
            // override in a derived class gets the menu choice.
            return (this->*handler)();
        });
    };
    bindItem("HelpAboutWQP640Util", &Window1::HelpAboutWQP640Util_Action);
    bindItem("HelpReleaseNotes", &Window1::HelpReleaseNotes_Action);
    bindItem("HelpWQP640UtilHelp", &Window1::HelpWQP640UtilHelp_Action);
    bindItem("ViewVerboseLogging", &Window1::ViewVerboseLogging_Action);
    bindItem("ViewTrace", &Window1::ViewTrace_Action);
    bindItem("BrowserHelp", &Window1::BrowserHelp_Action);
    bindItem("WindowMinimize", &Window1::WindowMinimize_Action);
    bindItem("WindowZoom", &Window1::WindowZoom_Action);
    bindItem("WindowSetToDefaultPosition", &Window1::WindowSetToDefaultPosition_Action);

    // The quit item has no handler of ours: it is the platform's Quit, connected once for the
    // whole run (the menus outlive any one main window).
    static QPointer<QAction> quitConnected;
    QAction* quit = bar->item(QStringLiteral("FileQuit"));
    // A second main window finds the same action already connected and skips it; connecting again
    // would run the quit twice for one click. The QPointer becomes null when the action is
    // destroyed, so a new action is connected afresh.
    if (quit && quitConnected != quit) {
        QObject::connect(quit, &QAction::triggered, qApp, Platform::guardedSlot([] { Window1::QuitApplication(); }));
        quitConnected = quit;
        // The same Quit while a long exchange keeps the menus out of reach.
        Platform::setQuitKeyHandler(quit->shortcut(), [] { Window1::QuitApplication(); });
    }
}

void Window1::QuitApplication()
{
    // closeEvent hands this flag to Event_CancelClose, which can so tell a program quit from the
    // closing of one window. closeAllWindows returns after the close events have run, and the flag
    // is then cleared so that a later ordinary close does not look like a quit.
    s_appQuitting = true;
    QApplication::closeAllWindows();
    s_appQuitting = false;
    // A window that refused to close keeps the program running.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // An open menu or tool tip is a visible top-level widget too, but does not mean that a
        // window refused to close.
        if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            return;
    }
    Platform::quitApplication();
}

QMenu* Window1::menuByName(const QString& name) const { return MenuBar1::menuIn(menuBar(), name); }

QAction* Window1::menuItem(const QString& name) const { return MenuBar1::itemIn(menuBar(), name); }

QMenu* Window1::FileMenu() const { return menuByName(QStringLiteral("FileMenu")); }
QAction* Window1::FileQuit() const { return menuItem(QStringLiteral("FileQuit")); }
QMenu* Window1::ViewMenu() const { return menuByName(QStringLiteral("ViewMenu")); }
QAction* Window1::ViewTrace() const { return menuItem(QStringLiteral("ViewTrace")); }
QAction* Window1::ViewVerboseLogging() const { return menuItem(QStringLiteral("ViewVerboseLogging")); }
QMenu* Window1::WindowMenu() const { return menuByName(QStringLiteral("WindowMenu")); }
QAction* Window1::WindowMinimize() const { return menuItem(QStringLiteral("WindowMinimize")); }
QAction* Window1::WindowZoom() const { return menuItem(QStringLiteral("WindowZoom")); }
QAction* Window1::UntitledItem1() const { return menuItem(QStringLiteral("UntitledItem1")); }
QAction* Window1::WindowSetToDefaultPosition() const { return menuItem(QStringLiteral("WindowSetToDefaultPosition")); }
QMenu* Window1::HelpMenu() const { return menuByName(QStringLiteral("HelpMenu")); }
QAction* Window1::HelpWQP640UtilHelp() const { return menuItem(QStringLiteral("HelpWQP640UtilHelp")); }
QAction* Window1::HelpReleaseNotes() const { return menuItem(QStringLiteral("HelpReleaseNotes")); }
QAction* Window1::HelpAboutWQP640Util() const { return menuItem(QStringLiteral("HelpAboutWQP640Util")); }
QAction* Window1::UntitledSeparator() const { return menuItem(QStringLiteral("UntitledSeparator")); }
QAction* Window1::BrowserHelp() const { return menuItem(QStringLiteral("BrowserHelp")); }

// ---- Window events ------------------------------------------------------------------------------

void Window1::closeEvent(QCloseEvent* event)
{
    // The closed window stays registered and may get another close event. That one is accepted
    // straight away, without the veto question and without running the close handlers a second
    // time.
    if (m_closed) {
        event->accept();
        return;
    }
    // The veto is asked for before the close handlers, so a refused close has run none of them.
    if (Event_CancelClose(s_appQuitting)) {
        event->ignore();
        return;
    }
    for (const auto& handler : m_closeHandlers)
        handler();
    Event_Close();
    // Set before the other windows are closed and the quit is requested, so that a close event
    // those steps bring back to this window takes the early exit above.
    m_closed = true;
    event->accept();

    // Closing the main window ends the program: every other window of ours closes with it
    // (a window left open would keep the program running) and the application quits. A
    // handler that is waiting for the tuner now unwinds, and nothing more is sent.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        // This window still counts as visible, since Qt hides it only after closeEvent returns, so
        // it is left out by identity. The result of close() is not looked at: unlike
        // QuitApplication, the main window's closing goes on to quit even if another window
        // declines.
        if (w != this && w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip)
            w->close();
    }
    Platform::quitApplication();
}

void Window1::keyPressEvent(QKeyEvent* event)
{
    // Qt passes a key up to the window when the focused control did not accept it. Event_KeyDown
    // returns true for a key it has used; only the others go on to the base class.
    ControlEvents::noteKeyEvent(event);
    if (!Event_KeyDown(ControlEvents::keyText(event)))
        QMainWindow::keyPressEvent(event);
}
