// The FTP client's components that need no server: listing parser, directory tree, path texts, data
// port arithmetic, the "227" parse, local file names and the status sink.

#include "FtpTestSupport.h"

#include "ftp/FTPDataSocket.h"
#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "ftp/FTPSessionEngine.h"
#include "link/Globals.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reaches the session's internal operations.
class Probe : public FTPSessionClass {
public:
    using FTPSessionClass::DataPortEnd;
    using FTPSessionClass::DataPortStart;
    using FTPSessionClass::Files;
    using FTPSessionClass::GetCurrentDirectoryIndex;
    using FTPSessionClass::GetFileFromPath;
    using FTPSessionClass::LocalDirectory;
    using FTPSessionClass::Squeeze;
};

}   // namespace

// Qt Test runs each private slot as a test of its own, except that a slot ending in _data only
// fills the table for the slot named before that ending. A test with a table runs once per row,
// and init() runs ahead of each of those runs, so no row may count on what an earlier one left
// behind.
class FtpPartsTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void parseDirListLine_data();
    void parseDirListLine();
    void squeeze_data();
    void squeeze();

    void directoryNodeCursor();
    void parseDirectoryList_data();
    void parseDirectoryList();
    void currentDirectoryIndex();
    void pathTexts();

    void dataPorts();
    void portStringParts_data();
    void portStringParts();
    void passivePort_data();
    void passivePort();
    void announcedByteCount_data();
    void announcedByteCount();

    void plainFileNames_data();
    void plainFileNames();
    void fileQueueAndFolderItem();

    void statusSinkLogAndFlags();
    void formatBytes_data();
    void formatBytes();

private:
    // Shared by all tests of this object. The sink's log lines are read back from its lines list,
    // which init() empties so that a test sees only its own output.
    FtpTest::StandInWindow m_window;
};

void FtpPartsTest::init()
{
    // The environment and the globals are process-wide, so both are set again before each run.
    // Without the reset, flags such as FTPDone or mRETR raised by one test would still be up in
    // the next, and statusSinkLogAndFlags() expects to start with them down.
    FTPEnvironment::Install(&programFtpEnvironment());
    Globals::ResetToDefaults();
    m_window.lines.clear();
}

