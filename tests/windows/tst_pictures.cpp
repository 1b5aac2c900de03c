// The project pictures: all load from the built Resources folder, load once, and a file that
// does not load gives no picture. The committed files are what the artwork source draws.

#include "Artwork.h"
#include "windows/Pictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using Getter = QPixmap* (*)();
Q_DECLARE_METATYPE(Getter)

namespace {

struct Entry {
    const char* file;
    Getter getter;
};

const Entry kPictures[] = {
    {"icon-48.png", Pictures::icon48},
    {"icon-48-mask.png", Pictures::icon48mask},
    {"navprint.bmp", Pictures::navprint},
    {"navprintmask.bmp", Pictures::navprintmask},
    {"navtslarge.bmp", Pictures::navtslarge},
    {"navtssmall.bmp", Pictures::navtssmall},
    {"navlstdown.bmp", Pictures::navlstdown},
    {"navlstup.bmp", Pictures::navlstup},
    {"navlstcoll.bmp", Pictures::navlstcoll},
    {"navlstexp.bmp", Pictures::navlstexp},
    {"navhistorycr.bmp", Pictures::navhistorycr},
    {"navhistory.bmp", Pictures::navhistory},
    {"navnextcr.bmp", Pictures::navnextcr},
    {"navbackcr.bmp", Pictures::navbackcr},
    {"navnext.bmp", Pictures::navnext},
    {"navback.bmp", Pictures::navback},
    {"navbackmask.bmp", Pictures::navbackmask},
    {"navnextmask.bmp", Pictures::navnextmask},
    {"navhistorymask.bmp", Pictures::navhistorymask},
    {"navfind.bmp", Pictures::navfind},
    {"navindex.bmp", Pictures::navindex},
    {"navindexmask.bmp", Pictures::navindexmask},
    {"navsearch.bmp", Pictures::navsearch},
    {"navsearchmask.bmp", Pictures::navsearchmask},
    {"navhomemask.bmp", Pictures::navhomemask},
    {"contentsmask.bmp", Pictures::contentsmask},
    {"navhome.bmp", Pictures::navhome},
    {"bookblue.bmp", Pictures::bookblue},
    {"bookblueopen.bmp", Pictures::bookblueopen},
    {"grabber.bmp", Pictures::grabber},
    {"docwhite.bmp", Pictures::docwhite},
};

QString builtResources() { return QString::fromLocal8Bit(qgetenv("WQP_TEST_RESOURCES")); }

// A copy of the built pictures that a test may take files away from.
void copyPictures(const QString& to)
{
    const QDir from(builtResources());
    for (const Entry& e : kPictures)
        QVERIFY(QFile::copy(from.filePath(QLatin1String(e.file)), QDir(to).filePath(QLatin1String(e.file))));
}

}   // namespace

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void init() { Pictures::setResourcesFolderForTests(QString()); }
    void cleanupTestCase() { Pictures::setResourcesFolderForTests(QString()); }

    void allLoadFromTheBuiltResources_data();
    void allLoadFromTheBuiltResources();
    void iconCarriesItsMask();
    void loadedOnceAndShared();
    void missingFileGivesNoPictureAndIsTriedAgain();
    void iconWithoutFiles();
    void helpers();
    void committedFilesMatchTheArtwork();
};

void TestPictures::allLoadFromTheBuiltResources_data()
{
    QTest::addColumn<Getter>("getter");
    for (const Entry& e : kPictures)
        QTest::newRow(e.file) << e.getter;
}

void TestPictures::allLoadFromTheBuiltResources()
{
    QVERIFY(!builtResources().isEmpty());
    // The program's own rule (<exe dir>/../Resources) finds the build's Resources folder.
    QCOMPARE(QFileInfo(Pictures::resourcesFolder()).canonicalFilePath(),
             QFileInfo(builtResources()).canonicalFilePath());
    QFETCH(Getter, getter);
    QPixmap* picture = getter();
    QVERIFY(picture);
    QVERIFY(!picture->isNull());
    QCOMPARE(getter(), picture);
}

