// The "Command Tester" page (command field, macros, the terminal) and the keys and contextual
// menus of the two read-only text areas.

#include "ContextMenuRunner.h"
#include "MainWindowFixture.h"
#include "config/SaveRestoreWQP640Config.h"
#include "link/Operate.h"
#include "platform/ExchangeLock.h"
#include "platformui/TabPanel.h"

#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// A main window that records what reaches its own key handler.
class KeyRecordingWindow : public Window1 {
public:
    KeyRecordingWindow() { RunOpenEvents(); }
    QStringList windowKeys;
    bool Event_KeyDown(const QString& key) override
    {
        if (!key.isEmpty())   // not a modifier key's own press
            windowKeys << key;
        return Window1::Event_KeyDown(key);
    }
};

QColor colourAt(QTextEdit* area, int position)
{
    QTextCursor c(area->document());
    c.setPosition(position + 1);   // the format of the character before the cursor
    return c.charFormat().foreground().color();
}

// The area's contextual menu: clicks land on its viewport.
QString runContextMenu(QTextEdit* area, const QString& entry) { return runContextMenu(area->viewport(), entry); }

}   // namespace

class TestWindow1Tester : public QObject {
    Q_OBJECT
private slots:
    void init() { f.reset(); }
    void cleanup() { f.finish(); }

    void commandField_data();
    void commandField();
    void repliesAreShownEscaped_data();
    void repliesAreShownEscaped();
    void onlyTheRepliesToItsCommandsAreShown_data();
    void onlyTheRepliesToItsCommandsAreShown();
    void theBootLoadersAnswersAreShownAsTheyCome();
    void inputStaysBufferedOffThePage();
    void leavingOperateDropsLateReplies();
    void macros();
    void liveEchoAndReply();
    void exchangeKeepsItsReply();
    void commandAfterIdleSpellIsAnswered();
    void commandEndedAfterAQuietSpell();
    void lateWakeUpAnswersAndThePollsLateReplyAreNotShown();
    void commandToALostTunerShowsWhatWasSent();
    void commandKeys_data();
    void commandKeys();
    void windowKeys();
    void contextMenu();

private:
    // The window on the "Command Tester" page with Serial1 open on a bare pseudo-terminal.
    Window1* startOnPeer(PtyPeer& peer, Window1* window = nullptr);
    MainWindowFixture f;
};

Window1* TestWindow1Tester::startOnPeer(PtyPeer& peer, Window1* window)
{
    Window1* w = window ? window : Window1::instance();
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    w->Serial1().setPort(peer.slavePath());
    if (!w->Serial1().Open())
        return nullptr;
    // As after an identification, the line has just carried a command: nothing wakes the peer.
    if (!w->Serial1().Write(";") || peer.received() != ";")
        return nullptr;
    w->SelectTab(4);
    w->TesterField()->setFocus();
    return w;
}

void TestWindow1Tester::commandField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("echo");   // the terminal's text afterwards
    QTest::newRow("semicolon") << "AN" << int(Qt::Key_Semicolon) << QByteArray("AN;") << "\nAN;";
    QTest::newRow("return") << "AN" << int(Qt::Key_Return) << QByteArray("AN") << "\nAN\n";
    QTest::newRow("enter") << "AN" << int(Qt::Key_Enter) << QByteArray("AN\x03") << QString("\nAN\x03");
    QTest::newRow("blanks") << "  md " << int(Qt::Key_Semicolon) << QByteArray("md ;") << "\n  md ;";
    QTest::newRow("bare semicolon") << "" << int(Qt::Key_Semicolon) << QByteArray(";") << "\n;";
    QTest::newRow("empty return") << "" << int(Qt::Key_Return) << QByteArray() << "\n\n";
}

// ";", Return and Enter echo the line, send it trimmed in one write and empty the field; the
// key itself never reaches the field.
void TestWindow1Tester::commandField()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QByteArray, sent);
    QFETCH(QString, echo);
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    QLineEdit* field = w->TesterField();
    QTest::keyClicks(field, typed);
    QCOMPARE(field->text(), typed);
    if (key == Qt::Key_Semicolon)
        QTest::keyClick(field, ';');
    else
        QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(peer.received(), sent);
    QCOMPARE(field->text(), QString());
    QTextEdit* term = w->TesterTermField();
    QCOMPARE(term->toPlainText(), echo);
    for (int i = 1; i < echo.size() && !typed.isEmpty(); ++i) {
        if (echo[i] != QLatin1Char('\n'))
            QCOMPARE(colourAt(term, i), Window1::EchoColour());
    }

    // The next line starts on a line of its own.
    QTest::keyClicks(field, QStringLiteral("X"));
    QTest::keyClick(field, ';');
    QVERIFY(term->toPlainText().endsWith(QLatin1String("\nX;")));
}

