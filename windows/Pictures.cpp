/*
 * Loads the program's image files on demand and hands out shared pixmaps. The accessors go through
 * load, which looks in the cache by file name and reads from resourcesFolder() only on a miss; the
 * icon also gets its mask applied once. The cache owns the pixmaps, so callers must not delete
 * them, and a change made through a returned pointer shows for every other user of that picture.
 * The cache has no lock, so calls belong on the GUI thread, which QPixmap needs anyway.
 */
#include "windows/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>

namespace Pictures {
namespace {

QString g_folderOverride;

// One slot per file; a slot, once filled, keeps its picture (and its address) for the run.
std::map<QString, std::unique_ptr<QPixmap>>& cache()
{
    static std::map<QString, std::unique_ptr<QPixmap>> pictures;
    return pictures;
}

QPixmap* load(const QString& file)
{
    auto& pictures = cache();
    auto found = pictures.find(file);
    if (found != pictures.end())
        return found->second.get();
    auto picture = std::make_unique<QPixmap>();
    // A failed load stores nothing, so the cache holds no empty pictures and a file that appears
    // later is still found.
    if (!picture->load(QDir(resourcesFolder()).filePath(file)) || picture->isNull())
        return nullptr;
    return pictures.emplace(file, std::move(picture)).first->second.get();
}

}   // namespace

// Without an override this is the sibling of the executable's folder: a program in /opt/app/bin
// reads from /opt/app/Resources. Whether the folder exists is not checked here.
QString resourcesFolder()
{
    if (!g_folderOverride.isEmpty())
        return g_folderOverride;
    QDir root(QCoreApplication::applicationDirPath());   // bin
    root.cdUp();
    return root.filePath(QStringLiteral("Resources"));
}

void setResourcesFolderForTests(const QString& folder)
{
    g_folderOverride = folder;
    // The keys are bare file names, so pictures of the previous folder would otherwise still be
    // returned. Clearing destroys them: pointers handed out before this call must not be used
    // again.
    cache().clear();
}

// Returns a new picture and leaves both arguments as they are. The mask works inversely: black
// keeps a pixel, white makes it transparent, grey lies between. No picture gives a null pixmap; no
// mask gives the picture unchanged.
QPixmap withMask(const QPixmap* picture, const QPixmap* mask)
{
    if (!picture || picture->isNull())
        return QPixmap();
    if (!mask || mask->isNull())
        return *picture;
    // This format does not premultiply the colours, so the alpha can be changed alone.
    QImage image = picture->toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage grey = mask->toImage().convertToFormat(QImage::Format_Grayscale8);
    // With unequal sizes only the common top left area is masked; pixels outside it keep their
    // alpha.
    const int width = std::min(image.width(), grey.width());
    const int height = std::min(image.height(), grey.height());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uchar* coverage = grey.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            // Scales the existing alpha instead of replacing it, multiplying first so that the
            // integer division loses little: alpha 128 under mask value 100 gives 128 * 155 / 255
            // = 77.
            const int alpha = qAlpha(line[x]) * (255 - coverage[x]) / 255;
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha);
        }
    }
    return QPixmap::fromImage(image);
}

// Changes the picture in place. Only exact white counts, whatever its alpha: 0xFFFFFF becomes
// fully transparent, while 0xFEFEFE stays, so smoothed edges keep their near-white pixels.
void makeWhiteTransparent(QPixmap* picture)
{
    if (!picture || picture->isNull())
        return;
    QImage image = picture->toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0x00FFFFFF)
                line[x] = 0;
    }
    *picture = QPixmap::fromImage(image);
}

// Looks in the cache itself because load does not tell a fresh picture from a cached one, and
// masking again would fade the soft edges: an opaque pixel under mask value 100 has alpha 155
// after one pass and 94 after two. The masked result is assigned into the cached pixmap, so its
// address stays the same.
QPixmap* icon48()
{
    auto& pictures = cache();
    const QString key = QStringLiteral("icon-48.png");
    if (auto found = pictures.find(key); found != pictures.end())
        return found->second.get();
    QPixmap* icon = load(key);
    if (!icon)
        return nullptr;   // no icon file: no picture, and the next request tries again
    // The icon is kept with its mask applied; without a mask file it stays opaque.
    *icon = withMask(icon, icon48mask());
    return icon;
}

// These accessors return nullptr when their file cannot be loaded, so check before dereferencing.
// Masks come as separate pictures; apart from the icon's, none is applied here, and a caller can
// combine a pair with withMask.
QPixmap* icon48mask() { return load(QStringLiteral("icon-48-mask.png")); }
QPixmap* navprint() { return load(QStringLiteral("navprint.bmp")); }
QPixmap* navprintmask() { return load(QStringLiteral("navprintmask.bmp")); }
QPixmap* navtslarge() { return load(QStringLiteral("navtslarge.bmp")); }
QPixmap* navtssmall() { return load(QStringLiteral("navtssmall.bmp")); }
QPixmap* navlstdown() { return load(QStringLiteral("navlstdown.bmp")); }
QPixmap* navlstup() { return load(QStringLiteral("navlstup.bmp")); }
QPixmap* navlstcoll() { return load(QStringLiteral("navlstcoll.bmp")); }
QPixmap* navlstexp() { return load(QStringLiteral("navlstexp.bmp")); }
QPixmap* navhistorycr() { return load(QStringLiteral("navhistorycr.bmp")); }
QPixmap* navhistory() { return load(QStringLiteral("navhistory.bmp")); }
QPixmap* navnextcr() { return load(QStringLiteral("navnextcr.bmp")); }
QPixmap* navbackcr() { return load(QStringLiteral("navbackcr.bmp")); }
QPixmap* navnext() { return load(QStringLiteral("navnext.bmp")); }
QPixmap* navback() { return load(QStringLiteral("navback.bmp")); }
QPixmap* navbackmask() { return load(QStringLiteral("navbackmask.bmp")); }
QPixmap* navnextmask() { return load(QStringLiteral("navnextmask.bmp")); }
QPixmap* navhistorymask() { return load(QStringLiteral("navhistorymask.bmp")); }
QPixmap* navfind() { return load(QStringLiteral("navfind.bmp")); }
QPixmap* navindex() { return load(QStringLiteral("navindex.bmp")); }
QPixmap* navindexmask() { return load(QStringLiteral("navindexmask.bmp")); }
QPixmap* navsearch() { return load(QStringLiteral("navsearch.bmp")); }
QPixmap* navsearchmask() { return load(QStringLiteral("navsearchmask.bmp")); }
QPixmap* navhomemask() { return load(QStringLiteral("navhomemask.bmp")); }
QPixmap* contentsmask() { return load(QStringLiteral("contentsmask.bmp")); }
QPixmap* navhome() { return load(QStringLiteral("navhome.bmp")); }
QPixmap* bookblue() { return load(QStringLiteral("bookblue.bmp")); }
QPixmap* bookblueopen() { return load(QStringLiteral("bookblueopen.bmp")); }
QPixmap* grabber() { return load(QStringLiteral("grabber.bmp")); }
QPixmap* docwhite() { return load(QStringLiteral("docwhite.bmp")); }

}   // namespace Pictures
