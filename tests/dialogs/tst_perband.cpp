// The "Edit Configuration" window against the simulated tuner: what its opening reads and how it
// shows it, the editing rules, applying, failures, the option tabs by firmware version, and
// closing the window while it talks to the tuner.

#include "Drawn.h"
#include "LayoutDump.h"
#include "PerBandFixture.h"
#include "Shots.h"
#include "WaitUntil.h"
#include "config/SaveRestoreWQP640Config.h"
#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandOptionTabs.h"
#include "help/RavIdidEngine.h"
#include "help/RavIdidGlobals.h"
#include "link/LinkServices.h"
#include "link/RadioState.h"
#include "platformui/TabPanel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

using Fault = TunerSim::Fault;

namespace {

// True once the window has closed and gone (the test has no event loop that deletes it).
bool gone(const QPointer<PerBandConfig>& dialog)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !dialog;
}

// The queries an opening sends for one band, in order.
QList<QByteArray> bandQueries(int band, bool autoFineTune)
{
    const QByteArray bb = QByteArray::number(band).rightJustified(2, '0');
    QList<QByteArray> out = {"AE" + bb + '1', "AE" + bb + '2', "AE" + bb + '3', "AP" + bb,
                             "ST" + bb + 'A', "ST" + bb + 'B', "ST" + bb + 'K'};
    if (autoFineTune)
        out << "AFT" + bb;
    return out;
}

// The queries an opening of a window for firmware 01.78 sends, in order.
QList<QByteArray> openingQueries()
{
    QList<QByteArray> out;
    for (int band = 0; band < 11; ++band)
        out += bandQueries(band, true);
    return out + QList<QByteArray>{"AKIP", "MTA", "MTM", "SL", "PSI", "XK"};
}

QStringList tabCaptions(TabPanel* panel)
{
    QStringList out;
    for (int i = 0; i < panel->count(); ++i)
        out << panel->tabText(i);
    return out;
}

// Types into a field as the user does: the field's whole text is replaced by the keys.
void type(QLineEdit* field, const QString& keys)
{
    field->setFocus();
    field->selectAll();
    if (keys.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, keys);
}

// The rows of a test that stops the window's work: each way the user closes it, while it reads
// and while it applies.
void addWaysToCancel()
{
    QTest::addColumn<bool>("applying");
    QTest::addColumn<QString>("how");
    for (const bool applying : {false, true}) {
        for (const char* how : {"Cancel", "Escape", "close box"})
            QTest::addRow("%s while %s", how, applying ? "applying" : "reading")
                << applying << QString::fromLatin1(how);
    }
}

}   // namespace

class TestPerBand : public QObject {
    Q_OBJECT

    PerBandTuner m_tuner;

    PerBandConfig* open()
    {
        PerBandConfig* dialog = PerBandConfig::instance();
        return dialog;
    }

    // The window, opened with one edit to write: the preferred antenna of 160 and 80 m. What the
    // log says when the window is closed before it is written is kEditNotWritten.
    PerBandConfig* openWithAnEdit()
    {
        PerBandConfig* dialog = open();
        if (dialog) {
            dialog->m_antennaPreferred[0] = 1;
            dialog->m_antennaPreferred[1] = 2;
            dialog->updateControls();
        }
        return dialog;
    }
    inline static const QString kEditNotWritten =
        QStringLiteral("Edit Configuration was closed before these changes were written: preferred antenna (160, "
                       "80\u00A0m)");

private slots:
    void cleanup() { m_tuner.stop(); }

    // A healthy tuner: every value is asked for once, in order; the window opens clean, with
    // "All" chosen on both band tabs.
    void openingReadsEverything()
    {
        QVERIFY(m_tuner.start("01.78", {"AE0421", "ST09A2.5", "AKIP 1500", "SL0", "AFT101"}));
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);

        QCOMPARE(m_tuner.commands(), openingQueries());
        QVERIFY2(m_tuner.messages.isEmpty(), qPrintable(m_tuner.messages.join(QLatin1Char('|'))));

        QCOMPARE(dialog->m_rgbPendingAntennaEnable[4 * 4 + 2], quint8(1));
        QCOMPARE(dialog->m_AutoTuneVswrThreshold[9], QStringLiteral(" 2.50"));
        QCOMPARE(dialog->m_OrigAutoTuneVswrThreshold[9], QStringLiteral("2.50"));
        QCOMPARE(dialog->m_currentAutoFineTuneBand[10], quint8(1));
        QCOMPARE(dialog->MaxPowerText()->text(), QStringLiteral("1500"));
        QCOMPARE(dialog->OptimizeHBXButton()->text(), QStringLiteral("Now Optimized for HBX850"));
        QVERIFY(!dialog->OptimizeHBXButton()->isEnabled());
        QVERIFY(!dialog->cc_idlesleep->cbSleepWhenIdle()->isChecked());
        QVERIFY(dialog->cc1->cbAUTO()->isChecked());
        QVERIFY(dialog->cc_autofinetune->AutoFineBand(10)->isChecked());

        QCOMPARE(dialog->m_currentAntBand, quint8(11));
        QCOMPARE(dialog->m_currentThresholdBand, quint8(11));
        QVERIFY(dialog->AntennaBandButton(11)->isChecked());
        QVERIFY(dialog->ThresholdsBandButton(11)->isChecked());
        QVERIFY(!dialog->isDirty());
        QVERIFY(!dialog->ApplyButton()->isEnabled());
        for (QPushButton* b : {dialog->SaveButton(), dialog->CancelButton(), dialog->HelpButton()})
            QVERIFY(b->isEnabled());
        QVERIFY(dialog->TabPanel1()->isEnabled());
        QCOMPARE(dialog->StatusLabel()->text(), QString());

