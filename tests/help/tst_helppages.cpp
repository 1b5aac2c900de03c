// The program's own help pages as an owner reads them: the command reference's replies against
// a tuner, and the pages shown in the help window at its first size.

#include "HelpFixture.h"
#include "SimTerminal.h"
#include "StandInWindow.h"
#include "TunerSim.h"
#include "help/HelpText.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {

QDir programHelp() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Help")); }

QStringList helpPages() { return programHelp().entryList({QStringLiteral("*.htm")}, QDir::Files); }

// A test's data: one row a page of the help.
void addRowPerPage()
{
    QTest::addColumn<QString>("page");
    for (const QString& page : helpPages())
        QTest::addRow("%s", qPrintable(page)) << page;
}

QString readPage(const QString& name)
{
    QFile file(programHelp().filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A table cell's text as it reads, tags gone and white space as single blanks.
QString cellText(const QString& html) { return HelpText::collapseSpaces(HelpText::StripHTML(html)).trimmed(); }

// Opens the program's help at `page` in a help window of the size a new program first gives it.
RavIdidViewer* openAtFirstSize(const QString& page)
{
    RavIdidEngine* engine = RavIdidGlobals::RavIdid;
    engine->HelpFolder = programHelp();
    RavIdidGlobals::UHelpWidth = 800;
    RavIdidGlobals::UHelpHeight = 400;
    engine->Run(programHelp().filePath(page));
    return RavIdidViewer::current();
}

// The tuner the reference's examples come from: in use on 20 m, serial number 12345, the
// factory's per-band settings.
void exampleTuner(TunerState& s)
{
    simTunedOn20m(s);
    s.serialNumber = 12345;
    s.eeprom.bank(0, 2) = 0x05;
}

}   // namespace

class TestHelpPages : public QObject {
    Q_OBJECT
    StandInWindow m_main;

private slots:
    void initTestCase()
    {
        RavIdidGlobals::OpenHandler();
        answerUnexpectedMessages();
    }

    // Every row of the reference's tables: the reply it shows is the one a tuner sends to the
    // row's first command ("(none)": no reply at all). Placeholders stand for 20 m and antenna 1.
    void commandReferenceRepliesAreTheTunersOwn_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("reply");
        const QString page = readPage(QStringLiteral("TunerCommands.htm"));
        QVERIFY(!page.isEmpty());
        // The EEPROM commands are shown with "..." for their fields: these are the examples. The
        // speed commands' example is the one for the line's present speed.
        const QHash<QString, QByteArray> spelledOut{
            {"EWP...;", "EWP011002ABCD75;"}, {"ERP...;", "ERP000201FD;"}, {"BR0;", "BR3;"}};
        static const QRegularExpression row(QStringLiteral("<tr><td>(.*?)</td><td>(.*?)</td>"),
                                            QRegularExpression::DotMatchesEverythingOption);
        int rows = 0;
        for (auto it = row.globalMatch(page); it.hasNext(); ++rows) {
            const QRegularExpressionMatch m = it.next();
            QString commands = m.captured(1);
            commands.replace(QLatin1String("<i>bba</i>"), QLatin1String("051"));
            commands.replace(QLatin1String("<i>bb</i>"), QLatin1String("05"));
            const QString first = cellText(commands).section(u' ', 0, 0);
            const QString reply = cellText(m.captured(2));
            QTest::addRow("%s", qPrintable(cellText(m.captured(1))))
                << spelledOut.value(first, first.toLatin1())
                << (reply == QLatin1String("(none)") ? QByteArray() : reply.toLatin1());
        }
        QVERIFY(rows > 30);
    }
    void commandReferenceRepliesAreTheTunersOwn()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, reply);
        TunerSim sim;
        sim.withState(exampleTuner);
        QVERIFY(sim.start());
        SimTerminal line(sim.slavePath());
        // The boot loader no longer knows "SN;"; once it listens, it echoes the probe "." instead
        // (probed every 50 ms, as the firmware loader probes it).
        const bool leaves = command == "LPF;";
        const std::optional<QByteArray> got =
            leaves ? line.replyToProbing(command, ".", ".", 50) : line.replyTo(command, "SN;", "SN12345;");
        QVERIFY2(got, "the tuner no longer answers");
        QCOMPARE(*got, reply);
    }

    // Every picture of every page, in a help window of the first size: seen whole, the page
    // never wider than the view, and the picture at least kLegible of its own size.
    void picturesFitTheFirstWindow_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("picture");
        static const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\""));
        for (const QString& page : helpPages())
            for (auto it = img.globalMatch(readPage(page)); it.hasNext();) {
                const QString picture = it.next().captured(1);
                QTest::addRow("%s", qPrintable(picture)) << page << picture;
            }
    }
    void picturesFitTheFirstWindow()
    {
        QFETCH(QString, page);
        QFETCH(QString, picture);
        const QImage file(programHelp().filePath(picture));
        QVERIFY(!file.isNull());
        RavIdidViewer* w = openAtFirstSize(page);
        QVERIFY(w);
        QCOMPARE(w->size(), QSize(800, 400));
        HelpPageView* view = w->HelpView();
        QTextDocument* document = view->document();
        document->documentLayout()->documentSize();   // laid out for the window's size

        // Where the page shows the picture: from its character to the next one.
        int shown = -1;
        for (QTextBlock block = document->begin(); block.isValid() && shown < 0; block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFormat format = it.fragment().charFormat();
                if (!format.isImageFormat() || format.toImageFormat().name() != picture)
                    continue;
                QTextCursor at(document);
                at.setPosition(it.fragment().position());
                const int left = view->cursorRect(at).left();
                at.setPosition(it.fragment().position() + 1);
                shown = view->cursorRect(at).left() - left;
                break;
            }
        QVERIFY2(shown > 0, "the page does not show the picture");
        QVERIFY2(shown <= view->viewport()->width(), qPrintable(QString::number(shown)));
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QVERIFY2(shown >= std::min(file.width(), int(file.width() * kLegible)),
                 qPrintable(QStringLiteral("%1 of %2 pixels").arg(shown).arg(file.width())));
        w->close();
    }

    // Every title of the contents (every chapter open) and of the index is shown whole in a help
    // window of the first size.
    void titlesFitTheFirstWindow()
    {
        RavIdidViewer* w = openAtFirstSize(QStringLiteral("WQP640Utility.htm"));
        QVERIFY(w);
        w->BtnExpand_MouseDown();
        QStringList cut;
        for (QTreeWidget* list : {w->HelpList(), w->IndexList()}) {
            w->TabSelected(list == w->HelpList() ? 0 : 1);
            QVERIFY(list->isVisible() && HelpTopicRow::rowCount(list) > 10);
            for (int i = 0; i < HelpTopicRow::rowCount(list); ++i) {
                const QModelIndex index = list->indexFromItem(HelpTopicRow::rowAt(list, i));
                const int right = list->visualRect(index).left() + list->sizeHintForIndex(index).width();
                if (right > list->viewport()->width())
                    cut << QStringLiteral("%1 (%2 of %3 pixels)")
                               .arg(index.data().toString())
                               .arg(right)
                               .arg(list->viewport()->width());
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
        w->close();
    }

    // A page longer than the first window's view starts with a list of its sections: links to
    // every section, before the first section and the first picture. No page is wider than the
    // view.
    void longPagesStartWithTheirSections_data() { addRowPerPage(); }
    void longPagesStartWithTheirSections()
    {
        QFETCH(QString, page);
        const QString html = readPage(page);
        static const QRegularExpression section(QStringLiteral("<h2><a name=\"([^\"]+)\">"));
        QStringList sections;
        for (auto it = section.globalMatch(html); it.hasNext();)
            sections << it.next().captured(1);
        RavIdidViewer* w = openAtFirstSize(page);
        QVERIFY(w);
        const bool longer = w->HelpView()->verticalScrollBar()->maximum() > 0;
        const int wider = w->HelpView()->horizontalScrollBar()->maximum();
        w->close();
        QCOMPARE(wider, 0);
        if (!longer || sections.size() < 2)
            return;
        qsizetype start = html.indexOf(QLatin1String("<h2"));
        if (const qsizetype picture = html.indexOf(QLatin1String("<img")); picture >= 0)
            start = std::min(start, picture);
        const QString opening = html.left(start);
        for (const QString& name : sections)
            QVERIFY2(opening.contains(QStringLiteral("href=\"#%1\"").arg(name)), qPrintable(name));
    }

    // What the program shows, typed into the search as the owner reads it on the screen: the page
    // that explains it is among the pages found, and opens with the words marked in sight.
    void shownTextsAreFoundAndMarked_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("page");
        // clang-format off
        QTest::newRow("a restart attempt")
            << "attempt 3 of 11" << "Troubleshooting.htm";
        QTest::newRow("the last restart attempt")
            << "attempt 11 of 11" << "FirmwareUpdate.htm";
        QTest::newRow("the first restart attempt, whole")
            << "Waiting for the WQP640 to restart: attempt 1 of 11" << "FirmwareUpdate.htm";
        QTest::newRow("a failed port")
            << "It is opened again for the next exchange with the WQP640." << "Troubleshooting.htm";
        QTest::newRow("identified, as the log has it")
            << "WQP640 version 01.80. RS-232 speed 38400 bps." << "Port.htm";
        QTest::newRow("a title without the tuner")
            << "Quorvane WQP640 Utility Version" << "Port.htm";
        QTest::newRow("a file not copied")
            << "Could not copy" << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: silence")
            << "The connection timed out. Ending session." << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: its connection")
            << "Error while receiving the file:" << "FirmwareUpdate.htm";
        QTest::newRow("a restore stopped")
            << "did not answer writing EEPROM address" << "Configuration.htm";
        QTest::newRow("an erase closed after it was sent")
            << "Erase Antenna Tuner Memories was closed before the WQP640 confirmed these erases, which were sent:"
            << "EraseMemories.htm";
        QTest::newRow("an erase closed before it was sent")
            << "Erase Antenna Tuner Memories was closed before these erases were sent:" << "EraseMemories.htm";
        // The log writes a band with a no-break space ("40\u00A0m"): a line pasted from it is found too.
        QTest::newRow("an erase closed, pasted from the log")
            << QStringLiteral("which were sent: 40\u00A0m, antenna 2") << "EraseMemories.htm";
        QTest::newRow("a title without a serial number")
            << "S/N 00000" << "Port.htm";
        QTest::newRow("a file not copied: an answer never complete")
            << "The server did not complete its answer within 120 seconds." << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: a line of no reply's form")
            << "The server sent a line that is no FTP reply: 2300 in" << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: endless interim replies")
            << "The server sent more than 100 replies to one command." << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: a reply of too many lines")
            << "The server sent a reply longer than 500000 lines." << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: a reply of too many bytes")
            << "The server sent a reply longer than 33554432 bytes." << "FirmwareUpdate.htm";
        QTest::newRow("a file not copied: a reply line too long")
            << "The server sent a reply line longer than 16384 bytes." << "FirmwareUpdate.htm";
        QTest::newRow("a long error, cut")
            << "(and 40 more lines)" << "FirmwareUpdate.htm";
        QTest::newRow("a listing without end")
            << "The directory list of /WQP640/firmware is more than the 67108864 bytes a listing may have; the "
               "transfer was stopped." << "FirmwareUpdate.htm";
        // clang-format on
    }
    void shownTextsAreFoundAndMarked()
    {
        QFETCH(QString, shown);
        QFETCH(QString, page);
        RavIdidViewer* w = openAtFirstSize(QStringLiteral("WQP640Utility.htm"));
        QVERIFY(w);
        w->TabSelected(2);
        w->SearchField()->setText(shown);
        w->StartSearch();
        QTreeWidget* results = w->SearchList();
        QStringList found;
        for (int i = 0; i < HelpTopicRow::rowCount(results); ++i)
            found << HelpTopicRow::cell(HelpTopicRow::rowAt(results, i), HelpTopicRow::Location);
        QVERIFY2(found.contains(page), qPrintable(found.join(QStringLiteral(", "))));

        HelpTopicRow::selectRow(results, int(found.indexOf(page)));
        HelpPageView* view = w->HelpView();
        QCOMPARE(fileName(view->currentFile()), page);
        // The mark shows the query as typed; the page's text compares its no-break spaces as spaces.
        const QString marked = QString(shown).replace(QChar::Nbsp, u' ').toUpper();
        const QTextCursor mark = view->document()->find(marked, 0, QTextDocument::FindCaseSensitively);
        QVERIFY2(!mark.isNull(), "the page shows the words unmarked");
        QCOMPARE(mark.charFormat().background().color(), QColor(QRgb(HelpText::kMarkBackground)));
        QVERIFY(view->viewport()->rect().contains(view->cursorRect(mark)));
        w->close();
    }

    // A text a page quotes (a message, a title, a command) is written as one run of plain text: a
    // change of formatting inside it, such as the varying part in italics, keeps the search from
    // marking it, and the page opens at its top with nothing marked.
    void quotedTextsArePlain_data() { addRowPerPage(); }
    void quotedTextsArePlain()
    {
        QFETCH(QString, page);
        const QString html = readPage(page);
        const qsizetype body = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
        QVERIFY(body >= 0);
        QStringList broken;
        qsizetype open = -1;   // where the quote that is open begins
        bool told = false;
        for (qsizetype i = body; i < html.size(); ++i) {
            if (html[i] == u'<') {   // markup, whose quotes are its attributes'
                if (open >= 0 && !told) {
                    broken << HelpText::collapseSpaces(html.mid(open, 80));
                    told = true;
                }
                i = html.indexOf(u'>', i);
                if (i < 0)
                    break;
            } else if (html[i] == u'"') {
                open = open < 0 ? i : -1;
                told = false;
            }
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral("\n"))));
        QVERIFY2(open < 0, qPrintable(QStringLiteral("a quote that never ends: ") + html.mid(open, 80)));
    }

private:
    static constexpr double kLegible = 0.7;   // of a picture's size: window text still reads
};

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
