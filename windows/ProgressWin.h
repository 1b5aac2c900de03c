#pragma once
// The progress window: a movable modal window that a running operation keeps filling with
// log lines and a progress bar. Its "Close" button stays disabled while the operation runs;
// the operation either closes the window itself or enables "Close" and leaves it to the user.
//
// Showing it does not wait: the window is modal to the application, but the operation goes on
// and lets events run through SetActivityLog.

#include "windows/SingleWindow.h"

#include <QDialog>

class Progress;

class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class ProgressWin : public QDialog, public SingleWindow<ProgressWin> {
    Q_OBJECT
public:
    // The long runs' progress report (link/Progress.h) as this window shows it; the program
    // installs it.
    static Progress& report();

    // Appends the text exactly as passed (callers end their own lines), scrolls to its end,
    // repaints and lets pending events run once.
    void SetActivityLog(const QString& text);

    // Moves the window to its place over the main window: its content 50 to the right of and 150
    // below the corner of the main window's content area.
    void placeOverMainWindow();

    QPlainTextEdit* ActivityLog() const { return m_activityLog; }
    QGroupBox* GroupBox1() const { return m_groupBox1; }
    QProgressBar* ProgressBar1() const { return m_progressBar1; }
    QPushButton* CloseIt() const { return m_closeIt; }

    // The log's contextual menu ("Copy", "Cut", "Delete"); exposed so that it can be examined.
    QMenu* buildActivityLogMenu();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend SingleWindow;   // instance() creates and shows one when none is open
    ProgressWin();
    ~ProgressWin() override;

    void CreateControls();
    void ActivityLog_KeyDown(class QKeyEvent* key);
    void ActivityLog_MouseDown(const QPoint& at);
    void ActivityLog_TextChange();
    void CloseIt_Action();

    QPlainTextEdit* m_activityLog = nullptr;
    QGroupBox* m_groupBox1 = nullptr;
    QProgressBar* m_progressBar1 = nullptr;
    QPushButton* m_closeIt = nullptr;
};