void TestPictures::iconCarriesItsMask()
{
    QPixmap* icon = Pictures::icon48();
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(48, 48));
    const QImage image = icon->toImage();
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);       // outside the rounded case
    QCOMPARE(qAlpha(image.pixel(24, 30)), 255);   // inside it
    // Its mask is the one read for it, not read again.
    QPixmap* mask = Pictures::icon48mask();
    QVERIFY(mask);
    QCOMPARE(Pictures::icon48mask(), mask);
}

void TestPictures::loadedOnceAndShared()
{
    QTemporaryDir dir;
    copyPictures(dir.path());
    Pictures::setResourcesFolderForTests(dir.path());
    QPixmap* back = Pictures::navback();
    QPixmap* icon = Pictures::icon48();
    QVERIFY(back && icon);
    // Once loaded, a picture never reads its file again.
    QVERIFY(QFile::remove(dir.filePath("navback.bmp")));
    QVERIFY(QFile::remove(dir.filePath("icon-48.png")));
    QVERIFY(QFile::remove(dir.filePath("icon-48-mask.png")));
    QCOMPARE(Pictures::navback(), back);
    QCOMPARE(Pictures::icon48(), icon);
    QVERIFY(Pictures::icon48mask());
    // A change made by one user is seen by all.
    Pictures::makeWhiteTransparent(Pictures::bookblue());
    QVERIFY(Pictures::bookblue()->hasAlphaChannel());
}

void TestPictures::missingFileGivesNoPictureAndIsTriedAgain()
{
    QTemporaryDir dir;
    Pictures::setResourcesFolderForTests(dir.path());
    QCOMPARE(Pictures::navhome(), nullptr);
    QCOMPARE(Pictures::navhome(), nullptr);
    // A file that is not a picture gives none either.
    QFile broken(dir.filePath("docwhite.bmp"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QCOMPARE(Pictures::docwhite(), nullptr);

    QVERIFY(QFile::copy(QDir(builtResources()).filePath("navhome.bmp"), dir.filePath("navhome.bmp")));
    QPixmap* home = Pictures::navhome();
    QVERIFY(home);
    QCOMPARE(Pictures::navhome(), home);
}

void TestPictures::iconWithoutFiles()
{
    QTemporaryDir dir;
    Pictures::setResourcesFolderForTests(dir.path());
    QCOMPARE(Pictures::icon48(), nullptr);
    // Without its mask the icon still comes, opaque, at its own size.
    QVERIFY(QFile::copy(QDir(builtResources()).filePath("icon-48.png"), dir.filePath("icon-48.png")));
    QPixmap* icon = Pictures::icon48();
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(48, 48));
    QCOMPARE(qAlpha(icon->toImage().pixel(0, 0)), 255);
}

void TestPictures::helpers()
{
    QCOMPARE(Pictures::withMask(nullptr, Pictures::navbackmask()).isNull(), true);
    QPixmap* back = Pictures::navbackcr();
    QCOMPARE(Pictures::withMask(back, nullptr).toImage(), back->toImage());
    const QImage masked = Pictures::withMask(back, Pictures::navbackmask()).toImage();
    QCOMPARE(masked.size(), back->size());
    QCOMPARE(qAlpha(masked.pixel(0, 0)), 0);      // the corner lies outside the arrow
    QCOMPARE(qAlpha(masked.pixel(12, 9)), 255);   // the shaft lies inside it
    Pictures::makeWhiteTransparent(nullptr);      // nothing to do, no failure
}

void TestPictures::committedFilesMatchTheArtwork()
{
    const QDir committed(QString::fromLocal8Bit(qgetenv("WQP_SOURCE_DIR")) + "/resources/pictures");
    QSet<QString> drawn;
    for (const auto& [file, image] : Artwork::filesToWrite()) {
        drawn.insert(file);
        const QImage stored(committed.filePath(file));
        QVERIFY2(!stored.isNull(), qPrintable(file));
        QCOMPARE(stored.size(), image.size());
        // Small differences of smoothing between machines are allowed.
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = stored.pixel(x, y);
                const QRgb b = image.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        QVERIFY2(worst <= 8, qPrintable(file + " differs from its artwork; run tools/pictures/generate.sh"));
    }
    QSet<QString> named;
    for (const Entry& e : kPictures)
        named.insert(QLatin1String(e.file));
    QCOMPARE(drawn, named);
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
