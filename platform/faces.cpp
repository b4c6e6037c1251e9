#include "faces.h"

#include <algorithm>
#include <cmath>

namespace platform {

BuiltInFace BuiltInFaceFor(const Font& font)
{
    const int weight = std::clamp(font.Bold ? 700 : int(font.Weight), 100, 900);
    if (font.Name == "Haettenschweiler") // heavy and narrower still: the condensed look, in its designed width
        return {"DejaVuSansCondensed-Bold.ttf", "DejaVu Sans Condensed", "Bold", 700, 54};
    if (font.Name == "Comic Sans MS")
        return {"ComicNeue-Regular.otf", "Comic Neue", "Regular", weight, 100};
    // Wine's Tahoma Bold draws its weight from bitmaps made for 9 to 16
    // pixels, as Windows draws them at those sizes; its outlines are the
    // regular Tahoma's, glyph for glyph, on wider advances.
    if (weight >= 600)
        return {"tahomabd.ttf", "Tahoma", "Bold", weight, 100, true};
    return {"tahoma.ttf", "Tahoma", "Regular", weight, 100};
}

int PixelSizeOf(const Font& font)
{
    return static_cast<int>(std::lround(font.Size * 96.0 / 72.0));
}

} // namespace platform