void TestWindow1Tester::repliesAreShownEscaped_data()
{
    QTest::addColumn<QByteArray>("bytes");   // the reply to "AN;"
    QTest::addColumn<QString>("shown");
    QTest::newRow("reply") << QByteArray("AN1;") << "AN1;";
    QTest::newRow("CR LF") << QByteArray("AN\r\n;") << "AN\\xD\\xA;";
    QTest::newRow("NUL, DEL, 255") << QByteArray("AN\x00\x7F\xFF;", 6) << "AN\\x0\\x7F\\xFF;";
    QTest::newRow("CR then A, no echo") << QByteArray("\rA;") << "\\xDA;";
    QTest::newRow("blank and tilde") << QByteArray("AN ~;") << "AN ~;";
}

void TestWindow1Tester::repliesAreShownEscaped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    QTextEdit* term = w->TesterTermField();
    QTest::keyClicks(w->TesterField(), QStringLiteral("AN"));
    QTest::keyClick(w->TesterField(), ';');
    QCOMPARE(peer.received(), QByteArray("AN;"));
    peer.send(bytes);
    QVERIFY(waitUntil([&] { return term->toPlainText() == QLatin1String("\nAN;") + shown; }, 2000));
    QCOMPARE(colourAt(term, 4), QColor(Qt::black));
    QCOMPARE(w->Serial1().LookAhead(), QByteArray());
}

void TestWindow1Tester::onlyTheRepliesToItsCommandsAreShown_data()
{
    QTest::addColumn<QByteArrayList>("unanswered");   // exchanges of the program's before, left unanswered
    QTest::addColumn<QStringList>("typed");           // commands typed, each sent with ";"
    QTest::addColumn<QList<QByteArray>>("input");     // what the line brings, piece by piece
    QTest::addColumn<QString>("shown");               // the terminal's text afterwards
    using Pieces = QList<QByteArray>;
    const QByteArrayList none;
    QTest::newRow("late wake-up answers in front")
        << none << QStringList{"RV"} << Pieces{";;", "RV01.78;"} << "\nRV;RV01.78;";
    QTest::newRow("another exchange's late reply in front")
        << QByteArrayList{"L;"} << QStringList{"RV"} << Pieces{";;;;L3C;", "RV01.78;"} << "\nRV;RV01.78;";
    QTest::newRow("a reply in pieces") << none << QStringList{"RV"} << Pieces{"R", "V01", ".78;"} << "\nRV;RV01.78;";
    QTest::newRow("no reply, then leftovers")
        << QByteArrayList{"L;"} << QStringList{"XYZ"} << Pieces{";;L3C;"} << "\nXYZ;";
    QTest::newRow("leftovers while nothing is sent")
        << QByteArrayList{"L;"} << QStringList{} << Pieces{";;;;L3C;"} << "";
    QTest::newRow("the second command answered, the first not")
        << none << QStringList{"XYZ", "AN"} << Pieces{"AN2;", "XYZ1;"} << "\nXYZ;\nAN;AN2;";
    QTest::newRow("not understood") << none << QStringList{"AN9"} << Pieces{"?;"} << "\nAN9;?;";
    QTest::newRow("a lone \";\" answers an empty command") << none << QStringList{""} << Pieces{";"} << "\n;;";
    // The honest odd reply is shown as it came, whatever letters it begins with; another
    // command's late answer is not.
    QTest::newRow("a garbled mnemonic") << none << QStringList{"MD"} << Pieces{"NDA;"} << "\nMD;NDA;";
    QTest::newRow("LDA; after MD;") << none << QStringList{"MD"} << Pieces{"LDA;"} << "\nMD;LDA;";
    QTest::newRow("FMT0; after FLT;") << none << QStringList{"FLT"} << Pieces{"FMT0;"} << "\nFLT;FMT0;";
    QTest::newRow("CN2; after AN;") << none << QStringList{"AN"} << Pieces{"CN2;"} << "\nAN;CN2;";
    QTest::newRow("?3C; after L;") << none << QStringList{"L"} << Pieces{"?3C;"} << "\nL;?3C;";
    QTest::newRow("?3C; after MD;") << none << QStringList{"MD"} << Pieces{"?3C;"} << "\nMD;?3C;";
    QTest::newRow("a piece of the mnemonic cut off in front")
        << none << QStringList{"VSWR"} << Pieces{"VS", "VSWR 01.10;"} << "\nVSWR;VSVSWR 01.10;";
    QTest::newRow("a noise byte in front")
        << none << QStringList{"RV"} << Pieces{QByteArray("\0RV01.78;", 9)} << "\nRV;\\x0RV01.78;";
    QTest::newRow("another command's late answer in front of a garbled reply")
        << QByteArrayList{"AN;"} << QStringList{"MD"} << Pieces{"AN2;", "NDA;"} << "\nMD;NDA;";
    // The reply before, once more byte for byte (line noise in front aside), is the tuner's
    // second answer to it: left out. Another answer with that mnemonic is the reply.
    QTest::newRow("the reply before repeated: left out")
        << none << QStringList{"MD", "AN"} << Pieces{"MDA;", "MDA;", "AN2;"} << "\nMD;\nAN;MDA;AN2;";
    QTest::newRow("another answer with the mnemonic before: shown")
        << none << QStringList{"MD", "AN"} << Pieces{"MDA;", "MDB;"} << "\nMD;\nAN;MDA;MDB;";
    QTest::newRow("the reply before repeated, a zero byte in front: left out")
        << none << QStringList{"MD", "AN"} << Pieces{"MDA;", QByteArray("\0MDA;", 5), "AN2;"} << "\nMD;\nAN;MDA;AN2;";
    QTest::newRow("the reply before came with a zero byte in front, repeated without: left out")
        << none << QStringList{"MD", "AN"} << Pieces{QByteArray("\0MDA;", 5), "MDA;", "AN2;"}
        << "\nMD;\nAN;\\x0MDA;AN2;";
    QTest::newRow("two answers of the command together: the later")
        << none << QStringList{"C"} << Pieces{"C00;CFF;"} << "\nC;CFF;";
    QTest::newRow("the same command twice, two answers together")
        << none << QStringList{"C", "C"} << Pieces{"C00;CFF;"} << "\nC;\nC;C00;CFF;";
}

