// Lines and shapes as how much of each pixel they cover, and that coverage
// blended in a colour wherever they are painted.
//
// Coverage is the exact share of each pixel's square inside the figure's
// outline, as an 8-bit value: the figure is cut into straight edges and each
// edge adds the area it bounds, row by row. The hands of a clock come back
// to the same sixty places, and the hub and the hands behind the second
// hand stay put for a minute, so coverage is kept and a repaint only blends.
#pragma once

#include "pixels.h"
#include "region.h"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace platform {

struct Coverage {
    Rect box; // where it lies; empty when it covers nothing
    // Row by row from box.top, the columns from the first to the last the
    // figure covers, and how much it covers each: a hand is a few pixels
    // wide on every row of its box.
    struct Span {
        int left, width;
        std::size_t at; // where its values start in alpha
    };
    std::vector<Span> rows;
    std::vector<std::uint8_t> alpha;

    // One value per pixel of box, row by row; where the columns each row
    // may hold other than nought are known (from the first to before the
    // last, counted from box.left), only those are looked at.
    static Coverage FromGrid(const Rect& box, std::vector<std::uint8_t> grid,
                             const std::vector<std::pair<int, int>>* columns = nullptr);
    std::uint8_t at(int x, int y) const; // 0 outside
};

// What is drawn, in device pixels: the kind of figure, its geometry and its
// pen. A line runs from (a, b) to (c, d); the other figures fill or outline
// the box from (a, b) to (c, d).
struct Figure {
    enum Kind : int { Line, EllipseFill, EllipseOutline, RectFill, RectOutline } kind;
    double a, b, c, d;
    double penWidth;
    enum Cap : int { Flat, Square, Round } cap = Round;
    auto operator<=>(const Figure&) const = default;
};

Coverage Rasterise(const Figure& figure);

class CoverageCache {
public:
    const Coverage& of(const Figure& figure);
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
    std::uint64_t uses_ = 0;
    // The figures asked for last, side by side: a tick asks for the same
    // few again, and a look here reads less memory than one down the map.
    static constexpr std::size_t Recent = 8;
    std::array<std::pair<Figure, Entry*>, Recent> recent_{};
};

// Blends colour (0xRRGGBB) into opaque pixels by the coverage, inside clip;
// the coverage's pixel (x, y) is the target's (x - origin.x, y - origin.y).
void Blend(PixelView target, Point origin, const Coverage& coverage, std::uint32_t colour, const Rect& clip);
// The same inside a region, and there only within the rectangle.
void Blend(PixelView target, Point origin, const Coverage& coverage, std::uint32_t colour, const Region& clip,
           const Rect& within);

} // namespace platform
