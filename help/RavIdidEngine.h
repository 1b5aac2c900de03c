#pragma once
// The help engine: the one way into the help viewer. Each request closes any open help window
// and opens a new one, set up with the engine's fixed settings, where the last one was.

#include <QDir>
#include <QPixmap>
#include <QString>

class RavIdidViewer;

class RavIdidEngine {
public:
    RavIdidEngine();   // the component's fixed settings and the first window bounds
    virtual ~RavIdidEngine() = default;

    // A search text for the second kind of request.
    struct Query {
        QString text;
    };

    // Opens a new help window on a page file of the help folder (absolute path).
    virtual void Run(const QString& pageFile);
    // Opens a new help window on its search pane with the results for the query.
    virtual void Run(const Query& query);
    // Receives the text of a script link. Scripts never run: this does nothing.
    virtual void RunScript(const QString& script);

    QPixmap* IconCategory = nullptr;
    QPixmap* IconCategoryOpen = nullptr;
    QPixmap* IconPage = nullptr;
    QString FontName = QStringLiteral("Arial");
    QString AltFont = QStringLiteral("Helvetica");
    qint64 FontSize = 11;
    QString HomePage = QStringLiteral("WQP640Utility.htm");   // the welcome page the contents list
    QString HelpTitle = QStringLiteral("WQP640 Utility Help");
    QDir HelpFolder;
    bool AutoSet = false;
    bool UseFullTextSearch = true;
    bool ShowSearchHighlights = true;
    bool ShowPrintButton = false;

private:
    // Closes the open help window and sets up a new one; nullptr when its set-up failed.
    RavIdidViewer* newWindow();
    void placeWindow(RavIdidViewer* window) const;
};
