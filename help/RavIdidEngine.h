#pragma once
// The help engine: the one way into the help viewer. Each request closes any open help window
// and opens a new one on the requested page, where the last one was.

#include <QDir>
#include <QPixmap>
#include <QString>

class RavIdidEngine {
public:
    RavIdidEngine();   // the component's fixed settings and the first window bounds
    virtual ~RavIdidEngine() = default;

    // Opens a new help window on a page file of the help folder (absolute path).
    virtual void Run(const QString& pageFile);
    // Receives the text of a script link; nothing in this program uses scripts.
    virtual void RunScript(const QString& script);

    QPixmap* IconCategory = nullptr;
    QPixmap* IconCategoryOpen = nullptr;
    QPixmap* IconPage = nullptr;
    QString FontName = QStringLiteral("Arial");
    QString AltFont = QStringLiteral("Helvetica");
    qint64 FontSize = 11;
    QString HomePage = QStringLiteral("WQP640Utility.html");
    QString HelpTitle = QStringLiteral("WQP640 Utility Help");
    QDir HelpFolder;
    bool AutoSet = false;
    bool UseFullTextSearch = true;
    bool ShowSearchHighlights = true;
    bool ShowPrintButton = false;
};
