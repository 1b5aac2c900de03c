#pragma once
// The program's message box: the program icon, a bold message and "OK". Showing it does not
// wait; the caller goes on while the box stays open. There is at most one; a new message
// replaces the text of the open box.

#include "windows/SingleWindow.h"

#include <QDialog>

class IconCanvas;
class QLabel;
class QPushButton;

class MyMsgBoxWin : public QDialog, public SingleWindow<MyMsgBoxWin> {
    Q_OBJECT
public:
    // Sets the text and brings the box to the front; returns at once. The main window's
    // MyMsgBox(text) is this.
    static void showMessage(const QString& text);

    IconCanvas* Canvas1() const { return m_canvas1; }
    QLabel* MyMsgBoxText() const { return m_text; }
    QPushButton* PushButton1() const { return m_pushButton1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend SingleWindow;   // instance() creates and shows one, with an empty text, when none is open
    MyMsgBoxWin();
    void PushButton1_Action();

    IconCanvas* m_canvas1 = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_pushButton1 = nullptr;
};
