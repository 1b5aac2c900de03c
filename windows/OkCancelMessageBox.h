#pragma once
// The factory-reset confirmation box: an "OK"/"Cancel" question that the main window's
// "Reset to Factory Default..." button (Window1::ResetButton_Action) opens modally. The box does
// the reset itself: "OK" sends the tuner its factory-reset command ("EEINIT;" after the wake-up
// handshake), waits 3 seconds while the tuner rewrites its EEPROM, and closes; "Cancel", Escape
// and the close box close it without sending anything. It returns nothing to its caller:
// ShowModal returns once the box has closed, whatever was chosen.

#include "windows/SingleWindow.h"

#include <QDialog>

class IconCanvas;
class QLabel;
class QPushButton;

class OkCancelMessageBox : public QDialog, public SingleWindow<OkCancelMessageBox> {
    Q_OBJECT
public:
    // Runs the window modally (Platform::runModal); it is discarded when it closes.
    void ShowModal();

    IconCanvas* Canvas1() const { return m_canvas1; }
    QLabel* Label1() const { return m_label1; }
    QPushButton* OKButton() const { return m_okButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend SingleWindow;   // instance() creates and shows one when none is open
    OkCancelMessageBox();
    void Event_Activate();
    void OKButton_Action();
    void CancelButton_Action();

    IconCanvas* m_canvas1 = nullptr;
    QLabel* m_label1 = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    bool m_resetSent = false;
};
