// How the client reads the lines a server sends outside the replies it expects: a stray line is
// reported and ignored, whatever the step; a line shaped like a reply that no step can read ends
// the operation at once with an error that names it; inside a multi-line reply any line is text;
// a server that floods the connection does not flood the error text; and what an error text
// quotes of the server reads cleanly, line by line.

#include "FtpTestSupport.h"
#include "ScriptedPeer.h"

#include "ftp/FTPEnvironment.h"
#include "ftp/FTPProgram.h"
#include "ftp/FTPSessionClass.h"
#include "link/Globals.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace FtpTest;

namespace {

// A scripted server that sends before its answers to "CWD" and "PWD" what the case asks for; with
// answered false, what the case asks for is the whole answer.
void answerWith(ScriptedPeer& peer, const QByteArray& before, bool answered)
{
    peer.script = [&peer, before, answered](const QByteArray& command) {
        QByteArray reply;
        if (command.startsWith("CWD "))
            reply = "250 Okay.\r\n";
        else if (command == "PWD")
            reply = "257 \"/WQP640\" is the current directory.\r\n";
        else
            return false;
        peer.reply(before + (answered ? reply : QByteArray()));
        return true;
    };
}

}   // namespace

class FtpRepliesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { FTPEnvironment::Install(&programFtpEnvironment()); }
    void init()
    {
        Globals::ResetToDefaults();
        Globals::m_Verbose = true;
        m_window.log.clear();
        m_window.lines.clear();
    }

    void strayLinesAreIgnored_data();
    void strayLinesAreIgnored();
    void misshapenLinesEndAtOnce_data();
    void misshapenLinesEndAtOnce();
    void anyLineInsideAMultiLineReply();
    void floodedErrorTextIsShort();
    void serverLinesInErrorTexts_data();
    void serverLinesInErrorTexts();

private:
    FtpTest::StandInWindow m_window;
};

void FtpRepliesTest::strayLinesAreIgnored_data()
{
    QTest::addColumn<QByteArray>("stray");
    for (const char* stray : {"abc", "---", "2x0", "ok!", "***", "hello", "ready now", "", "   ", "23", "x230 in"})
        QTest::newRow(*stray ? stray : "empty line") << QByteArray(stray);
}

// A stray line before the greeting and before the replies to "CWD" and "PWD" (steps that read a
// reply's fourth character and steps that do not) changes nothing: it is reported, and the reply
// after it is taken.
void FtpRepliesTest::strayLinesAreIgnored()
{
    QFETCH(QByteArray, stray);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.greeting = stray + "\r\n220 Ready.\r\n";
    answerWith(peer, stray + "\r\n", true);
    auto session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    QCOMPARE(run(*session, [&] { session->GetWorkingDir(); }),
             QStringLiteral("success: The working directory has been transferred."));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(session->IsLoggedOn());
    if (!stray.trimmed().isEmpty())
        QCOMPARE(m_window.log.count(QString::fromLatin1(stray)), 3);
}

void FtpRepliesTest::misshapenLinesEndAtOnce_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");   // as the error text names it
    QTest::newRow("four digits") << QByteArray("2300 in") << "2300 in";
    QTest::newRow("a blank before the code") << QByteArray(" 230 in") << " 230 in";
    QTest::newRow("a tab before the code") << QByteArray("\t250 Okay.") << QStringLiteral("\uFFFD250 Okay.");
    QTest::newRow("a tab after the code") << QByteArray("226\tdone") << QStringLiteral("226\uFFFDdone");
    QTest::newRow("a full stop after the code") << QByteArray("250.") << "250.";
}

// A line shaped like a reply that no step can read, in place of the greeting or of the reply to
// "CWD", ends the operation at once (the inactivity limit is an hour) with an error that names
// it, and the connection is given up: what the server says next cannot be trusted.
void FtpRepliesTest::misshapenLinesEndAtOnce()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    const QString ending = QStringLiteral("error: Error: The server sent a line that is no FTP reply: ") + shown;

    ScriptedPeer greeter;
    QVERIFY(greeter.listening());
    greeter.greeting = line + "\r\n";
    auto session = newSession(greeter.port(), false, {});
    session->Timeout = 3600 * 1000;
    QCOMPARE(run(*session, [&] { session->Logon(); }), ending);
    QVERIFY(!session->IsLoggedOn());

    ScriptedPeer peer;
    QVERIFY(peer.listening());
    answerWith(peer, line + "\r\n", false);
    session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    session->Timeout = 3600 * 1000;
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), ending);
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(!session->IsLoggedOn());
}

// Inside a multi-line reply a line may look like anything, a misshapen or another reply included:
// only the line that starts with the reply's own code and a blank ends it.
void FtpRepliesTest::anyLineInsideAMultiLineReply()
{
    const QByteArray text = "2300 in\r\n 230 in\r\n226\tdone\r\nabc\r\n550 Not the end.\r\n221-\r\n12345\r\n\r\n";
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.greeting = "220-Welcome.\r\n" + text + "220 Ready.\r\n";
    peer.script = [&peer, &text](const QByteArray& command) {
        if (!command.startsWith("CWD "))
            return false;
        peer.reply("250-Changing.\r\n" + text + "250 Okay.\r\n");
        return true;
    };
    auto session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640"));
    QCOMPARE(run(*session, [&] { session->ChangeDir(); }), QStringLiteral("success: Directory Change Complete."));
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
    QVERIFY(session->IsLoggedOn());
}