void FtpPartsTest::parseDirListLine_data()
{
    // The values streamed into each row below must follow this column order and match these types.
    // That is why sizes are written as qint64(512): a plain int would not fit the qint64 column.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isDir");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("modDate");
    QTest::addColumn<QString>("modTime");
    QTest::addColumn<QString>("permissions");

    // The first character gives the kind and the rest of field 0 the permissions. The month is the
    // anchor: the field before it is the size (512), the two after it are day and time, and the
    // rest is the name.
    QTest::newRow("unix directory") << "drwxr-xr-x 2 owner group 512 Mar 3 09:15 releases"
                                    << "releases" << true << false << qint64(512) << "Mar 3"
                                    << "09:15"
                                    << "rwxr-xr-x";
    // Must give the same record as the row above: runs of blanks between fields count as one, so
    // "Mar  3" comes out as "Mar 3".
    QTest::newRow("unix, runs of blanks") << "drwxr-xr-x   2 owner    group      512 Mar  3 09:15 releases"
                                          << "releases" << true << false << qint64(512) << "Mar 3"
                                          << "09:15"
                                          << "rwxr-xr-x";
    // Names stand as listed: two names that differ only in their blanks are two files.
    QTest::newRow("file, name of three words") << "-rw-r--r-- 1 o g 1234 Jan 10  2023 my  fw file.hex"
                                               << "my  fw file.hex" << false << true << qint64(1234) << "Jan 10"
                                               << "2023"
                                               << "rw-r--r--";
    // Exactly one blank separates the time from the name. Of the three blanks after 09:15 the
    // first is the separator and the other two belong to the name, as do the two at the end.
    QTest::newRow("name with blanks around it") << "-rw-r--r-- 1 o g 7 Jan 10 09:15   fw.hex  "
                                                << "  fw.hex  " << false << true << qint64(7) << "Jan 10"
                                                << "09:15"
                                                << "rw-r--r--";
    // A link raises both flags, and its name still carries the arrow and the target. Cutting the
    // name down to "latest" is left to ParseDirectoryList().
    QTest::newRow("symbolic link") << "lrwxrwxrwx 1 o g 9 Feb 1 10:00 latest -> fw139.hex"
                                   << "latest -> fw139.hex" << true << true << qint64(9) << "Feb 1"
                                   << "10:00"
                                   << "rwxrwxrwx";
    QTest::newRow("upper-case D") << "Drwxr-xr-x 2 o g 512 Mar 3 09:15 Up"
                                  << "Up" << true << false << qint64(512) << "Mar 3"
                                  << "09:15"
                                  << "rwxr-xr-x";
    // A type letter other than those for file, directory and link sets neither flag, but the other
    // fields are still read. The month is found in lower case too and is handed back as written; a
    // year may stand where the time does.
    QTest::newRow("device: neither flag") << "crw-rw-rw- 1 o g 0 dec 24 2020 tty"
                                          << "tty" << false << false << qint64(0) << "dec 24"
                                          << "2020"
                                          << "rw-rw-rw-";
    // With a blank in front there is no type character, so both flags stay false and the
    // permissions stay empty. Size, date and name are still found, because they are located from
    // the month.
    QTest::newRow("leading blank") << " rwxr-xr-x 2 o g 512 Mar 3 09:15 x"
                                   << "x" << false << false << qint64(512) << "Mar 3"
                                   << "09:15"
                                   << "";
    // The field before the month is "1" here, yet it is not taken as a size: with the month as
    // early as field 2, the size stays 0.
    QTest::newRow("month as field 2: no size") << "-rw-r--r-- 1 Mar 3 09:15 name"
                                               << "name" << false << true << qint64(0) << "Mar 3"
                                               << "09:15"
                                               << "rw-r--r--";
    QTest::newRow("ends after the time") << "-rw-r--r-- 1 o g 10 Mar 3 09:15"
                                         << "" << false << true << qint64(10) << "Mar 3"
                                         << "09:15"
                                         << "rw-r--r--";
    // The first field that reads as a month wins. "may" is field 2, so "staff" becomes the day,
    // "10" the time, and the real date ends up in the name; the size is 0 as in the row with the
    // month as field 2.
    QTest::newRow("owner named like a month") << "-rw-r--r-- 1 may staff 10 Mar 3 09:15 f"
                                              << "Mar 3 09:15 f" << false << true << qint64(0) << "may staff"
                                              << "10"
                                              << "rw-r--r--";
    // The date is always put together as month, blank, day. With no day left the blank remains,
    // hence "Mar " and not "Mar".
    QTest::newRow("month as last field") << "-rw-r--r-- 1 o g 10 Mar"
                                         << "" << false << true << qint64(10) << "Mar "
                                         << ""
                                         << "rw-r--r--";
    // Neither flag and no name: a listing's summary line yields a record that names nothing.
    QTest::newRow("total line") << "total 12"
                                << "" << false << false << qint64(0) << ""
                                << ""
                                << "";
    QTest::newRow("empty line") << ""
                                << "" << false << false << qint64(0) << ""
                                << ""
                                << "";
    // Without a month the line is read by position: field 0 is the date, fields 1 and 2 together
    // the time, field 3 either the directory marker or the size, and the name follows.
    QTest::newRow("dos directory") << "03-12-23 10:00 AM <DIR> releases"
                                   << "releases" << true << false << qint64(0) << "03-12-23"
                                   << "10:00 AM"
                                   << "";
    QTest::newRow("dos file") << "03-12-23  10:00  PM  4096 fw139.hex"
                              << "fw139.hex" << false << true << qint64(4096) << "03-12-23"
                              << "10:00 PM"
                              << "";
    // Blanks in front of the name are dropped in this layout, unlike in the Unix one, while the
    // two blanks inside the name are kept.
    QTest::newRow("dos name of two words") << "03-12-23 10:00 AM 10     release  notes.rtf"
                                           << "release  notes.rtf" << false << true << qint64(10) << "03-12-23"
                                           << "10:00 AM"
                                           << "";
    // With AM joined to the time the line has only four fields, so the marker is not at field 3
    // and nothing is left for a name. The whole record stays empty, the date included.
    QTest::newRow("dos marker against the time") << "03-12-23 10:00AM <DIR> x"
                                                 << "" << false << false << qint64(0) << ""
                                                 << ""
                                                 << "";
    // A month in field 0 does not select the Unix layout. By position "Mar" is then the date, the
    // next two fields the time, and "<dir>" at field 3 marks a directory in lower case as well.
    QTest::newRow("month only as field 0: dos") << "Mar 03-12-23 10:00AM <dir> x"
                                                << "x" << true << false << qint64(0) << "Mar"
                                                << "03-12-23 10:00AM"
                                                << "";
    // Twenty-six filler fields, f0 to f25, push the month to field 26, where the search no longer
    // finds it. The line is read by position instead: f0 is the date, f1 and f2 the time, f3 gives
    // size 0 because it is no number, and the name starts at f4.
    QString farMonth;
    for (int i = 0; i < 26; ++i)
        farMonth += QStringLiteral("f%1 ").arg(i);
    QTest::newRow("month at field 26: dos")
        << farMonth + "Mar 3 x"
        << "f4 f5 f6 f7 f8 f9 f10 f11 f12 f13 f14 f15 f16 f17 f18 f19 f20 f21 f22 f23 f24 f25 Mar 3 x" << false << true
        << qint64(0) << "f0"
        << "f1 f2"
        << "";
}

