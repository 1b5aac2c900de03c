#pragma once
// The help window: shows the pages of the help folder and follows their links.

#include <QWidget>

class QTextBrowser;

class RavIdidViewer : public QWidget {
    Q_OBJECT
public:
    RavIdidViewer();

    // Opens a page file of the help folder; a missing page shows nothing.
    void OpenPage(const QString& pageFile);
    QTextBrowser* HTMLViewer() const { return m_view; }

    // The open help window, or nullptr.
    static RavIdidViewer* current();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rememberBounds();
    QTextBrowser* m_view;
};
