#pragma once
// "Edit Configuration": the tuner's per-band antenna enables, preferred antennas and VSWR
// thresholds, the amplifier key interrupt's power limit and the options the installed firmware
// offers. One window at a time; it is not modal. Opening it reads every value from the tuner;
// "Apply" and "OK" write exactly the values the user changed, each checked by reading it back.
//
// "Cancel", or closing the window, while it reads or writes ends that work at once: nothing more
// is sent and nothing touches the closed window. That holds also while the work waits for the
// link to be found again after the tuner fell silent. The options it offers are those of the tuner
// last identified, decided when it opens; a line lost meanwhile takes none of them away.

#include "config/PerBandSettings.h"
#include "platformui/ControlRows.h"
#include "windows/SingleWindow.h"

#include <QDialog>
#include <QPointer>

class AntEnabled;
class AntennaBandButton;
class AntPreferred;
class AutoFineTuneCC;
class IdleSleepCC;
class InitialPowerCC;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TabPanel;
class ThresholdsBandButton;
class TuneOnQSYCC;
class XCVRKeyCC;

class PerBandConfig : public QDialog, public PerBandSettings, public SingleWindow<PerBandConfig> {
    Q_OBJECT
public:
    ~PerBandConfig() override;

    // Where a window of this width opens over the main window's content bounds.
    static QPoint placementOver(const QRect& mainBounds, int width);

    // Controls.
    TabPanel* TabPanel1() const;
    QGroupBox* GroupBox1() const;
    ::AntennaBandButton* AntennaBandButton(int index) const;
    QGroupBox* GroupBox2() const;
    ::AntEnabled* AntEnabled(int index) const;
    QGroupBox* GroupBox3() const;
    ::AntPreferred* AntPreferred(int index) const;
    QGroupBox* GroupBox4() const;
    ::ThresholdsBandButton* ThresholdsBandButton(int index) const;
    QGroupBox* GroupBox6() const;
    QLabel* Label1() const;
    QLineEdit* AmpKeyInterrupt() const;
    QLineEdit* Autotune() const;
    QLabel* Label2() const;
    QLineEdit* Bypass() const;
    QLabel* Label3() const;
    QWidget* FocusCatcher() const;
    QLabel* Label4() const;
    QLineEdit* MaxPowerText() const;
    QLabel* Label5() const;
    QPushButton* OptimizeHBXButton() const;
    QPushButton* SaveButton() const;
    QPushButton* CancelButton() const;
    QPushButton* ApplyButton() const;
    QPushButton* HelpButton() const;
    QLabel* StatusLabel() const;

    // The option tabs the opening created (none where the firmware lacks the feature).
    QPointer<TuneOnQSYCC> cc1;
    QPointer<AutoFineTuneCC> cc_autofinetune;
    QPointer<InitialPowerCC> cc_initialpower;
    QPointer<IdleSleepCC> cc_idlesleep;
    QPointer<XCVRKeyCC> cc_XCVRKey;

    // Shows the current values of the selected bands and options; sets "Apply" from isDirty.
    void updateControls();
    // Writes the pending changes and reports what could not be written.
    void ApplyChanges();

    // Handlers.
    void AntennaBandButton_Action(::AntennaBandButton* button);
    void ThresholdsBandButton_Action(::ThresholdsBandButton* button);
    void AntEnabled_Action(::AntEnabled* box);
    void AntPreferred_Action(::AntPreferred* button);
    void AmpKeyInterrupt_TextChange();
    void Autotune_TextChange();
    void Bypass_TextChange();
    void MaxPowerText_TextChange();
    void OptimizeHBXButton_Action();
    void SaveButton_Action();
    void CancelButton_Action();
    void ApplyButton_Action();
    void HelpButton_Action();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool abandoned() const override { return m_closed; }
    void powerLimitApplied() override;

private:
    friend class PerBandConfigWork;
    friend SingleWindow;
    PerBandConfig();
    // The opening of a new window: placed over the main window, shown, and reads the tuner
    // before it returns. nullptr when the user closed the new window while it was reading.
    static PerBandConfig* openNew(PerBandConfig* dialog);
    void Layout();
    void CreateControls();
    void bindEvents();
    void Event_Open();
    void addOptionTabs();
    void placeOverMainWindow();
    void showPowerLimit();
    void reportUnread();
    // The rule of the three threshold fields.
    void thresholdChanged(QLineEdit* field, int kind);
    // A field the user edited takes the value it stands for when it is left; before a write, all
    // of them do.
    void commitField(QLineEdit* field);
    void commitFields();
    void fieldRefused(const QString& why);
    void clearRefusal();
    // The bottom row while the window writes: everything but "Cancel" and the close box disabled.
    void setBusy(bool busy, const QString& status);
    // OK and Apply: write, then close (OK, when everything was written) or stay open.
    void startApplying(const QString& status, bool closeWhenDone);
    void applyAndThen(bool closeWhenDone);
    // Ends the window once no work runs inside it any more.
    void dispose();

    ControlBuilder m_controls;
    bool m_updatingControls = false;       // the display's writes are not edits
    bool m_closed = false;                 // closed by the user; work inside it ends
    bool m_refusalShown = false;           // the status text says why a field refused a key
    int m_working = 0;                     // reading or writing runs inside the window
    QPointer<QWidget> m_focusBeforeWork;   // where the focus goes back after writing
};