void FtpPartsTest::parseDirListLine()
{
    // Only the input is fetched here; QTEST looks up the expected value in the named column of the
    // current row. The parser needs no connection, so a bare session will do.
    QFETCH(QString, line);
    FTPSessionClass session;
    const FTPParsedDirListLineClass record = session.ParseDirListLine(line);
    QTEST(record.Name, "name");
    QTEST(record.IsDir, "isDir");
    QTEST(record.IsFile, "isFile");
    QTEST(record.Size, "size");
    QTEST(record.ModDate, "modDate");
    QTEST(record.ModTime, "modTime");
    QTEST(record.Permissions, "permissions");
}

void FtpPartsTest::squeeze_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << " "
                           << "";
    // A text of one character has no neighbour to compare with and must come back unchanged.
    QTest::newRow("one byte") << " "
                              << " "
                              << " ";
    QTest::newRow("runs of three and four") << "a   b    c"
                                            << " "
                                            << "a b c";
    // The second argument is a set of characters, not a sequence. Each run of one character
    // shrinks by itself: "--", "  " and "--" become "-", " " and "-", and different characters
    // from the set are not merged with each other.
    QTest::newRow("two characters") << "x--  --y"
                                    << "- "
                                    << "x- -y";
}

void FtpPartsTest::squeeze()
{
    QFETCH(QString, text);
    QFETCH(QString, characters);
    QTEST(Probe::Squeeze(text, characters), "expected");
}

