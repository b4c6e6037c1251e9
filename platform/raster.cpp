#include "raster.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr double Pi = 3.14159265358979323846;

struct P {
    double x, y;
};
using Contour = std::vector<P>;

// Enough straight pieces for an arc of radius r that none strays more than
// a few thousandths of a pixel from it.
int piecesFor(double r, double angle)
{
    constexpr double Stray = 0.0025;
    if (r <= Stray)
        return 1;
    const double step = 2 * std::acos(std::max(-1.0, 1 - Stray / r));
    return std::max(2, static_cast<int>(std::ceil(angle / step)));
}

void arc(Contour& c, P centre, double rx, double ry, double from, double to)
{
    const int n = piecesFor(std::max(rx, ry), std::abs(to - from));
    c.reserve(c.size() + std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = from + (to - from) * i / n;
        c.push_back({centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)});
    }
}

std::vector<Contour> lineOutline(const Figure& f)
{
    const P p0{f.a, f.b}, p1{f.c, f.d};
    const double dx = p1.x - p0.x, dy = p1.y - p0.y, length = std::hypot(dx, dy);
    const double h = f.penWidth / 2;
    if (length == 0) {
        if (f.cap == Figure::Flat)
            return {};
        Contour c;
        if (f.cap == Figure::Round)
            arc(c, p0, h, h, 0, 2 * Pi);
        else
            c = {{p0.x - h, p0.y - h}, {p0.x + h, p0.y - h}, {p0.x + h, p0.y + h}, {p0.x - h, p0.y + h}};
        return {c};
    }
    const P u{dx / length, dy / length}, n{-u.y * h, u.x * h};
    if (f.cap == Figure::Round) {
        const double along = std::atan2(u.y, u.x);
        Contour c;
        arc(c, p1, h, h, along - Pi / 2, along + Pi / 2);
        arc(c, p0, h, h, along + Pi / 2, along + 3 * Pi / 2);
        return {c};
    }
    const double e = f.cap == Figure::Square ? h : 0;
    const P a{p0.x - u.x * e, p0.y - u.y * e}, b{p1.x + u.x * e, p1.y + u.y * e};
    return {{{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y}, {a.x - n.x, a.y - n.y}}};
}

Contour ellipse(double cx, double cy, double rx, double ry, bool reversed)
{
    Contour c;
    arc(c, {cx, cy}, rx, ry, reversed ? 2 * Pi : 0, reversed ? 0 : 2 * Pi);
    return c;
}

Contour rect(double l, double t, double r, double b, bool reversed)
{
    Contour c{{l, t}, {r, t}, {r, b}, {l, b}};
    if (reversed)
        std::reverse(c.begin(), c.end());
    return c;
}

std::vector<Contour> outline(const Figure& f)
{
    const double l = std::min(f.a, f.c), t = std::min(f.b, f.d), r = std::max(f.a, f.c), b = std::max(f.b, f.d);
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2, h = f.penWidth / 2;
    switch (f.kind) {
    case Figure::Line:
        return lineOutline(f);
    case Figure::EllipseFill:
        return {ellipse(cx, cy, rx, ry, false)};
    case Figure::EllipseOutline:
        if (rx <= h || ry <= h)
            return {ellipse(cx, cy, rx + h, ry + h, false)};
        return {ellipse(cx, cy, rx + h, ry + h, false), ellipse(cx, cy, rx - h, ry - h, true)};
    case Figure::RectFill:
        return {rect(l, t, r, b, false)};
    case Figure::RectOutline:
        if (r - l <= 2 * h || b - t <= 2 * h)
            return {rect(l - h, t - h, r + h, b + h, false)};
        return {rect(l - h, t - h, r + h, b + h, false), rect(l + h, t + h, r - h, b - h, true)};
    }
    return {};
}

// A coverage made row by row down its box: each row's values from a column
// on, the noughts at either end left out, and rows not given empty.
class RowBuilder {
public:
    // Room made at once for the values expected, if known.
    explicit RowBuilder(const Rect& box, std::size_t values = 0) : box_(box)
    {
        rows_.reserve(std::size_t(box.height()));
        alpha_.reserve(values);
    }

