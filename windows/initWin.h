#pragma once
// The start-up notice "Initializing...": shown while the main window starts, closed by the
// start-up at its end. The user cannot move or close it; showing it does not wait.

#include <QDialog>
#include <QPointer>

class QLabel;

class initWin : public QDialog {
    Q_OBJECT
public:
    // The open notice; creates and shows one when none is open.
    static initWin* instance();
    static initWin* existing();

    QLabel* StaticText1() const { return m_staticText1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    initWin();

    QLabel* m_staticText1 = nullptr;

    static QPointer<initWin> s_instance;
};