void FtpPartsTest::directoryNodeCursor()
{
    FTPDirectoryClass node(QStringLiteral("/pub"), QString());
    // The count is the index of the last entry, not the number of entries: -1 means empty and 0
    // means one entry. The same holds for the subdirectory count and the session's file queue.
    QCOMPARE(node.GetFileCount(), qint64(-1));
    QCOMPARE(node.GetNextSubDirectoryName(), QString());
    node.AddSubDirectory(QStringLiteral("a"));
    node.AddSubDirectory(QStringLiteral("b"));
    node.AddSubDirectory(QStringLiteral("c"));
    // Subdirectories are handed out from the newest to the oldest. Adding an entry puts the cursor
    // on it, and each call returns a name and steps down.
    QCOMPARE(node.GetNextSubDirectoryName(), QStringLiteral("c"));
    node.AddSubDirectory(QStringLiteral("d"));   // the cursor jumps to the new entry
    QStringList order;
    // An empty name marks the end of the walk. Since "d" moved the cursor back to the top, "c" is
    // delivered a second time.
    for (QString next = node.GetNextSubDirectoryName(); !next.isEmpty(); next = node.GetNextSubDirectoryName())
        order << next;
    QCOMPARE(order, (QStringList{"d", "c", "b", "a"}));
    QCOMPARE(node.GetNextSubDirectoryName(), QString());
    QCOMPARE(node.GetCurrentSubDirectoryName(), QString());

    // A removal below the cursor must not let the getters read past the list.
    FTPDirectoryClass second(QStringLiteral("/x"), QStringLiteral("/"));
    second.AddSubDirectory(QStringLiteral("p"));
    second.AddSubDirectory(QStringLiteral("q"));
    second.DeleteSubDirectory(QStringLiteral("P"));   // another name: nothing goes
    QCOMPARE(second.GetCurrentSubDirectoryName(), QStringLiteral("q"));
    // With "p" gone only "q" is left, at a lower index than before. The current name is then
    // empty, yet the next call still delivers "q" before the end is reached.
    second.DeleteSubDirectory(QStringLiteral("p"));
    QCOMPARE(second.GetCurrentSubDirectoryName(), QString());
    QCOMPARE(second.GetNextSubDirectoryName(), QStringLiteral("q"));
    QCOMPARE(second.GetNextSubDirectoryName(), QString());

    node.AddFile(QStringLiteral("a.txt"));
    node.AddFile(QStringLiteral("A.txt"));
    QCOMPARE(node.GetFileCount(), qint64(1));
    // Reading a file name here does not remove it: the count is still 1 afterwards. It takes
    // DeleteFile() to get to the next name, unlike the session's own queue, which gives up a name
    // as it is read.
    QCOMPARE(node.GetNextFileName(), QStringLiteral("A.txt"));
    node.DeleteFile(QStringLiteral("A.TXT"));   // names differing in case are different names
    QCOMPARE(node.GetFileCount(), qint64(1));
    node.DeleteFile(QStringLiteral("A.txt"));   // the case twin stays
    QCOMPARE(node.GetNextFileName(), QStringLiteral("a.txt"));
    QCOMPARE(node.GetFileCount(), qint64(0));
}

void FtpPartsTest::parseDirectoryList_data()
{
    QTest::addColumn<QString>("lineEnd");
    QTest::newRow("CR LF") << "\r\n";
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR") << "\r";
}

void FtpPartsTest::parseDirectoryList()
{
    QFETCH(QString, lineEnd);
    FTPSessionClass session;
    // The parser adds its finds to the current directory's node, so the session must already have
    // that node in DirList and CurrentDirectoryIndex must point to it.
    session.CurrentWorkingDirectory = QStringLiteral("/pub/fw");
    session.DirList.append(FTPDirectoryClass(QStringLiteral("/pub/fw"), QString()));
    session.CurrentDirectoryIndex = 0;
    FTPDataSocket data(&session);
    // Of these eleven lines four leave a trace: "releases" as a directory, and "notes.rtf",
    // "latest" and "etc" as files. The total line and the "." and ".." entries are passed over.
    const QStringList lines{"total 3", "drwxr-xr-x 2 o g 512 Mar 3 09:15 .", "drwxr-xr-x 2 o g 512 Mar 3 09:15 ..",
                            "drwxr-xr-x 2 o g 512 Mar 3 09:15 releases", "-rw-r--r-- 1 o g 99 Mar 3 09:15 notes.rtf",
                            "lrwxrwxrwx 1 o g 9 Mar 3 09:15 latest -> releases",
                            // names no local file may have are left out
                            "-rw-r--r-- 1 o g 9 Mar 3 09:15 ..", "-rw-r--r-- 1 o g 9 Mar 3 09:15 up/../../x",
                            "drwxr-xr-x 2 o g 512 Mar 3 09:15 a\\b", "-rw-r--r-- 1 o g 9 Mar 3 09:15 bell\x07.hex",
                            "lrwxrwxrwx 1 o g 9 Mar 3 09:15 etc -> /etc"};
    data.ParseDirectoryList(lines.join(lineEnd) + lineEnd);

    // A link is a file under its own name, never a directory to enter.
    QCOMPARE(session.DirList.size(), 2);
    // This reference points into DirList, so it may only be used while nothing is appended to the
    // list; the parsing is finished by now.
    FTPDirectoryClass& top = session.DirList[0];
    // Index 2 is the last of three files, which come back newest first: "etc", "latest",
    // "notes.rtf".
    QCOMPARE(top.GetFileCount(), qint64(2));
    QCOMPARE(top.GetNextFileName(), QStringLiteral("etc"));
    top.DeleteFile(QStringLiteral("etc"));
    QCOMPARE(top.GetNextFileName(), QStringLiteral("latest"));
    top.DeleteFile(QStringLiteral("latest"));
    QCOMPARE(top.GetNextFileName(), QStringLiteral("notes.rtf"));
    QCOMPARE(top.GetSubDirectoryCount(), qint64(0));
    // Subdirectories are stored with their full path, current directory plus "/" plus name. The
    // same text names their node in DirList, while files keep their bare name.
    QCOMPARE(top.GetNextSubDirectoryName(), QStringLiteral("/pub/fw/releases"));
    QCOMPARE(session.DirList[1].GetName(), QStringLiteral("/pub/fw/releases"));
    QCOMPARE(session.DirList[1].GetParentDirectoryName(), QStringLiteral("/pub/fw"));

    // In the root, the server's "/" and the separator give a double slash.
    FTPSessionClass root;
    root.CurrentWorkingDirectory = QStringLiteral("/");
    root.DirList.append(FTPDirectoryClass(QStringLiteral("/"), QString()));
    FTPDataSocket rootData(&root);
    rootData.ParseDirectoryList(QStringLiteral("drwxr-xr-x 2 o g 512 Mar 3 09:15 pub") + lineEnd);
    QCOMPARE(root.DirList.size(), 2);
    QCOMPARE(root.DirList[1].GetName(), QStringLiteral("//pub"));
}

