// The faces the program draws its labels in. The faces the forms name are
// not free; each stands for one built into the program, of the same
// character.
#pragma once

#include "picture.h"

#include <string_view>

namespace platform {

struct BuiltInFace {
    std::string_view file; // among the assets
    const char* family; // as the face names itself
    const char* style;
    int weight; // 100 to 900
    int stretch; // percent of the normal width asked for
    // The face is bold only in its bitmaps: its outlines are those of the
    // regular face. Where it has no bitmaps for the size, its outlines are
    // made heavier.
    bool boldInBitmaps = false;
};
BuiltInFace BuiltInFaceFor(const Font& font);

// A font's size in pixels, at 96 pixels to the inch.
int PixelSizeOf(const Font& font);

} // namespace platform
