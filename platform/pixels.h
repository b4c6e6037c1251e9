// Images of 32-bit pixels, 0xAARRGGBB in one word, premultiplied by their
// alpha: the layout both Qt's and Windows' 32-bit images have in memory, so
// a backend can hand the run time its window's own pixels to draw into.
#pragma once

#include "region.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

using Pixel = std::uint32_t;

constexpr Pixel Opaque(std::uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

// Pixels somebody else owns: rows of width pixels, stride pixels apart.
struct PixelView {
    Pixel* bits = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    Pixel* row(int y) const { return bits + y * stride; }
    Pixel& at(int x, int y) const { return row(y)[x]; }
    Rect rect() const { return {0, 0, width, height}; }
    explicit operator bool() const { return bits != nullptr; }
};

struct ConstPixelView {
    const Pixel* bits = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    ConstPixelView() = default;
    ConstPixelView(const Pixel* b, int w, int h, std::ptrdiff_t s) : bits(b), width(w), height(h), stride(s) {}
    ConstPixelView(const PixelView& v) : bits(v.bits), width(v.width), height(v.height), stride(v.stride) {} // NOLINT

    const Pixel* row(int y) const { return bits + y * stride; }
    Pixel at(int x, int y) const { return row(y)[x]; }
    Rect rect() const { return {0, 0, width, height}; }
    explicit operator bool() const { return bits != nullptr; }
};

// Pixels of its own.
class Pixmap {
public:
    Pixmap() = default;
    Pixmap(int width, int height, Pixel fill = 0)
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill)
    {
    }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return pixels_.empty(); }
    PixelView view() { return {pixels_.data(), width_, height_, width_}; }
    ConstPixelView view() const { return {pixels_.data(), width_, height_, width_}; }
    Pixel at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    void fill(Pixel p) { pixels_.assign(pixels_.size(), p); }

private:
    int width_ = 0, height_ = 0;
    std::vector<Pixel> pixels_;
};

// The pixels of area from one image to another; each holds the window's
// pixel p at p - its origin.
void CopyPixels(ConstPixelView from, Point fromOrigin, PixelView to, Point toOrigin, const Region& area);
// Whether both hold the same pixels over all of area.
bool SamePixels(ConstPixelView a, Point aOrigin, ConstPixelView b, Point bOrigin, const Region& area);

// A premultiplied pixel over an opaque one.
Pixel Over(Pixel top, Pixel under);

// The image drawn over the target with its top left at (x, y) in the
// target's pixels, enlarged or shrunk by scale, each target pixel taking the
// image pixel under its centre; only inside clip.
void DrawImage(PixelView target, ConstPixelView image, double x, double y, double scale, const Region& clip);

void FillRect(PixelView target, const Rect& r, Pixel p);

} // namespace platform
