// What a very large page costs the help window: a copy of the program's help folder with one
// more page listed in its contents, of the given size, then for each run a new help window on
// the welcome page, the large page opened from the contents (until its layout is done), and a
// search that reads every page. Prints the median and the range of each over the runs, and the
// same search without the large page.
//
// Then pages just under the size limit, each opened as the user opens it (until its layout is
// done): an ordinary page from the contents and from a search for "e", and a page that holds
// the letter half a million times from a search for it; with the memory the program holds
// after each.
//
//   bench_help [--megabytes <n>] [--runs <n>]     defaults: 20 MB, 5 runs

#include "StandInWindow.h"
#include "help/HelpPageView.h"
#include "help/HelpSources.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "help/RavIdidViewer.h"
#include "platformui/Dialogs.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kQuery = QStringLiteral("words that no page holds");

struct Figures {
    QList<double> seconds;
    QString text() const
    {
        QList<double> s = seconds;
        std::sort(s.begin(), s.end());
        return QStringLiteral("median %1 s, range %2 to %3 s")
            .arg(s[s.size() / 2], 0, 'f', 3)
            .arg(s.constFirst(), 0, 'f', 3)
            .arg(s.constLast(), 0, 'f', 3);
    }
};

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile::copy(file, QDir(to).filePath(QFileInfo(file).fileName()));
    }
}

// A page of ordinary help text, `bytes` long.
QByteArray largePage(qint64 bytes)
{
    const QByteArray paragraph = "<p>The tuner keeps a tuning memory for every band and antenna; the main\n"
                                 "firmware answers on the serial line at the speed it last used.</p>\n";
    QByteArray page = "<html><head><title>Large</title></head><body>\n";
    while (page.size() + paragraph.size() + 15 < bytes)
        page += paragraph;
    page += "</body></html>\n";
    return page;
}

// The program's resident memory in MB, as the system counts it.
double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// Opens a page of the help folder as the contents (query empty) or a search result would, and
// waits for its layout.
double openSeconds(RavIdidViewer* w, const QString& file, const QString& query)
{
    QElapsedTimer t;
    t.start();
    w->LoadHelpFile(file, true, !query.isEmpty(), query);
    w->HelpView()->document()->documentLayout()->documentSize();
    QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e9;
}

double searchSeconds(RavIdidViewer* w)
{
    w->SearchField()->setText(kQuery);
    QElapsedTimer t;
    t.start();
    w->StartSearch();
    return double(t.nsecsElapsed()) / 1e9;
}

}   // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    qint64 megabytes = 20;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--megabytes"))
            megabytes = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }

    StandInWindow main;
    RavIdidGlobals::OpenHandler();
    int messages = 0;
    Platform::Responder responder;
    responder.message = [&messages](const Platform::MessageRequest&) {
        ++messages;
        return 0;
    };
    Platform::setResponder(responder);

    QTemporaryDir root;
    const QString help = root.filePath(QStringLiteral("Help"));
    copyFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Help"), help);
    RavIdidEngine* engine = RavIdidGlobals::RavIdid;
    engine->HelpFolder = QDir(help);
    const QString welcome = QDir(help).filePath(QStringLiteral("WQP640Utility.htm"));

    Figures searchWithout;
    for (int run = 0; run < runs; ++run) {
        engine->Run(welcome);
        searchWithout.seconds.append(searchSeconds(RavIdidViewer::current()));
    }

    const QString large = QDir(help).filePath(QStringLiteral("Large.htm"));
    {
        QFile f(large);
        f.open(QIODevice::WriteOnly);
        f.write(largePage(megabytes * 1024 * 1024));
        QFile toc(QDir(help).filePath(QStringLiteral("uhtoc.xml")));
        toc.open(QIODevice::ReadOnly);
        QByteArray xml = toc.readAll();
        toc.close();
        xml.replace("</helpbook>", "  <page name=\"Large\" source=\"Large.htm\"/>\n</helpbook>");
        toc.open(QIODevice::WriteOnly | QIODevice::Truncate);
        toc.write(xml);
    }

    Figures open;
    Figures searchWith;
    for (int run = 0; run < runs; ++run) {
        engine->Run(welcome);
        RavIdidViewer* w = RavIdidViewer::current();
        QElapsedTimer t;
        t.start();
        w->LoadHelpFile(large, true, false, QString());
        w->HelpView()->document()->documentLayout()->documentSize();   // the layout the window waits for
        QCoreApplication::processEvents();
        open.seconds.append(double(t.nsecsElapsed()) / 1e9);
        searchWith.seconds.append(searchSeconds(w));
    }
    if (RavIdidViewer* w = RavIdidViewer::current())
        w->close();

    // Pages just under the size limit.
    const qint64 underLimit = HelpSources::kLargestTextFile - 1024;
    const QString ordinary = QDir(help).filePath(QStringLiteral("Ordinary.htm"));
    const QString letters = QDir(help).filePath(QStringLiteral("Letters.htm"));
    {
        QFile f(ordinary);
        f.open(QIODevice::WriteOnly);
        f.write(largePage(underLimit));
        QFile g(letters);
        g.open(QIODevice::WriteOnly);
        QByteArray page = "<html><body><p>";
        page += QByteArray("e ").repeated((underLimit - 40) / 2);
        page += "</p></body></html>\n";
        g.write(page);
    }
    struct Case {
        const char* what;
        QString file;
        QString query;
        Figures figures;
        double megabytes = 0;
    };
    Case cases[] = {{"ordinary page, from the contents", ordinary, QString(), {}},
                    {"ordinary page, from a search for \"e\"", ordinary, QStringLiteral("e"), {}},
                    {"\"e\" 500,000 times, from the contents", letters, QString(), {}},
                    {"\"e\" 500,000 times, from a search for \"e\"", letters, QStringLiteral("e"), {}}};
    for (Case& c : cases) {
        for (int run = 0; run < runs; ++run) {
            engine->Run(welcome);
            c.figures.seconds.append(openSeconds(RavIdidViewer::current(), c.file, c.query));
        }
        c.megabytes = residentMegabytes();
    }
    if (RavIdidViewer* w = RavIdidViewer::current())
        w->close();

    QTextStream out(stdout);
    out << "help window, " << runs << " runs, pages of " << underLimit / 1024 << " KB (the limit less 1 KB)\n";
    for (const Case& c : cases)
        out << "  " << QString::fromLatin1(c.what).leftJustified(44) << c.figures.text() << ", then "
            << QString::number(c.megabytes, 'f', 0) << " MB resident\n";
    out << "help window, " << runs << " runs, a page of " << megabytes << " MB listed in the contents\n"
        << "  search, without the large page: " << searchWithout.text() << "\n"
        << "  open the large page:            " << open.text() << "\n"
        << "  search, with the large page:    " << searchWith.text() << "\n"
        << "  message boxes shown: " << messages << "\n";
    return 0;
}
