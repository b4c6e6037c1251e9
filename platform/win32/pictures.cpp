// The run time's pictures as the system shows them: icons and pointers
// made from the pixels the run time holds.
#include "win32.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace platform::win32 {

namespace {

// The image of the picture nearest the size asked for: the smallest as
// large, else the largest.
ConstPixelView imageFor(Handle picture, int size)
{
    ConstPixelView best;
    for (const ConstPixelView& image : PictureImages(picture)) {
        const bool large = image.width >= size, bestLarge = best.width >= size;
        if (!best || (large && (!bestLarge || image.width < best.width)) ||
            (!large && !bestLarge && image.width > best.width))
            best = image;
    }
    return best;
}

HICON makeIcon(const ConstPixelView& image, bool icon, int hotX, int hotY)
{
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = image.width;
    header.bV5Height = -image.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour)
        return nullptr;
    // Icons take their colours as they are, not multiplied by their alpha.
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t p = image.at(x, y), a = p >> 24;
            auto straight = [&](int shift) { return a ? ((p >> shift & 0xFF) * 255 + a / 2) / a << shift : 0; };
            out[y * image.width + x] = a << 24 | straight(16) | straight(8) | straight(0);
        }
    HBITMAP mask = CreateBitmap(image.width, image.height, 1, 1, nullptr);
    ICONINFO info{icon ? TRUE : FALSE, DWORD(hotX), DWORD(hotY), mask, colour};
    HICON made = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(mask);
    return made;
}

} // namespace

HICON iconFor(Handle picture, int size)
{
    static std::map<std::pair<Handle, int>, HICON> icons;
    auto [it, fresh] = icons.emplace(std::make_pair(picture, size), nullptr);
    if (fresh) {
        const ConstPixelView image = imageFor(picture, size);
        if (image)
            it->second = makeIcon(image, true, 0, 0);
    }
    return it->second;
}

HCURSOR cursorFor(Handle picture)
{
    // The icon as drawn, at 32 pixels, pointing from its middle.
    static std::map<Handle, HCURSOR> pointers;
    auto [it, fresh] = pointers.emplace(picture, nullptr);
    if (fresh) {
        const ConstPixelView image = imageFor(picture, 32);
        if (image)
            it->second = HCURSOR(makeIcon(image, false, image.width / 2, image.height / 2));
    }
    return it->second;
}

} // namespace platform::win32
