// "Edit Configuration..." of the main window against the simulated tuner: the one window it
// opens, and applying while the "Operate" page polls the tuner on the same line.

#include "MainWindowFixture.h"
#include "dialogs/PerBandArrays.h"
#include "dialogs/PerBandConfig.h"
#include "platform/ExchangeLock.h"
#include "platformui/TabPanel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kOperatePage = 2;
constexpr int kConfigurationPage = 3;
}   // namespace

class TestWindow1PerBand : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    // How many times the tuner understood this command.
    int understood(const QByteArray& command) { return int(f.sim->commands().count(command)); }
    // How many times this command reached the tuner, heard or not.
    int received(const QByteArray& command)
    {
        int n = 0;
        for (const TunerSim::LogEntry& e : f.sim->log())
            n += e.data.split(';').contains(command);
        return n;
    }

private slots:
    void init() { f.reset(); }
    void cleanup() { f.finish(); }

    void editWhileOperating()
    {
        QVERIFY(f.startTuner([](TunerState& s) { s.live.frequencyKHz = 7074; }));
        f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", QString::number(kConfigurationPage)}});
        Window1* w = Window1::instance();
        QVERIFY(waitUntil([&] { return w->PerBandConfigButton()->isEnabled(); }));

        w->PerBandConfigButton()->click();
        QPointer<PerBandConfig> dialog = PerBandConfig::existing();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(w->TabPanel1()->isEnabled());
        QCOMPARE(understood("AKIP"), 1);

        // Every band's preferred antenna and bypass threshold, edited under "All".
        dialog->TabPanel1()->setCurrentIndex(1);
        dialog->AntPreferred(3)->click();
        dialog->TabPanel1()->setCurrentIndex(2);
        dialog->Bypass()->setFocus();
        dialog->Bypass()->selectAll();
        QTest::keyClicks(dialog->Bypass(), QStringLiteral("2.5"));
        QVERIFY(dialog->ApplyButton()->isEnabled());

        // A second press only brings the window forward: nothing is read, the edits stay.
        f.sim->clearLog();
        w->PerBandConfigButton()->click();
        QCOMPARE(PerBandConfig::existing(), dialog.data());
        QVERIFY(f.sim->log().isEmpty());
        QVERIFY(dialog->isDirty());

        // A minimised window comes back, restored and in front, at the next press; it has no
        // minimise button of its own to get there.
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(dialog->windowFlags() & Qt::CustomizeWindowHint);
        dialog->showMinimized();
        QTRY_VERIFY(dialog->isMinimized());
        w->activateWindow();
        w->PerBandConfigButton()->click();
        QVERIFY(!dialog->isMinimized());
        QVERIFY(dialog->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        QVERIFY(f.sim->log().isEmpty());

        // Apply while the main window polls the tuner: every write goes out once and is confirmed
        // by its own read-back, and the polling goes on seeing the tuner as it is.
        f.sim->setPacing(true);
        w->TabPanel1()->setCurrentIndex(kOperatePage);
        QVERIFY(waitUntil([&] { return w->LastObservedFreq()->text() == QLatin1String("7074"); }));
        QVERIFY(waitUntil([&] { return ExchangeLock::line().isHeld(); }));   // a poll pass is under way
        dialog->ApplyButton()->click();
        QCOMPARE(dialog->StatusLabel()->text(), QStringLiteral("Applying..."));
        QVERIFY(waitUntil([&] { return dialog->SaveButton()->isEnabled(); }));
        QVERIFY(f.messages.isEmpty());
        QVERIFY(!dialog->isDirty());
        for (int band = 0; band < 11; ++band) {
            const QByteArray bb = QByteArray::number(band).rightJustified(2, '0');
            QCOMPARE(understood("AP" + bb + '3'), 1);
            QCOMPARE(understood("ST" + bb + "B2.50"), 1);
            const QByteArray reply =
                f.sim->withState([&](TunerState& s) { return *simPerBandCommand(*f.sim, s, "AP" + bb); });
            QCOMPARE(reply, "AP" + bb + "3;");
        }
        f.sim->withState([](TunerState& s) { s.live.frequencyKHz = 14070; });
        QVERIFY(waitUntil([&] { return w->LastObservedFreq()->text() == QLatin1String("14070"); }));
        QCOMPARE(Operate::m_currentMode, QStringLiteral("A"));
    }

    // The tuner, identified at 4800 bit/s, falls silent. "Edit Configuration..." then reads
    // until the first value goes unanswered and the tuner is not found again, says once what it
    // could not read, and offers the options of the tuner identified; so does the next opening,
    // after the tuner is back and before anything has identified it again.
    void openedWhileTheTunerIsSilent()
    {
        QVERIFY(f.startTuner([](TunerState& s) { s.bitsPerSecond = 4800; }));
        f.writePrefs({{"PortName", "ttySIM0"}, {"Tab", QString::number(kConfigurationPage)}});
        Window1* w = Window1::instance();
        QVERIFY(waitUntil([&] { return w->PerBandConfigButton()->isEnabled(); }));
        QCOMPARE(Globals::m_dwBaudRate, 4800.0);

        Platform::setTimeScale(0.05);
        f.sim->withState([](TunerState& s) { s.poweredOff = true; });
        f.sim->clearLog();
        w->PerBandConfigButton()->click();
        QPointer<PerBandConfig> dialog = PerBandConfig::existing();
        QVERIFY(dialog);
        QCOMPARE(Globals::m_dwMcuVersion, 0.0);
        QCOMPARE(received("AE001"), 6);
        QCOMPARE(received("AP00"), 0);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages[0].contains(QStringLiteral("power limit; memory recall tune on QSY in mode MAN")),
                 qPrintable(f.messages[0]));
        QCOMPARE(dialog->TabPanel1()->count(), 8);
        dialog->CancelButton()->click();
        QTRY_VERIFY(!dialog);

        Platform::setTimeScale(1);
        f.sim->withState([](TunerState& s) { s.poweredOff = false; });
        f.sim->clearLog();
        w->PerBandConfigButton()->click();
        dialog = PerBandConfig::existing();
        QVERIFY(dialog);
        QCOMPARE(dialog->TabPanel1()->count(), 8);
        for (const char* option : {"AFT10", "MTA", "MTM", "SL", "PSI", "XK"})
            QCOMPARE(understood(option), 1);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(!dialog->isDirty());
    }
};

QTEST_MAIN(TestWindow1PerBand)
#include "tst_window1_perband.moc"