        // A second request only brings the open window forward.
        m_tuner.sim->clearLog();
        QCOMPARE(PerBandConfig::instance(), dialog.data());
        QVERIFY(m_tuner.sim->log().isEmpty());
    }

    // The one reply rule, end to end. Line noise in front of every answer of the tuner (the
    // wake-up's too) hides none of them: every value is read with one send. A garbled reply, one
    // that spells another of the tuner's mnemonics, or one behind a piece of its mnemonic cut off,
    // is the tuner's answer of a form refused: sent again at once (no wait, so no wake-up before
    // the next send), and the next reply read.
    void oddAnswersOnTheLine_data()
    {
        QTest::addColumn<QByteArray>("mnemonic");   // the fault's; empty: every command's
        QTest::addColumn<Fault::Kind>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("again");   // the query sent `count` times more; empty: none
        QTest::newRow("NUL in front of every answer")
            << QByteArray() << Fault::NoiseInFront << -1 << QByteArray() << QByteArray();
        QTest::newRow("a blank in front of every answer")
            << QByteArray() << Fault::NoiseInFront << -1 << QByteArray(" ") << QByteArray();
        QTest::newRow("CR LF in front of every answer")
            << QByteArray() << Fault::NoiseInFront << -1 << QByteArray("\r\n") << QByteArray();
        QTest::newRow("0xFF in front of every answer")
            << QByteArray() << Fault::NoiseInFront << -1 << QByteArray("\xFF") << QByteArray();
        QTest::newRow("a garbled mnemonic (BE0010;)")
            << QByteArray("AE") << Fault::GarbleMnemonic << 1 << QByteArray() << QByteArray("AE001");
        QTest::newRow("three garbles that spell another mnemonic (CE0010;)")
            << QByteArray("AE") << Fault::GarbleMnemonic << 3 << QByteArray("C") << QByteArray("AE001");
        QTest::newRow("A cut off in front of AKIP 1500;")
            << QByteArray("AKIP") << Fault::CutOffFirst << 1 << QByteArray() << QByteArray("AKIP");
    }

    void oddAnswersOnTheLine()
    {
        QFETCH(QByteArray, mnemonic);
        QFETCH(Fault::Kind, kind);
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, again);
        QVERIFY(m_tuner.start("01.78", {"AE0421", "AKIP 1500"}));
        Fault fault;
        fault.mnemonic = mnemonic;
        fault.kind = kind;
        fault.count = count;
        fault.splitAt = 1;
        fault.text = text;
        m_tuner.sim->addFault(fault);
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);

        QList<QByteArray> expected = openingQueries();
        for (int i = 0; !again.isEmpty() && i < count; ++i)
            expected.insert(expected.indexOf(again), again);
        QCOMPARE(m_tuner.commands(), expected);
        if (!again.isEmpty()) {
            // Each send follows the refused reply at once: no wait ran out, so no wake-up went
            // before it, only the send's own probes (";;;" in front of the query).
            const QList<QByteArray> all = m_tuner.sim->commands();
            const QList<QByteArray> between = all.mid(all.indexOf(again), all.lastIndexOf(again) - all.indexOf(again));
            QCOMPARE(between.count(again), count);
            QCOMPARE(between.count(QByteArray()), count * (again.startsWith("AE") ? 3 : 0));
        }
        QVERIFY2(m_tuner.messages.isEmpty(), qPrintable(m_tuner.messages.join(QLatin1Char('|'))));
        QVERIFY(!dialog->m_unread.any());
        QCOMPARE(dialog->m_rgbPendingAntennaEnable[4 * 4 + 2], quint8(1));
        QCOMPARE(dialog->MaxPowerText()->text(), QStringLiteral("1500"));
    }

    // A tuner that answers the wake-up 100 to 300 ms late: the late ";"s that come after the
    // handshake has ended are no reply, and each write goes out once.
    void lateWakeUpAnswersAreNoReply_data()
    {
        QTest::addColumn<int>("lateMs");
        QTest::newRow("150 ms") << 150;
        QTest::newRow("300 ms") << 300;
    }

    void lateWakeUpAnswersAreNoReply()
    {
        QFETCH(int, lateMs);
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        // At the line's pace, the answer to the handshake's second ";" comes in after the first
        // has ended the handshake, and the line is quiet while the tuner stores the value.
        m_tuner.sim->setPacing(true);
        m_tuner.sim->withState([&](TunerState& s) {
            s.wakeLateMs = lateMs;   // real time, as the tuner's
            s.eeprom.writeMs = 30;
        });
        type(dialog->MaxPowerText(), QStringLiteral("900"));
        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QVERIFY(m_tuner.messages.isEmpty());
        // The tuner serves its line in order: what went out before the serial-number query has
        // been heard once it is answered.
        QCOMPARE(SaveRestoreWQP640Config::SendCommandGetResponse("SN;"), QByteArray("SN12345;"));
        QCOMPARE(m_tuner.commands(), (QList<QByteArray>{"AKIP 900", "AKIP", "SN"}));
        QCOMPARE(m_tuner.ask("AKIP"), QByteArray("AKIP 900;"));
        QVERIFY(!dialog->isDirty());
    }

    // "All" shows what every band shares: a box checked or unchecked only when all eleven bands
    // agree, a preferred antenna only when all agree, a threshold only when all read as one
    // number. One band shows exactly its own values, and looking changes nothing.
    void allSummary_data()
    {
        QTest::addColumn<QList<QByteArray>>("settings");
        QTest::addColumn<QList<Qt::CheckState>>("antennas");
        QTest::addColumn<int>("preferred");   // -1: none selected
        QTest::addColumn<QString>("autotune");
        QList<QByteArray> antenna2OnFour = {"AE0021", "AE0121", "AE0221", "AE0321"};
        QList<QByteArray> preferred2;
        for (int band = 0; band < 11; ++band)
            preferred2 << "AP" + QByteArray::number(band).rightJustified(2, '0') + '2';
        QTest::newRow("factory settings")
            << QList<QByteArray>() << QList{Qt::Checked, Qt::Unchecked, Qt::Unchecked} << 0 << QStringLiteral(" 2.00");
        QTest::newRow("antenna 2 on four bands, preferred 2 everywhere")
            << antenna2OnFour + preferred2 << QList{Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked} << 2
            << QStringLiteral(" 2.00");
        QTest::newRow("one band on last used, 6 m autotune differs")
            << preferred2.mid(0, 10) + QList<QByteArray>{"ST10A1.5"} << QList{Qt::Checked, Qt::Unchecked, Qt::Unchecked}
            << -1 << QString();
        QTest::newRow("thresholds that read as one number")
            << QList<QByteArray>{"ST00A2", "ST05A2.0"} << QList{Qt::Checked, Qt::Unchecked, Qt::Unchecked} << 0
            << QStringLiteral(" 2.00");
    }

    void allSummary()
    {
        QFETCH(QList<QByteArray>, settings);
        QFETCH(QList<Qt::CheckState>, antennas);
        QFETCH(int, preferred);
        QFETCH(QString, autotune);
        QVERIFY(m_tuner.start("01.78", settings));
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        const auto shownPreferred = [&] {
            for (int p = 0; p <= 3; ++p) {
                if (dialog->AntPreferred(p)->isChecked())
                    return p;
            }
            return -1;
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(dialog->AntEnabled(i)->checkState(), antennas[i]);
        QCOMPARE(shownPreferred(), preferred);
        QCOMPARE(dialog->Autotune()->text(), autotune);
        QCOMPARE(dialog->Bypass()->text(), QStringLiteral(" 1.50"));
        QCOMPARE(dialog->AmpKeyInterrupt()->text(), QStringLiteral(" 3.00"));

        // 40 m alone, then back to "All": the display follows, nothing is edited.
        dialog->TabPanel1()->setCurrentIndex(1);
        dialog->AntennaBandButton(3)->click();
        QCOMPARE(dialog->AntEnabled(1)->checkState(),
                 dialog->m_rgbPendingAntennaEnable[3 * 4 + 2] ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(shownPreferred(), int(dialog->m_antennaPreferred[3]));
        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->ThresholdsBandButton(10)->click();
        QCOMPARE(dialog->Autotune()->text(), dialog->m_AutoTuneVswrThreshold[10]);
        QCOMPARE(dialog->m_currentAntBand, quint8(3));   // each tab keeps its own band
        dialog->AntennaBandButton(11)->click();
        dialog->ThresholdsBandButton(11)->click();
        QCOMPARE(dialog->Autotune()->text(), autotune);
        QVERIFY(!dialog->isDirty());
        QVERIFY(!dialog->ApplyButton()->isEnabled());
    }

    // What the reading could not get is said, is not shown as the tuner's and is not written
    // back; the queries that the failure rules skip are not sent. A tuner that is not found
    // again after a value went unanswered ends the reading there: nothing more is asked.
    void readingFailures_data()
    {
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<QList<QByteArray>>("sentSixTimes");
        QTest::addColumn<QList<QByteArray>>("neverSent");
        QTest::addColumn<QString>("unread");
        // Never split at a line end: "all bands" as much as "160 m".
        const QString allBands = QStringLiteral("all\u00A0bands");
        const QString everything =
            QStringLiteral(
                "enabled antennas (%1); preferred antenna (%1); autotune threshold (%1); bypass threshold (%1); "
                "amplifier key interrupt threshold (%1); auto fine tune (%1); power limit; memory recall tune on QSY "
                "in mode MAN; memory recall tune on QSY in mode AUTO; power on when DC power applied; sleep when "
                "idle; XCVR key")
                .arg(allBands);
        const QString from30m = QStringLiteral("30, 20, 17, 15, 12, 10, 6\u00A0m");
        QTest::newRow("silent tuner") << QByteArray("silent") << QList<QByteArray>{"AE001"}
                                      << QList<QByteArray>{"AE002", "AP00", "ST00A", "AE011", "AKIP", "MTA"}
                                      << everything;
        QTest::newRow("silent from 30 m on")
            << QByteArray("silent from 30 m") << QList<QByteArray>{"AE041"}
            << QList<QByteArray>{"AE042", "AP04", "ST04A", "AE051", "AKIP", "MTA"}
            << QStringLiteral(
                   "enabled antennas (%1); preferred antenna (%1); autotune threshold (%1); bypass threshold (%1); "
                   "amplifier key interrupt threshold (%1); auto fine tune (%1); power limit; memory recall "
                   "tune on QSY in mode MAN; memory recall tune on QSY in mode AUTO; power on when DC power "
                   "applied; sleep when idle; XCVR key")
                   .arg(from30m);
        QTest::newRow("sleep option unanswered")
            << QByteArray("SL") << QList<QByteArray>{"SL"} << QList<QByteArray>{"PSI", "XK"}
            << QStringLiteral("power on when DC power applied; sleep when idle; XCVR key");
    }

    void readingFailures()
    {
        QFETCH(QByteArray, failure);
        QFETCH(QList<QByteArray>, sentSixTimes);
        QFETCH(QList<QByteArray>, neverSent);
        QFETCH(QString, unread);
        QVERIFY(m_tuner.start());
        Platform::setTimeScale(0.05);
        if (failure == "silent") {
            m_tuner.sim->withState([](TunerState& s) { s.poweredOff = true; });
        } else if (failure == "silent from 30 m") {
            m_tuner.sim->switchOffAfter("AE041");
        } else {
            m_tuner.addFault(failure, Fault::Silence);
        }

        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        for (const QByteArray& command : sentSixTimes)
            QCOMPARE(m_tuner.received(command), 6);
        for (const QByteArray& command : neverSent)
            QCOMPARE(m_tuner.received(command), 0);

        QCOMPARE(m_tuner.messages.size(), 1);
        QVERIFY2(m_tuner.messages[0].contains(unread), qPrintable(m_tuner.messages[0]));
        QCOMPARE(m_tuner.window->log.last(),
                 QStringLiteral("Edit Configuration could not read from the WQP640: ") + unread);
        QCOMPARE(dialog->StatusLabel()->text(), QStringLiteral("Incomplete"));
        QVERIFY(!dialog->isDirty());
        QVERIFY(!dialog->ApplyButton()->isEnabled());
        QVERIFY(dialog->SaveButton()->isEnabled());

        // Values not read are not offered as the tuner's.
        if (failure == "SL") {
            QVERIFY(!dialog->cc_idlesleep->cbSleepWhenIdle()->isEnabled());
            QVERIFY(dialog->MaxPowerText()->isEnabled());
            return;
        }
        QVERIFY(!dialog->MaxPowerText()->isEnabled());
        QCOMPARE(dialog->MaxPowerText()->text(), QString());
        QVERIFY(!dialog->OptimizeHBXButton()->isEnabled());
        QCOMPARE(dialog->AntEnabled(0)->checkState(), Qt::PartiallyChecked);
        QCOMPARE(dialog->Autotune()->text(), QString());
        dialog->AntennaBandButton(10)->click();
        QVERIFY(!dialog->AntEnabled(0)->isEnabled());
        QVERIFY(!dialog->AntPreferred(0)->isEnabled());
        dialog->ThresholdsBandButton(10)->click();
        QVERIFY(!dialog->Bypass()->isEnabled());

        // OK without edits writes nothing.
        m_tuner.sim->clearLog();
        dialog->SaveButton()->click();
        QVERIFY(!dialog || !dialog->isVisible());
        QVERIFY(m_tuner.sim->log().isEmpty());
    }

    // A value that could not be read has no baseline: edited under "All" to what the window
    // holds by default (antenna 3 off, "Last Used"), it is still written to the bands not read.
    void unreadValuesEditedAreWritten()
    {
        QVERIFY(m_tuner.start());
        Platform::setTimeScale(0.05);
        m_tuner.sim->switchOffAfter("AE041");
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        // The writes are counted: they wait for their replies as long as in use.
        Platform::setTimeScale(1);
        m_tuner.sim->withState([](TunerState& s) { s.poweredOff = false; });
        QVERIFY(RadioState::Refresh(0));   // the line found again, as the main window does

        dialog->TabPanel1()->setCurrentIndex(1);
        QCOMPARE(dialog->AntEnabled(2)->checkState(), Qt::PartiallyChecked);
        dialog->AntEnabled(2)->click();   // checked on every band ...
        dialog->AntEnabled(2)->click();   // ... then off on every band
        dialog->AntPreferred(0)->click();
        QVERIFY(dialog->ApplyButton()->isEnabled());

        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        QList<QByteArray> expected;
        for (int band = 4; band < 11; ++band) {
            const QByteArray bb = QByteArray::number(band).rightJustified(2, '0');
            expected += {"AE" + bb + "30", "AE" + bb + '3', "AP" + bb + '0', "AP" + bb};
        }
        QCOMPARE(m_tuner.commands(), expected);
        QVERIFY(!dialog->isDirty());
    }

    // Replies at the edges of what the tuner sends. A one-digit power limit is read and written
    // back like any other, with one send each. A reply whose value is out of its range is not
    // taken for the value: the query goes out six times, and the value counts as unread (with
    // what the reading rules then skip).
    void repliesAtTheEdges_data()
    {
        QTest::addColumn<QList<QByteArray>>("settings");
        QTest::addColumn<QByteArray>("mnemonic");   // whose replies are replaced ...
        QTest::addColumn<QByteArray>("reply");      // ... by this, six times
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("sends");
        QTest::addColumn<QString>("unread");   // a part of the message; empty: no message
        QTest::addColumn<QString>("power");    // the power field once open
        const QString options = QStringLiteral(
            "memory recall tune on QSY in mode MAN; memory recall tune on QSY in mode AUTO; power on when DC power "
            "applied; sleep when idle; XCVR key");
        QTest::newRow("one-digit power limit") << QList<QByteArray>{"AKIP 5"} << QByteArray() << QByteArray()
                                               << QByteArray("AKIP") << 1 << QString() << QStringLiteral("5");
        QTest::newRow("antenna enable 2")
            << QList<QByteArray>() << QByteArray("AE") << QByteArray("AE0012;") << QByteArray("AE001") << 6
            << QStringLiteral("enabled antennas (160\u00A0m)") << QStringLiteral("1000");
        // A letter is no line noise: "X" in front makes the answer a garbled one, of a form refused
        // (each send is refused at once, not waited past).
        QTest::newRow("a letter in front of the echo")
            << QList<QByteArray>() << QByteArray("AE") << QByteArray("XAE0011;") << QByteArray("AE001") << 6
            << QStringLiteral("enabled antennas (160\u00A0m)") << QStringLiteral("1000");
        QTest::newRow("preferred antenna 4")
            << QList<QByteArray>() << QByteArray("AP") << QByteArray("AP004;") << QByteArray("AP00") << 6
            << QStringLiteral("preferred antenna (all\u00A0bands)") << QStringLiteral("1000");
        QTest::newRow("option 7") << QList<QByteArray>() << QByteArray("MTA") << QByteArray("MTA7;")
                                  << QByteArray("MTA") << 6 << options << QStringLiteral("1000");
        QTest::newRow("power limit 2000")
            << QList<QByteArray>() << QByteArray("AKIP") << QByteArray("AKIP 2000;") << QByteArray("AKIP") << 6
            << QStringLiteral("power limit; ") + options << QString();
    }

    void repliesAtTheEdges()
    {
        QFETCH(QList<QByteArray>, settings);
        QFETCH(QByteArray, mnemonic);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, query);
        QFETCH(int, sends);
        QFETCH(QString, unread);
        QFETCH(QString, power);
        QVERIFY(m_tuner.start("01.78", settings));
        if (!mnemonic.isEmpty())
            m_tuner.addFault(mnemonic, Fault::Replace, 6, reply);
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        QCOMPARE(m_tuner.received(query), sends);
        QCOMPARE(dialog->MaxPowerText()->text(), power);
        if (!unread.isEmpty()) {
            QCOMPARE(m_tuner.messages.size(), 1);
            QVERIFY2(m_tuner.messages[0].contains(unread), qPrintable(m_tuner.messages[0]));
            return;
        }
        QVERIFY(m_tuner.messages.isEmpty());
        type(dialog->MaxPowerText(), QStringLiteral("7"));
        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QCOMPARE(m_tuner.commands(), (QList<QByteArray>{"AKIP 7", "AKIP"}));
        QCOMPARE(m_tuner.ask("AKIP"), QByteArray("AKIP 7;"));
        QVERIFY(m_tuner.messages.isEmpty());
        QVERIFY(!dialog->isDirty());
    }

    // The keystroke rules of the threshold and power fields. The field keeps what the user types;
    // the value stored is held to the field's bounds, and the field shows it once it is left. A
    // decimal comma is a threshold's point; a character the field refuses is refused aloud, and
    // the typing run ends there rather than join the digits around it.
    void editingRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("keys");    // over the whole text; "\b" is Backspace
        QTest::addColumn<QString>("typed");   // the field while the user types
        QTest::addColumn<QString>("value");   // stored, and shown once the field is left
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("refusal");   // the status text after the keys
        const QString none;
        // 20 m (index 5) reads autotune 2.00; the power limit reads 1000.
        QTest::newRow("150 held at 99.99") << "Autotune" << 5 << "150"
                                           << "150"
                                           << "99.99" << true << none;
        QTest::newRow("100 stays") << "Autotune" << 5 << "100"
                                   << "100"
                                   << "100" << true << none;
        QTest::newRow("1 stays") << "Autotune" << 5 << "1"
                                 << "1"
                                 << "1" << true << none;
        QTest::newRow("below 1 held at 1.00") << "Autotune" << 5 << "0.5"
                                              << "0.5"
                                              << "1.00" << true << none;
        QTest::newRow("deleted: 1.00") << "Autotune" << 5 << "\b"
                                       << ""
                                       << "1.00" << true << none;
        QTest::newRow("deleted, then 1.5") << "Autotune" << 5 << "\b1.5"
                                           << "1.5"
                                           << "1.5" << true << none;
        QTest::newRow("the baseline typed back") << "Autotune" << 5 << "2.00"
                                                 << "2.00"
                                                 << "2.00" << false << none;
        QTest::newRow("decimal comma") << "Bypass" << 5 << "1,7"
                                       << "1.7"
                                       << "1.7" << true << none;
        QTest::newRow("semicolon ends the run") << "Bypass" << 5 << "2;5"
                                                << "2"
                                                << "2" << true << "Digits and . only";
        QTest::newRow("a letter ends the run") << "AmpKeyInterrupt" << 5 << "7x8"
                                               << "7"
                                               << "7" << true << "Digits and . only";
        QTest::newRow("third decimal refused") << "Bypass" << 5 << "1.234"
                                               << "1.23"
                                               << "1.23" << true << "Two decimals at most";
        QTest::newRow("All: every band") << "Bypass" << 11 << "2.5"
                                         << "2.5"
                                         << "2.5" << true << none;
        QTest::newRow("power 2000 held at 1500") << "MaxPowerText" << 0 << "2000"
                                                 << "2000"
                                                 << "1500" << true << none;
        QTest::newRow("power 1200") << "MaxPowerText" << 0 << "1200"
                                    << "1200"
                                    << "1200" << true << none;
        QTest::newRow("power deleted: 30") << "MaxPowerText" << 0 << "\b"
                                           << ""
                                           << "30" << true << none;
        QTest::newRow("power deleted, then 1000") << "MaxPowerText" << 0 << "\b1000"
                                                  << "1000"
                                                  << "1000" << false << none;
        QTest::newRow("power decimal point") << "MaxPowerText" << 0 << "1.5"
                                             << "1"
                                             << "1" << true << "Whole watts only";
        QTest::newRow("power decimal comma") << "MaxPowerText" << 0 << "1,5"
                                             << "1"
                                             << "1" << true << "Whole watts only";
        QTest::newRow("power letters and blanks") << "MaxPowerText" << 0 << "1 2a;3"
                                                  << "1"
                                                  << "1" << true << "Digits only";
        QTest::newRow("power fifth digit refused") << "MaxPowerText" << 0 << "12345"
                                                   << "1234"
                                                   << "1234" << true << none;
        QTest::newRow("power baseline typed back") << "MaxPowerText" << 0 << "1000"
                                                   << "1000"
                                                   << "1000" << false << none;
    }

    void editingRules()
    {
        QFETCH(QString, field);
        QFETCH(int, band);
        QFETCH(QString, keys);
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(bool, apply);
        QFETCH(QString, refusal);
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        auto* edit = dialog->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        const bool power = field == QLatin1String("MaxPowerText");
        dialog->TabPanel1()->setCurrentIndex(power ? 0 : 2);
        if (!power)
            dialog->ThresholdsBandButton(band)->click();

        const int kind = field == QLatin1String("Autotune") ? 1 : field == QLatin1String("Bypass") ? 2 : 3;
        const auto before = dialog->thresholds(kind);
        const auto stored = [&] {
            return power ? dialog->m_currentAKIP : dialog->thresholds(kind)[std::size_t(band % 11)];
        };
        type(edit, keys);
        QCOMPARE(edit->text(), typed);
        QCOMPARE(stored(), value);
        QCOMPARE(dialog->ApplyButton()->isEnabled(), apply);
        QCOMPARE(dialog->StatusLabel()->text(), refusal);

        QTest::keyClick(edit, Qt::Key_Tab);   // the field is left
        QCOMPARE(edit->text(), value);
        QCOMPARE(stored(), value);
        QCOMPARE(dialog->StatusLabel()->text(), QString());
        if (!power) {
            for (int b = 0; b < 11; ++b)
                QCOMPARE(dialog->thresholds(kind)[b], b == band || band == 11 ? value : before[b]);
        }
    }

    // "Apply" pressed while a field still holds what the user typed writes the value it stands
    // for, and the field shows that value.
    void applyTakesTheBoundedValueOfAFieldBeingTyped()
    {
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        type(dialog->MaxPowerText(), QStringLiteral("2000"));
        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->ThresholdsBandButton(4)->click();
        type(dialog->Autotune(), QStringLiteral("0.5"));
        QCOMPARE(dialog->Autotune()->text(), QStringLiteral("0.5"));
        dialog->ApplyButton()->click();
        QCOMPARE(dialog->MaxPowerText()->text(), QStringLiteral("1500"));
        QCOMPARE(dialog->Autotune()->text().trimmed(), QStringLiteral("1.00"));   // as the tuner reads it back
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QVERIFY(m_tuner.messages.isEmpty());
        QCOMPARE(m_tuner.ask("AKIP"), QByteArray("AKIP 1500;"));
        QCOMPARE(m_tuner.ask("ST04A"), QByteArray("ST04A 1.00;"));
    }

    // Every status text shows whole, left of the buttons, also in the narrowest window: why a
    // field refused a key, and what the window is doing.
    void statusTextsShowWhole_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("narrowest window") << QByteArray("01.27");
        QTest::newRow("widest window") << QByteArray("01.78");
    }

    void statusTextsShowWhole()
    {
        QFETCH(QByteArray, version);
        QVERIFY(m_tuner.start(version));
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        QLabel* label = dialog->StatusLabel();
        QVERIFY(label->geometry().right() < dialog->SaveButton()->geometry().left());
        QVERIFY(label->geometry().bottom() < dialog->height());

        QStringList shown;
        dialog->TabPanel1()->setCurrentIndex(0);
        for (const char* keys : {"1.5", "x"}) {
            type(dialog->MaxPowerText(), QString::fromLatin1(keys));
            shown << label->text();
        }
        dialog->TabPanel1()->setCurrentIndex(2);
        for (const char* keys : {"x", "1.234"}) {
            type(dialog->Bypass(), QString::fromLatin1(keys));
            shown << label->text();
        }
        QCOMPARE(shown, (QStringList{"Whole watts only", "Digits only", "Digits and . only", "Two decimals at most"}));
        shown << "Initializing..."
              << "Applying..."
              << "Saving..."
              << "Incomplete";
        for (const QString& text : shown) {
            const QRect needed = label->fontMetrics().boundingRect(QRect(QPoint(), label->size()),
                                                                   int(label->alignment()) | Qt::TextWordWrap, text);
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(), qPrintable(text));
        }
    }

    // A value typed with a decimal comma, under a German locale too, and one pasted, reach the
    // tuner as the number meant; a pasted power limit with a decimal point is refused whole.
    void decimalCommaReachesTheTuner_data()
    {
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("paste");
        QTest::newRow("typed") << false << false;
        QTest::newRow("typed, German locale") << true << false;
        QTest::newRow("pasted") << false << true;
        QTest::newRow("pasted, German locale") << true << true;
    }

    void decimalCommaReachesTheTuner()
    {
        QFETCH(bool, german);
        QFETCH(bool, paste);
        const QLocale before;
        if (german)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        const auto enter = [&](QLineEdit* field, const QString& text) {
            field->setFocus();
            field->selectAll();
            if (!paste) {
                QTest::keyClicks(field, text);
                return;
            }
            QGuiApplication::clipboard()->setText(text);
            QTest::keySequence(field, QKeySequence::Paste);
        };
        dialog->TabPanel1()->setCurrentIndex(0);
        enter(dialog->MaxPowerText(), QStringLiteral("120,5"));
        QCOMPARE(dialog->MaxPowerText()->text(), paste ? QStringLiteral("1000") : QStringLiteral("120"));
        QCOMPARE(dialog->StatusLabel()->text(), QStringLiteral("Whole watts only"));
        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->ThresholdsBandButton(3)->click();
        enter(dialog->Bypass(), QStringLiteral("1,7"));
        QCOMPARE(dialog->Bypass()->text(), QStringLiteral("1.7"));

        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QVERIFY(m_tuner.messages.isEmpty());
        QCOMPARE(m_tuner.ask("ST03B"), QByteArray("ST03B 1.70;"));
        QCOMPARE(m_tuner.ask("AKIP"), paste ? QByteArray("AKIP 1000;") : QByteArray("AKIP 120;"));
    }

    // A paste the field refused does not hold up the next one: a paste is weighed on its own,
    // while a key typed after a refused one is still refused.
    void pasteAfterARefusedPaste()
    {
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->activateWindow();
        QTRY_VERIFY(dialog->isActiveWindow());
        QLineEdit* field = dialog->MaxPowerText();
        field->setFocus();
        const auto paste = [&](const QString& text) {
            QGuiApplication::clipboard()->setText(text);
            field->selectAll();
            QTest::keySequence(field, QKeySequence::Paste);
        };
        type(field, QString());   // an empty field: every paste makes the text longer
        paste(QStringLiteral("120,5"));
        QCOMPARE(field->text(), QString());
        QCOMPARE(dialog->StatusLabel()->text(), QStringLiteral("Whole watts only"));
        paste(QStringLiteral("1200"));
        QCOMPARE(field->text(), QStringLiteral("1200"));
        QCOMPARE(dialog->StatusLabel()->text(), QString());
        QCOMPARE(dialog->m_currentAKIP, QStringLiteral("1200"));

        type(field, QStringLiteral("12x5"));
        QCOMPARE(field->text(), QStringLiteral("12"));
        QCOMPARE(dialog->StatusLabel()->text(), QStringLiteral("Digits only"));
    }

    // A tuner that sleeps when idle is woken before the window's first exchange, and again before
    // an Apply made after a pause: every value is read and written with its first send.
    void sleepingTunerIsWokenFirst()
    {
        QVERIFY(m_tuner.start());
        const auto wakeUps = [&] { return m_tuner.sim->withState([](TunerState& s) { return s.wakeUps; }); };
        // Asleep after a second of quiet, as the tuner's few seconds are: longer than a busy
        // machine holds the program up between two commands.
        m_tuner.sim->withState([](TunerState& s) { s.idleSleepMs = 1000; });
        QTest::qWait(1200);

        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        QVERIFY(m_tuner.messages.isEmpty());
        QVERIFY(!dialog->m_unread.any());
        QCOMPARE(m_tuner.received("AE001"), 1);
        QCOMPARE(wakeUps(), 1);

        QTest::qWait(1200);
        dialog->TabPanel1()->setCurrentIndex(1);
        dialog->AntennaBandButton(0)->click();
        dialog->AntPreferred(2)->click();
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QVERIFY(m_tuner.messages.isEmpty());
        QCOMPARE(m_tuner.received("AP002"), 1);
        QCOMPARE(m_tuner.ask("AP00"), QByteArray("AP002;"));
        QCOMPARE(wakeUps(), 2);
    }

    // "Apply" writes exactly the changed values, in band order and then the tuner-wide ones,
    // each read back; the tuner then holds them and the window is clean again.
    void applyWritesExactlyTheChanges()
    {
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);

        dialog->TabPanel1()->setCurrentIndex(1);
        dialog->AntennaBandButton(0)->click();
        dialog->AntEnabled(1)->click();   // 160 m: antenna 2 on
        dialog->AntennaBandButton(5)->click();
        dialog->AntPreferred(3)->click();   // 20 m: preferred antenna 3
        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->ThresholdsBandButton(7)->click();
        type(dialog->Bypass(), QStringLiteral("2.5"));   // 15 m bypass
        type(dialog->MaxPowerText(), QStringLiteral("1200"));
        dialog->cc1->cbMAN()->click();
        dialog->cc_idlesleep->cbSleepWhenIdle()->click();
        dialog->cc_autofinetune->AutoFineBand(3)->click();
        QVERIFY(dialog->ApplyButton()->isEnabled());

        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        const QList<QByteArray> expected = {"AE0021", "AE002", "AP053", "AP05", "ST07B2.50", "ST07B",  "AKIP 1200",
                                            "AKIP",   "MTM1",  "MTM",   "SL0",  "SL",        "AFT031", "AFT03"};
        QCOMPARE(m_tuner.commands(), expected);
        QVERIFY2(m_tuner.messages.isEmpty(), qPrintable(m_tuner.messages.join(QLatin1Char('|'))));
        const QList<QPair<QByteArray, QByteArray>> held = {
            {"AE002", "AE0021;"}, {"AP05", "AP053;"}, {"ST07B", "ST07B 2.50;"}, {"AKIP", "AKIP 1200;"},
            {"MTM", "MTM1;"},     {"SL", "SL0;"},     {"AFT03", "AFT031;"}};
        for (const auto& [query, reply] : held)
            QCOMPARE(m_tuner.ask(query), reply);
        QVERIFY(!dialog->isDirty());
        QVERIFY(!dialog->ApplyButton()->isEnabled());
        QCOMPARE(dialog->StatusLabel()->text(), QString());
        QCOMPARE(dialog->m_BypassVswrThreshold[7], QStringLiteral(" 2.50"));   // as read back
        QVERIFY(dialog->isVisible());
    }

    // A write the tuner never confirms is not counted as applied: its value stays pending, the
    // band loop stops as after a silent tuner, the tuner-wide values are still written, and one
    // message and one log line say what was not written.
    void failedWrites_data()
    {
        QTest::addColumn<QByteArray>("mnemonic");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QList<QByteArray>>("written");
        QTest::addColumn<QString>("unwritten");
        QTest::newRow("preferred antenna unanswered")
            << QByteArray("AP") << int(Fault::Silence) << QByteArray()
            << QList<QByteArray>{"AE0321", "AKIP 1200", "SL0"}
            << QStringLiteral(
                   "enabled antennas (20\u00A0m); preferred antenna (40\u00A0m); autotune threshold (40\u00A0m)");
        QTest::newRow("threshold refused")
            << QByteArray("ST") << int(Fault::Replace) << QByteArray("ST03A 2.00;")
            << QList<QByteArray>{"AE0321", "AP032", "AKIP 1200", "SL0"}
            << QStringLiteral("enabled antennas (20\u00A0m); autotune threshold (40\u00A0m)");
    }

    void failedWrites()
    {
        QFETCH(QByteArray, mnemonic);
        QFETCH(int, kind);
        QFETCH(QByteArray, reply);
        QFETCH(QList<QByteArray>, written);
        QFETCH(QString, unwritten);
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        Platform::setTimeScale(0.05);
        m_tuner.addFault(mnemonic, Fault::Kind(kind), -1, reply);

        dialog->m_rgbPendingAntennaEnable[3 * 4 + 2] = 1;
        dialog->m_antennaPreferred[3] = 2;
        dialog->m_AutoTuneVswrThreshold[3] = QStringLiteral("3.00");
        dialog->m_rgbPendingAntennaEnable[5 * 4 + 1] = 0;
        dialog->MaxPowerText()->setText(QStringLiteral("1200"));
        dialog->m_currentSL = 0;
        dialog->SaveButton()->click();

        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QVERIFY(dialog->isVisible());   // OK keeps the window open while changes are pending
        QCOMPARE(m_tuner.messages.size(), 1);
        QVERIFY2(m_tuner.messages[0].contains(unwritten), qPrintable(m_tuner.messages[0]));
        QCOMPARE(m_tuner.window->log.last(),
                 QStringLiteral("Edit Configuration could not write to the WQP640: ") + unwritten);
        QVERIFY(dialog->isDirty());
        QVERIFY(dialog->ApplyButton()->isEnabled());
        QCOMPARE(m_tuner.received("AE0510"), 0);   // the band loop stopped at 40 m
        QCOMPARE(dialog->m_AutoTuneVswrThreshold[3], QStringLiteral("3.00"));
        QCOMPARE(dialog->m_OrigAutoTuneVswrThreshold[3], QStringLiteral("2.00"));
        for (const QByteArray& command : written)
            QVERIFY2(m_tuner.commands().contains(command), command.constData());
        QCOMPARE(m_tuner.ask("AE032"), QByteArray("AE0321;"));
        QCOMPARE(m_tuner.ask("AKIP"), QByteArray("AKIP 1200;"));
        QCOMPARE(dialog->m_OrigRgbPendingAntennaEnable[3 * 4 + 2], quint8(1));
        QCOMPARE(dialog->m_origAKIP, QStringLiteral("1200"));
    }

    // The tuner falls silent while edits of every kind wait, at 4800 bit/s. "Apply" ends at the
    // first value that goes unanswered once the tuner is not found again, and names every edit
    // it did not write, the options included: all stay pending although the lost line cleared
    // the firmware version. Once the tuner answers again "Apply" writes them all, and a window
    // opened afterwards still offers what the tuner was identified as.
    void lostLineKeepsEveryEditPending()
    {
        QVERIFY(m_tuner.start("01.78", {"MTA1", "MTM0", "PSI0", "XK0", "AFT000"}));
        m_tuner.sim->withState([](TunerState& s) { s.bitsPerSecond = 4800; });
        QVERIFY(RadioState::Refresh(0));   // identified as the main window does it
        QCOMPARE(Globals::m_dwBaudRate, 4800.0);
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        QVERIFY(m_tuner.messages.isEmpty());

        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->ThresholdsBandButton(0)->click();
        type(dialog->Bypass(), QStringLiteral("2.5"));
        type(dialog->MaxPowerText(), QStringLiteral("1200"));
        dialog->cc1->cbMAN()->click();
        dialog->cc1->cbAUTO()->click();
        dialog->cc_initialpower->cbPowerOn()->click();
        dialog->cc_XCVRKey->cbXCVRKey()->click();
        dialog->cc_autofinetune->AutoFineBand(0)->click();

        Platform::setTimeScale(0.05);
        m_tuner.sim->withState([](TunerState& s) { s.poweredOff = true; });
        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QCOMPARE(Globals::m_dwMcuVersion, 0.0);   // the tuner was not found again
        QCOMPARE(m_tuner.received("ST00B2.50"), 6);
        for (const char* never : {"AKIP 1200", "MTA0", "MTM1", "PSI1", "XK1", "AFT001"})
            QCOMPARE(m_tuner.received(never), 0);
        const QString unwritten = QStringLiteral(
            "bypass threshold (160\u00A0m); auto fine tune (160\u00A0m); power limit; memory recall tune on QSY "
            "in mode MAN; memory recall tune on QSY in mode AUTO; power on when DC power applied; XCVR key");
        QCOMPARE(m_tuner.messages.size(), 1);
        QVERIFY2(m_tuner.messages[0].contains(unwritten), qPrintable(m_tuner.messages[0]));
        QVERIFY(dialog->isDirty());
        QVERIFY(dialog->ApplyButton()->isEnabled());
        QVERIFY(dialog->cc_XCVRKey->cbXCVRKey()->isChecked());
        QVERIFY(dialog->cc_autofinetune->AutoFineBand(0)->isChecked());

        Platform::setTimeScale(1);
        m_tuner.sim->withState([](TunerState& s) { s.poweredOff = false; });
        m_tuner.sim->clearLog();
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        const QList<QByteArray> written = {"ST00B2.50", "ST00B", "AKIP 1200", "AKIP", "MTA0", "MTA",    "MTM1",
                                           "MTM",       "PSI1",  "PSI",       "XK1",  "XK",   "AFT001", "AFT00"};
        QCOMPARE(m_tuner.commands(), written);
        QCOMPARE(m_tuner.messages.size(), 1);
        QVERIFY(!dialog->isDirty());
        for (const auto& [query, reply] : QList<QPair<QByteArray, QByteArray>>{
                 {"ST00B", "ST00B 2.50;"}, {"MTA", "MTA0;"}, {"PSI", "PSI1;"}, {"XK", "XK1;"}, {"AFT00", "AFT001;"}})
            QCOMPARE(m_tuner.ask(query), reply);

        QCOMPARE(Globals::m_dwMcuVersion, 0.0);   // no identification since
        dialog->close();
        QVERIFY(gone(dialog));
        m_tuner.sim->clearLog();
        dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->TabPanel1()->count(), 8);
        for (const char* option : {"MTA", "MTM", "SL", "PSI", "XK", "AFT10"})
            QCOMPARE(m_tuner.received(option), 1);
        QVERIFY(dialog->cc_XCVRKey->cbXCVRKey()->isChecked());
        QCOMPARE(m_tuner.messages.size(), 1);
    }

    // The option tabs follow the firmware version: each appears only when the firmware offers
    // its option, and its option is asked for only then; every tab after the first widens the
    // window, which opens centred over the main window.
    void optionTabsByVersion_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("mainLeft");
        QTest::addColumn<int>("left");
        QTest::addColumn<QList<QByteArray>>("options");
        const QStringList designed = {"Amp Key Interupt Pwr", "Antennas", "VSWR Thresholds"};
        const QStringList all =
            designed + QStringList{"Tune on QSY", "Auto Fine Tune", "Initial Power", "Idle Sleep", "XCVR Key"};
        QTest::newRow("1.27") << QByteArray("01.27") << designed << 423 << 100 << 188 << QList<QByteArray>{};
        QTest::newRow("1.28") << QByteArray("01.28") << designed + QStringList{"Tune on QSY"} << 423 << 100 << 188
                              << QList<QByteArray>{"MTA", "MTM"};
        QTest::newRow("1.37") << QByteArray("01.37") << designed + QStringList{"Tune on QSY", "Initial Power"} << 503
                              << 100 << 148 << QList<QByteArray>{"MTA", "MTM", "PSI"};
        QTest::newRow("1.38") << QByteArray("01.38")
                              << designed + QStringList{"Tune on QSY", "Initial Power", "Idle Sleep"} << 583 << 100
                              << 108 << QList<QByteArray>{"MTA", "MTM", "SL", "PSI"};
        QTest::newRow("1.39") << QByteArray("01.39")
                              << designed + QStringList{"Tune on QSY", "Auto Fine Tune", "Initial Power", "Idle Sleep"}
                              << 663 << 100 << 68 << QList<QByteArray>{"MTA", "MTM", "SL", "PSI"};
        QTest::newRow("1.77") << QByteArray("01.77")
                              << designed + QStringList{"Tune on QSY", "Auto Fine Tune", "Initial Power", "Idle Sleep"}
                              << 663 << 100 << 68 << QList<QByteArray>{"MTA", "MTM", "SL", "PSI"};
        QTest::newRow("1.78") << QByteArray("01.78") << all << 743 << 100 << 28
                              << QList<QByteArray>{"MTA", "MTM", "SL", "PSI", "XK"};
        QTest::newRow("unreadable version")
            << QByteArray("?????") << all << 743 << 100 << 28 << QList<QByteArray>{"MTA", "MTM", "SL", "PSI", "XK"};
    }

    void optionTabsByVersion()
    {
        QFETCH(QByteArray, version);
        QFETCH(QStringList, tabs);
        QFETCH(int, width);
        QFETCH(int, mainLeft);
        QFETCH(int, left);
        QFETCH(QList<QByteArray>, options);
        QVERIFY(m_tuner.start(version));
        m_tuner.window->bounds = QRect(mainLeft, 80, 600, 570);
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);

        QCOMPARE(tabCaptions(dialog->TabPanel1()), tabs);
        QCOMPARE(dialog->width(), width);
        QCOMPARE(dialog->geometry().topLeft(), QPoint(left, 130));
        QCOMPARE(dialog->TabPanel1()->width(), 406 + width - 423);
        QCOMPARE(dialog->SaveButton()->x(), 100 + width - 423);
        QCOMPARE(dialog->StatusLabel()->x(), 8);
        QList<QByteArray> asked;
        for (const QByteArray& c : m_tuner.commands()) {
            if (QList<QByteArray>{"MTA", "MTM", "SL", "PSI", "XK"}.contains(c))
                asked << c;
        }
        QCOMPARE(asked, options);
        QCOMPARE(m_tuner.received("AFT00"), tabs.contains(QStringLiteral("Auto Fine Tune")) ? 1 : 0);
        QVERIFY(m_tuner.messages.isEmpty());
    }

    // The keyboard: Tab leads through the threshold fields to the focus catcher, Return presses
    // no button, Escape presses "Cancel" and writes nothing.
    // Every designed control's parent, place, caption, font, colours and state, and the focus
    // chain, with every option tab, as layouts/perband.txt records them.
    void layoutMatchesFixture()
    {
        QVERIFY(m_tuner.start("01.78"));
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        QVERIFY(LayoutDump::matchesFixture(LayoutDump::dumpDesignedAndGrown(dialog), QStringLiteral("dialogs"),
                                           QStringLiteral("perband")));
    }

    void keys()
    {
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->activateWindow();
        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->AmpKeyInterrupt()->setFocus();
        for (QWidget* next : {static_cast<QWidget*>(dialog->Autotune()), static_cast<QWidget*>(dialog->Bypass()),
                              dialog->FocusCatcher()}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        dialog->ThresholdsBandButton(3)->click();
        type(dialog->Bypass(), QStringLiteral("2.5"));
        m_tuner.sim->clearLog();
        QTest::keyClick(dialog->Bypass(), Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->ApplyButton()->isEnabled());
        QTest::keyClick(dialog->Bypass(), Qt::Key_Escape);
        QVERIFY(gone(dialog));
        QVERIFY(m_tuner.sim->log().isEmpty());
    }

    // "Help" opens the window's own page of the help folder, from the power tab at its
    // suggested values, and the window stays open.
    void helpOpensItsPage_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("power tab, as the window opens") << "Amp Key Interupt Pwr"
                                                        << "/help/EditConfiguration.htm#akipvalues";
        QTest::newRow("another tab") << "Antennas"
                                     << "/help/EditConfiguration.htm";
    }
    void helpOpensItsPage()
    {
        QFETCH(QString, tab);
        QFETCH(QString, page);
        struct Engine : RavIdidEngine {
            QStringList pages;
            void Run(const QString& pageFile) override { pages << pageFile; }
        };
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        Engine engine;
        engine.HelpFolder = QDir(QStringLiteral("/help"));
        const QScopedValueRollback<RavIdidEngine*> installed(RavIdidGlobals::RavIdid, &engine);
        for (int i = 0; i < dialog->TabPanel1()->count(); ++i)
            if (dialog->TabPanel1()->tabText(i) == tab)
                dialog->TabPanel1()->setCurrentIndex(i);
        QCOMPARE(dialog->TabPanel1()->tabText(dialog->TabPanel1()->currentIndex()), tab);
        dialog->HelpButton()->click();
        QCOMPARE(engine.pages, QStringList{page});
        QVERIFY(dialog->isVisible());
    }

    // The opening's placement, also where the window ends up partly off the screen (which the
    // headless screen does not show).
    void placement_data()
    {
        QTest::addColumn<int>("mainLeft");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::newRow("centred, 71.5 cut to 71") << 100 << 743 << 28;
        QTest::newRow("main window at 0") << 0 << 743 << -71;
        QTest::newRow("-0.5 cut toward zero") << 71 << 743 << 0;
        QTest::newRow("narrower than the main window") << 100 << 423 << 188;
    }

    void placement()
    {
        QFETCH(int, mainLeft);
        QFETCH(int, width);
        QFETCH(int, left);
        QCOMPARE(PerBandConfig::placementOver(QRect(mainLeft, 80, 600, 570), width), QPoint(left, 130));
    }

    // "Cancel", Escape or the close box while the window reads or writes end that work at once:
    // the waiting exchange ends, nothing more is sent, and the window goes away.
    void closeDuringWork_data() { addWaysToCancel(); }

    void closeDuringWork()
    {
        QFETCH(bool, applying);
        QFETCH(QString, how);
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog;
        if (applying) {
            dialog = openWithAnEdit();
            QVERIFY(dialog);
        }
        m_tuner.addFault("AP", Fault::Silence);
        const QByteArray stalled = applying ? "AP001" : "AP00";
        QTimer closer;
        closer.setInterval(2);
        connect(&closer, &QTimer::timeout, this, [&] {
            if (m_tuner.received(stalled) > 0 && PerBandConfig::existing()) {
                dialog = PerBandConfig::existing();
                closer.stop();
                if (how == QLatin1String("Cancel"))
                    dialog->CancelButton()->click();
                else if (how == QLatin1String("Escape"))
                    QTest::keyClick(dialog, Qt::Key_Escape);
                else
                    dialog->close();
            }
        });
        closer.start();
        if (applying) {
            m_tuner.sim->clearLog();
            dialog->ApplyButton()->click();
            QVERIFY(waitUntil([&] { return gone(dialog); }));
            QCOMPARE(m_tuner.window->log.last(), kEditNotWritten);
        } else {
            QCOMPARE(PerBandConfig::instance(), nullptr);
            QVERIFY(waitUntil([&] { return gone(dialog); }));
        }
        QCOMPARE(m_tuner.received(stalled), 1);
        for (const char* later : {"ST00A", "AP012", "AKIP"})
            QCOMPARE(m_tuner.received(later), 0);
        QVERIFY(m_tuner.messages.isEmpty());
        QCOMPARE(PerBandConfig::existing(), nullptr);
    }

    // A tuner that falls silent: after six sends of a value the link is looked for again, with
    // the user's input kept out of every other window meanwhile. "Cancel", Escape and the close
    // box still reach this one: the search stops at its next probe, nothing more is read or
    // written for the window, and it closes. What was already written stays, and the log names
    // what was not.
    void cancelDuringTheLinkSearch_data() { addWaysToCancel(); }

    void cancelDuringTheLinkSearch()
    {
        QFETCH(bool, applying);
        QFETCH(QString, how);
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog;
        if (applying) {
            dialog = openWithAnEdit();
            QVERIFY(dialog);
        }
        Platform::setTimeScale(0.1);
        m_tuner.sim->withState([](TunerState& s) { s.poweredOff = true; });
        m_tuner.sim->clearLog();

        // The user acts while the search probes the second speed (19200 bit/s), as the window
        // system delivers a click or a key: to the window, which passes it on.
        bool clicked = false;
        bool onlyCancelEnabled = false;
        QTimer user;
        user.setInterval(2);
        connect(&user, &QTimer::timeout, this, [&] {
            dialog = PerBandConfig::existing();
            if (!dialog || LinkServices::serial().bitsPerSecond() != 19200)
                return;
            user.stop();
            clicked = true;
            onlyCancelEnabled = dialog->CancelButton()->isEnabled() && !dialog->TabPanel1()->isEnabled()
                                && !dialog->SaveButton()->isEnabled() && !dialog->ApplyButton()->isEnabled()
                                && !dialog->HelpButton()->isEnabled();
            QWindow* window = dialog->windowHandle();
            if (how == QLatin1String("Cancel")) {
                QPushButton* cancel = dialog->CancelButton();
                QTest::mouseClick(window, Qt::LeftButton, {}, cancel->mapTo(dialog, cancel->rect().center()));
            } else if (how == QLatin1String("Escape")) {
                QTest::keyClick(window, Qt::Key_Escape);
            } else {
                dialog->close();
            }
        });
        user.start();
        if (applying) {
            dialog->ApplyButton()->click();
            QVERIFY(waitUntil([&] { return gone(dialog); }, 30000));
            QCOMPARE(m_tuner.window->log.last(), kEditNotWritten);
        } else {
            QCOMPARE(PerBandConfig::instance(), nullptr);
            QVERIFY(waitUntil([&] { return gone(dialog); }));
        }
        QVERIFY(clicked);
        QVERIFY(onlyCancelEnabled);
        // The search went no further than the probe under way: no probe at the speeds after it.
        for (const TunerSim::LogEntry& e : m_tuner.sim->log())
            QVERIFY2(e.bitsPerSecond != 9600 && e.bitsPerSecond != 4800, e.data.constData());
        QVERIFY(m_tuner.messages.isEmpty());
        QCOMPARE(PerBandConfig::existing(), nullptr);

        // Nothing more goes out for the window once the search has returned. (The simulator may
        // still be logging the last probe's bytes on a busy machine: the port says what it sent.)
        m_tuner.sim->withState([](TunerState& s) { s.poweredOff = false; });
        const qint64 lastWrite = LinkServices::serial().lastWriteAt();
        QTest::qWait(200);
        QCOMPARE(LinkServices::serial().lastWriteAt(), lastWrite);
    }

    // The keyboard focus after the window's work: the first control of the designed order (the
    // tab headings) once the reading ends, so that Space does not press "Cancel", which held the
    // focus while it was the one control enabled; back where it was once a writing ends.
    void focusAfterWork()
    {
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog;
        QTimer reading;
        reading.setInterval(2);
        bool cancelHeldTheFocus = false;
        connect(&reading, &QTimer::timeout, this, [&] {
            PerBandConfig* opening = PerBandConfig::existing();
            if (!opening || !opening->m_startup)
                return;
            if (QApplication::activeWindow() != opening) {
                opening->activateWindow();
                return;
            }
            reading.stop();
            cancelHeldTheFocus = QApplication::focusWidget() == opening->CancelButton();
        });
        reading.start();
        dialog = open();
        QVERIFY(dialog);
        QVERIFY(cancelHeldTheFocus);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(QApplication::focusWidget(), dialog->TabPanel1()->focusProxy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QVERIFY(dialog->isVisible());

        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->ThresholdsBandButton(3)->click();
        type(dialog->Bypass(), QStringLiteral("2.5"));
        QCOMPARE(QApplication::focusWidget(), dialog->Bypass());
        dialog->ApplyButton()->click();
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QCOMPARE(QApplication::focusWidget(), dialog->Bypass());
        QCOMPARE(m_tuner.ask("ST03B"), QByteArray("ST03B 2.50;"));
    }

    // What the window wrote lives in the tuner's EEPROM: a configuration saved afterwards and
    // restored into an erased tuner brings it back.
    void savedConfigurationCarriesTheValues()
    {
        QTemporaryDir folder;
        m_tuner.chosenFile = folder.filePath(QStringLiteral("saved.WQP640Config"));
        QVERIFY(m_tuner.start());
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        dialog->m_antennaPreferred[5] = 3;
        dialog->m_BypassVswrThreshold[7] = QStringLiteral("2.5");
        dialog->MaxPowerText()->setText(QStringLiteral("1200"));
        dialog->m_currentXCVRKey = 1;
        dialog->SaveButton()->click();
        QVERIFY(waitUntil([&] { return gone(dialog); }));
        QVERIFY(SaveRestoreWQP640Config::Save());

        const QString chosen = m_tuner.chosenFile;
        m_tuner.stop();
        m_tuner.chosenFile = chosen;
        QVERIFY(m_tuner.start());
        QCOMPARE(m_tuner.ask("AP05"), QByteArray("AP050;"));
        QVERIFY(SaveRestoreWQP640Config::Restore());
        for (const auto& [query, reply] : QList<QPair<QByteArray, QByteArray>>{
                 {"AP05", "AP053;"}, {"ST07B", "ST07B 2.50;"}, {"AKIP", "AKIP 1200;"}, {"XK", "XK1;"}})
            QCOMPARE(m_tuner.ask(query), reply);
        QVERIFY(m_tuner.messages.isEmpty());
    }

    // Every page of the window draws each of its controls, and so does the narrowest window,
    // after a reading that stopped at 30 m. With WQP_PERBAND_SHOTS set to a folder the pictures
    // are saved there for a person to look at.
    void drawsEveryPage()
    {
        const auto undrawn = [](QWidget* dialog, const QString& name) {
            QCoreApplication::processEvents();
            saveShot(dialog, name, "WQP_PERBAND_SHOTS");
            const QString fault = Drawn::undrawn(dialog);
            return fault.isEmpty() ? fault : name + QStringLiteral(": ") + fault;
        };
        QVERIFY(m_tuner.start("01.78", {"AE0021", "AE0121", "AE0221", "AP012", "ST10A1.75", "AFT041"}));
        QPointer<PerBandConfig> dialog = open();
        QVERIFY(dialog);
        for (int i = 0; i < dialog->TabPanel1()->count(); ++i) {
            dialog->TabPanel1()->setCurrentIndex(i);
            const QString fault = undrawn(dialog, QStringLiteral("perband-%1").arg(i + 1));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // The narrowest window after a reading that stopped at 30 m.
        m_tuner.stop();
        QVERIFY(m_tuner.start("01.27"));
        Platform::setTimeScale(0.05);
        m_tuner.addFault("AE", Fault::Silence);
        dialog = open();
        QVERIFY(dialog);
        dialog->TabPanel1()->setCurrentIndex(1);
        dialog->AntennaBandButton(4)->click();
        const QString fault = undrawn(dialog, QStringLiteral("perband-unread"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

QTEST_MAIN(TestPerBand)
#include "tst_perband.moc"
