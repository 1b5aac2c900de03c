#pragma once
// The progress window: a movable modal window that a running operation keeps filling with
// log lines and a progress bar. Its "Close" button stays disabled while the operation runs.

#include <QDialog>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class ProgressWin : public QDialog {
    Q_OBJECT
public:
    // The open progress window; creates and shows one when none is open.
    static ProgressWin* instance();
    // The open progress window or nullptr.
    static ProgressWin* existing();

    // Appends the text exactly as passed (callers end their own lines), scrolls to its end,
    // repaints and lets pending events run once.
    void SetActivityLog(const QString& text);

    QPlainTextEdit* ActivityLog() const;
    QProgressBar* ProgressBar1() const;
    QPushButton* CloseIt() const;

private:
    ProgressWin();
    ~ProgressWin() override;
    struct Private;
    Private* d;
};
