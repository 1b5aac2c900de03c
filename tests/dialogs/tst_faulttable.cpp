// The fault table: rows rendered from the ring, and the whole reading against the simulated
// tuner (its fault log, the shared re-send budget, a close while it reads).

#include "DialogsFixture.h"
#include "FaultLog.h"
#include "LayoutDump.h"
#include "Shots.h"
#include "config/FaultRecords.h"
#include "config/SaveRestoreWQP640Config.h"
#include "dialogs/FaultTableDialog.h"
#include "platform/Platform.h"
#include "platformui/Dialogs.h"
#include "windows/ProgressWheel.h"

#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using Row = FaultRecords::Row;
using Ring = std::array<quint8, FaultRecords::RingSize>;

namespace {

// Filled with 0xFF, which the parser has to treat as unused: the empty ring case below expects no
// rows from it. Tests then place records in chosen slots only.
Ring emptyRing()
{
    Ring ring;
    ring.fill(0xFF);
    return ring;
}

// A record: code, time stamp and data bytes 4 on.
std::array<quint8, 16> record(quint8 code, quint32 time, std::initializer_list<quint8> data = {})
{
    // Bytes not given by the caller stay 0xFF, as in an unused slot. The stamp takes three bytes,
    // low byte first, so bits above the 24th are dropped. At most 12 data bytes fit, and the copy
    // does not check that.
    std::array<quint8, 16> r;
    r.fill(0xFF);
    r[0] = code;
    r[1] = quint8(time);
    r[2] = quint8(time >> 8);
    r[3] = quint8(time >> 16);
    std::copy(data.begin(), data.end(), r.begin() + 4);
    return r;
}

// Slots are 16 bytes apart, so slot 9 starts at byte 144. The slot must be 0 to 255; nothing here
// checks it.
void put(Ring& ring, int slot, const std::array<quint8, 16>& r)
{
    std::copy(r.begin(), r.end(), ring.begin() + 16 * slot);
}

QList<Row> listRows(QTreeWidget* list)
{
    QList<Row> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.append({item->text(0).toInt(), item->text(1), item->text(2), item->text(3)});
        // A row has no place for a fifth column, so stray text there is added to the detail, which
        // makes the comparison with the expected rows fail.
        if (!item->text(4).isEmpty())
            rows.last().detail += QStringLiteral(" <fifth column filled>");
    }
    return rows;
}

// What the table shows of the simulator's sample log, newest first.
const QList<Row> kSampleRows = {
    {3, "01 - No match", "198D20H11M08S", "F 50125 VFWD 75 VRFL 74 VSWR 31.99 VSWRB 1.00"},
    {2, "00 - Power On", "11D20H26M40S", "3 occurrences"},
    {1, "81 - No match detail", "6D01H38M13S", "STEPS 41 AN 3 BYP N SIDE A C 90 L 33"},
    {0, "03 - VFWD above relay hotswitch limit", "6D01H38M12S", "F 3573 VFWD 3020 VRFL 140 VSWR 1.50 VSWRB 1.99"},
    {255, "04 Unrecognized", "4D00H01M54S", ""},
    {254, "00 - Power On", "4D00H00M00S", "2 occurrences"},
    {253, "02 - VFWD too high for VSWR", "0D19H59M58S", "F 14070 VFWD 2210 VRFL 873 VSWR 3.75 VSWRB 1.50"},
    {252, "81 - No match detail", "0D01H00M01S", "STEPS 312 AN 1 BYP B SIDE T C 05 L 200"},
    {251, "01 - No match", "0D01H00M00S", "F 7040 VFWD 512 VRFL 96 VSWR 1.25 VSWRB 2.25"},
    {250, "00 - Power On", "0D00H00M00S", "1 occurrences"},
};

// The reply the tuner gives to an EEPROM read, made bad (or not) in the way `how` names.
std::optional<QByteArray> spoiled(TunerSim& sim, TunerState& state, const QByteArray& command, const QByteArray& how)
{
    // The first two ways answer without reading the EEPROM. An empty array still counts as a
    // handled command, one that gets no reply, unlike nullopt, which would leave the command to
    // the simulator.
    if (how == "short")
        return QByteArrayLiteral("?;");
    if (how == "drop")
        return QByteArray();
    // The other ways start from the genuine reply. "checksum" swaps the character before the last
    // for one that is sure to differ: '0' becomes '1', anything else becomes '0'. "lower" changes
    // only the case of letters.
    QByteArray reply = simEepromCommand(sim, state, command).value_or(QByteArray());
    if (how == "checksum")
        reply[reply.size() - 2] = reply[reply.size() - 2] == '0' ? '1' : '0';
    else if (how == "lower")
        reply = reply.toLower();
    return reply;
}

}   // namespace

