// Draws the program's pictures into a folder (the repository keeps them in resources/pictures).
//   wqp_draw_pictures <folder>

#include "Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Counted after the application object is built, because QGuiApplication removes the options
    // it recognises, such as -platform, from argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    for (const auto& [file, image] : Artwork::filesToWrite()) {
        const QString path = out.filePath(file);
        const char* format = file.endsWith(QLatin1String(".png")) ? "PNG" : "BMP";
        // The first failure ends the run with code 1, and files already saved stay in the folder.
        // Code 2 is kept for a wrong number of arguments.
        if (!image.save(path, format)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s %dx%d\n", qPrintable(file), image.width(), image.height());
    }
    return 0;
}
