// assetgen OUTDIR: writes every picture and icon of the clock into OUTDIR.
// The output depends only on this program (and the fonts it loads), so the
// committed assets can be checked by regenerating them.
#include "dial.h"
#include "encoders.h"
#include "pictures.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: assetgen OUTDIR\n");
        return 2;
    }
    // Text is drawn off screen; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    try {
        const std::filesystem::path dir(argv[1]);
        std::filesystem::create_directories(dir);
        assetgen::writeAll(dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
