#pragma once
// The program's question box: the program icon, a bold question, a detail line, "Yes" and
// "Cancel". Ask shows it modally and returns the answer: true for "Yes", false for any other
// way of closing. The box keeps the answer in Globals::m_MyYesWindowResponse, from which Ask
// returns it.
//
//   if (MyYesWindow::Ask(question, detail)) ...

#include "windows/SingleWindow.h"

#include <QDialog>

class ControlLayout;
class IconCanvas;
class QGroupBox;
class QLabel;
class QPushButton;

class MyYesWindow : public QDialog, public SingleWindow<MyYesWindow> {
    Q_OBJECT
public:
    // Shows the box with these texts modally and returns true when the user chose "Yes".
    static bool Ask(const QString& question, const QString& detail);

    // Runs the box modally (Platform::runModal) and returns once it has closed. The box is
    // discarded when it closes: do not use it afterwards. The box first grows to show every
    // line of its two texts.
    void ShowModal();

    QGroupBox* GroupBox1() const { return m_groupBox1; }
    QLabel* LabelText2() const { return m_labelText2; }
    QLabel* LabelText() const { return m_labelText; }
    IconCanvas* Canvas1() const { return m_canvas1; }
    QPushButton* YesButton() const { return m_yesButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend SingleWindow;
    MyYesWindow();
    // The opening of a new box: its answer set to false, then shown.
    static MyYesWindow* openNew(MyYesWindow* box);
    // Labels taller than designed for their texts push the detail, the group box and the
    // buttons down, and the box grows by as much.
    void FitTexts();
    void Event_Open();
    void Event_Activate();
    void YesButton_Action();
    void CancelButton_Action();

    QGroupBox* m_groupBox1 = nullptr;
    QLabel* m_labelText2 = nullptr;
    QLabel* m_labelText = nullptr;
    IconCanvas* m_canvas1 = nullptr;
    QPushButton* m_yesButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    ControlLayout* m_layout = nullptr;   // the controls' places, also of the texts as fitted
};
