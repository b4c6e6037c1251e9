// Pictures, icons and fonts from the assets built into the program.
#include "../assets.h"
#include "../testing.h"
#include "../backend.h"
#include "../handles.h"
#include "facetext.h"
#include "qtbackend.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>

#include <cstring>
#include <map>
#include <set>

namespace platform::qt {

namespace {

struct LoadedPicture {
    QIcon icon;        // for icons
    QImage image;      // for bitmaps: the picture at its own size
};

HandleTable<LoadedPicture>& pictures()
{
    static HandleTable<LoadedPicture> table(0x00020010);
    return table;
}

std::map<std::string, Picture>& byName()
{
    static std::map<std::string, Picture> cache;
    return cache;
}

QByteArray assetBytes(std::string_view name)
{
    const auto bytes = FindAsset(name);
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

QList<QImage> readAll(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QList<QImage> images;
    for (QImage img = reader.read(); !img.isNull(); img = reader.read()) {
        images.append(img);
        if (!reader.jumpToNextImage())
            break;
    }
    return images;
}

// A picture's images as the program holds them, decoded when it was built
// (see tools/predecode): in the form painting blends from, where they lie.
QList<QImage> heldPixels(const std::string& name)
{
    const auto bytes = FindAsset(name + ".pixels");
    auto word = [&bytes](std::size_t at) {
        std::uint32_t value;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "MVPX", 4) != 0)
        return {};
    QList<QImage> images;
    std::size_t at = 8;
    for (std::uint32_t i = 0, count = word(4); i < count; ++i) {
        if (at + 8 > bytes.size())
            return {};
        const std::uint32_t width = word(at), height = word(at + 4);
        at += 8;
        const std::size_t size = std::size_t(width) * height * 4;
        if (width == 0 || height == 0 || width > 4096 || height > 4096 || at + size > bytes.size())
            return {};
        images.append(QImage(bytes.data() + at, int(width), int(height), int(width) * 4,
                             QImage::Format_ARGB32_Premultiplied));
        at += size;
    }
    return images;
}

// Else the picture's file is decoded now.
QList<QImage> imagesOf(const std::string& name)
{
    QList<QImage> images = heldPixels(name);
    if (images.isEmpty()) {
        images = readAll(assetBytes(name));
        for (QImage& image : images)
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return images;
}

// The ratio variants of a bitmap are stored beside it as name@2x.png.
std::string variantName(const std::string& name, int ratio)
{
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + "@" + std::to_string(ratio) + "x.png";
}

std::map<std::pair<std::uint32_t, int>, QImage>& variants()
{
    static std::map<std::pair<std::uint32_t, int>, QImage> cache;
    return cache;
}

std::map<std::uint32_t, std::string>& namesOf()
{
    static std::map<std::uint32_t, std::string> names;
    return names;
}

} // namespace

QIcon iconFor(HICON icon)
{
    LoadedPicture* p = pictures().find(icon);
    return p ? p->icon : QIcon();
}

QImage imageFor(const Picture& picture)
{
    LoadedPicture* p = pictures().find(picture.Handle);
    if (!p)
        return {};
    if (picture.Type == PictureType::Icon)
        return p->icon.pixmap(picture.Width, picture.Height).toImage();
    return p->image;
}

QImage imageForRatio(const Picture& picture, qreal ratio)
{
    const int whole = ratio > 2.0 ? 3 : ratio > 1.0 ? 2 : 1;
    if (whole == 1 || picture.Type != PictureType::Bitmap)
        return imageFor(picture);
    auto key = std::make_pair(picture.Handle, whole);
    auto it = variants().find(key);
    if (it == variants().end()) {
        QImage img = QImage::fromData(assetBytes(variantName(namesOf()[picture.Handle], whole)));
        if (!img.isNull()) {
            img.convertTo(QImage::Format_ARGB32_Premultiplied);
            img.setDevicePixelRatio(whole);
        }
        it = variants().emplace(key, img).first;
    }
    return it->second.isNull() ? imageFor(picture) : it->second;
}

namespace {

// A built-in face is handed to Qt when Qt first draws or measures text in
// it: the faces of the About dialog cost nothing until it opens. Where the
// system has the same face installed, Qt draws with the system's copy
// anyway, so ours is left unread.
void useBuiltInFace(std::string_view file, const QString& family, const QString& style)
{
    static std::set<std::string_view, std::less<>> added;
    if (!added.insert(file).second)
        return;
    if (QFontDatabase::hasFamily(family) && QFontDatabase::styles(family).contains(style))
        return;
    QFontDatabase::addApplicationFontFromData(assetBytes(file));
}

} // namespace

QFont fontFor(const Font& font)
{
    // The faces the forms ask for are not free; each maps to a built-in
    // face of the same character.
    const BuiltInFace face = builtInFaceFor(font);
    if (std::string_view(face.family) == "Tahoma")
        useBuiltInFace("tahoma.ttf", "Tahoma", "Regular");   // the family's own, for a bold one too
    useBuiltInFace(face.file, face.family, face.style);
    QFont f;
    f.setFamily(face.family);
    f.setPixelSize(pixelSizeOf(font));
    f.setWeight(static_cast<QFont::Weight>(face.weight));
    f.setItalic(font.Italic);
    f.setStretch(face.stretch);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace platform::qt

namespace platform::backend {

std::size_t livePictures()
{
    return qt::pictures().size();
}

Picture loadPicture(const std::string& name)
{
    using namespace platform::qt;
    if (auto it = byName().find(name); it != byName().end())
        return it->second;

    Picture picture;
    const QList<QImage> images = imagesOf(name);
    if (images.isEmpty())
        return picture;
    LoadedPicture loaded;
    if (name.ends_with(".ico")) {
        for (const QImage& img : images)
            loaded.icon.addPixmap(QPixmap::fromImage(img));
        picture.Type = PictureType::Icon;
    } else {
        loaded.image = images.front();
        picture.Type = PictureType::Bitmap;
    }
    picture.Width = images.front().width();
    picture.Height = images.front().height();
    picture.Handle = pictures().add(std::move(loaded));
    namesOf()[picture.Handle] = name;
    byName()[name] = picture;
    return picture;
}

} // namespace platform::backend

namespace platform::testing {

int HeldPixelsDifferFromFile(const std::string& name)
{
    using namespace platform::qt;
    const QList<QImage> held = heldPixels(name);
    QList<QImage> decoded = readAll(assetBytes(name));
    if (held.isEmpty() || held.size() != decoded.size())
        return -1;
    int differ = 0;
    for (qsizetype i = 0; i < held.size(); ++i) {
        const QImage now = decoded[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (now.size() != held[i].size())
            return -1;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                differ += now.pixel(x, y) != held[i].pixel(x, y);
    }
    return differ;
}

void AddPicture(const std::string& name, const Pixels& pixels)
{
    using namespace platform::qt;
    QImage img(pixels.width, pixels.height, QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            img.setPixel(x, y, pixels.at(x, y));
    Picture picture{PictureType::Bitmap, 0, pixels.width, pixels.height};
    picture.Handle = pictures().add(LoadedPicture{QIcon(), img});
    namesOf()[picture.Handle] = name;
    byName()[name] = picture;
}

} // namespace platform::testing
