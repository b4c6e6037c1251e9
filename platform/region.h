// Rectangles and regions of whole pixels. A region is kept as the system
// keeps one: bands of rows, each with the same spans across, from top to
// bottom, so two regions that cover the same pixels are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

struct Point {
    int x = 0, y = 0;
    Point operator-() const { return {-x, -y}; }
    bool operator==(const Point&) const = default;
};

// Right and bottom edges exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    Rect intersected(const Rect& r) const;
    Rect united(const Rect& r) const; // the smallest rectangle holding both
    Rect translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Point topLeft() const { return {left, top}; }
    bool operator==(const Rect&) const = default;
};

// A rectangle with fractional edges, in pixels.
struct RectF {
    double left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    RectF united(const RectF& r) const;
    RectF scaled(double k) const { return {left * k, top * k, right * k, bottom * k}; }
    Rect aligned() const; // the whole pixels it touches
    bool operator==(const RectF&) const = default;
};

class Region {
public:
    Region() = default;
    Region(const Rect& r); // NOLINT: a rectangle is a region

    enum class Op { And, Or, Xor, Diff };
    static Region combined(const Region& a, const Region& b, Op op);

    Region united(const Region& r) const { return combined(*this, r, Op::Or); }
    Region intersected(const Region& r) const { return combined(*this, r, Op::And); }
    Region subtracted(const Region& r) const { return combined(*this, r, Op::Diff); }
    Region xored(const Region& r) const { return combined(*this, r, Op::Xor); }
    Region& operator+=(const Region& r); // united, in place
    Region translated(int dx, int dy) const;
    // Every rectangle scaled by k and widened to whole pixels: the device
    // pixels that show a region of a window drawn at k device pixels a pixel.
    Region scaledOut(double k) const;
    // Every edge scaled by k and rounded to the nearest pixel (halves up),
    // as a transform scales a region: rows and spans that touch still touch
    // at any k, so an outline keeps no gaps. What a window system is given
    // as a window's outline on a dense screen.
    Region scaled(double k) const;

    bool empty() const { return bands_.empty(); }
    bool intersects(const Rect& r) const;
    bool contains(int x, int y) const;
    Rect bounds() const;
    // The region as rectangles, band by band, left to right.
    std::vector<Rect> rects() const;
    std::size_t rectCount() const { return edges_.size() / 2; }

    // The same rectangles, one call each, with nothing made on the way.
    template <typename F>
    void forEachRect(F&& f) const
    {
        for (const Band& band : bands_)
            for (std::uint32_t i = band.first; i < band.first + band.count; i += 2)
                f(Rect{edges_[i], band.top, edges_[i + 1], band.bottom});
    }
    // The bands that reach into the rows from top to bottom, one call each:
    // f(bandTop, bandBottom, edges, count), the edges left, right, left, ...
    template <typename F>
    void forEachBand(int top, int bottom, F&& f) const
    {
        for (const Band& band : bands_) {
            if (band.bottom <= top)
                continue;
            if (band.top >= bottom)
                break;
            f(band.top, band.bottom, edges_.data() + band.first, band.count);
        }
    }

    // Rows from top to bottom with the spans given (left, right, left, ...,
    // in order) added to the region, the way to build one row by row: at
    // once where they lie below all it holds.
    void addBelow(int top, int bottom, const int* edges, std::size_t count);
    // Room for as many bands and edges, made at once.
    void reserve(std::size_t bands, std::size_t edges)
    {
        bands_.reserve(bands);
        edges_.reserve(edges);
    }

    bool operator==(const Region&) const = default;

private:
    static Region combinedSweep(const Region& a, const Region& b, Op op);
    // A band below the last, or the last one made taller where it goes on
    // from it with the same spans.
    void appendBand(int top, int bottom, const int* edges, std::size_t count);

    // Bands of rows, each with the same spans across; their edges lie in
    // edges_, band after band.
    struct Band {
        int top, bottom;
        std::uint32_t first, count;
        bool operator==(const Band&) const = default;
    };
    std::vector<Band> bands_;
    std::vector<int> edges_;
};

} // namespace platform
