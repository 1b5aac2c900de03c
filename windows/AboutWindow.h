#pragma once
// The about box: the program icon, the program's name and version, "View License Agreement"
// (opens the licence in the document viewer) and "OK". Showing it does not wait; a click on
// its background closes it, like "OK" and the Return key.

#include "windows/SingleWindow.h"

#include <QDialog>

class IconCanvas;
class QGroupBox;
class QLabel;
class QPushButton;

class AboutWindow : public QDialog, public SingleWindow<AboutWindow> {
    Q_OBJECT
public:
    QGroupBox* GroupBox1() const { return m_groupBox1; }
    QLabel* StaticText2() const { return m_staticText2; }
    IconCanvas* Canvas1() const { return m_canvas1; }
    QLabel* StaticText1() const { return m_staticText1; }
    QPushButton* PushButton1() const { return m_pushButton1; }
    QPushButton* PushButton2() const { return m_pushButton2; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend SingleWindow;   // instance() creates and shows one when none is open
    AboutWindow();
    void StaticText2_Open();
    void PushButton1_Action();
    void PushButton2_Action();

    QGroupBox* m_groupBox1 = nullptr;
    QLabel* m_staticText2 = nullptr;
    IconCanvas* m_canvas1 = nullptr;
    QLabel* m_staticText1 = nullptr;
    QPushButton* m_pushButton1 = nullptr;
    QPushButton* m_pushButton2 = nullptr;
    bool m_pressAccepted = false;
};
