// The program's own help pages as an owner reads them: the command reference's replies against
// a tuner, and the pages shown in the help window at its first size.

#include "HelpFixture.h"
#include "SimTerminal.h"
#include "StandInWindow.h"
#include "TunerSim.h"
#include "help/HelpText.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

QDir programHelp() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Help")); }

QString readPage(const QString& name)
{
    QFile file(programHelp().filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A table cell's text as it reads, tags gone and white space as single blanks.
QString cellText(const QString& html) { return HelpText::collapseSpaces(HelpText::StripHTML(html)).trimmed(); }

// The tuner the reference's examples come from: firmware 01.80, serial number 12345, tuned on
// 20 m with the amplifier key interrupt on, the factory's per-band settings.
void exampleTuner(TunerState& s)
{
    s.version = "01.80";
    s.serialNumber = 12345;
    s.live.frequencyKHz = 14070;
    s.live.ampInterrupt = 1;
    s.live.capacitors = 0x5A;
    s.live.inductors = 0x21;
    s.live.tuneState = "TUNED";
    s.live.vfwd = 812;
    s.live.vrfl = 35;
    s.live.vswr = 1.18;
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
        // The boot loader no longer knows "SN;"; it echoes the probe "." instead.
        const bool leaves = command == "LPF;";
        const std::optional<QByteArray> got =
            leaves ? line.replyTo(command, ".", ".", 100) : line.replyTo(command, "SN;", "SN12345;");
        QVERIFY2(got, "the tuner no longer answers");
        QCOMPARE(*got, reply);
    }
};

QTEST_MAIN(TestHelpPages)
#include "tst_helppages.moc"
