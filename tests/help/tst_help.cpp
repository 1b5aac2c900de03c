// The help engine: set up by the application's open handler, one help window at a time, opened
// where the last one was.

#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "link/App.h"
#include "link/Globals.h"
#include "platform/Dialogs.h"
#include "StandInWindow.h"

#include <QTextBrowser>
#include <QtTest>

class TestHelp : public QObject {
    Q_OBJECT
    StandInWindow m_main;

private slots:
    void openHandlerSetsUpTheEngine()
    {
        m_main.bounds = QRect(200, 150, 600, 590);
        RavIdidGlobals::OpenHandler();
        QVERIFY(Globals::appHelpFolder);
        QCOMPARE(Globals::appHelpFolder->absolutePath(),
                 QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Help")).absolutePath());
        RavIdidEngine* engine = RavIdidGlobals::RavIdid;
        QVERIFY(engine);
        QCOMPARE(engine->HelpFolder, *Globals::appHelpFolder);
        QCOMPARE(engine->HelpTitle, QStringLiteral("WQP640 Utility Help"));
        QCOMPARE(RavIdidGlobals::UHelpLeft, qint64(280));
        QCOMPARE(RavIdidGlobals::UHelpTop, qint64(230));
        QCOMPARE(RavIdidGlobals::UHelpWidth, qint64(800));
        QCOMPARE(RavIdidGlobals::UHelpHeight, qint64(400));

        RavIdidGlobals::OpenHandler();   // the engine is never replaced
        QCOMPARE(RavIdidGlobals::RavIdid, engine);
    }

    void oneWindowAtATimeWhereTheLastOneWas()
    {
        RavIdidEngine* engine = RavIdidGlobals::RavIdid;
        const QString page = engine->HelpFolder.filePath(QStringLiteral("WQP640Utility.htm"));
        engine->Run(page);
        QPointer<RavIdidViewer> first = RavIdidViewer::current();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("WQP640 Utility Help"));
        QVERIFY(first->HTMLViewer()->toPlainText().contains(QStringLiteral("WQP640 Utility")));
        if (const QByteArray shots = qgetenv("WQP_HELP_SHOTS"); !shots.isEmpty())
            first->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/help-window.png"));

        first->setGeometry(QRect(300, 260, 700, 500));   // the user moves and sizes it
        engine->Run(page);
        QTRY_VERIFY(!first);   // closed and gone
        RavIdidViewer* second = RavIdidViewer::current();
        QVERIFY(second);
        QCOMPARE(second->geometry(), QRect(300, 260, 700, 500));

        engine->Run(engine->HelpFolder.filePath(QStringLiteral("no-such-page.htm")));   // shows nothing
        QVERIFY(RavIdidViewer::current()->HTMLViewer()->toPlainText().isEmpty());
        RavIdidViewer::current()->close();
    }

    void messageBoxes()
    {
        QList<Platform::MessageRequest> shown;
        Platform::Responder responder;
        responder.message = [&](const Platform::MessageRequest& r) {
            shown << r;
            return 0;
        };
        Platform::setResponder(responder);
        RavIdidGlobals::UHViewerError(-1, QStringLiteral("abc"));
        RavIdidGlobals::UHError(QStringLiteral("uhtoc.xml is missing"));
        Platform::setResponder({});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].message, QStringLiteral("The Help System's HTML Viewer encounted a problem."));
        QCOMPARE(shown[0].explanation, QStringLiteral("HTMLViewer.Error (-1): abc"));
        QCOMPARE(shown[1].message, QStringLiteral("The Help System encounted a problem."));
        QCOMPARE(shown[1].explanation, QStringLiteral("uhtoc.xml is missing"));
        QVERIFY(RavIdidGlobals::UHViewerStatus(true));
        QVERIFY(!RavIdidGlobals::UHViewerStatus(false));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
