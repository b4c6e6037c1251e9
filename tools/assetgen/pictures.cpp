#include "pictures.h"

#include "about.h"
#include "dial.h"
#include "icons.h"
#include "raster.h"

#include <QImage>

#include <stdexcept>
#include <string>

namespace assetgen {

namespace {

void savePng(const QImage& image, const std::filesystem::path& path)
{
    if (!image.convertToFormat(QImage::Format_ARGB32).save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

void writeAll(const std::filesystem::path& dir)
{
    writeFile((dir / "dial.gif").string(), encodeGif(dialIndexed(), kDialTransparent));
    savePng(renderDial(2), dir / "dial@2x.png");
    savePng(renderDial(3), dir / "dial@3x.png");
    writeFile((dir / "bell.ico").string(), bellIco());
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        savePng(renderBell(size), dir / ("bell-" + std::to_string(size) + ".png"));
    writeFile((dir / "stopwatch.ico").string(), stopwatchIco());
    writeFile((dir / "about-clock.gif").string(), encodeGif(aboutClock(), kAboutClockTransparent));
    writeFile((dir / "dedication.bmp").string(), encodeBmp8(dedication()));
    writeFile((dir / "about.ico").string(), aboutIco());
}

} // namespace assetgen