// A refusal followed at once by thousands of lines: the error text carries the refusal, the first
// lines after it and how many more there were, not everything the client had received.
void FtpRepliesTest::floodedErrorTextIsShort()
{
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    QByteArray flood = "550 No such directory.\r\n";
    for (int i = 0; i < 3000; ++i)
        flood += "550 And more.\r\n";
    peer.script = [&peer, &flood](const QByteArray& command) {
        if (!command.startsWith("CWD "))
            return false;
        peer.reply(flood);
        return true;
    };
    auto session = loggedOn(peer.port(), false, {});
    QVERIFY(session);
    session->SetServerDirectoryPathName(QStringLiteral("/WQP640"));
    const QString ending = run(*session, [&] { session->ChangeDir(); });
    // The lines after the refusal each on a line of its own, without the CR of their line end.
    QVERIFY2(ending.startsWith(QStringLiteral("error: Error: 550 No such directory.\n550 And more.\n550 And more.\n")),
             qPrintable(ending.left(200)));
    QVERIFY(!ending.contains(QLatin1Char('\r')));
    const QStringList lines = ending.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);   // the refusal, ten lines, and the count of the others
    const QRegularExpressionMatch more =
        QRegularExpression(QStringLiteral("^\\(and (\\d+) more lines\\)$")).match(lines.last());
    QVERIFY2(more.hasMatch(), qPrintable(lines.last()));
    QVERIFY(more.captured(1).toInt() > 0 && more.captured(1).toInt() <= 3000 - 10);
}

void FtpRepliesTest::serverLinesInErrorTexts_data()
{
    QTest::addColumn<QByteArray>("command");   // the command whose answer is sent
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("utf8");   // the server's names are UTF-8
    QTest::addColumn<QString>("ending");

    QTest::newRow("an honest refusal, as it was") << QByteArray("CWD") << QByteArray("550 No such directory.\r\n")
                                                  << false << "error: Error: 550 No such directory.";
    QByteArray flood = "550 No such directory.\r\n";
    QString shown = QStringLiteral("error: Error: 550 No such directory.");
    for (int i = 1; i <= 12; ++i) {
        flood += "550 Line " + QByteArray::number(i) + ".\r\n";
        if (i <= 10)
            shown += QStringLiteral("\n550 Line %1.").arg(i);
    }
    QTest::newRow("a flood cut to its first lines")
        << QByteArray("CWD") << flood << false << shown + QStringLiteral("\n(and 2 more lines)");
    QTest::newRow("doubled CRs and an LF alone")
        << QByteArray("CWD") << QByteArray("550 No such directory.\r\r\n550 Two.\n550 Three.\r\r\n") << false
        << "error: Error: 550 No such directory.\n550 Two.\n550 Three.";
    QTest::newRow("tabs and a CR in the lines after a refusal")
        << QByteArray("CWD") << QByteArray("550 No such\tdirectory.\r\n\tsee\tthe\rlist\r\n") << false
        << "error: Error: 550 No such directory.\n see the\uFFFDlist";
    QTest::newRow("a line of no reply's form with a tab and a CR")
        << QByteArray("CWD") << QByteArray("226\tdone\rat once\r\n") << false
        << "error: Error: The server sent a line that is no FTP reply: 226\uFFFDdone\uFFFDat once";
    QTest::newRow("other control bytes") << QByteArray("CWD")
                                         << QByteArrayLiteral("550 No\x00 such\x07 dir\x1b[0m\x7f\x85.\r\n") << false
                                         << "error: Error: 550 No\uFFFD such\uFFFD dir\uFFFD[0m\uFFFD\uFFFD.";
    QTest::newRow("a line separator in UTF-8")
        << QByteArray("CWD") << QStringLiteral("550 No such\u2028directory.\r\n").toUtf8() << true
        << "error: Error: 550 No such\uFFFDdirectory.";
    // The steps of the TLS log-on quote the server's lines as every other step does.
    QTest::newRow("a refused AUTH with more lines")
        << QByteArray("AUTH") << QByteArray("534 No TLS here.\r\n534 None at all.\r\n") << false
        << "error: Error: 534 No TLS here.\n534 None at all.";
}

// What an error text quotes of the server shows each line on a line of its own, as the log shows
// lines, and no control character raw or as "?": the server's words stay readable.
void FtpRepliesTest::serverLinesInErrorTexts()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, sent);
    QFETCH(bool, utf8);
    ScriptedPeer peer;
    QVERIFY(peer.listening());
    peer.script = [&peer, &command, &sent](const QByteArray& received) {
        if (!received.startsWith(command + ' '))
            return false;
        peer.reply(sent);
        return true;
    };
    std::unique_ptr<FTPSessionClass> session;
    QString ending;
    if (command == "AUTH") {
        session = newSession(peer.port(), true, {});
        ending = run(*session, [&] { session->Logon(); });
    } else {
        session = loggedOn(peer.port(), false, {});
        QVERIFY(session);
        if (utf8)
            session->SetServerEncoding(QStringConverter::Utf8);
        session->SetServerDirectoryPathName(QStringLiteral("/WQP640"));
        ending = run(*session, [&] { session->ChangeDir(); });
    }
    QTEST(ending, "ending");
    settle(100);
    QCOMPARE(sinkOf(*session).endings.size(), 1);
}

QTEST_GUILESS_MAIN(FtpRepliesTest)

#include "tst_ftp_replies.moc"