    // Rows in order, y from 0; from and count in columns from box.left.
    void add(int y, int from, const std::uint8_t* values, int count)
    {
        int first = -1, last = -1;
        for (int x = 0; x < count; ++x)
            if (values[x])
                last = x, first = first < 0 ? x : first;
        if (first >= 0)
            addTrimmed(y, from + first, values + first, last - first + 1);
    }

    // The same, for values that neither start nor end with a nought.
    void addTrimmed(int y, int from, const std::uint8_t* values, int count)
    {
        if (top_ < 0)
            top_ = next_ = y;
        while (next_ < y)
            rows_.push_back({box_.left, 0, alpha_.size()}), ++next_;
        rows_.push_back({box_.left + from, count, alpha_.size()});
        alpha_.insert(alpha_.end(), values, values + count);
        left_ = std::min(left_, box_.left + from), right_ = std::max(right_, box_.left + from + count);
        bottom_ = y;
        next_ = y + 1;
    }

    Coverage take()
    {
        Coverage out;
        if (top_ < 0)
            return out;
        out.box = {left_, box_.top + top_, right_, box_.top + bottom_ + 1};
        // Kept for as long as the coverage is: what is left over goes back,
        // unless it is little.
        if (rows_.capacity() > rows_.size() + 16)
            rows_.shrink_to_fit();
        if (alpha_.capacity() > alpha_.size() + 64)
            alpha_.shrink_to_fit();
        out.rows = std::move(rows_);
        out.alpha = std::move(alpha_);
        return out;
    }

private:
    Rect box_;
    int top_ = -1, bottom_ = -1, next_ = 0, left_ = INT32_MAX, right_ = INT32_MIN;
    std::vector<Coverage::Span> rows_;
    std::vector<std::uint8_t> alpha_;
};

// floor and ceil of a pixel coordinate as ints: the same values, without
// the library call the compiler makes for them on baseline x86-64.
inline int floorOf(double x)
{
    const int i = static_cast<int>(x);
    return i - (double(i) > x);
}
inline int ceilOf(double x)
{
    const int i = static_cast<int>(x);
    return i + (double(i) < x);
}

// The signed area each edge bounds to its right, spread over the pixels of
// each row it crosses; summed along a row, what is left is the share of
// each pixel inside the outline. Only the cells an edge reaches are kept,
// a run of them a row: left of them the sum is nought, right of them it
// stays what it came to.
class Accumulator {
public:
    Accumulator(const Rect& box, const std::vector<Contour>& contours) : box_(box), width_(box.width() + 2)
    {
        // The edges cut into their pieces of each row, once; those show
        // the cells each row's edges reach, and then add to them.
        cut(contours);
        reach_.assign(std::size_t(box.height()), Reach{width_, -1, 0});
        for (const Piece& p : pieces_) {
            Reach& r = reach_[std::size_t(p.y)];
            r.first = std::min(r.first, std::clamp(p.i0, 0, width_ - 1));
            r.last = std::max(r.last, std::clamp(std::max(p.i1, p.i0 + 1), 0, width_ - 1));
        }
        std::size_t cells = 0;
        for (Reach& r : reach_)
            if (r.first <= r.last)
                r.at = cells, cells += std::size_t(r.last - r.first + 1);
        cells_.assign(cells, 0.0f);
        for (const Piece& p : pieces_)
            span(p);
    }

    Coverage coverage() const
    {
        RowBuilder rows(box_, cells_.size());
        std::vector<std::uint8_t> values(std::size_t(box_.width()));
        for (int y = 0; y < box_.height(); ++y) {
            const Reach& r = reach_[std::size_t(y)];
            if (r.first > r.last || r.first >= box_.width())
                continue;
            // The row's values from its first cell, and the first and last
            // of them that are not nought.
            const int count = std::min(box_.width() - 1, r.last) - r.first + 1;
            const float* cells = cells_.data() + r.at;
            int first = -1, last = -1;
            double sum = 0;
            for (int i = 0; i < count; ++i) {
                sum += cells[i];
                if ((values[std::size_t(i)] = shareOf(sum)) != 0)
                    last = i, first = first < 0 ? i : first;
            }
            if (const std::uint8_t rest = shareOf(sum); rest != 0) {
                std::fill(values.begin() + count, values.begin() + (box_.width() - r.first), rest);
                first = first < 0 ? count : first;
                last = box_.width() - r.first - 1;
            }
            if (first >= 0)
                rows.addTrimmed(y, r.first + first, values.data() + first, last - first + 1);
        }
        return rows.take();
    }

private:
    struct Reach {
        int first, last; // the cells reached, clamped as add() clamps
        std::size_t at; // where they start in cells_
    };
    // An edge's piece of a row: from x0 to x1 (x0 <= x1) across a signed
    // height d, in the box's own coordinates, and the columns from the one
    // x0 lies in to before the first x1 does not reach.
    struct Piece {
        int y, i0, i1;
        double x0, x1, d;
    };

