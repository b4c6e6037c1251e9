#include "screens.h"

#include <cstdio>

namespace platform {

namespace {

// The least move along one axis that puts [low, high) within [from, to),
// or aligns the starts where it is too long to fit.
int along(int low, int high, int from, int to)
{
    if (high - low > to - from || low < from)
        return from - low;
    if (high > to)
        return to - high;
    return 0;
}

long long lengthSquared(Point p)
{
    return static_cast<long long>(p.x) * p.x + static_cast<long long>(p.y) * p.y;
}

} // namespace

std::optional<Point> MoveOntoScreen(const Rect& shown, const std::vector<Rect>& screens)
{
    // All of it visible, even across two screens side by side: it stays.
    Region visible;
    for (const Rect& screen : screens)
        visible += screen;
    if (Region(shown).subtracted(visible).empty())
        return std::nullopt;

    std::optional<Point> least;
    for (const Rect& screen : screens) {
        if (screen.empty())
            continue;
        const Point by{along(shown.left, shown.right, screen.left, screen.right),
                       along(shown.top, shown.bottom, screen.top, screen.bottom)};
        if (!least || lengthSquared(by) < lengthSquared(*least))
            least = by;
    }
    if (!least || *least == Point{})
        return std::nullopt;
    return least;
}

} // namespace platform

namespace platform {

bool SupportedDensity(double devicePixelsPerPixel)
{
    // Written so that NaN is not supported either.
    return devicePixelsPerPixel >= LeastDensity && devicePixelsPerPixel <= GreatestDensity;
}

std::string UnsupportedDensity(double devicePixelsPerPixel)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "the screen's density, %g device pixels to a pixel, is outside the %g to %g the clock supports",
                  devicePixelsPerPixel, LeastDensity, GreatestDensity);
    return text;
}

} // namespace platform