// The terminal shows the reply to each command it sent, and nothing else the line carries: late
// answers to the wake-up, the late reply of an exchange of the program's that went unanswered,
// input while nothing waits for a reply.
void TestWindow1Tester::onlyTheRepliesToItsCommandsAreShown()
{
    QFETCH(QByteArrayList, unanswered);
    QFETCH(QStringList, typed);
    QFETCH(QList<QByteArray>, input);
    QFETCH(QString, shown);
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    for (const QByteArray& command : unanswered)
        QVERIFY(Operate::sendCommandResponse(command, 0).isEmpty());   // the peer says nothing
    for (const QString& command : typed) {
        QTest::keyClicks(w->TesterField(), command);
        QTest::keyClick(w->TesterField(), ';');
    }
    QVERIFY(waitUntil([&] { return ExchangeLock::line().isFree(); }));
    for (const QByteArray& piece : input) {
        peer.send(piece);
        Platform::DoEvents(30);
    }
    QTextEdit* term = w->TesterTermField();
    QVERIFY(waitUntil([&] { return term->toPlainText() == shown; }, 2000));
    Platform::DoEvents(100);
    QCOMPARE(term->toPlainText(), shown);
}

void TestWindow1Tester::theBootLoadersAnswersAreShownAsTheyCome()
{
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    Globals::m_FirmwareStatus = QStringLiteral("BootLoader");
    QTest::keyClicks(w->TesterField(), QStringLiteral("U"));
    QTest::keyClick(w->TesterField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return ExchangeLock::line().isFree(); }));
    peer.send("\x06K");
    QTextEdit* term = w->TesterTermField();
    QVERIFY(waitUntil([&] { return term->toPlainText() == QLatin1String("\nU\n\\x6K"); }, 2000));
}