void FtpPartsTest::currentDirectoryIndex()
{
    Probe session;
    session.DirList.append(FTPDirectoryClass(QStringLiteral("pub/fw"), QString()));
    session.DirList.append(FTPDirectoryClass(QStringLiteral("/Pub/FW"), QString()));
    session.DirList.append(FTPDirectoryClass(QStringLiteral("/pub/fw"), QString()));
    // The match covers the whole text and respects case, so the two near misses ahead of it are
    // skipped and the result is index 2. A path that is not listed gives -1.
    QCOMPARE(session.GetCurrentDirectoryIndex(QStringLiteral("/pub/fw")), qint64(2));
    QCOMPARE(session.GetCurrentDirectoryIndex(QStringLiteral("/Pub/FW")), qint64(1));
    QCOMPARE(session.GetCurrentDirectoryIndex(QStringLiteral("/nowhere")), qint64(-1));
}

void FtpPartsTest::pathTexts()
{
    Probe session;
    // Everything up to and including the last slash is kept, so a path that already ends in a
    // slash is unchanged and a bare file name gives an empty text.
    QCOMPARE(session.GetDirFromPath(QStringLiteral("/home/me/Downloads/")), QStringLiteral("/home/me/Downloads/"));
    QCOMPARE(session.GetDirFromPath(QStringLiteral("/home/me/file.hex")), QStringLiteral("/home/me/"));
    QCOMPARE(session.GetDirFromPath(QStringLiteral("file.hex")), QString());
    // The trailing slash belongs to the folder being left: "fw/" is dropped as one piece. A single
    // relative folder has nothing above it and gives an empty text.
    QCOMPARE(session.UpOneLocalDirectory(QStringLiteral("/home/me/fw/")), QStringLiteral("/home/me/"));
    QCOMPARE(session.UpOneLocalDirectory(QStringLiteral("fw/")), QString());
    QCOMPARE(session.GetFileFromPath(QStringLiteral("/pub/fw/releases")), QStringLiteral("releases"));
    QCOMPARE(session.GetFileFromPath(QStringLiteral("releases")), QStringLiteral("releases"));
    // The file name is what follows the last slash, so a path ending in a slash has none.
    QCOMPARE(session.GetFileFromPath(QStringLiteral("/pub/fw/")), QString());
    QCOMPARE(session.GetFileFromPath(QString()), QString());
}

