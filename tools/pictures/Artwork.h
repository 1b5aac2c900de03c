#pragma once
// The program's pictures, drawn in code so that they can be changed and drawn again.
//
// Each entry draws one picture on a transparent canvas of its final pixel size and says how
// the picture is stored, so that the program's loaders see the conventions they expect:
// - Masked: the picture file holds the colours (un-premultiplied, white where nothing is
//   drawn); its mask file holds the coverage as grey: black shows the picture, white shows
//   what lies behind, greys blend.
// - WhiteKeyed: drawn over white; the program makes its pure white pixels transparent, so
//   the drawing itself never uses pure white.
// - OnFace: drawn over the face colour of the button it sits on (no mask is applied).

#include <QImage>
#include <QList>
#include <QString>

namespace Artwork {

enum class Storage { Masked, WhiteKeyed, OnFace };

struct Picture {
    QString file;       // the picture file ("navback.bmp")
    QString maskFile;   // Masked only: the mask file ("navbackmask.bmp"); may be shared
    Storage storage;
    QImage image;   // ARGB32 premultiplied, transparent background
};

// The face colour that the list tool buttons are filled with (light bevel colour less 20).
QRgb faceColour();

// Every picture of the program.
QList<Picture> allPictures();

// The files to write: file name -> image, ready to save (RGB for colours, grey for masks).
QList<QPair<QString, QImage>> filesToWrite();

}   // namespace Artwork