// On every other page, and while the port list is refilled, input is not read: it stays for the
// next synchronous reader.
void TestWindow1Tester::inputStaysBufferedOffThePage()
{
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    for (int page : {0, 1, 3}) {
        w->SelectTab(page);
        peer.send("PS1;");
        Platform::DoEvents(100);
        QCOMPARE(w->TesterTermField()->toPlainText(), QString());
        QCOMPARE(w->Serial1().ReadAll(), QByteArray("PS1;"));
    }
    w->SelectTab(4);
    w->mStartup = true;
    peer.send("AN2;");
    Platform::DoEvents(100);
    QCOMPARE(w->TesterTermField()->toPlainText(), QString());
    QCOMPARE(w->Serial1().LookAhead(), QByteArray("AN2;"));
    w->mStartup = false;
}

// Going from "Operate" to "Command Tester" throws away what came in for the poll pass; coming
// from another page throws nothing away.
void TestWindow1Tester::leavingOperateDropsLateReplies()
{
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    w->SelectTab(2);
    peer.send("VSWR 01.50;");
    Platform::DoEvents(50);
    w->SelectTab(4);
    QCOMPARE(w->Serial1().LookAhead(), QByteArray());
    Platform::DoEvents(100);
    QCOMPARE(w->TesterTermField()->toPlainText(), QString());

    w->SelectTab(3);
    peer.send("F 14070;");
    Platform::DoEvents(50);
    w->SelectTab(4);
    QCOMPARE(w->Serial1().LookAhead(), QByteArray("F 14070;"));
}

// A macro sends its stored text unchanged in one write; the echo colours the command only.
void TestWindow1Tester::macros()
{
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    QVERIFY(!w->CommandMacroButton(0)->isEnabled());   // no main firmware answering
    CommandMacros::store().set(2, CommandMacros::store().label(2), QStringLiteral("MD;AN; "));
    w->ProcessCommandMacro(2);
    QCOMPARE(peer.received(), QByteArray("MD;AN; "));
    QTextEdit* term = w->TesterTermField();
    QCOMPARE(term->toPlainText(), QStringLiteral("\nMD;AN; "));
    for (int i = 1; i < 8; ++i)
        QCOMPARE(colourAt(term, i), Window1::EchoColour());

    // An empty macro writes nothing, its echo is a line end.
    w->ProcessCommandMacro(5);
    QCOMPARE(peer.received(), QByteArray());
    QCOMPARE(term->toPlainText(), QStringLiteral("\nMD;AN; \n"));

    // "Clear" empties the terminal; the next echo again begins with a line end.
    w->ClearTextButton()->click();
    QCOMPARE(term->toPlainText(), QString());
    w->ProcessCommandMacro(2);
    QCOMPARE(term->toPlainText(), QStringLiteral("\nMD;AN; "));
}

// Against the tuner: the macro buttons are enabled for the main firmware, the echo and the
// tuner's reply stand on one line, the next echo on the next.
void TestWindow1Tester::liveEchoAndReply()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.antenna = 2; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "4"}, {"Macro1Button", "Mode"}, {"Macro1Command", "MD;"}});
    Window1* w = Window1::instance();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(w->CommandMacroButton(0)->isEnabled());
    QCOMPARE(w->CommandMacroButton(0)->text(), QStringLiteral("Mode"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->TesterField()));

    QTest::keyClicks(w->TesterField(), QStringLiteral("AN"));
    QTest::keyClick(w->TesterField(), ';');
    QTextEdit* term = w->TesterTermField();
    QVERIFY(waitUntil([&] { return term->toPlainText() == QLatin1String("\nAN;AN2;"); }, 2000));
    QCOMPARE(colourAt(term, 3), Window1::EchoColour());
    QCOMPARE(colourAt(term, 4), QColor(Qt::black));

    QTest::mouseClick(w->CommandMacroButton(0), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return term->toPlainText() == QLatin1String("\nAN;AN2;\nMD;MDA;"); }, 2000));
}

// An exchange of another part made while the "Command Tester" page is shown keeps its reply:
// the terminal takes no input while the line is held.
void TestWindow1Tester::exchangeKeepsItsReply()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.antenna = 3; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "4"}});
    Window1* w = Window1::instance();
    QCOMPARE(Globals::m_TabPanel, 4);

    // Replies that come in pieces: the later piece raises the port's data-available event while
    // the exchange still waits.
    TunerSim::Fault split;
    split.kind = TunerSim::Fault::Split;
    split.splitAt = 2;
    split.delayMs = 30;
    split.count = -1;
    f.sim->addFault(split);
    const QByteArray reply = SaveRestoreWQP640Config::SendCommandGetResponse(QByteArrayLiteral("AN;"));
    QVERIFY2(reply.contains("AN3;"), reply.constData());
    Operate::m_currentPowerStatus = 0;
    Operate::m_PowerStatusChanged = true;
    QVERIFY(Operate::queryPowerStatus());
    QVERIFY(!Operate::m_PowerStatusChanged);
    QCOMPARE(f.sim->withState([](TunerState& s) { return s.live.power; }), 0);
    Platform::DoEvents(100);
    QCOMPARE(w->TesterTermField()->toPlainText(), QString());
}