// The tests share one message list, emptied before each of them, and the one fault table window
// that the dialog class hands out. That window has to be gone before the next test, or its request
// would get the old window and read nothing.
class TestFaultTable : public QObject {
    Q_OBJECT

    QStringList m_messages;

private slots:
    void initTestCase()
    {
        Platform::setTimeScale(0.25);
        Platform::Responder responder;
        // Message boxes are recorded and answered with 0 at once, so an error report cannot hold
        // up the run and the tests can compare its text.
        responder.message = [this](const Platform::MessageRequest& r) {
            m_messages << r.message;
            return 0;
        };
        Platform::setResponder(responder);
    }
    void init()
    {
        m_messages.clear();
        // The error text is a static member and would otherwise carry over from one test to the
        // next.
        SaveRestoreWQP640Config::m_ErrorText.clear();
    }
    void cleanup()
    {
        // Runs after a failed test too, when the window may still be open. Closing it leaves the
        // deletion pending, so the deferred deletes are delivered here by hand.
        if (FaultTableDialog* table = FaultTableDialog::existing())
            table->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void recordText_data();
    void recordText();
    void ringOrder_data();
    void ringOrder();
    void readsTheTunersLog();
    void sharedResendBudget_data();
    void sharedResendBudget();
    void closingWhileReading();
    void quittingWhileReading();
};

void TestFaultTable::recordText_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("timeStamp");
    QTest::addColumn<QString>("detail");
    // The QByteArray makes its own copy of the 16 bytes, so passing a temporary record is fine.
    const auto bytes = [](const std::array<quint8, 16>& r) {
        return QByteArray(reinterpret_cast<const char*>(r.data()), 16);
    };

    // Numbers are stored low byte first: 0x2C, 0x01 is 0x012C, or 300 occurrences.
    QTest::newRow("power on") << bytes(record(0x00, 0, {0x2C, 0x01})) << "00 - Power On"
                              << "0D00H00M00S"
                              << "300 occurrences";
    // A stamp unit is 1.024 seconds: 1000 units are 1024 seconds, or 17 minutes 4 seconds. The SWR
    // values hold the fraction in 256ths first and the whole part second, so 0x40, 0x01 is 1 +
    // 64/256 = 1.25.
    QTest::newRow("no match") << bytes(record(0x01, 1000, {0x80, 0x1B, 0x00, 0x02, 0x60, 0x00, 0x40, 0x01, 0x40, 0x02}))
                              << "01 - No match"
                              << "0D00H17M04S"
                              << "F 7040 VFWD 512 VRFL 96 VSWR 1.25 VSWRB 2.25";
    // Both conversions cut off and do not round. 0xFFFFFF units are 17179868.16 seconds, shown as
    // 198 days 20:11:08, and a fraction of 255/256 = 0.996 is shown as .99, not 1.00.
    QTest::newRow("largest stamp, fractions 128 and 255")
        << bytes(record(0x02, 0xFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 128, 1, 255, 0}))
        << "02 - VFWD too high for VSWR"
        << "198D20H11M08S"
        << "F 65535 VFWD 65535 VRFL 65535 VSWR 1.50 VSWRB 0.99";
    // 86400 * 1000 / 1024 is exactly 84375 units, so the stamp lands on one full day with nothing
    // left over.
    QTest::newRow("hotswitch") << bytes(record(0x03, 86400 * 1000 / 1024, {1, 0, 2, 0, 3, 0, 0, 10, 0, 1}))
                               << "03 - VFWD above relay hotswitch limit"
                               << "1D00H00M00S"
                               << "F 1 VFWD 2 VRFL 3 VSWR 10.00 VSWRB 1.00";
    // 59 units are 60.4 seconds, just past the minute. After the two step bytes come antenna,
    // bypass (0 gives B), side (2 gives T), C and L.
    QTest::newRow("detail bypassed, transmitter side")
        << bytes(record(0x81, 59, {0x10, 0x27, 2, 0, 2, 5, 200})) << "81 - No match detail"
        << "0D00H01M00S"
        << "STEPS 10000 AN 2 BYP B SIDE T C 05 L 200";
    // The opposite flags: bypass 1 gives N and side 1 gives A. The 7 also shows that L is padded
    // to two digits, as C is.
    QTest::newRow("detail not bypassed, antenna side")
        << bytes(record(0x81, 60, {0, 0, 1, 1, 1, 99, 7})) << "81 - No match detail"
        << "0D00H01M01S"
        << "STEPS 0 AN 1 BYP N SIDE A C 99 L 07";
    // These codes sit right beside known ones or the 0xFF of an unused slot. Their data bytes must
    // not show up in the detail, while the stamp is still decoded: 3600 units are 3686.4 seconds,
    // or 1:01:26.
    for (quint8 code : {0x04, 0x80, 0xFE}) {
        const QString hex = QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        QTest::addRow("unknown %s", qPrintable(hex))
            << bytes(record(code, 3600, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << hex + " Unrecognized"
            << "0D01H01M26S"
            << "";
    }
}

void TestFaultTable::recordText()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, code);
    QFETCH(QString, timeStamp);
    QFETCH(QString, detail);
    // Slot 9 alone is filled and also named as the newest, so exactly one row with index 9 is
    // expected.
    Ring ring = emptyRing();
    std::copy(record.begin(), record.end(), ring.begin() + 16 * 9);
    QCOMPARE(FaultRecords::rows(ring, 9), (QList<Row>{{9, code, timeStamp, detail}}));
}