void FtpPartsTest::dataPorts()
{
    // One session would show only one starting port, so many are built to check that each starts
    // within the bounds.
    for (int i = 0; i < 200; ++i) {
        Probe session;
        QVERIFY(session.DataPort >= 30003 && session.DataPort <= 30099);
    }
    Probe session;
    // Stepping from one below the end reaches the end itself, 30100, and only the step after that
    // wraps to 30003. The end is thus used when stepping, though a new session starts at 30099 at
    // most.
    session.DataPort = session.DataPortEnd - 1;
    session.NextDataPort();
    QCOMPARE(session.DataPort, qint64(30100));
    session.NextDataPort();
    QCOMPARE(session.DataPort, qint64(30003));

    // A range of a single port must neither fail when the port is picked nor step out of the
    // range.
    session.SetDataPortRange(40000, 40000);
    QCOMPARE(session.DataPort, qint64(40000));
    session.NextDataPort();
    QCOMPARE(session.DataPort, qint64(40000));

    session.SetDataPortRange(41000, 40000);   // end below start
    QVERIFY(session.DataPort >= 40000 && session.DataPort <= 41000);
    // The range is not turned round. Every port from 40000 to 41000 is already at or past the end,
    // 40000, so the next step wraps to the start, 41000, whichever port was picked.
    session.NextDataPort();
    QCOMPARE(session.DataPort, qint64(41000));
}

void FtpPartsTest::portStringParts_data()
{
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("tail");
    // The port is sent as high byte, then low byte: 30003 = 117 * 256 + 51. The rows at 255 and
    // 256 check the change from one byte to the next, 65535 the largest port.
    QTest::newRow("30003") << qint64(30003) << ",117,51";
    QTest::newRow("256") << qint64(256) << ",1,0";
    QTest::newRow("255") << qint64(255) << ",0,255";
    QTest::newRow("65535") << qint64(65535) << ",255,255";
}

void FtpPartsTest::portStringParts()
{
    QFETCH(qint64, port);
    FTPSessionClass session;
    session.DataPort = port;
    QTEST(session.BuildPortString(), "tail");   // no connection: the address part is empty
}

void FtpPartsTest::passivePort_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("port");
    QTest::addColumn<QString>("host");
    // The first four numbers are the address and the last two the port, high byte first: 117 * 256
    // + 51 = 30003, the reverse of BuildPortString().
    QTest::newRow("usual") << "227 Entering Passive Mode (192,168,1,2,117,51)." << qint64(30003) << "192.168.1.2";
    QTest::newRow("text after the parenthesis")
        << "227 Entering Passive Mode (192,168,1,2,117,51) ok" << qint64(30003) << "192.168.1.2";
    // A missing low byte counts as 0, so the port is 117 * 256 = 29952, and the address is still
    // read.
    QTest::newRow("five numbers") << "227 (10,0,0,1,117)" << qint64(29952) << "10.0.0.1";
    // Blanks after the commas do not disturb the numbers: 4 * 256 + 1 = 1025.
    QTest::newRow("blanks after commas") << "227 =(127, 0, 0, 1, 4, 1)" << qint64(1025) << "127.0.0.1";
    // The numbers are looked for only inside parentheses. Without them the port is 0 and the
    // address empty, which is how a caller can tell that nothing was found.
    QTest::newRow("no parenthesis") << "227 Entering Passive Mode 1,2,3,4,5,6" << qint64(0) << "";
}

void FtpPartsTest::passivePort()
{
    QFETCH(QString, line);
    FTPSessionClass session;
    QTEST(session.CalculatePassivePort(line), "port");
    QTEST(session.CalculatePassiveAddress(line), "host");
}

