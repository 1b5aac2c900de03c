// The memory erase dialog against the simulated tuner: the lines it sends, the memories gone,
// the six-send rule and the failure report.

#include "DialogsFixture.h"
#include "LayoutDump.h"
#include "Shots.h"
#include "TuningMemories.h"
#include "dialogs/EraseMemories.h"
#include "link/Globals.h"
#include "link/LinkServices.h"
#include "link/RadioState.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"

#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

constexpr int kAll = 11;

// A memory for every band and antenna, each with a frequency of its own.
void storeEveryMemory(TunerState& s)
{
    for (int band = 0; band < SimMemories::Bands; ++band) {
        for (int antenna = 1; antenna <= SimMemories::Antennas; ++antenna)
            simStoreMemory(s.eeprom, band, antenna, {1000 + 100 * band + antenna, quint8(band), quint8(antenna), 'A'});
    }
}

// The band and antenna pairs that still hold memories.
QList<QPair<int, int>> remaining(const EepromState& eeprom)
{
    QList<QPair<int, int>> out;
    for (int band = 0; band < SimMemories::Bands; ++band) {
        for (int antenna = 1; antenna <= SimMemories::Antennas; ++antenna) {
            if (!simMemories(eeprom, band, antenna).isEmpty())
                out.append({band, antenna});
        }
    }
    return out;
}

}   // namespace

class TestEraseMemories : public QObject {
    Q_OBJECT

    QStringList m_messages;
    std::function<void(EraseMemories*)> m_user;   // what the user does in the open dialog

    // Opens the dialog as the main window's button does; the user acts while it is open.
    void runDialog(std::function<void(EraseMemories*)> user)
    {
        m_user = std::move(user);
        EraseMemories::run();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!EraseMemories::existing());
    }

private slots:
    void initTestCase()
    {
        Platform::setTimeScale(0.1);
        Platform::Responder responder;
        responder.message = [this](const Platform::MessageRequest& r) {
            m_messages << r.message;
            return 0;
        };
        responder.modal = [this](QDialog* dialog) {
            auto* erase = qobject_cast<EraseMemories*>(dialog);
            if (erase && m_user)
                m_user(erase);
            if (erase && erase->isVisible())
                erase->CloseButton()->click();
            return 0;
        };
        Platform::setResponder(responder);
    }
    void init() { m_messages.clear(); }

    void eraseLine_data();
    void eraseLine();
    void erasesTheChosenMemories_data();
    void erasesTheChosenMemories();
    void sendRule_data();
    void sendRule();
    void eraseAfterATunerOutage();
    void closeDuringTheLinkSearch();
    void closeWhileErasing();
    void focusStaysAfterAnErase();
    void layoutMatchesFixture();
};

void TestEraseMemories::eraseLine_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("antenna");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("all, antenna 3") << kAll << 3
                                    << QByteArray(
                                           "EM003;EM013;EM023;EM033;EM043;EM053;EM063;EM073;EM083;EM093;EM103;RV;");
    QTest::newRow("160, antenna 3") << 0 << 3 << QByteArray("EM003;RV;");
    QTest::newRow("6, antenna 1") << 10 << 1 << QByteArray("EM101;RV;");
    QTest::newRow("30, antenna 2") << 4 << 2 << QByteArray("EM042;RV;");
}

void TestEraseMemories::eraseLine()
{
    QFETCH(int, band);
    QFETCH(int, antenna);
    QFETCH(QByteArray, line);
    QCOMPARE(EraseMemories::EraseLine(band, antenna), line);
}

void TestEraseMemories::erasesTheChosenMemories_data()
{
    QTest::addColumn<int>("bandButton");   // -1: the band the dialog opens with
    QTest::addColumn<int>("antennaButton");
    QTest::addColumn<QList<int>>("bands");   // the bands whose memories of that antenna go
    QTest::addColumn<bool>("asleep");        // the tuner sleeps when idle, and has been idle
    QList<int> every;
    for (int band = 0; band < SimMemories::Bands; ++band)
        every << band;
    QTest::newRow("40 m, antenna 2") << 3 << 1 << QList<int>{3} << false;
    QTest::newRow("6 m, antenna 1") << 10 << 0 << QList<int>{10} << false;
    QTest::newRow("all bands as opened, antenna 3") << -1 << 2 << every << false;
    QTest::newRow("all bands chosen, antenna 1") << kAll << 0 << every << false;
    QTest::newRow("40 m, antenna 2, tuner asleep") << 3 << 1 << QList<int>{3} << true;
}

