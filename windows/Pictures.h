#pragma once
// The program's pictures, loaded from the Resources folder that lies beside the program's
// "bin" folder (<exe dir>/../Resources).
//
// Each getter loads its file on the first request and hands out the same picture for the rest
// of the run; every user holds the same object, so a change one user makes (making a picture
// transparent) holds for all. A file that does not load gives no picture (nullptr), nothing is
// cached, and the next request tries the file again. Users draw nothing in place of a missing
// picture.
//
// Masks follow one convention: a grey picture of the same size in which black shows the
// picture's pixel, white shows what lies behind it and greys blend the two. withMask() applies
// one; icon48() comes with its mask already applied.

#include <QPixmap>
#include <QString>

namespace Pictures {

// The folder the pictures are read from.
QString resourcesFolder();
// Tests only: read the pictures from another folder (an empty text restores the program's
// own) and forget every picture loaded so far.
void setResourcesFolderForTests(const QString& folder);

// The picture with the mask applied as its transparency; a null mask leaves it as it is, a
// null picture gives a null picture.
QPixmap withMask(const QPixmap* picture, const QPixmap* mask);
// Makes the pure white pixels of the shared picture transparent (nothing when null).
void makeWhiteTransparent(QPixmap* picture);

QPixmap* icon48();           // "icon-48.png", with icon48mask applied
QPixmap* icon48mask();       // "icon-48-mask.png"
QPixmap* navprint();         // "navprint.bmp"
QPixmap* navprintmask();     // "navprintmask.bmp"
QPixmap* navtslarge();       // "navtslarge.bmp"
QPixmap* navtssmall();       // "navtssmall.bmp"
QPixmap* navlstdown();       // "navlstdown.bmp"
QPixmap* navlstup();         // "navlstup.bmp"
QPixmap* navlstcoll();       // "navlstcoll.bmp"
QPixmap* navlstexp();        // "navlstexp.bmp"
QPixmap* navhistorycr();     // "navhistorycr.bmp"
QPixmap* navhistory();       // "navhistory.bmp"
QPixmap* navnextcr();        // "navnextcr.bmp"
QPixmap* navbackcr();        // "navbackcr.bmp"
QPixmap* navnext();          // "navnext.bmp"
QPixmap* navback();          // "navback.bmp"
QPixmap* navbackmask();      // "navbackmask.bmp"
QPixmap* navnextmask();      // "navnextmask.bmp"
QPixmap* navhistorymask();   // "navhistorymask.bmp"
QPixmap* navfind();          // "navfind.bmp"
QPixmap* navindex();         // "navindex.bmp"
QPixmap* navindexmask();     // "navindexmask.bmp"
QPixmap* navsearch();        // "navsearch.bmp"
QPixmap* navsearchmask();    // "navsearchmask.bmp"
QPixmap* navhomemask();      // "navhomemask.bmp"
QPixmap* contentsmask();     // "contentsmask.bmp"
QPixmap* navhome();          // "navhome.bmp"
QPixmap* bookblue();         // "bookblue.bmp"
QPixmap* bookblueopen();     // "bookblueopen.bmp"
QPixmap* grabber();          // "grabber.bmp"
QPixmap* docwhite();         // "docwhite.bmp"

}   // namespace Pictures
