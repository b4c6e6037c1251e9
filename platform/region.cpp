#include "region.h"

#include <algorithm>
#include <cmath>

namespace platform {

Rect Rect::intersected(const Rect& r) const
{
    const Rect out{std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom)};
    return out.empty() ? Rect{} : out;
}

Rect Rect::united(const Rect& r) const
{
    if (empty())
        return r;
    if (r.empty())
        return *this;
    return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
}

RectF RectF::united(const RectF& r) const
{
    if (empty())
        return r;
    if (r.empty())
        return *this;
    return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom)};
}

Rect RectF::aligned() const
{
    if (empty())
        return {};
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)), static_cast<int>(std::ceil(right)),
            static_cast<int>(std::ceil(bottom))};
}

Region::Region(const Rect& r)
{
    if (!r.empty())
        bands_.push_back({r.top, r.bottom, {r.left, r.right}});
}

namespace {

bool apply(Region::Op op, bool a, bool b)
{
    switch (op) {
    case Region::Op::And: return a && b;
    case Region::Op::Or: return a || b;
    case Region::Op::Xor: return a != b;
    case Region::Op::Diff: return a && !b;
    }
    return false;
}

// Spans of one row from the spans of two, by the operation.
std::vector<int> combineSpans(const std::vector<int>& a, const std::vector<int>& b, Region::Op op)
{
    std::vector<int> out;
    std::size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    while (i < a.size() || j < b.size()) {
        const int x = std::min(i < a.size() ? a[i] : INT32_MAX, j < b.size() ? b[j] : INT32_MAX);
        while (i < a.size() && a[i] == x)
            inA = !inA, ++i;
        while (j < b.size() && b[j] == x)
            inB = !inB, ++j;
        const bool now = apply(op, inA, inB);
        if (now != in) {
            out.push_back(x);
            in = now;
        }
    }
    return out;
}

} // namespace

Region Region::combined(const Region& a, const Region& b, Op op)
{
    if (op == Op::Or) {
        Region out = a;
        return out += b;
    }
    return combinedSweep(a, b, op);
}

Region Region::combinedSweep(const Region& a, const Region& b, Op op)
{
    std::vector<int> ys;
    for (const Region* r : {&a, &b})
        for (const Band& band : r->bands_)
            ys.push_back(band.top), ys.push_back(band.bottom);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    static const std::vector<int> none;
    auto spansAt = [](const std::vector<Band>& bands, std::size_t& k, int y) -> const std::vector<int>& {
        while (k < bands.size() && bands[k].bottom <= y)
            ++k;
        return k < bands.size() && bands[k].top <= y ? bands[k].edges : none;
    };
    Region out;
    std::size_t ka = 0, kb = 0;
    for (std::size_t n = 0; n + 1 < ys.size(); ++n) {
        const int top = ys[n], bottom = ys[n + 1];
        std::vector<int> edges = combineSpans(spansAt(a.bands_, ka, top), spansAt(b.bands_, kb, top), op);
        if (edges.empty())
            continue;
        // A band that goes on from the one above with the same spans is the same band.
        if (!out.bands_.empty() && out.bands_.back().bottom == top && out.bands_.back().edges == edges)
            out.bands_.back().bottom = bottom;
        else
            out.bands_.push_back({top, bottom, std::move(edges)});
    }
    return out;
}

Region& Region::operator+=(const Region& r)
{
    if (r.bands_.empty())
        return *this;
    if (bands_.empty())
        return *this = r;
    // A region wholly below, as an outline is built row by row, only adds
    // its bands.
    if (bands_.back().bottom <= r.bands_.front().top) {
        for (const Band& band : r.bands_) {
            if (bands_.back().bottom == band.top && bands_.back().edges == band.edges)
                bands_.back().bottom = band.bottom;
            else
                bands_.push_back(band);
        }
        return *this;
    }
    return *this = combinedSweep(*this, r, Op::Or);
}

Region Region::translated(int dx, int dy) const
{
    Region out = *this;
    for (Band& band : out.bands_) {
        band.top += dy, band.bottom += dy;
        for (int& x : band.edges)
            x += dx;
    }
    return out;
}

Region Region::scaledOut(double k) const
{
    if (k == 1.0)
        return *this;
    Region out;
    for (const Rect& r : rects())
        out += RectF{r.left * k, r.top * k, r.right * k, r.bottom * k}.aligned();
    return out;
}

bool Region::intersects(const Rect& r) const
{
    if (r.empty())
        return false;
    for (const Band& band : bands_) {
        if (band.bottom <= r.top)
            continue;
        if (band.top >= r.bottom)
            break;
        for (std::size_t i = 0; i + 1 < band.edges.size(); i += 2)
            if (band.edges[i] < r.right && band.edges[i + 1] > r.left)
                return true;
    }
    return false;
}

bool Region::contains(int x, int y) const
{
    return intersects({x, y, x + 1, y + 1});
}

Rect Region::bounds() const
{
    if (bands_.empty())
        return {};
    Rect out{bands_.front().edges.front(), bands_.front().top, bands_.front().edges.back(), bands_.back().bottom};
    for (const Band& band : bands_)
        out.left = std::min(out.left, band.edges.front()), out.right = std::max(out.right, band.edges.back());
    return out;
}

std::vector<Rect> Region::rects() const
{
    std::vector<Rect> out;
    for (const Band& band : bands_)
        for (std::size_t i = 0; i + 1 < band.edges.size(); i += 2)
            out.push_back({band.edges[i], band.top, band.edges[i + 1], band.bottom});
    return out;
}

std::size_t Region::rectCount() const
{
    std::size_t n = 0;
    for (const Band& band : bands_)
        n += band.edges.size() / 2;
    return n;
}

} // namespace platform
