#pragma once
// The document viewer: a read-only window that shows an RTF document of the help folder as
// styled text. The document's name is Globals::fileToDisplay; the viewer reads it once, while
// it opens. When the document is missing it says so and closes itself at once: instance()
// then returns nullptr.

#include "windows/SingleWindow.h"

#include <QDialog>

class ProgressWheel;
class QPushButton;
class QTextEdit;

class LicenseView : public QDialog, public SingleWindow<LicenseView> {
    Q_OBJECT
public:
    QTextEdit* TextArea1() const { return m_textArea1; }
    ProgressWheel* ProgressWheel1() const { return m_progressWheel1; }
    QPushButton* PushButton1() const { return m_pushButton1; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    friend SingleWindow;
    LicenseView();
    // The opening of a new viewer: shown, then the document loaded. nullptr when the viewer
    // closed itself because its document was missing.
    static LicenseView* openNew(LicenseView* viewer);
    void Event_Open();
    void PushButton1_Action();

    QTextEdit* m_textArea1 = nullptr;
    ProgressWheel* m_progressWheel1 = nullptr;
    QPushButton* m_pushButton1 = nullptr;
};