    void cut(const std::vector<Contour>& contours)
    {
        std::size_t edges = 0;
        for (const Contour& c : contours)
            edges += c.size();
        pieces_.reserve(edges + 2 * std::size_t(box_.height()));
        for (const Contour& c : contours)
            for (std::size_t i = 0; i < c.size(); ++i) {
                P from = c[i], to = c[(i + 1) % c.size()];
                from.x -= box_.left, to.x -= box_.left, from.y -= box_.top, to.y -= box_.top;
                if (from.y == to.y)
                    continue;
                const double dir = from.y < to.y ? 1 : -1;
                if (dir < 0)
                    std::swap(from, to);
                const double dxdy = (to.x - from.x) / (to.y - from.y);
                double x = from.x;
                const int yEnd = std::min(box_.height(), ceilOf(to.y));
                for (int y = std::max(0, floorOf(from.y)); y < yEnd; ++y) {
                    const double dy = std::min(y + 1.0, to.y) - std::max(double(y), from.y);
                    const double xNext = x + dxdy * dy;
                    const double x0 = std::min(x, xNext), x1 = std::max(x, xNext);
                    pieces_.push_back({y, floorOf(x0), ceilOf(x1), x0, x1, dy * dir});
                    x = xNext;
                }
            }
    }

    // The share of a pixel a signed sum of areas gives, as lround of it
    // over 255 would: what is left above the whole part is exact.
    static std::uint8_t shareOf(double sum)
    {
        const double v = std::min(1.0, std::abs(sum)) * 255;
        const int whole = static_cast<int>(v);
        return static_cast<std::uint8_t>(v - whole >= 0.5 ? whole + 1 : whole);
    }

    void add(const Reach& r, int x, double v)
    {
        cells_[r.at + std::size_t(std::clamp(x, 0, width_ - 1) - r.first)] += float(v);
    }

    // One row's piece of an edge.
    void span(const Piece& p)
    {
        const Reach& r = reach_[std::size_t(p.y)];
        const double x0 = p.x0, x1 = p.x1, d = p.d;
        const int i0 = p.i0, i1 = p.i1;
        if (i1 <= i0 + 1) {
            // Within one column: the part right of the edge's middle.
            const double mid = (x0 + x1) / 2 - i0;
            add(r, i0, d * (1 - mid));
            add(r, i0 + 1, d * mid);
            return;
        }
        // Across columns: each column's share is the part of the row right
        // of the edge within it; what is added is the change from the last.
        const double s = 1 / (x1 - x0);
        const double f0 = x0 - i0, f1 = x1 - (i1 - 1);
        const double first = 0.5 * s * (1 - f0) * (1 - f0); // of column i0
        const double last = 0.5 * s * f1 * f1; // what column i1 - 1 lacks
        add(r, i0, d * first);
        if (i1 == i0 + 2) {
            add(r, i0 + 1, d * (1 - first - last));
        } else {
            const double second = s * (1.5 - f0); // of column i0 + 1
            add(r, i0 + 1, d * (second - first));
            for (int i = i0 + 2; i < i1 - 1; ++i)
                add(r, i, d * s);
            const double beforeLast = second + (i1 - i0 - 3) * s;
            add(r, i1 - 1, d * (1 - last - beforeLast));
        }
        add(r, i1, d * last);
    }

    Rect box_;
    int width_;
    std::vector<Piece> pieces_;
    std::vector<Reach> reach_;
    std::vector<float> cells_;
};

