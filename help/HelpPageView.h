#pragma once
// The help window's page view: shows the files of the help folder and nothing from outside it.
// Pictures, style sheets and every other resource a page names are read only when they lie
// inside the help folder. The view follows no link itself: a click is reported to the window
// (QTextBrowser::anchorClicked), which decides where it leads.

#include <QDir>
#include <QImage>
#include <QTextBrowser>

#include <functional>
#include <optional>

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

    // Scrolls to an anchor of the page. Until the user scrolls, the anchor stays at the top when
    // the view changes its size (the window is placed after its first page is shown).
    void scrollToSection(const QString& anchor);
    // Scrolls to the first text drawn on the given background, as scrollToSection does; false
    // when the page has none.
    bool scrollToFirstMarked(const QColor& background);

    // A resource a page names (picture, style sheet), read only from inside the help folder,
    // relative names against the page's own folder. A picture that is refused, missing or no
    // picture at all shows as a broken-picture mark; as a background it is left out.
    QVariant loadResource(int type, const QUrl& name) override;

    // What a page shows for a picture it may not or cannot show: a framed square with a cross.
    static QImage brokenPicture();

protected:
    void resizeEvent(QResizeEvent* event) override;

signals:
    // The view could not show a file: the file's error code and text.
    void viewError(qint64 code, const QString& text);

private:
    // Puts the document's picture drawer behind a guard that hands it only pictures.
    void guardPictures();
    // The bytes of a resource the page may use; nothing when it is refused or unreadable.
    std::optional<QByteArray> resourceBytes(const QUrl& name) const;

    // Scrolls the page to the place the view keeps in sight until the user scrolls.
    void keepInView(std::function<void()> scroll);

    QDir m_folder;
    QString m_current;
    std::function<void()> m_keptInView;
};
