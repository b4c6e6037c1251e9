#include "pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

// The part of the window's rectangle r that both images hold.
Rect heldByBoth(const Rect& r, const ConstPixelView& a, Point aOrigin, const ConstPixelView& b, Point bOrigin)
{
    return r.intersected(a.rect().translated(aOrigin.x, aOrigin.y))
        .intersected(b.rect().translated(bOrigin.x, bOrigin.y));
}

} // namespace

void CopyPixels(ConstPixelView from, Point fromOrigin, PixelView to, Point toOrigin, const Region& area)
{
    area.forEachRect([&](const Rect& r) {
        const Rect part = heldByBoth(r, from, fromOrigin, to, toOrigin);
        for (int y = part.top; y < part.bottom; ++y)
            std::memcpy(to.row(y - toOrigin.y) + (part.left - toOrigin.x),
                        from.row(y - fromOrigin.y) + (part.left - fromOrigin.x),
                        static_cast<std::size_t>(part.width()) * sizeof(Pixel));
    });
}

bool SamePixels(ConstPixelView a, Point aOrigin, ConstPixelView b, Point bOrigin, const Region& area)
{
    for (const Rect& r : area.rects()) {
        if (heldByBoth(r, a, aOrigin, b, bOrigin) != r)
            return false;
        for (int y = r.top; y < r.bottom; ++y)
            if (std::memcmp(a.row(y - aOrigin.y) + (r.left - aOrigin.x), b.row(y - bOrigin.y) + (r.left - bOrigin.x),
                            static_cast<std::size_t>(r.width()) * sizeof(Pixel)) != 0)
                return false;
    }
    return true;
}

Pixel Over(Pixel top, Pixel under)
{
    const std::uint32_t a = top >> 24;
    if (a == 255)
        return top;
    if (a == 0)
        return under;
    // top + under * (255 - a) / 255, two channels eight bits apart at a time.
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (under & 0xFF00FFu) * na + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    std::uint32_t ag = ((under >> 8) & 0xFF00FFu) * na + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    return top + (ag | rb);
}

void DrawImage(PixelView target, ConstPixelView image, double x, double y, double scale, const Region& clip)
{
    // The image starts on a whole target pixel, and each target pixel takes
    // the image pixel under its centre, stepping through the image in
    // 16.16 fixed point as Qt's raster engine does, so a picture scaled here
    // lands on the pixels a region scaled by Qt does.
    const int left = static_cast<int>(std::lround(x)), top = static_cast<int>(std::lround(y));
    const std::int64_t step = static_cast<std::int64_t>(65536 / scale);
    const auto source = [step](int offset) { return static_cast<int>((offset * step + step / 2) >> 16); };
    const Rect covers =
        RectF{double(left), double(top), left + image.width * scale, top + image.height * scale}.aligned();
    for (const Rect& r : clip.intersected(covers.intersected(target.rect())).rects()) {
        for (int ty = r.top; ty < r.bottom; ++ty) {
            const int iy = source(ty - top);
            if (iy < 0 || iy >= image.height)
                continue;
            const Pixel* from = image.row(iy);
            Pixel* to = target.row(ty);
            for (int tx = r.left; tx < r.right; ++tx) {
                const int ix = source(tx - left);
                if (ix >= 0 && ix < image.width)
                    to[tx] = Over(from[ix], to[tx]);
            }
        }
    }
}

void FillRect(PixelView target, const Rect& r, Pixel p)
{
    const Rect part = r.intersected(target.rect());
    for (int y = part.top; y < part.bottom; ++y)
        std::fill(target.row(y) + part.left, target.row(y) + part.right, p);
}

} // namespace platform