// A line a device pixel wide or less, drawn as Qt draws such lines, so the
// clock keeps its look: a pixel's worth of ink at every step along it,
// shared between the two pixels across it nearest its middle, and half a
// pixel more at each end, where the end pixels take the part of a step they
// hold. The steps go a whole pixel at a time from the pixel edge at or
// before the first end. Covering each pixel by the area of the line's
// rectangle would spread a slanted hairline over more pixels, lighter and
// wider.
//
// A line less than two device pixels wide (one pixel wide at a fractional
// density) is drawn the same way, its width's worth of ink at every step,
// across as many pixels as it spans there. By area it would spread over
// more, lighter still: a hand's highlight drawn so at 1.5 device pixels a
// pixel leaves the hand under it no pixel of its own colour on either side,
// and the hand looks hollow.
Coverage thinLine(const Figure& f)
{
    double major1 = f.a, minor1 = f.b, major2 = f.c, minor2 = f.d;
    const bool steep = std::abs(f.d - f.b) > std::abs(f.c - f.a);
    if (steep)
        std::swap(major1, minor1), std::swap(major2, minor2);
    if (major1 > major2)
        std::swap(major1, major2), std::swap(minor1, minor2);
    const double slope = major2 == major1 ? 0 : (minor2 - minor1) / (major2 - major1);
    const double from = major1 - 0.5, to = major2 + 0.5;
    const int first = static_cast<int>(std::floor(from)), last = static_cast<int>(std::ceil(to)) - 1;
    // The steps run up to a pixel and a half past the ends, where the line
    // carried on would lie as much across as along, at the most.
    const double half = std::max(0.5, f.penWidth / 2); // of the ink across a step
    const double reach = half + 1.5 * std::abs(slope);
    const int low = static_cast<int>(std::floor(std::min(minor1, minor2) - reach)) - 1;
    const int high = static_cast<int>(std::floor(std::max(minor1, minor2) + reach)) + 1;
    const Rect box = steep ? Rect{low, first, high + 1, last + 1} : Rect{first, low, last + 1, high + 1};
    std::vector<std::uint8_t> grid(std::size_t(box.width()) * box.height());
    // Each step inks the pixels across it of its own, each once; the rest
    // are nought.
    std::vector<std::pair<int, int>> columns(std::size_t(box.height()), {box.width(), 0});
    const auto ink = [&](int m, int c, double v) {
        if (v == 0)
            return;
        const int x = steep ? c : m, y = steep ? m : c;
        grid[std::size_t(y) * box.width() + x] = static_cast<std::uint8_t>(std::lround(std::min(1.0, v) * 255));
        auto& [left, right] = columns[std::size_t(y)];
        left = std::min(left, x), right = std::max(right, x + 1);
    };
    for (int m = first; m <= last; ++m) {
        const double step = std::min(to, m + 1.0) - std::max(from, double(m));
        const double at = std::floor(major1) + (m - first);
        const double centre = minor1 + slope * (at - major1);
        if (f.penWidth <= 1) {
            const double share = step * f.penWidth;
            const double middle = centre - 0.5;
            const int i = static_cast<int>(std::floor(middle));
            const double frac = middle - i;
            ink(m - first, i - low, share * (1 - frac));
            ink(m - first, i + 1 - low, share * frac);
            continue;
        }
        // The pixels across take what of the width they hold.
        const double top = centre - half, bottom = centre + half;
        for (int i = static_cast<int>(std::floor(top)); i < bottom; ++i)
            ink(m - first, i - low, step * (std::min(bottom, i + 1.0) - std::max(top, double(i))));
    }
    for (auto& [left, right] : columns)
        if (left >= right)
            left = right = 0;
    return Coverage::FromGrid(box, std::move(grid), &columns);
}

} // namespace

Coverage Coverage::FromGrid(const Rect& box, std::vector<std::uint8_t> grid,
                            const std::vector<std::pair<int, int>>* columns)
{
    RowBuilder rows(box);
    for (int y = 0; y < box.height(); ++y) {
        const auto [from, to] = columns ? (*columns)[std::size_t(y)] : std::pair{0, box.width()};
        rows.add(y, from, grid.data() + std::size_t(y) * box.width() + from, to - from);
    }
    return rows.take();
}

std::uint8_t Coverage::at(int x, int y) const
{
    if (!box.contains(x, y))
        return 0;
    const Span& s = rows[std::size_t(y - box.top)];
    return x >= s.left && x < s.left + s.width ? alpha[s.at + std::size_t(x - s.left)] : 0;
}