// With the tuner taking its time for every erase, one line goes out and exactly the chosen
// memories are gone; the next opening starts at "All" again.
void TestEraseMemories::erasesTheChosenMemories()
{
    QFETCH(int, bandButton);
    QFETCH(int, antennaButton);
    QFETCH(QList<int>, bands);
    QFETCH(bool, asleep);
    Platform::setTimeScale(1);   // real waits against a tuner working at its own pace
    SimulatedTuner tuner;
    QVERIFY(tuner.start(storeEveryMemory));
    tuner.sim.setPacing(true);
    if (asleep) {
        // Asleep after a second of quiet, as the tuner's few seconds are: longer than a busy
        // machine holds the program up between the wake-up and the line.
        tuner.sim.withState([](TunerState& s) { s.idleSleepMs = 1000; });
        QTest::qWait(1200);
    }

    runDialog([&](EraseMemories* dialog) {
        QCOMPARE(dialog->m_currentMemoriesBand, qint64(kAll));
        QVERIFY(dialog->MemoriesBandButton(kAll)->isChecked());
        saveShot(dialog, QStringLiteral("erasememories"));
        if (bandButton >= 0)
            dialog->MemoriesBandButton(bandButton)->click();
        QVERIFY(tuner.commands().isEmpty());   // choosing a band sends nothing
        dialog->AntennaButton(antennaButton)->click();
    });
    Platform::setTimeScale(0.1);

    const int antenna = antennaButton + 1;
    QList<QByteArray> line;
    for (int band : bands)
        line << "EM" + QByteArray::number(band).rightJustified(2, '0') + QByteArray::number(antenna);
    line << "RV";
    QCOMPARE(tuner.commands(), line);

    QList<QPair<int, int>> expected;
    for (int band = 0; band < SimMemories::Bands; ++band) {
        for (int a = 1; a <= SimMemories::Antennas; ++a) {
            if (a != antenna || !bands.contains(band))
                expected.append({band, a});
        }
    }
    QCOMPARE(remaining(tuner.sim.snapshot().eeprom), expected);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(tuner.sim.snapshot().wakeUps, asleep ? 1 : 0);

    runDialog([](EraseMemories* dialog) {
        QCOMPARE(dialog->m_currentMemoriesBand, qint64(kAll));
        QVERIFY(dialog->MemoriesBandButton(kAll)->isChecked());
    });
}

void TestEraseMemories::sendRule_data()
{
    // How the tuner answers each send of "EM032;RV;": "ok" the version (the erase gets no
    // reply), "norv" a reply to the erase only, "inside" a reply to the erase with "RV" inside
    // it, "lower" the version in lower case, "noise" the version behind a NUL byte, "garbled"
    // the version with a garbled mnemonic, "empty" nothing at all.
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<int>("sends");
    QTest::addColumn<bool>("erased");
    QTest::newRow("answered at once") << QByteArrayList{"ok"} << 1 << true;
    QTest::newRow("version answered in lower case") << QByteArrayList{"lower"} << 1 << true;
    QTest::newRow("\"RV\" inside another answer, then answered") << QByteArrayList{"inside", "ok"} << 2 << true;
    QTest::newRow("a noise byte in front of the version") << QByteArrayList{"noise"} << 1 << true;
    QTest::newRow("a garbled version, sent again at once, then answered")
        << QByteArrayList{"garbled", "ok"} << 2 << true;
    QTest::newRow("nothing, then answered") << QByteArrayList{"empty", "ok"} << 2 << true;
    QTest::newRow("no version answer five times, then answered")
        << QByteArrayList(5, "norv") + QByteArrayList{"ok"} << 6 << true;
    QTest::newRow("sixth answer without the version") << QByteArrayList(6, "norv") << 6 << true;
    QTest::newRow("never a word") << QByteArrayList(6, "empty") << 6 << false;
}