// After a quiet spell long enough for the tuner to fall asleep, a typed command goes out after
// the link's wake-up handshake and gets its reply; the handshake's answer is not shown.
void TestWindow1Tester::commandAfterIdleSpellIsAnswered()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.antenna = 2; }));
    Platform::setTimeScale(0.5);   // the link counts the quiet spell at half length
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "4"}});
    Window1* w = Window1::instance();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    f.sim->withState([](TunerState& s) { s.idleSleepMs = 1000; });   // real time, past the link's spell
    QTest::qWait(1200);

    QTest::keyClicks(w->TesterField(), QStringLiteral("AN"));
    QTest::keyClick(w->TesterField(), ';');
    QTextEdit* term = w->TesterTermField();
    QVERIFY(waitUntil([&] { return term->toPlainText() == QLatin1String("\nAN;AN2;"); }, 2000));
    QCOMPARE(f.sim->snapshot().wakeUps, 1);

    // Right after, the next one goes out as it stands.
    f.sim->clearLog();
    QTest::keyClicks(w->TesterField(), QStringLiteral("MD"));
    QTest::keyClick(w->TesterField(), ';');
    QVERIFY(waitUntil([&] { return term->toPlainText().endsWith(QLatin1String("\nMD;MDA;")); }, 2000));
    QCOMPARE(f.sim->commands(), QList<QByteArray>{"MD"});
}

// A command sent with Return, without its ";", is ended by the next text however long after it
// comes: no wake-up goes between them, and the reply shows after the ";".
void TestWindow1Tester::commandEndedAfterAQuietSpell()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.antenna = 2; }));
    Platform::setTimeScale(0.2);   // the link counts the quiet spell at a fifth of its length
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "4"}});
    Window1* w = Window1::instance();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTextEdit* term = w->TesterTermField();

    QTest::keyClicks(w->TesterField(), QStringLiteral("AN"));
    QTest::keyClick(w->TesterField(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return ExchangeLock::line().isFree(); }));
    QTest::qWait(600);   // past the quiet spell after which the tuner is woken first
    f.sim->clearLog();
    QTest::keyClick(w->TesterField(), ';');
    QVERIFY(waitUntil([&] { return term->toPlainText().endsWith(QLatin1String("\n;AN2;")); }, 2000));
    QCOMPARE(f.sim->commands(), QList<QByteArray>{"AN"});
}

// The poll's reply that comes once the page was left for the terminal, and a tuner that answers
// the wake-up late: neither shows there. A typed command shows with its reply alone.
void TestWindow1Tester::lateWakeUpAnswersAndThePollsLateReplyAreNotShown()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.inductors = 0x3C; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "2"}});
    Window1* w = Window1::instance();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    const auto received = [&](const QByteArray& command) {
        const QList<QByteArray> commands = f.sim->commands();
        return commands.count(command);
    };

    // The poll's inductor query is answered late, once the page has changed. The tuner serves
    // its line in order: the command typed meanwhile is answered after that late reply.
    TunerSim::Fault late;
    late.mnemonic = "L";
    late.kind = TunerSim::Fault::Delay;
    late.delayMs = 600;
    f.sim->addFault(late);
    QVERIFY(waitUntil([&] { return received("L") > 0; }, 5000));
    w->SelectTab(4);
    QTest::keyClicks(w->TesterField(), QStringLiteral("RV"));
    QTest::keyClick(w->TesterField(), ';');
    QTextEdit* term = w->TesterTermField();
    QVERIFY(waitUntil([&] { return term->toPlainText().endsWith(QLatin1String("RV01.78;")); }, 3000));
    Platform::DoEvents(100);
    QCOMPARE(term->toPlainText(), QStringLiteral("\nRV;RV01.78;"));

    // After a quiet spell the command goes out after the wake-up, which the tuner answers late.
    Platform::setTimeScale(0.2);   // the link counts the quiet spell a fifth as long
    f.sim->withState([](TunerState& s) { s.wakeLateMs = 200; });
    QTest::qWait(400);
    QTest::keyClicks(w->TesterField(), QStringLiteral("RV"));
    QTest::keyClick(w->TesterField(), ';');
    QVERIFY(waitUntil([&] { return term->toPlainText().count(QLatin1String("RV01.78;")) == 2; }, 3000));
    Platform::DoEvents(300);
    QCOMPARE(f.sim->snapshot().lateWakeAnswers, 1);
    QCOMPARE(term->toPlainText(), QStringLiteral("\nRV;RV01.78;\nRV;RV01.78;"));
}

