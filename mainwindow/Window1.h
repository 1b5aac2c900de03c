#pragma once
// The main window. (Skeleton: the designed layout and its logic are filled in by the main
// window's own code.)

#include "link/Window1Api.h"

#include <QMainWindow>

class QPlainTextEdit;
class QTabWidget;

class Window1 : public QMainWindow, public Window1Api {
    Q_OBJECT
public:
    // The open main window; creates it (and so runs its start-up) when none is open.
    static Window1* instance();
    // Makes Window1Api::instance() create the main window on demand.
    static void installFactory();

    SerialPort& Serial1() override;
    void SetStatus() override;
    QRect Bounds() const override { return geometry(); }

    QPlainTextEdit* StatusField() const { return m_statusField; }

protected:
    Window1();
    ~Window1() override;

private:
    SerialPort* m_serial1 = nullptr;
    QTabWidget* m_tabPanel = nullptr;
    QPlainTextEdit* m_statusField = nullptr;
};
