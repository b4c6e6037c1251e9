// Lines and shapes drawn once and kept as how much of each pixel they
// cover, then blended in their colour wherever they are painted again.
//
// Antialiased drawing is most of what a tick costs: the stroker, the path
// and the rasteriser run for a handful of pixels. The hands of a clock come
// back to the same sixty places, and the hub and the hands behind the
// second hand stay put for a minute, so their coverage is kept and a
// repaint only blends. Every repaint at one device pixel per pixel blends
// from coverage, whole or in part, so a part repainted shows what a
// drawing of the whole shows.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace platform::qt {

struct Coverage {
    QRect box;                          // where it lies; empty when it covers nothing
    // Row by row from box.top(), the columns from the first to the last
    // the figure covers, and how much it covers each: a hand is a few
    // pixels wide on every row of its box.
    struct Span {
        int left, width;
        std::size_t at;                 // where its values start in alpha
    };
    std::vector<Span> rows;
    std::vector<std::uint8_t> alpha;
};

// What was drawn: the kind of figure, its geometry and its pen.
struct Figure {
    enum Kind : int { Line, EllipseFill, EllipseOutline, RectFill, RectOutline } kind;
    double a, b, c, d;                  // the end points, or the rectangle's corners
    int penWidth;
    int cap;                            // Qt::PenCapStyle
    auto operator<=>(const Figure&) const = default;
};

class CoverageCache {
public:
    // The figure's coverage, drawn within box (in pixels, holding all of
    // it) the first time it is asked for.
    const Coverage& of(const Figure& figure, const QRect& box);
    std::size_t size() const { return entries_.size(); }

    // Enough for the sixty places of a second hand and the hands and hub
    // of the minutes around them; the least recently used go first.
    static constexpr std::size_t Capacity = 160;

private:
    struct Entry {
        Coverage coverage;
        std::uint64_t lastUse = 0;
    };
    std::map<Figure, Entry> entries_;
    QImage scratch_;
    std::uint64_t uses_ = 0;
};

// Blends colour (0xRRGGBB) into an image of 32-bit opaque pixels by the
// coverage, inside clip; offset is where the window's (0, 0) lies in it.
void Blend(QImage& target, QPoint offset, const Coverage& coverage, QRgb colour, const QRect& clip);

// Whether Blend can paint into the image: 32-bit pixels, one per pixel.
bool Blendable(const QImage& image);

} // namespace platform::qt
