// The run time's pictures as Qt shows them: icons for windows, pointers
// and the notification area, made from the pixels the run time holds.
#include "qtbackend.h"

#include <QImage>
#include <QPixmap>

#include <map>

namespace platform::qt {

QIcon iconFor(Handle picture)
{
    static std::map<Handle, QIcon> icons;
    auto it = icons.find(picture);
    if (it == icons.end()) {
        QIcon icon;
        for (const ConstPixelView& image : PictureImages(picture))
            icon.addPixmap(
                QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image.bits), image.width, image.height,
                                          int(image.stride * 4), QImage::Format_ARGB32_Premultiplied)));
        it = icons.emplace(picture, icon).first;
    }
    return it->second;
}

} // namespace platform::qt