// Six sends at most; a sixth answer of any kind counts. A tuner that never answers is looked
// for again, and the user is told in a message and in the log.
void TestEraseMemories::sendRule()
{
    QFETCH(QByteArrayList, answers);
    QFETCH(int, sends);
    QFETCH(bool, erased);
    SimulatedTuner tuner;
    QVERIFY(tuner.start(storeEveryMemory));
    auto erases = std::make_shared<int>(0);
    auto versions = std::make_shared<int>(0);
    tuner.sim.addHandler([=](TunerSim&, TunerState&, const QByteArray& command) -> std::optional<QByteArray> {
        const bool erase = command.startsWith("EM");
        if (!erase && command != "RV")
            return std::nullopt;
        const int send = erase ? (*erases)++ : (*versions)++;
        if (send >= answers.size())
            return std::nullopt;   // a later look for the tuner
        const QByteArray how = answers.at(send);
        if (how == "norv")
            return erase ? command + ';' : QByteArray();   // an answer, but no version in it
        if (how == "empty")
            return QByteArray();
        if (how == "inside")
            return erase ? QByteArrayLiteral("EM03RV2;") : QByteArray();
        if (how == "lower" && !erase)
            return QByteArrayLiteral("rv01.78;");
        if (how == "noise" && !erase)
            return QByteArray("\0RV01.78;", 9);
        if (how == "garbled" && !erase)
            return QByteArrayLiteral("SV01.78;");
        return std::nullopt;
    });

    runDialog([](EraseMemories* dialog) {
        dialog->MemoriesBandButton(3)->click();
        dialog->AntennaButton(1)->click();
    });

    QCOMPARE(tuner.count("EM"), sends);
    const QString failure =
        QStringLiteral("The WQP640 did not answer erasing the tuning memories of 40\u00A0m, antenna 2.");
    QCOMPARE(m_messages, erased ? QStringList() : QStringList{failure});
    QCOMPARE(tuner.window->log.contains(failure), !erased);
    // Only a tuner that never answered is looked for again (the serial number is read then).
    QCOMPARE(tuner.count("SN") > 0, !erased);
}

// A tuner at 9600 bit/s that was switched off during an erase: the failed erase looks for it in
// vain. Switched on again, it gets the next erase at once, at its own speed.
void TestEraseMemories::eraseAfterATunerOutage()
{
    Globals::ResetToDefaults();
    SimulatedTuner tuner;
    QVERIFY(tuner.start([](TunerState& s) {
        storeEveryMemory(s);
        s.bitsPerSecond = 9600;
    }));
    QVERIFY(RadioState::Refresh(0));
    const auto eraseFortyMetres = [](EraseMemories* dialog) {
        dialog->MemoriesBandButton(3)->click();
        dialog->AntennaButton(1)->click();
    };

    tuner.sim.withState([](TunerState& s) { s.poweredOff = true; });
    runDialog(eraseFortyMetres);
    QCOMPARE(m_messages.size(), 1);

    tuner.sim.withState([](TunerState& s) { s.poweredOff = false; });
    tuner.sim.clearLog();
    m_messages.clear();
    runDialog(eraseFortyMetres);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(tuner.count("EM"), 1);
    for (const TunerSim::LogEntry& e : tuner.sim.log())
        QCOMPARE(e.bitsPerSecond, 9600);
}

