#pragma once
// The start-up notice "Initializing...": shown while the main window starts, closed by the
// start-up at its end. The user cannot move or close it; showing it does not wait.

#include "windows/SingleWindow.h"

#include <QDialog>

class QLabel;

class initWin : public QDialog, public SingleWindow<initWin> {
    Q_OBJECT
public:
    QLabel* StaticText1() const { return m_staticText1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend SingleWindow;   // instance() creates and shows one when none is open
    initWin();

    QLabel* m_staticText1 = nullptr;
};
