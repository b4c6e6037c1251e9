// Picture objects and fonts, as forms and controls hold them.
#pragma once

#include "pixels.h"
#include "types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PictureType : Integer { None = 0, Bitmap = 1, Icon = 3 };

// A picture loaded from the program's embedded assets. For an icon, Handle
// is an HICON; for a bitmap, a handle in the platform's picture table.
struct Picture {
    PictureType Type = PictureType::None;
    std::uint32_t Handle = 0;
    int Width = 0; // pixels
    int Height = 0;

    bool operator==(const Picture&) const = default;
    explicit operator bool() const { return Type != PictureType::None; }
};

// Loads an embedded asset by its file name ("bell.ico", "dial.gif"). An
// unknown name gives an empty picture. Loading the same name twice gives the
// same handle.
Picture LoadResPicture(std::string_view name);

// A picture's images as the run time holds them, premultiplied, in the order
// of its file; none for a handle that is no picture.
std::vector<ConstPixelView> PictureImages(Handle picture);
// An icon's images with the drawings of it at other sizes built in beside
// it ("bell-22.png" beside "bell.ico"), smallest first; at a size the icon
// has an image of, its own.
std::vector<ConstPixelView> IconImages(Handle picture);

// For the run time: a picture of images somebody else keeps for as long as
// the run time runs, as the program keeps its embedded assets, under a name
// forms can give in their design; what loading an asset ends in.
Picture KeepPicture(std::string_view name, std::vector<ConstPixelView> images, PictureType type);
// The pictures kept, by handle: the table KeepPicture fills, which the tests
// count.
struct KeptPicture {
    std::string name;
    std::vector<ConstPixelView> images;
};
template <typename T>
class HandleTable;
HandleTable<KeptPicture>& KeptPictures();

// What to draw a picture with at scale device pixels a pixel: its variant
// made for that density where it has one (name@2x.png, name@3x.png beside
// name), and how many of its pixels make one pixel.
struct ScaledPicture {
    ConstPixelView pixels;
    int ratio = 1;
};
ScaledPicture PictureForScale(const Picture& picture, double scale);

struct Font {
    std::string Name;
    Single Size = 8.25f; // points
    Integer Weight = 400;
    bool Bold = false;
    bool Italic = false;

    bool operator==(const Font&) const = default;
};

} // namespace platform