void TestFaultTable::ringOrder_data()
{
    QTest::addColumn<QList<int>>("used");
    QTest::addColumn<int>("newest");
    QTest::addColumn<QList<int>>("order");
    QList<int> all;
    for (int k = 0; k < 256; ++k)
        all << k;
    // The listing starts at the newest slot and walks down, wrapping from 0 to 255. With slot 0
    // newest the order is therefore 0, 255, 254 and so on to 1.
    QList<int> fromZero{0};
    for (int k = 255; k >= 1; --k)
        fromZero << k;
    QList<int> from255;
    for (int k = 255; k >= 0; --k)
        from255 << k;

    QTest::newRow("empty ring") << QList<int>{} << 7 << QList<int>{};
    QTest::newRow("full, newest 0") << all << 0 << fromZero;
    QTest::newRow("full, newest 255") << all << 255 << from255;
    // The index points at an unused slot here. Unused slots are skipped and do not end the walk,
    // so the record in slot 100 is still found.
    QTest::newRow("one slot away from the index") << QList<int>{100} << 3 << QList<int>{100};
    QTest::newRow("wrapped round the end") << QList<int>{250, 251, 252, 253, 254, 255, 0, 1, 2, 3} << 3
                                           << QList<int>{3, 2, 1, 0, 255, 254, 253, 252, 251, 250};
}

void TestFaultTable::ringOrder()
{
    QFETCH(QList<int>, used);
    QFETCH(int, newest);
    QFETCH(QList<int>, order);
    Ring ring = emptyRing();
    // In the full rings slot 7 gets an unrecognized code, which must keep its row and its place in
    // the order.
    for (int slot : used)
        put(ring, slot, record(quint8(slot == 7 ? 0x04 : 0x00), quint32(slot)));
    QList<int> shown;
    for (const Row& row : FaultRecords::rows(ring, quint8(newest)))
        shown << row.index;
    QCOMPARE(shown, order);
}

