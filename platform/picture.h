// Picture objects and fonts, as forms and controls hold them.
#pragma once

#include "types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class PictureType : Integer { None = 0, Bitmap = 1, Icon = 3 };

// A picture loaded from the program's embedded assets. For an icon, Handle
// is an HICON; for a bitmap, a handle in the platform's picture table.
struct Picture {
    PictureType Type = PictureType::None;
    std::uint32_t Handle = 0;
    int Width = 0;    // pixels
    int Height = 0;

    bool operator==(const Picture&) const = default;
    explicit operator bool() const { return Type != PictureType::None; }
};

// Loads an embedded asset by its file name ("bell.ico", "dial.gif"). An
// unknown name gives an empty picture. Loading the same name twice gives the
// same handle.
Picture LoadResPicture(std::string_view name);

struct Font {
    std::string Name;
    Single Size = 8.25f;        // points
    Integer Weight = 400;
    bool Bold = false;
    bool Italic = false;

    bool operator==(const Font&) const = default;
};

} // namespace platform
