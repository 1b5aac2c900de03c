#pragma once
// A small help folder for the help tests: a copy of tests/help/book in a temporary folder, with
// a page and a picture beside it, outside the help folder, that nothing may ever show. Also a
// catcher for addresses handed to the system and a log of the help message boxes.

#include "help/HelpTopicRow.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "platformui/Dialogs.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

class HelpFixture {
public:
    HelpFixture()
    {
        const QString source = qEnvironmentVariable("WQP_SOURCE_DIR") + QStringLiteral("/tests/help/book");
        QDir(m_root.path()).mkpath(QStringLiteral("book/sub"));
        QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            QFile::copy(from, book().filePath(QDir(source).relativeFilePath(from)));
        }
        writeOutside(QStringLiteral("secret.htm"), "<html><body>classified tuning memory</body></html>");
        QFile::copy(book().filePath(QStringLiteral("pic.png")), m_root.filePath(QStringLiteral("secret.png")));
    }

    QDir book() const { return QDir(m_root.filePath(QStringLiteral("book"))); }

    // A help window on a page of this book, opened the way the Help menu opens one; nullptr
    // when its set-up failed.
    RavIdidViewer* open(const QString& name = QStringLiteral("WQP640Utility.htm")) const
    {
        RavIdidGlobals::RavIdid->HelpFolder = book();
        RavIdidGlobals::RavIdid->Run(page(name));
        return RavIdidViewer::current();
    }

    QString page(const QString& name) const { return book().filePath(name); }
    QString outside(const QString& name) const { return m_root.filePath(name); }
    void writeOutside(const QString& name, const QByteArray& text) const
    {
        QFile f(outside(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    void write(const QString& name, const QByteArray& text) const
    {
        QFile f(page(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }

private:
    QTemporaryDir m_root;
};

// Takes every address the program hands to the system instead of opening it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "mailto", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "mailto", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.append(url); }
};

// Message boxes no test expected: answered at once and kept here, so that a test never blocks
// on one and can report it.
inline QStringList& unexpectedMessages()
{
    static QStringList messages;
    return messages;
}
inline void answerUnexpectedMessages()
{
    Platform::Responder responder;
    responder.message = [](const Platform::MessageRequest& r) {
        unexpectedMessages().append(r.message + QStringLiteral(": ") + r.explanation);
        return 0;
    };
    Platform::setResponder(responder);
}

// Answers every message box at once and keeps what it said.
class MessageLog {
public:
    explicit MessageLog(int answer = 0)
    {
        Platform::Responder responder;
        responder.message = [this, answer](const Platform::MessageRequest& r) {
            shown.append(r);
            return answer;
        };
        Platform::setResponder(responder);
    }
    ~MessageLog() { answerUnexpectedMessages(); }
    QStringList explanations() const
    {
        QStringList out;
        for (const Platform::MessageRequest& r : shown)
            out.append(r.explanation);
        return out;
    }
    QList<Platform::MessageRequest> shown;
};

// Closes the open help window; returns the message boxes that no test expected since the last call.
inline QStringList closeHelpWindow()
{
    if (RavIdidViewer* w = RavIdidViewer::current())
        w->close();
    QTest::qWait(0);
    return std::exchange(unexpectedMessages(), {});
}

// The texts of a help list's rows as shown, top to bottom.
inline QStringList shownRows(const QTreeWidget* list)
{
    QStringList texts;
    for (int i = 0; i < HelpTopicRow::rowCount(list); ++i)
        texts.append(HelpTopicRow::rowAt(list, i)->text(0));
    return texts;
}

inline QString selectedText(const QTreeWidget* list)
{
    const QTreeWidgetItem* row = HelpTopicRow::rowAt(list, HelpTopicRow::selectedRow(list));
    return row ? row->text(0) : QString();
}

inline QString fileName(const QString& path) { return QFileInfo(path).fileName(); }