// The window reads the index and the 64 blocks, lists the simulator's log newest first and
// paints its rows striped, a selected row blue on white.
void TestFaultTable::readsTheTunersLog()
{
    // Real waits: nothing here waits out a limit, and a busy machine must not cost a re-send.
    Platform::setTimeScale(1);
    // A failing check returns from the method early; the guard restores the faster scale on that
    // path too.
    const auto restoreScale = qScopeGuard([] { Platform::setTimeScale(0.25); });
    SimulatedTuner tuner;
    QVERIFY(tuner.start([](TunerState& s) { simWriteSampleFaultLog(s.eeprom); }));

    // The call returns only once the reading has ended, so the finished list can be checked
    // straight away.
    QPointer<FaultTableDialog> table = FaultTableDialog::instance();
    QVERIFY(table);
    QCOMPARE(listRows(table->Listbox1()), kSampleRows);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(table->isVisible());
    QVERIFY(table->ProgressWheel1()->isHidden());
    QVERIFY(table->m_faultTable.isEmpty());
    QCOMPARE(table->geometry().topLeft(), tuner.window->bounds.topLeft() + QPoint(-50, 60));

    const QList<QByteArray> sent = tuner.commands();
    // One index read plus 64 blocks of 64 bytes, which make 4096 bytes, or 256 records of 16.
    QCOMPARE(sent.size(), 65);
    // Address, length and a check byte in hex. The check byte brings the sum to zero modulo 256:
    // 00 + 02 + 01 + FD = 0x100.
    QCOMPARE(sent.first(), QByteArray("ERP000201FD"));
    QCOMPARE(sent.at(1), QByteArray("ERS000040C0"));
    QCOMPARE(sent.at(2), QByteArray("ERS00404080"));
    // The last block starts at 63 * 64 = 4032 = 0x0FC0. Its sum 0F + C0 + 40 is 0x10F, of which
    // only the low byte 0F counts, hence F1.
    QCOMPARE(sent.last(), QByteArray("ERS0FC040F1"));

    QVERIFY(LayoutDump::matchesFixture(LayoutDump::dumpDesignedAndGrown(table), QStringLiteral("dialogs"),
                                       QStringLiteral("faulttable")));

    // A second request shows the same window and reads nothing.
    QCOMPARE(FaultTableDialog::instance(), table.data());
    QCOMPARE(tuner.commands().size(), 65);

    QTreeWidget* list = table->Listbox1();
    // Row 2 would otherwise have the grey stripe, so the blue found there must come from the
    // selection.
    list->topLevelItem(2)->setSelected(true);
    const QImage image = list->viewport()->grab().toImage();
    // Samples one pixel at mid-height of the row, 45 pixels into the first column. The colours are
    // compared exactly, so the point has to lie on the background and not on a digit.
    const auto fill = [&](int row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        return image.pixelColor(list->columnViewportPosition(0) + 45, r.center().y());
    };
    QCOMPARE(fill(0), QColor(249, 249, 249));
    QCOMPARE(fill(1), QColor(Qt::white));
    QCOMPARE(fill(2), QColor(66, 82, 255));
    QCOMPARE(fill(3), QColor(Qt::white));
    saveShot(table, QStringLiteral("faulttable"));

    table->PushButton1()->click();
    QVERIFY(!FaultTableDialog::existing());
}

void TestFaultTable::sharedResendBudget_data()
{
    // Each entry spoils one reply to the first read that starts with its text ("text/how").
    QTest::addColumn<QByteArrayList>("spoil");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("rows");
    const QString noMessage;
    const QString block = QStringLiteral("Error reading EEPROM Data.");

    // Two bad replies on the index, one on the first block and two on the last make five, which
    // the reading as a whole can still absorb.
    QTest::newRow("five bad replies spread over three reads")
        << QByteArrayList{"ERP/short", "ERP/drop", "ERS0000/checksum", "ERS0FC0/short", "ERS0FC0/drop"} << noMessage
        << QString() << 10;
    QTest::newRow("an echo in lower case is good")
        << QByteArrayList{"ERP/lower", "ERS0400/lower"} << noMessage << QString() << 10;
    // A good reply does not refill the budget: the index uses up five re-sends, block 0 reads
    // well, and the first bad reply to block 0x0040 ends the reading. The message gives the
    // address as two decimal bytes, high one first.
    QTest::newRow("sixth bad reply on the second block, after five on the index")
        << QByteArrayList{"ERP/short", "ERP/short", "ERP/drop", "ERP/checksum", "ERP/short", "ERS0040/short"}
        << "*Unable to read EEPROM address 000.064" << block << 0;
    QTest::newRow("sixth bad reply on the index")
        << QByteArrayList(6, "ERP/checksum") << "*Unable to read EEPROM address 000.002"
        << "Error reading fault table index EEPROM Data." << 0;
    // One bad reply on the first block and five on the last make six. Although 63 blocks were
    // read, no rows are shown; a partial table is not listed.
    QTest::newRow("sixth bad reply on the last block")
        << QByteArrayList{"ERS0000/short", "ERS0FC0/short", "ERS0FC0/short",
                          "ERS0FC0/short", "ERS0FC0/short", "ERS0FC0/drop"}
        << "*Unable to read EEPROM address 015.192" << block << 0;
}