// A command to a tuner that has gone silent shows only what was sent; once the tuner is back,
// the next command shows with its reply, nothing of the first in front of it.
void TestWindow1Tester::commandToALostTunerShowsWhatWasSent()
{
    QVERIFY(f.startTuner([](TunerState& s) { s.live.antenna = 2; }));
    f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", "4"}});
    Window1* w = Window1::instance();
    Platform::setTimeScale(0.2);
    f.sim->withState([](TunerState& s) { s.poweredOff = true; });
    QTextEdit* term = w->TesterTermField();
    QTest::keyClicks(w->TesterField(), QStringLiteral("MD"));
    QTest::keyClick(w->TesterField(), ';');
    QVERIFY(waitUntil([&] { return ExchangeLock::line().isFree(); }));
    Platform::DoEvents(300);
    QCOMPARE(term->toPlainText(), QStringLiteral("\nMD;"));

    f.sim->withState([](TunerState& s) { s.poweredOff = false; });
    QTest::keyClicks(w->TesterField(), QStringLiteral("AN"));
    QTest::keyClick(w->TesterField(), ';');
    QVERIFY(waitUntil([&] { return term->toPlainText() == QLatin1String("\nMD;\nAN;AN2;"); }, 3000));
}

void TestWindow1Tester::commandKeys_data()
{
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("text");        // the area's text afterwards
    QTest::addColumn<QString>("selected");    // its selection afterwards
    QTest::addColumn<QString>("clipboard");   // the clipboard afterwards
    // The area holds "alpha beta" with "beta" selected; the clipboard holds "clip".
    for (bool terminal : {false, true}) {
        const char* area = terminal ? "terminal" : "log";
        QTest::addRow("%s A", area) << terminal << int(Qt::Key_A) << false << "alpha beta"
                                    << "alpha beta"
                                    << "clip";
        QTest::addRow("%s shift A", area) << terminal << int(Qt::Key_A) << true << "alpha beta"
                                          << "alpha beta"
                                          << "clip";
        QTest::addRow("%s C", area) << terminal << int(Qt::Key_C) << false << "alpha beta"
                                    << "beta"
                                    << "beta";
        QTest::addRow("%s X", area) << terminal << int(Qt::Key_X) << false << "alpha "
                                    << ""
                                    << "beta";
        QTest::addRow("%s V", area) << terminal << int(Qt::Key_V) << false << "alpha clip"
                                    << ""
                                    << "clip";
        QTest::addRow("%s other", area) << terminal << int(Qt::Key_K) << false << "alpha beta"
                                        << "beta"
                                        << "clip";
    }
}

// With the menu-shortcut key (Ctrl) the focused area selects, copies, cuts and pastes, and takes
// every such key, so the window's own key handler never acts on it too.
void TestWindow1Tester::commandKeys()
{
    QFETCH(bool, terminal);
    QFETCH(int, key);
    QFETCH(bool, shift);
    auto* w = new KeyRecordingWindow;
    PtyPeer peer;
    QVERIFY(startOnPeer(peer, w));
    w->SelectTab(terminal ? 4 : 1);
    QTextEdit* area = terminal ? w->TesterTermField() : w->StatusField();
    area->setPlainText(QStringLiteral("alpha beta"));
    QTextCursor c = area->textCursor();
    c.setPosition(6);
    c.setPosition(10, QTextCursor::KeepAnchor);
    area->setTextCursor(c);
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    area->setFocus();
    w->windowKeys.clear();

    QTest::keyClick(area, Qt::Key(key), Qt::ControlModifier | (shift ? Qt::ShiftModifier : Qt::NoModifier));
    QTEST(area->toPlainText(), "text");
    QTEST(area->textCursor().selectedText(), "selected");
    QTEST(QGuiApplication::clipboard()->text(), "clipboard");
    QCOMPARE(w->windowKeys, QStringList());

    // Without Ctrl the read-only area types nothing.
    QTest::keyClick(area, Qt::Key_Z);
    QVERIFY(!area->toPlainText().contains(QLatin1Char('z')));
}