// A tuner that falls silent: after six sends the link is looked for again, with the user's input
// kept out of every other window meanwhile. "Close" still reaches this one, by a click or Escape:
// the search stops at its next probe, no failure is reported, and the dialog closes.
void TestEraseMemories::closeDuringTheLinkSearch()
{
    Globals::ResetToDefaults();
    SimulatedTuner tuner;
    QVERIFY(tuner.start(storeEveryMemory));
    QVERIFY(RadioState::Refresh(0));
    tuner.sim.withState([](TunerState& s) { s.poweredOff = true; });
    tuner.sim.clearLog();
    bool clicked = false;
    bool closed = false;
    runDialog([&](EraseMemories* dialog) {
        dialog->show();
        // The click as the window system delivers it, while the search probes the second speed
        // (19200 bit/s).
        QTimer user;
        user.setInterval(2);
        connect(&user, &QTimer::timeout, dialog, [&] {
            if (LinkServices::serial().bitsPerSecond() != 19200)
                return;
            user.stop();
            clicked = true;
            QPushButton* close = dialog->CloseButton();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, close->mapTo(dialog, close->rect().center()));
        });
        user.start();
        dialog->AntennaButton(1)->click();
        closed = !dialog->isVisible();
    });
    QVERIFY(clicked);
    QVERIFY(closed);
    // The search went no further than the probe under way: no probe at the speeds after it.
    for (const TunerSim::LogEntry& e : tuner.sim.log())
        QVERIFY2(e.bitsPerSecond != 9600 && e.bitsPerSecond != 4800, e.data.constData());
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(remaining(tuner.sim.snapshot().eeprom).size(), SimMemories::Bands * SimMemories::Antennas);
}

// Closed while an erase waits for the tuner, with another click waiting for the line: the log
// names the erase that was sent but not confirmed and the one that was never sent.
void TestEraseMemories::closeWhileErasing()
{
    Globals::ResetToDefaults();
    SimulatedTuner tuner;
    QVERIFY(tuner.start(storeEveryMemory));
    tuner.sim.addFault({"RV", TunerSim::Fault::Delay, 1, 2000, 0, {}});   // the version comes late
    runDialog([&](EraseMemories* dialog) {
        dialog->MemoriesBandButton(3)->click();
        QTimer user;
        user.setInterval(2);
        connect(&user, &QTimer::timeout, dialog, [&] {
            if (tuner.count("EM") == 0)
                return;
            user.stop();
            // The user's click on "Antenna 3" waits for the line; then "Close".
            dialog->AntennaButton_Action(dialog->AntennaButton(2));
            dialog->CloseButton()->click();
        });
        user.start();
        dialog->AntennaButton(1)->click();
    });
    QCOMPARE(tuner.commands(), (QList<QByteArray>{"EM032", "RV"}));
    QCOMPARE(tuner.window->log,
             (QStringList{QStringLiteral("Erase Antenna Tuner Memories was closed before these erases were sent: "
                                         "40\u00A0m, antenna 3"),
                          QStringLiteral("Erase Antenna Tuner Memories was closed before the WQP640 confirmed these "
                                         "erases, which were sent: 40\u00A0m, antenna 2")}));
    QCOMPARE(m_messages, QStringList());
}

// While the line is out "Close" is the one button enabled, and takes the focus; once the erase
// has ended the focus is back on the antenna button pressed, so that a second Space erases again
// rather than closing the dialog.
void TestEraseMemories::focusStaysAfterAnErase()
{
    Globals::ResetToDefaults();
    SimulatedTuner tuner;
    QVERIFY(tuner.start(storeEveryMemory));
    QWidget* focusAfter = nullptr;
    runDialog([&](EraseMemories* dialog) {
        dialog->show();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->MemoriesBandButton(3)->click();
        dialog->AntennaButton(1)->setFocus();
        QTest::keyClick(dialog->AntennaButton(1), Qt::Key_Space);
        focusAfter = QApplication::focusWidget();
        QCOMPARE(focusAfter, dialog->AntennaButton(1));
    });
    QCOMPARE(tuner.count("EM"), 1);
    QVERIFY(focusAfter);
}

// Every designed control's parent, place, caption, font, colours and state, and the focus chain,
// as layouts/erasememories.txt records them.
void TestEraseMemories::layoutMatchesFixture()
{
    QStringList lines;
    runDialog([&lines](EraseMemories* dialog) { lines = LayoutDump::dumpDesignedAndGrown(dialog); });
    QVERIFY(LayoutDump::matchesFixture(lines, QStringLiteral("dialogs"), QStringLiteral("erasememories")));
}

QTEST_MAIN(TestEraseMemories)
#include "tst_erasememories.moc"
