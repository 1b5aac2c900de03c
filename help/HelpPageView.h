#pragma once
// The help window's page view: shows the files of the help folder and nothing from outside it.
// Pictures, style sheets and every other resource a page names are read only when they lie
// inside the help folder. The view follows no link itself: a click is reported to the window
// (QTextBrowser::anchorClicked), which decides where it leads.

#include <QDir>
#include <QTextBrowser>

class HelpPageView : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpPageView(QWidget* parent = nullptr);

    void setHelpFolder(const QDir& folder) { m_folder = folder; }

    // Shows a file of the help folder by its kind; `html`, when given, is shown in place of a
    // page's own text (with the page as the base of its links and pictures). `fragment` names
    // an anchor to scroll to. False when the file could not be read (reported through
    // viewError).
    enum class Kind { Text, Picture, Media, Page };
    bool showFile(const QString& file, Kind kind, const QString& html = QString(), const QString& fragment = QString());

    // The file shown now (empty before the first).
    QString currentFile() const { return m_current; }

    // A resource a page names (picture, style sheet), read only from inside the help folder.
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    // The view could not show a file: the file's error code and text.
    void viewError(qint64 code, const QString& text);

private:
    QDir m_folder;
    QString m_current;
};