Coverage Rasterise(const Figure& figure)
{
    if (figure.kind == Figure::Line && (figure.penWidth <= 1 ? figure.cap != Figure::Round : figure.penWidth < 2))
        return thinLine(figure);
    const std::vector<Contour> contours = outline(figure);
    RectF bounds{1e9, 1e9, -1e9, -1e9};
    for (const Contour& c : contours)
        for (const P& p : c)
            bounds = {std::min(bounds.left, p.x), std::min(bounds.top, p.y), std::max(bounds.right, p.x),
                      std::max(bounds.bottom, p.y)};
    if (bounds.empty())
        return {};
    return Accumulator(bounds.aligned(), contours).coverage();
}

const Coverage& CoverageCache::of(const Figure& figure)
{
    for (auto& [recent, entry] : recent_)
        if (entry && recent == figure) {
            entry->lastUse = ++uses_;
            return entry->coverage;
        }
    auto found = entries_.find(figure);
    if (found == entries_.end()) {
        if (entries_.size() >= Capacity) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& x, const auto& y) {
                return x.second.lastUse < y.second.lastUse;
            });
            for (auto& r : recent_)
                if (r.second == &oldest->second)
                    r.second = nullptr;
            entries_.erase(oldest);
        }
        found = entries_.emplace(figure, Entry{Rasterise(figure), 0}).first;
    }
    // In place of the one used longest ago.
    auto slot = std::min_element(recent_.begin(), recent_.end(), [](const auto& x, const auto& y) {
        return (x.second ? x.second->lastUse : 0) < (y.second ? y.second->lastUse : 0);
    });
    *slot = {figure, &found->second};
    found->second.lastUse = ++uses_;
    return found->second.coverage;
}

namespace {

// c * a + d * (255 - a), over 255, rounded, for each channel of two opaque
// pixels; two channels at a time, eight bits apart, in one product each.
inline Pixel mix(Pixel c, Pixel d, std::uint32_t a)
{
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (c & 0xFF00FFu) * a + (d & 0xFF00FFu) * na + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    std::uint32_t ag = ((c >> 8) & 0xFF00FFu) * a + ((d >> 8) & 0xFF00FFu) * na + 0x800080u;
    ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    return ag | rb;
}

// One row of the coverage blended between columns from and to.
inline void blendRow(PixelView target, Point origin, const Coverage& coverage, Pixel solid, int y, int from, int to)
{
    const Coverage::Span& span = coverage.rows[std::size_t(y - coverage.box.top)];
    from = std::max(from, span.left);
    to = std::min(to, span.left + span.width);
    const std::uint8_t* row = coverage.alpha.data() + span.at;
    Pixel* line = target.row(y - origin.y);
    for (int x = from; x < to; ++x) {
        const std::uint32_t a = row[x - span.left];
        Pixel& px = line[x - origin.x];
        if (a == 255)
            px = solid;
        else if (a != 0)
            px = mix(solid, px | 0xFF000000u, a);
    }
}

} // namespace

void Blend(PixelView target, Point origin, const Coverage& coverage, std::uint32_t colour, const Rect& clip)
{
    const Rect area = coverage.box.intersected(clip).intersected(target.rect().translated(origin.x, origin.y));
    const Pixel solid = Opaque(colour & 0xFFFFFFu);
    for (int y = area.top; y < area.bottom; ++y)
        blendRow(target, origin, coverage, solid, y, area.left, area.right);
}

void Blend(PixelView target, Point origin, const Coverage& coverage, std::uint32_t colour, const Region& clip,
           const Rect& within)
{
    const Rect area = coverage.box.intersected(within).intersected(target.rect().translated(origin.x, origin.y));
    if (area.empty())
        return;
    const Pixel solid = Opaque(colour & 0xFFFFFFu);
    clip.forEachBand(area.top, area.bottom, [&](int top, int bottom, const int* edges, std::size_t count) {
        for (int y = std::max(top, area.top); y < std::min(bottom, area.bottom); ++y)
            for (std::size_t i = 0; i < count; i += 2)
                blendRow(target, origin, coverage, solid, y, std::max(edges[i], area.left),
                         std::min(edges[i + 1], area.right));
    });
}

} // namespace platform