// The window's key handler acts, with Ctrl, on the area of the page last recorded: the log on
// "Firmware", the terminal on "Command Tester", nothing elsewhere.
void TestWindow1Tester::windowKeys()
{
    auto* w = new KeyRecordingWindow;
    PtyPeer peer;
    QVERIFY(startOnPeer(peer, w));
    w->StatusField()->setPlainText(QStringLiteral("log text"));
    w->TesterTermField()->setPlainText(QStringLiteral("terminal text"));

    w->SelectTab(1);
    w->GetRevButton()->setFocus();
    QTest::keyClick(w->GetRevButton(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->windowKeys, QStringList{"a"});
    QCOMPARE(w->StatusField()->textCursor().selectedText(), QStringLiteral("log text"));
    QTest::keyClick(w->GetRevButton(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("log text"));
    QCOMPARE(w->StatusField()->toPlainText(), QString());

    w->SelectTab(4);
    w->ClearTextButton()->setFocus();
    QTest::keyClick(w->ClearTextButton(), Qt::Key_A, Qt::ShiftModifier | Qt::ControlModifier);
    QCOMPARE(w->TesterTermField()->textCursor().selectedText(), QStringLiteral("terminal text"));
    QTest::keyClick(w->ClearTextButton(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("terminal text"));

    // On "Configuration" (and without Ctrl) nothing happens.
    w->StatusField()->setPlainText(QStringLiteral("log text"));
    w->SelectTab(3);
    w->SaveConfigButton()->setEnabled(true);
    w->SaveConfigButton()->setFocus();
    QTest::keyClick(w->SaveConfigButton(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->StatusField()->textCursor().selectedText(), QString());
    w->SelectTab(1);
    w->GetRevButton()->setFocus();
    QTest::keyClick(w->GetRevButton(), Qt::Key_A);
    QCOMPARE(w->StatusField()->textCursor().selectedText(), QString());
}

// The contextual menu offers what the selection and the clipboard allow, and edits the
// read-only area; a plain click opens no menu.
void TestWindow1Tester::contextMenu()
{
    PtyPeer peer;
    Window1* w = startOnPeer(peer);
    QVERIFY(w);
    for (QTextEdit* area : {w->TesterTermField(), w->StatusField()}) {
        w->SelectTab(area == w->StatusField() ? 1 : 4);
        area->clear();
        QGuiApplication::clipboard()->clear();
        QCOMPARE(runContextMenu(area, QString()), QStringLiteral("0000-0"));   // Cut Copy Paste Delete - Select All
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QCOMPARE(runContextMenu(area, QStringLiteral("Paste")), QStringLiteral("0010-0"));
        QCOMPARE(area->toPlainText(), QStringLiteral("pasted"));
        // The focus comes back once the closed menu's window has handed it on, later on a busy machine.
        QVERIFY(waitUntil([&] { return area->hasFocus(); }, 2000));

        QCOMPARE(runContextMenu(area, QStringLiteral("Select All")), QStringLiteral("0010-1"));
        QCOMPARE(area->textCursor().selectedText(), QStringLiteral("pasted"));
        QGuiApplication::clipboard()->clear();
        QCOMPARE(runContextMenu(area, QStringLiteral("Cut")), QStringLiteral("1101-1"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));
        QCOMPARE(area->toPlainText(), QString());

        area->setPlainText(QStringLiteral("one two"));
        area->selectAll();
        QCOMPARE(runContextMenu(area, QStringLiteral("Delete")), QStringLiteral("1111-1"));
        QCOMPARE(area->toPlainText(), QString());

        // A plain click places the cursor, no menu.
        area->setPlainText(QStringLiteral("one two"));
        bool menuShown = false;
        QTimer::singleShot(50, [&] { menuShown = QApplication::activePopupWidget() != nullptr; });
        QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        Platform::DoEvents(100);
        QVERIFY(!menuShown);
    }
}

QTEST_MAIN(TestWindow1Tester)
#include "tst_window1_tester.moc"
