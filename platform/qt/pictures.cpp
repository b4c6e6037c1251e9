// The run time's pictures as Qt shows them: icons for windows, pointers
// and the notification area, made from the pixels the run time holds.
#include "qtbackend.h"

#include <QImage>
#include <QPixmap>

#include <map>

namespace platform::qt {

namespace {

QIcon iconOf(const std::vector<ConstPixelView>& images)
{
    QIcon icon;
    for (const ConstPixelView& image : images)
        icon.addPixmap(QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.bits), image.width, image.height,
                                                 int(image.stride * 4), QImage::Format_ARGB32_Premultiplied)));
    return icon;
}

QIcon cached(std::map<Handle, QIcon>& icons, Handle picture, std::vector<ConstPixelView> (*images)(Handle))
{
    auto it = icons.find(picture);
    if (it == icons.end())
        it = icons.emplace(picture, iconOf(images(picture))).first;
    return it->second;
}

} // namespace

QIcon iconFor(Handle picture)
{
    static std::map<Handle, QIcon> icons;
    return cached(icons, picture, PictureImages);
}

QIcon trayIconFor(Handle picture)
{
    static std::map<Handle, QIcon> icons;
    return cached(icons, picture, IconImages);
}

} // namespace platform::qt