void FtpPartsTest::announcedByteCount_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("count");
    QTest::newRow("usual") << "150 Opening BINARY mode data connection for fw.hex (1234 bytes)." << qint64(1234);
    QTest::newRow("one byte") << "150 Opening data connection for a (1 byte)" << qint64(1);
    // A number in parentheses counts only if the unit follows it: "(2)" is part of the file name
    // and is passed over for "(77 bytes)".
    QTest::newRow("name with parentheses first") << "150 Opening for f(2).hex (77 bytes)." << qint64(77);
    // The last pair of parentheses is no count, so the earlier one supplies the 12.
    QTest::newRow("count in the name only") << "150 Opening for (12 bytes) (x)" << qint64(12);
    QTest::newRow("18 digits") << "150 (999999999999999999 bytes)" << qint64(999999999999999999);
    // The limit is on the digits, not the value: this number would still fit a qint64, but 19
    // digits are refused, so no accepted count can overflow. The result is then -1, as for a line
    // with no count at all.
    QTest::newRow("19 digits") << "150 (1000000000000000000 bytes)" << qint64(-1);
    QTest::newRow("no digits") << "150 ( bytes)" << qint64(-1);
    QTest::newRow("other unit") << "150 Opening (1234 octets)" << qint64(-1);
    QTest::newRow("no closing parenthesis") << "150 Opening (1234 bytes" << qint64(-1);
    QTest::newRow("no count") << "150 Opening BINARY mode data connection." << qint64(-1);
    QTest::newRow("later count after a bad one") << "150 (12 kB) (34 bytes)" << qint64(34);
}

void FtpPartsTest::announcedByteCount()
{
    QFETCH(QString, line);
    QTEST(FTPSessionEngine::AnnouncedByteCount(line), "count");
}

void FtpPartsTest::plainFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("firmware file") << "wqp640fw139.hex" << true;
    // Only "." and ".." as whole names are refused; dots and blanks within a longer name are fine.
    QTest::newRow("blanks and dots") << "..release notes.rtf" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent path") << "../evil" << false;
    QTest::newRow("absolute path") << "/etc/passwd" << false;
    // The backslash is refused on every platform just like the slash, since it separates folders
    // on Windows.
    QTest::newRow("backslash") << "..\\evil" << false;
    QTest::newRow("line break") << "a\nb" << false;
    // Control characters make a name unfit wherever they stand; the delete character, 0x7f, lies
    // outside the low range and so has a row of its own.
    QTest::newRow("control character") << QString("a") + QChar(1) << false;
    QTest::newRow("delete character") << QString("a") + QChar(0x7f) << false;
}

void FtpPartsTest::plainFileNames()
{
    QFETCH(QString, name);
    QTEST(FTPSessionClass::IsPlainFileName(name), "plain");
}

void FtpPartsTest::fileQueueAndFolderItem()
{
    Probe session;
    session.AddFileName(QStringLiteral("a"));
    session.AddFileName(QStringLiteral("b"));
    // The queue gives back the last name added first and removes it on reading, so the count falls
    // from 1 for two names to -1 once both are taken.
    QCOMPARE(session.GetFileCount(), qint64(1));
    QCOMPARE(session.GetNextFileName(), QStringLiteral("b"));
    QCOMPARE(session.GetNextFileName(), QStringLiteral("a"));
    QCOMPARE(session.GetNextFileName(), QString());
    QCOMPARE(session.GetFileCount(), qint64(-1));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("name.hex")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // For a file, the folder that holds it becomes the local directory, with a closing slash, and
    // its name joins Files.
    session.SetLocalFolderItem(QFileInfo(file.fileName()));
    QCOMPARE(session.LocalDirectory, dir.path() + QLatin1Char('/'));
    QCOMPARE(session.Files, QStringList{QStringLiteral("name.hex")});
    // Emptied first, so that the check at the end shows that a folder sets the directory but adds
    // no file.
    session.Files.clear();
    session.SetLocalFolderItem(QFileInfo(dir.path()));
    QCOMPARE(session.LocalDirectory, dir.path() + QLatin1Char('/'));
    QVERIFY(session.Files.isEmpty());
}

