// Decodes a picture when the program is built, for the program to hold as
// pixels: it then needs no image format plugin found and loaded as it
// starts, and paints from the pixels where they lie in the program.
//
//   predecode PICTURE OUT
//
// OUT holds "MVPX", the number of images, then for each its width and
// height and its pixels, 32-bit premultiplied ARGB, top row first; all
// numbers 32-bit, in this machine's byte order.
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdio>

namespace {

void put(QFile& out, std::uint32_t value)
{
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: predecode PICTURE OUT\n");
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    QList<QImage> images;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read()) {
        images.append(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        if (!reader.jumpToNextImage())
            break;
    }
    if (images.isEmpty()) {
        std::fprintf(stderr, "predecode: %s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "predecode: cannot write %s\n", argv[2]);
        return 1;
    }
    out.write("MVPX", 4);
    put(out, static_cast<std::uint32_t>(images.size()));
    for (const QImage& image : images) {
        put(out, static_cast<std::uint32_t>(image.width()));
        put(out, static_cast<std::uint32_t>(image.height()));
        for (int y = 0; y < image.height(); ++y)
            out.write(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
    }
    return out.error() == QFile::NoError ? 0 : 1;
}