void TestFaultTable::sharedResendBudget()
{
    QFETCH(QByteArrayList, spoil);
    QFETCH(QString, message);
    QFETCH(QString, errorText);
    QFETCH(int, rows);

    SimulatedTuner tuner;
    QVERIFY(tuner.start([](TunerState& s) { simWriteSampleFaultLog(s.eeprom); }));
    // Shared through a pointer because the handler's own captures are constant when it is called,
    // yet it has to strike out the entries it has used.
    auto left = std::make_shared<QByteArrayList>(spoil);
    tuner.sim.addHandler(
        [left](TunerSim& sim, TunerState& state, const QByteArray& command) -> std::optional<QByteArray> {
            for (qsizetype i = 0; i < left->size(); ++i) {
                const QList<QByteArray> parts = left->at(i).split('/');
                if (command.startsWith(parts[0])) {
                    // Removed before it is used, so an entry spoils one reply and the re-send
                    // meets the next matching entry, or the genuine answer if none is left.
                    left->removeAt(i);
                    return spoiled(sim, state, command, parts[1]);
                }
            }
            return std::nullopt;
        });

    FaultTableDialog* table = FaultTableDialog::instance();
    QVERIFY(table);
    QCOMPARE(m_messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(SaveRestoreWQP640Config::m_ErrorText, errorText);
    QCOMPARE(table->Listbox1()->topLevelItemCount(), rows);
    QVERIFY(table->ProgressWheel1()->isHidden());
    QVERIFY(table->isVisible());
    if (rows)
        QCOMPARE(listRows(table->Listbox1()), kSampleRows);
    // Without the index the newest record is unknown, so no block may be asked for.
    if (errorText.startsWith(QLatin1String("Error reading fault table index")))
        QCOMPARE(tuner.count("ERS"), 0);
}

// Closing the window while it reads ends the reading after the exchange under way; the closed
// window is left alone and goes away, and the next request reads afresh (and opens on the
// screen although the main window is near its edge).
void TestFaultTable::closingWhileReading()
{
    SimulatedTuner tuner;
    QVERIFY(tuner.start([](TunerState& s) { simWriteSampleFaultLog(s.eeprom); }));
    QPointer<FaultTableDialog> closed;
    // Set before the request because that call does not return until the reading ends. The timer
    // fires while the call waits for the index reply, when the window already exists.
    QTimer::singleShot(0, [&] {
        closed = FaultTableDialog::existing();
        if (closed)
            closed->close();
    });
    // A window closed during its reading is not handed out; the caller gets null.
    QCOMPARE(FaultTableDialog::instance(), nullptr);
    QVERIFY(closed);
    QVERIFY(!closed->isVisible());
    QCOMPARE(tuner.commands().size(), 1);   // the index read only
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!FaultTableDialog::existing());
    // Until now the closed window was still a live object, though no longer reported as existing.
    // Delivering the deferred delete frees it, which the QPointer shows by turning null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!closed);

    // Near the screen's left edge the table still opens on the screen.
    tuner.window->bounds.moveLeft(QGuiApplication::primaryScreen()->availableGeometry().left() + 10);
    // The usual offset of 50 to the left would put the window 40 pixels off the screen, so it has
    // to be moved in. The check uses the frame, which includes the border.
    FaultTableDialog* next = FaultTableDialog::instance();
    QVERIFY(next);
    QCOMPARE(listRows(next->Listbox1()), kSampleRows);
    QVERIFY(next->frameGeometry().left() >= QGuiApplication::primaryScreen()->availableGeometry().left());
}

// Quitting the program while the table reads ends the reading at the wait under way: nothing
// more goes to the tuner.
void TestFaultTable::quittingWhileReading()
{
    SimulatedTuner tuner;
    QVERIFY(tuner.start([](TunerState& s) { simWriteSampleFaultLog(s.eeprom); }));
    QTimer::singleShot(0, [] { Platform::quitApplication(); });
    bool unwound = false;
    // Quitting leaves the blocked call as an exception, which has to be caught here or it would
    // escape the test method.
    try {
        FaultTableDialog::instance();
    } catch (const Platform::ApplicationQuitting&) {
        unwound = true;
    }
    // Comes before the checks because a failing one returns at once and would leave the quit state
    // set for the cleanup.
    Platform::resetQuitForTests();
    QVERIFY(unwound);
    // Gives anything still pending the time to send, so that the count of one shows the reading
    // really stopped after the index.
    Platform::DoEvents(100);
    QCOMPARE(tuner.commands().size(), 1);
    QVERIFY(m_messages.isEmpty());
}

// Supplies the main function with an application object. The test class is declared in a source
// file, so the moc output has to be included below it.
QTEST_MAIN(TestFaultTable)
#include "tst_faulttable.moc"
