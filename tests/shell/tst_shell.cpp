// The application shell: preferences file, activity log writer, shared helpers, menu bar.

#include "StandInWindow.h"
#include "config/FileTypes1.h"
#include "link/Globals.h"
#include "link/Window1Api.h"
#include "platform/SerialPort.h"
#include "shell/EasyPrefs.h"
#include "shell/MenuBar1.h"
#include "shell/OSXVersionInfo.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a comparison with
// expected contents also fails when the file is missing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file; leaving the function closes it, so the bytes are on disk before the
// caller runs InitPrefFile. QFile makes no folders: the config folder has to exist, and the first
// test's InitPrefFile leaves it there. A failed QVERIFY here returns from this helper only, and
// the calling test goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}   // namespace

// Qt Test runs the private slots in the order they are declared. EasyPrefs and Globals are reached
// through static members, so what one test leaves in them is still there for the next; tests of
// stored preferences therefore call InitPrefFile first.
class TestShell : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Has to agree with the folder set in initTestCase and the name the tests pass to
    // InitPrefFile.
    QString prefPath() const { return m_home.path() + QStringLiteral("/config/WQP640UtilPrefs"); }

private slots:
    // Runs once before all tests, so the first InitPrefFile already works in the temporary folder
    // and not in the user's own configuration.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toLocal8Bit()); }

    // Runs before each test and each data row. It removes the file only; entries already in memory
    // stay until InitPrefFile runs again.
    void init() { QFile::remove(prefPath()); }

    void missingFileIsCreatedAndGetsGiveDefaults()
    {
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        QVERIFY(QFile::exists(prefPath()));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("PortName"), QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("Tab"), 3), qint64(3));
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("Verbose"), true), true);
        // Asking for a missing name returns the default without adding an entry.
        QVERIFY(EasyPrefs::prefNames.isEmpty());
    }

    void roundTripKeepsOrderAndUnknownEntries()
    {
        writeFile(prefPath(), "Verbose\r\nfalse\r\nUnknownKey\r\nkept as is\r\ntab\r\n2\r\n");
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        EasyPrefs::SetPrefBoolean(QStringLiteral("Verbose"), true);
        EasyPrefs::SetPrefNumber(QStringLiteral("Tab"), -4);   // the stored name "tab" stays
        EasyPrefs::SetPrefString(QStringLiteral("FolderPath"), QStringLiteral("/home/op/Firmware/"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        // Changed values stay in their places, the new name goes to the end, and the CR LF line
        // ends read from the file are written as LF.
        QCOMPARE(readFile(prefPath()),
                 QByteArray("Verbose\ntrue\nUnknownKey\nkept as is\ntab\n-4\nFolderPath\n/home/op/Firmware/\n"));

        // A second start-up reads the file afresh rather than doubling every entry.
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        QCOMPARE(EasyPrefs::prefNames.size(), 4);
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("TAB"), 0), qint64(-4));
    }

    // Each row holds a file and what the three getters must return for the same entry. Names are
    // stored mostly as "K" and looked up as "k", so the rows also rely on case being ignored.
    void valuesAsStored_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("string");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("boolean");
        // The name is present, so its empty value counts and the defaults are not used.
        QTest::newRow("empty value") << QByteArray("K\n\n") << QString() << qint64(0) << false;
        QTest::newRow("TRUE any case") << QByteArray("k\nTRUE\n") << QStringLiteral("TRUE") << qint64(0) << true;
        QTest::newRow("fraction cut") << QByteArray("K\n12.9\n") << QStringLiteral("12.9") << qint64(12) << false;
        // Cut toward zero: rounding down would give -4.
        QTest::newRow("negative cut") << QByteArray("K\n-3.7\n") << QStringLiteral("-3.7") << qint64(-3) << false;
        // The &h prefix marks hexadecimal: 1 * 16 + 15 = 31.
        QTest::newRow("hex") << QByteArray("K\n&h1F\n") << QStringLiteral("&h1F") << qint64(31) << false;
        QTest::newRow("not a number") << QByteArray("K\nabc\n") << QStringLiteral("abc") << qint64(0) << false;
        // Beyond the range of qint64 (about 9.2e18), which gives 0 and not the nearest limit.
        QTest::newRow("too large") << QByteArray("K\n1e30\n") << QStringLiteral("1e30") << qint64(0) << false;
        // A last name without a value line is still an entry, with an empty value.
        QTest::newRow("odd line count") << QByteArray("Other\n1\nK") << QString() << qint64(0) << false;
        QTest::newRow("first of two") << QByteArray("K\n1\nK\n2\n") << QStringLiteral("1") << qint64(1) << false;
        QTest::newRow("CR line ends") << QByteArray("K\r7\r") << QStringLiteral("7") << qint64(7) << false;
    }

    void valuesAsStored()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, string);
        QFETCH(qint64, number);
        QFETCH(bool, boolean);
        writeFile(prefPath(), file);
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        // No row expects "default" or 99, so a getter that wrongly falls back to its default
        // fails. The boolean default is true, which shows the same for the rows that expect false.
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("k"), QStringLiteral("default")), string);
        QCOMPARE(EasyPrefs::GetPrefNumber(QStringLiteral("k"), 99), number);
        QCOMPARE(EasyPrefs::GetPrefBoolean(QStringLiteral("k"), true), boolean);
    }

    void duplicateNamesAreBothWrittenBack()
    {
        writeFile(prefPath(), "K\n1\nK\n2\n");
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        EasyPrefs::SetPrefString(QStringLiteral("k"), QStringLiteral("3"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        // Setting changes the first of two equal names, the one the getters read; the second keeps
        // its value and place.
        QCOMPARE(readFile(prefPath()), QByteArray("K\n3\nK\n2\n"));
    }

    void lineEndsInNamesAndValuesDoNotShiftPairs()
    {
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        EasyPrefs::SetPrefString(QStringLiteral("Multi\nName"), QStringLiteral("one\r\ntwo"));
        // The text is C:\new\\x. Its backslash followed by n must not come back as a line end, nor
        // its double backslash as a single one.
        EasyPrefs::SetPrefString(QStringLiteral("Path"), QStringLiteral("C:\\new\\\\x"));
        EasyPrefs::SetPrefString(QStringLiteral("After"), QStringLiteral("ok"));
        QVERIFY(EasyPrefs::WritePrefsFile());
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        // Written raw, the three entries would take eight lines and be read back as four pairs,
        // beginning with "Multi" and "Name".
        QCOMPARE(EasyPrefs::prefNames.size(), 3);
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Multi\nName"), QString()), QStringLiteral("one\r\ntwo"));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("Path"), QString()), QStringLiteral("C:\\new\\\\x"));
        QCOMPARE(EasyPrefs::GetPrefString(QStringLiteral("After"), QString()), QStringLiteral("ok"));
    }

    void interruptedWriteKeepsThePreviousFile()
    {
        writeFile(prefPath(), "Verbose\ntrue\n");
        EasyPrefs::InitPrefFile(QStringLiteral("WQP640UtilPrefs"));
        EasyPrefs::SetPrefString(QStringLiteral("Big"), QString(100000, QLatin1Char('x')));

        // Let the file system refuse anything past 1 KiB, as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit fails with an error; by default the signal
        // would end the test program.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Only the soft limit is lowered. The copied hard limit stays, so the old value can be put
        // back without privileges.
        rlimit small = old;
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        // The result is kept and checked later, because a failing QVERIFY returns at once and
        // would leave the limit in force for the rest of the run.
        const bool written = EasyPrefs::WritePrefsFile();
        setrlimit(RLIMIT_FSIZE, &old);

        QVERIFY(!written);
        QCOMPARE(readFile(prefPath()), QByteArray("Verbose\ntrue\n"));
    }

    void activityLogLine()
    {
        StandInWindow window;
        Globals::m_Verbose = false;
        Globals::m_StatusMsg = QStringLiteral("previous");
        bool eventsRan = false;
        // A zero timer fires only when events are processed, so the flag shows whether
        // SetStatusText did that.
        QTimer::singleShot(0, this, [&] { eventsRan = true; });

        // The second argument marks a line as verbose: with m_Verbose off it reaches neither the
        // window nor m_StatusMsg.
        Globals::SetStatusText(QStringLiteral("Setting Baud Rate to 9600"), true);
        QVERIFY(window.lines.isEmpty());
        QCOMPARE(Globals::m_StatusMsg, QStringLiteral("previous"));
        QVERIFY(eventsRan);   // a dropped line still lets events run

        Globals::SetStatusText(QStringLiteral("Configuration was saved"));
        Globals::SetStatusText(QString());
        Globals::m_Verbose = true;
        Globals::SetStatusText(QStringLiteral("verbose line"), true);
        const QStringList lines = window.lines;
        // The plain, the empty and the verbose line. Checking the count first also keeps the
        // indexing below within the list.
        QCOMPARE(lines.size(), 3);
        const QRegularExpression stamp(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d $"));
        QVERIFY(stamp.match(lines[0].left(9)).hasMatch());
        QCOMPARE(lines[0].mid(9), QStringLiteral("Configuration was saved"));
        // The stamp is eight characters and a space, so an empty message leaves a line of exactly
        // nine.
        QCOMPARE(lines[1].size(), 9);
        QCOMPARE(lines[2].mid(9), QStringLiteral("verbose line"));
        Globals::m_Verbose = false;
    }

    void timeStampAndHex()
    {
        QCOMPARE(Globals::TimeStampText(QDateTime(QDate(2026, 1, 2), QTime(9, 5, 7))), QStringLiteral("09:05:07 "));
        QCOMPARE(Globals::TimeStampText(QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0))), QStringLiteral("00:00:00 "));
        // Two digits are a minimum, not a width to cut to: 10 is padded to "0A", while 256 keeps
        // all three digits.
        const QList<QPair<qint64, QString>> hex = {{0, "00"},  {10, "0A"},  {15, "0F"},
                                                   {16, "10"}, {255, "FF"}, {256, "100"}};
        for (const auto& [value, text] : hex)
            QCOMPARE(Globals::Hex2(value), text);
    }

    void menuBar()
    {
        MenuBar1* bar = MenuBar1::instance();
        QCOMPARE(MenuBar1::instance(), bar);
        QStringList menus;
        for (QMenu* m : bar->menus())
            menus << m->title();
        QCOMPARE(menus, (QStringList{"File", "View", "Window", "Help"}));
        // The order of the names counts, as it follows the order of the items in the menu.
        QCOMPARE(bar->itemNames(QStringLiteral("WindowMenu")),
                 (QStringList{"WindowMinimize", "WindowZoom", "UntitledItem1", "WindowSetToDefaultPosition"}));
        QCOMPARE(bar->itemNames(QStringLiteral("HelpMenu")),
                 (QStringList{"HelpWQP640UtilHelp", "HelpReleaseNotes", "HelpAboutWQP640Util", "UntitledSeparator",
                              "BrowserHelp"}));
        QVERIFY(bar->item(QStringLiteral("UntitledSeparator"))->isSeparator());
        QVERIFY(bar->item(QStringLiteral("UntitledSeparator"))->shortcut().isEmpty());
        QCOMPARE(bar->item(QStringLiteral("FileQuit"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
        QCOMPARE(bar->item(QStringLiteral("WindowMinimize"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
        QVERIFY(!bar->item(QStringLiteral("ViewTrace"))->isChecked());
        QVERIFY(!bar->item(QStringLiteral("ViewVerboseLogging"))->isChecked());
    }

    void fileTypesAndSystem()
    {
        // Each type's name ends with a semicolon, the last one too.
        QCOMPARE(FileTypes1::All(), QStringLiteral("WQP640 Configuration File;Windows WQP640 Config File;"));
        QCOMPARE(FileTypes1::WQP640Config().filter(), QStringLiteral("WQP640 Configuration File (*.WQP640Config)"));
        const OSXVersionInfo::OSVersionInfo v = OSXVersionInfo::OSVersion();
        QVERIFY(v.major > 0);
        QVERIFY(OSXVersionInfo::VersionLine().startsWith(QStringLiteral("Linux Version ")));
    }
};

// The menu bar test uses widgets, so the generated main has to create a QApplication. The moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
