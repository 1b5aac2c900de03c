// The firmware image reader: checking Intel-hex files, building the tuner's memory image from
// them, the word-sum reconciliation and the highest used address.

#include "FirmwareTestSupport.h"
#include "firmware/MCULoader.h"
#include "link/Progress.h"
#include "windows/ProgressWin.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using Bytes = QMap<std::uint32_t, std::uint8_t>;
// The alias is needed because the macro takes a single argument, and the comma in
// QMap<std::uint32_t, std::uint8_t> would split it in two. The declaration lets QtTest carry the
// map as a data column.
Q_DECLARE_METATYPE(Bytes)

namespace {

// Consecutive values make a shifted or missing byte show up: run(0x20, 16) gives 0x20 to 0x2F, so
// the expected byte at any address follows from its offset in the record.
QByteArray run(std::uint8_t first, int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data.append(char(first + i));
    return data;
}

const QByteArray kEnd = hex::endRecord();
// These two lines are separate because the rows tell them apart: a file cut inside a record logs
// the first alone, while one cut after a complete record makes Verify log the second alone and the
// build log both.
const QString kNoEnd = QStringLiteral("End File record was not found");
const QString kMissingEnd = QStringLiteral("Missing intel hex end-of-file record");

}   // namespace

class TestHexReader : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    StandInWindow* m_window = nullptr;

    QString fileNamed(const QString& name, const QByteArray& contents)
    {
        writeFile(m_dir.filePath(name), contents);
        return m_dir.filePath(name);
    }

    // Builds the image from contents as the newest local firmware file.
    bool build(const QByteArray& contents)
    {
        // The name is the same for each build, so the file replaces the one before and no earlier
        // contents can be picked up.
        fileNamed(QStringLiteral("wqp640fw0180.hex"), contents);
        VersionedFilename::m_mstrPath = QStringLiteral("wqp640fw0180.hex");
        return MCULoader::FillFirmwareBuffer();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_window = new StandInWindow;
        installProgress(&ProgressWin::report());
        Globals::m_FolderPath = m_dir.path() + QLatin1Char('/');
    }
    void cleanupTestCase()
    {
        uninstallProgress(&ProgressWin::report());
        delete m_window;
    }
    // QtTest runs this before each data row as well as each test function. The log is compared as
    // a whole list, so a line left from the previous row would fail the next; Verbose returns to
    // false after the test that sets it.
    void init()
    {
        m_window->log.clear();
        Globals::m_Verbose = false;
    }

    void readsFiles_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("verifies");
        QTest::addColumn<QStringList>("verifyLog");
        QTest::addColumn<bool>("builds");
        QTest::addColumn<QStringList>("buildLog");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<QList<int>>("image");   // address, byte, address, byte, ...

        // The explicit length is needed because the data starts with zero bytes: built from the
        // bare literal, the array would end at the first one and be empty.
        const QByteArray data800 = hex::record(0x00, 0x0800, QByteArray("\x00\x00\xAB\xCD", 4));
        const QByteArray data810 = hex::record(0x00, 0x0810, "\x12\x34");
        QByteArray split = data810;
        // Position 5 lies inside the address field: after the colon, the two count digits and
        // "08", before "10".
        split.insert(5, "\r\n\n");   // line ends inside a record are skipped
        // Records of type 03 and 05 are accepted but leave no bytes in the image, and text behind
        // the end record is ignored. Address 0x804, which no record covers, reads 0xFF.
        QTest::newRow("good, mixed case, split, with text around the records")
            << QByteArray("produced by hand\r\n\r\n") + data800.toLower() + "  " + split
                   + hex::record(0x03, 0, run(1, 4)) + hex::record(0x05, 0, run(1, 4)) + kEnd + "zz after the end\r\n"
            << true << QStringList() << true << QStringList() << 0
            << QList<int>{0x800, 0x00, 0x801, 0x00, 0x802, 0xAB, 0x803, 0xCD, 0x804, 0xFF, 0x810, 0x12, 0x811, 0x34};

        QByteArray badSum = data810;
        // The third character from the end is the last checksum digit, in front of the two
        // line-end characters. The record's bytes add up to 0x60, so its checksum is A0 and
        // becomes A1 here; the choice of digit guarantees a change whatever the checksum is.
        badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
        const QStringList checksumError{QStringLiteral("intel hex line checksum error")};
        QTest::newRow("bad checksum") << data800 + badSum + kEnd << false << checksumError << false << checksumError
                                      << 0 << QList<int>();

        const QStringList unknownType{QStringLiteral("Unrecognized intel hex record type")};
        QTest::newRow("unknown record type") << data800 + hex::record(0x06, 0, "\x01") + kEnd << false << unknownType
                                             << false << unknownType << 0 << QList<int>();

        QTest::newRow("missing end record") << data800 + data810 << false << QStringList{kNoEnd, kMissingEnd} << false
                                            << QStringList{kNoEnd, kMissingEnd} << 0 << QList<int>();

        // trimmed() removes only the line end, so the last record is complete and its checksum
        // correct. This is the row where Verify and the build log different lines.
        QTest::newRow("cut at a record boundary") << data800 + data810.trimmed() << false << QStringList{kMissingEnd}
                                                  << false << QStringList{kNoEnd, kMissingEnd} << 0 << QList<int>();

        // Nine characters reach to the end of the record type, so the data and the checksum are
        // missing.
        QTest::newRow("cut inside a record") << data800 + data810.left(9) << false << QStringList{kNoEnd} << false
                                             << QStringList{kNoEnd} << 0 << QList<int>();

        QByteArray blank = data810;
        // Characters 9 and 10 are the two digits of the first data byte. Both are bad, yet one
        // message box is expected from each pass.
        blank[9] = ' ';
        blank[10] = 'G';
        QTest::newRow("bad characters: one box, no checksum line")
            << data800 + blank + kEnd << false << QStringList() << false << QStringList() << 1 << QList<int>();

        QTest::newRow("empty file") << QByteArray() << false << QStringList{kNoEnd, kMissingEnd} << false
                                    << QStringList{kNoEnd, kMissingEnd} << 0 << QList<int>();

        // The upper half 0x0001 is shifted by 16 bits: 0x10000 + 0x0800 = 0x10800. The 0xFF at
        // 0x800 shows that the byte did not land at the bare record address.
        QTest::newRow("extended linear address")
            << hex::record(0x04, 0, QByteArray("\x00\x01", 2)) + hex::record(0x00, 0x0800, "\x5A") + kEnd << true
            << QStringList() << true << QStringList() << 0 << QList<int>{0x800, 0xFF, 0x10800, 0x5A};

        // A segment is shifted by 4 bits instead: 0x1000 becomes 0x10000, which gives the same
        // 0x10800 as the linear row.
        QTest::newRow("extended segment address")
            << hex::record(0x02, 0, QByteArray("\x10\x00", 2)) + hex::record(0x00, 0x0800, "\x5A") + kEnd << true
            << QStringList() << true << QStringList() << 0 << QList<int>{0x800, 0xFF, 0x10800, 0x5A};

        const QStringList wrongCount{QStringLiteral("intel hex extended address record has a wrong byte count")};
        QTest::newRow("address record with one byte")
            << hex::record(0x04, 0, "\x01") + hex::record(0x00, 0x0800, "\x5A") + kEnd << false << wrongCount << false
            << wrongCount << 0 << QList<int>();
        QTest::newRow("address record with three bytes")
            << hex::record(0x02, 0, QByteArray("\x10\x00\x00", 3)) + kEnd << false << wrongCount << false << wrongCount
            << 0 << QList<int>();

        const QStringList endCount{QStringLiteral("intel hex end-of-file record has a wrong byte count")};
        QTest::newRow("end record carrying data")
            << data800 + hex::record(0x01, 0, "\x01") << false << endCount << false << endCount << 0 << QList<int>();

        // The record covers 0x7F0 to 0x80F. Its second half would fall into the window, but the
        // start address decides for the whole record, so 0x800 to 0x80F stay 0xFF.
        QTest::newRow("record starting below the window is dropped whole")
            << hex::record(0x00, 0x07F0, run(0x11, 32)) + kEnd << true << QStringList() << true << QStringList() << 0
            << QList<int>{0x800, 0xFF, 0x80F, 0xFF};

        // The address carries on past 16 bits instead of wrapping to 0: byte 7 (0x27) goes to
        // 0xFFFF and byte 8 (0x28) to 0x10000.
        QTest::newRow("record crossing 0x10000")
            << hex::record(0x00, 0xFFF8, run(0x20, 16)) + kEnd << true << QStringList() << true << QStringList() << 0
            << QList<int>{0xFFF7, 0xFF, 0xFFF8, 0x20, 0xFFFF, 0x27, 0x10000, 0x28, 0x10007, 0x2F, 0x10008, 0xFF};

        // With the base 0x10000 the first record covers 0x1FD70 to 0x1FD7F. Its last byte, 0x3F,
        // is not stored, so 0x1FD7F stays 0xFF; the second record starts at 0x1FD80, just past the
        // window.
        QTest::newRow("record at the window's top is cut before its last byte")
            << hex::record(0x04, 0, QByteArray("\x00\x01", 2)) + hex::record(0x00, 0xFD70, run(0x30, 16))
                   + hex::record(0x00, 0xFD80, "\x77") + kEnd
            << true << QStringList() << true << QStringList() << 0
            << QList<int>{0x1FD70, 0x30, 0x1FD7E, 0x3E, 0x1FD7F, 0xFF};
    }

    // The same contents go through Verify and then through the image build, with log and boxes
    // cleared in between, because the two may log different lines for one file.
    void readsFiles()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, verifies);
        QFETCH(QStringList, verifyLog);
        QFETCH(bool, builds);
        QFETCH(QStringList, buildLog);
        QFETCH(int, boxes);
        QFETCH(QList<int>, image);
        MessageRecorder recorder;

        QCOMPARE(MCULoader::Verify(fileNamed(QStringLiteral("check.hex"), contents)), verifies);
        QCOMPARE(m_window->log, verifyLog);
        QCOMPARE(int(recorder.messages.size()), boxes);
        for (const QString& message : recorder.messages)
            QCOMPARE(message, QStringLiteral("ERROR: Bad character in BIN file"));
        QVERIFY(!MCULoader::bs);

        m_window->log.clear();
        recorder.messages.clear();
        QCOMPARE(build(contents), builds);
        QCOMPARE(m_window->log, buildLog);
        QCOMPARE(int(recorder.messages.size()), boxes);
        QVERIFY(!MCULoader::bs);
        // The buffer has its full size after a refused file too: 0x1F580 bytes stand for 0x800 to
        // 0x1FD7F.
        QCOMPARE(qint64(MCULoader::m_firmwareBuffer.size()), qint64(0x1F580));
        for (int i = 0; i + 1 < image.size(); i += 2)
            QCOMPARE(int(MCULoader::m_firmwareBuffer[size_t(image[i] - 0x800)]), image[i + 1]);
    }

    void validateReportsTheOutcome()
    {
        Globals::m_Verbose = true;
        fileNamed(QStringLiteral("good.hex"), hex::record(0x00, 0x0800, "\x01") + hex::endRecord());
        fileNamed(QStringLiteral("bad.hex"), hex::record(0x00, 0x0800, "\x01"));
        QVERIFY(MCULoader::ValidateIntelHex(QStringLiteral("good.hex")));
        QVERIFY(!MCULoader::ValidateIntelHex(QStringLiteral("bad.hex")));
        // Only the first and last lines are compared, as the reasons for refusing bad.hex may be
        // logged between them.
        QCOMPARE(m_window->log.first(), QStringLiteral(" firmware file \"good.hex\" verified"));
        QCOMPARE(m_window->log.last(), QStringLiteral("Verification of firmware file \"bad.hex\" failed"));
        const QString progress = ProgressWin::instance()->ActivityLog()->toPlainText();
        QVERIFY(
            progress.contains(QStringLiteral("\"good.hex\" verification succeeded\n\"bad.hex\" verification failed")));
    }

    // Only plain names are looked up in the firmware folder, and a file far larger than any
    // image is refused without being read (reading it would log the missing end record): the
    // log says why, and nothing else.
    void refusesOtherFoldersAndHugeFiles()
    {
        MessageRecorder recorder;
        const QByteArray good = hex::record(0x00, 0x0800, "\x01") + hex::endRecord();
        QTemporaryDir other;
        writeFile(other.filePath(QStringLiteral("outside.hex")), good);
        const QString escape =
            QStringLiteral("../") + QFileInfo(other.path()).fileName() + QStringLiteral("/outside.hex");
        // The path relies on both temporary folders having the same parent. This check proves that
        // the file can be reached by that name, so the refusals below are not simply due to a file
        // that does not exist.
        QVERIFY(QFile::exists(m_dir.filePath(escape)));
        QVERIFY(!MCULoader::ValidateIntelHex(escape));
        // Set directly instead of through build(), which would put its own file name here.
        VersionedFilename::m_mstrPath = escape;
        QVERIFY(!MCULoader::FillFirmwareBuffer());

        QFile huge(m_dir.filePath(QStringLiteral("huge.hex")));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        huge.write(good);
        // One byte over the limit is the smallest size that must be refused.
        QVERIFY(huge.resize(MCULoader::MaxFileSize + 1));
        huge.close();
        m_window->log.clear();
        QVERIFY(!MCULoader::Verify(huge.fileName()));
        QCOMPARE(m_window->log,
                 QStringList{MCULoader::TooLargeReason(QStringLiteral("huge.hex"), MCULoader::MaxFileSize + 1)});
        QVERIFY(recorder.messages.isEmpty());
    }

    void reconcilesTheWordSum_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("highest");

        // The byte at 0x700 is below the window. The image is 64192 words of 0xFFFF, each counting
        // as -1 modulo 65536, and 65536 - 64192 = 1344. An image without used bytes reports 0x801
        // as its highest address.
        QTest::newRow("no data in the window: all 0xFF, sum 1344") << Bytes{{0x700, 0x12}} << 2 << 0x801;
        // A 0x00 byte counts as used, since only 0xFF means unused. The result is one past the
        // last used byte: 0x1FD7E gives 0x1FD7F.
        QTest::newRow("word left 0000, sum not zero: the word is set")
            << Bytes{{0x800, 0}, {0x801, 0}, {0x900, 0x12}, {0x1FD7E, 0x00}} << 0 << 0x1FD7F;
        // Words are summed high byte first. The 64190 untouched words add up to 1346 (0x0542), and
        // 0xFABE + 0x0542 = 0x10000, which is zero in 16 bits. The word stays 0000 and the code is
        // 1.
        QTest::newRow("word 0000 and sum already zero")
            << Bytes{{0x800, 0}, {0x801, 0}, {0x802, 0xFA}, {0x803, 0xBE}} << 1 << 0x804;
        // One more word is left at 0xFFFF than in the row above, so the rest adds up to 0x0541 and
        // the balancing value is 0xFABF.
        QTest::newRow("word set and sum zero") << Bytes{{0x800, 0xFA}, {0x801, 0xBF}} << 0 << 0x802;
        // 0x1234 + 0x0541 = 0x1775. A word that is already set is not replaced, so the sum stays
        // wrong and the code is 2.
        QTest::newRow("word set and sum not zero") << Bytes{{0x800, 0x12}, {0x801, 0x34}} << 2 << 0x802;
    }

    void reconcilesTheWordSum()
    {
        QFETCH(Bytes, bytes);
        QFETCH(int, code);
        QFETCH(int, highest);
        QVERIFY(build(hex::fileFor(bytes)));
        // Taken before FixupChecksum, which may write the word at 0x800. With codes 1 and 2 the
        // sum must be the same afterwards; code 0 covers both a word just set and one that was
        // already right.
        const std::uint16_t sumBefore = MCULoader::AccumulateWordSum();
        QCOMPARE(int(MCULoader::FixupChecksum()), code);
        QVERIFY(MCULoader::m_firmwareBuffer == expectedImage(bytes));
        if (code == 0) {
            QCOMPARE(int(MCULoader::AccumulateWordSum()), 0);
            QCOMPARE(int(MCULoader::FixupChecksum()), 0);   // a second call changes nothing
            QVERIFY(MCULoader::m_firmwareBuffer == expectedImage(bytes));
        } else {
            QCOMPARE(MCULoader::AccumulateWordSum(), sumBefore);
        }
        if (highest == 0x801)   // an image of 0xFF only
            QCOMPARE(int(sumBefore), 1344);
        QCOMPARE(int(MCULoader::GetHighestUsedAddress()), highest);
    }
};

QTEST_MAIN(TestHexReader)
#include "tst_hexreader.moc"