void FtpPartsTest::statusSinkLogAndFlags()
{
    FTPStatusClass sink;
    // The sink takes its settings from these globals: whether to log everything, the file name for
    // the "Copied" line and the folder for the "Copying files to" line.
    Globals::m_Verbose = false;
    Globals::FTPFile = QStringLiteral("wqp640fw139.hex");
    Globals::m_FolderPath = QStringLiteral("/home/me/fw/");

    // An error raises FTPError but not FTPDone, and without verbose logging it writes no line, so
    // the list compared below starts with "Connecting".
    sink.Error_FTP(QStringLiteral("Error: 550 No such file"));
    QVERIFY(Globals::FTPError);
    QVERIFY(!Globals::FTPDone);
    sink.Successful_FTP(QStringLiteral("The file list has been transferred."));   // verbose only
    QVERIFY(Globals::FTPDone);
    sink.Status_FTP(QStringLiteral("Connecting to ftp.example.org. Please be patient, this takes a few seconds."));
    sink.Status_FTP(QStringLiteral("Send UserID"));
    sink.Successful_FTP(QStringLiteral("Connected to Quorvane server."));
    sink.Response_FTP(QStringLiteral("RETR wqp640fw139.hex"));
    sink.Response_FTP(QStringLiteral("RETR wqp640fwnotes.rtf"));   // announced once per run
    sink.Response_FTP(QStringLiteral("226"));
    // Some reports are reworded for the log: this one becomes the "Copied" line with the file name
    // from FTPFile, and the logoff report becomes "Ready".
    sink.Successful_FTP(QStringLiteral("file transfer complete."));
    sink.Successful_FTP(QStringLiteral("Logoff Complete."));
    QVERIFY(Globals::mRETR);

    QStringList messages;
    // The time stamp differs from run to run, so its eight characters and the blank after it are
    // cut off before comparing.
    for (const QString& line : std::as_const(m_window.lines))
        messages << line.mid(9);   // without "hh:mm:ss "
    QCOMPARE(messages, (QStringList{"Connecting to ftp.example.org. Please be patient, this takes a few seconds.",
                                    "Connected to Quorvane server.", "Copying files to \"/home/me/fw/\"",
                                    "Copied \"wqp640fw139.hex\" from Quorvane", "Ready"}));

    // With verbose logging every report is a line; server text stays as it came.
    m_window.lines.clear();
    Globals::m_Verbose = true;
    sink.Response_FTP(QStringLiteral("226 <b>done</b>"));
    sink.Error_FTP(QStringLiteral("Error: 530 Login incorrect."));
    QCOMPARE(m_window.lines.size(), 2);
    QVERIFY(m_window.lines.at(0).endsWith(QStringLiteral("226 <b>done</b>")));

    // The first download of a run announces the folder, and its command is logged as well.
    m_window.lines.clear();
    // mRETR records that the folder has been announced. Lowering it starts a new run, so two
    // commands give three lines: the announcement and then each command.
    Globals::mRETR = false;
    sink.Response_FTP(QStringLiteral("RETR wqp640fw139.hex"));
    sink.Response_FTP(QStringLiteral("RETR wqp640fwnotes.rtf"));
    messages.clear();
    for (const QString& line : std::as_const(m_window.lines))
        messages << line.mid(9);
    QCOMPARE(messages,
             (QStringList{"Copying files to \"/home/me/fw/\"", "RETR wqp640fw139.hex", "RETR wqp640fwnotes.rtf"}));
}

void FtpPartsTest::formatBytes_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // A unit is kept up to and including 1024 of it, so the next one starts one byte later: 1025
    // bytes is "1 KB" and 1048577 bytes is "1.0 MB". Kilobytes are shown whole, megabytes with one
    // decimal.
    QTest::newRow("0") << qint64(0) << "0 bytes";
    QTest::newRow("1024") << qint64(1024) << "1024 bytes";
    QTest::newRow("1025") << qint64(1025) << "1 KB";
    QTest::newRow("1048576") << qint64(1048576) << "1024 KB";
    QTest::newRow("1048577") << qint64(1048577) << "1.0 MB";
}

void FtpPartsTest::formatBytes()
{
    QFETCH(qint64, bytes);
    FTPStatusClass sink;
    QTEST(sink.FormatBytes(bytes), "text");
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. The class is
// declared in a .cpp file, so the moc output must be included after it for Q_OBJECT to link.
QTEST_GUILESS_MAIN(FtpPartsTest)
#include "tst_ftp_parts.moc"
