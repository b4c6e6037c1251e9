#include "pictures.h"

#include "dial.h"
#include "raster.h"

#include <QImage>

#include <stdexcept>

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
}

} // namespace assetgen
