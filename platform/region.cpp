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
    if (!r.empty()) {
        bands_.push_back({r.top, r.bottom, 0, 2});
        edges_ = {r.left, r.right};
    }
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

// Spans of one row from the spans of two, by the operation, into out.
void combineSpans(const int* a, std::size_t na, const int* b, std::size_t nb, Region::Op op, std::vector<int>& out)
{
    out.clear();
    std::size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    while (i < na || j < nb) {
        const int x = std::min(i < na ? a[i] : INT32_MAX, j < nb ? b[j] : INT32_MAX);
        while (i < na && a[i] == x)
            inA = !inA, ++i;
        while (j < nb && b[j] == x)
            inB = !inB, ++j;
        const bool now = apply(op, inA, inB);
        if (now != in) {
            out.push_back(x);
            in = now;
        }
    }
}

} // namespace

void Region::appendBand(int top, int bottom, const int* edges, std::size_t count)
{
    if (count == 0 || top >= bottom)
        return;
    if (!bands_.empty()) {
        Band& last = bands_.back();
        if (last.bottom == top && last.count == count && std::equal(edges, edges + count, edges_.data() + last.first)) {
            last.bottom = bottom;
            return;
        }
    }
    bands_.push_back({top, bottom, static_cast<std::uint32_t>(edges_.size()), static_cast<std::uint32_t>(count)});
    edges_.insert(edges_.end(), edges, edges + count);
}

void Region::addBelow(int top, int bottom, const int* edges, std::size_t count)
{
    if (bands_.empty() || bands_.back().bottom <= top) {
        appendBand(top, bottom, edges, count);
        return;
    }
    Region rows;
    rows.appendBand(top, bottom, edges, count);
    *this += rows;
}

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
    ys.reserve(2 * (a.bands_.size() + b.bands_.size()));
    for (const Region* r : {&a, &b})
        for (const Band& band : r->bands_)
            ys.push_back(band.top), ys.push_back(band.bottom);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    // The band of r holding row y, as its edges, moving on from band k.
    const auto spansAt = [](const Region& r, std::size_t& k, int row, std::size_t& count) -> const int* {
        while (k < r.bands_.size() && r.bands_[k].bottom <= row)
            ++k;
        if (k < r.bands_.size() && r.bands_[k].top <= row) {
            count = r.bands_[k].count;
            return r.edges_.data() + r.bands_[k].first;
        }
        count = 0;
        return nullptr;
    };
    Region out;
    std::vector<int> edges;
    std::size_t ka = 0, kb = 0;
    for (std::size_t n = 0; n + 1 < ys.size(); ++n) {
        std::size_t na = 0, nb = 0;
        const int* ea = spansAt(a, ka, ys[n], na);
        const int* eb = spansAt(b, kb, ys[n], nb);
        combineSpans(ea, na, eb, nb, op, edges);
        out.appendBand(ys[n], ys[n + 1], edges.data(), edges.size());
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
    // its bands; one that reaches up into the last few bands is combined
    // with those alone.
    std::size_t keep = bands_.size();
    while (keep > 0 && bands_[keep - 1].bottom > r.bands_.front().top)
        --keep;
    Region tail;
    if (keep < bands_.size()) {
        for (std::size_t i = keep; i < bands_.size(); ++i)
            tail.appendBand(bands_[i].top, bands_[i].bottom, edges_.data() + bands_[i].first, bands_[i].count);
        edges_.resize(bands_[keep].first);
        bands_.resize(keep);
    }
    const Region& below = tail.empty() ? r : (tail = combinedSweep(tail, r, Op::Or));
    for (const Band& band : below.bands_)
        appendBand(band.top, band.bottom, below.edges_.data() + band.first, band.count);
    return *this;
}

Region Region::translated(int dx, int dy) const
{
    Region out = *this;
    for (Band& band : out.bands_)
        band.top += dy, band.bottom += dy;
    for (int& x : out.edges_)
        x += dx;
    return out;
}

Region Region::scaledOut(double k) const
{
    if (k == 1.0)
        return *this;
    Region out;
    std::vector<int> edges;
    for (const Band& band : bands_) {
        // Widened edges may meet: the spans that do become one.
        edges.clear();
        for (std::uint32_t i = band.first; i < band.first + band.count; i += 2) {
            const Rect r = RectF{edges_[i] * k, band.top * k, edges_[i + 1] * k, band.bottom * k}.aligned();
            if (!edges.empty() && r.left <= edges.back())
                edges.back() = std::max(edges.back(), r.right);
            else
                edges.push_back(r.left), edges.push_back(r.right);
        }
        const Rect rows = RectF{0, band.top * k, 1, band.bottom * k}.aligned();
        if (!out.bands_.empty() && out.bands_.back().bottom > rows.top) {
            Region scaled;
            scaled.appendBand(rows.top, rows.bottom, edges.data(), edges.size());
            out += scaled;
        } else {
            out.appendBand(rows.top, rows.bottom, edges.data(), edges.size());
        }
    }
    return out;
}

bool Region::intersects(const Rect& r) const
{
    if (r.empty())
        return false;
    bool found = false;
    forEachBand(r.top, r.bottom, [&](int, int, const int* edges, std::size_t count) {
        for (std::size_t i = 0; i + 1 < count && !found; i += 2)
            found = edges[i] < r.right && edges[i + 1] > r.left;
    });
    return found;
}

bool Region::contains(int x, int y) const
{
    return intersects({x, y, x + 1, y + 1});
}

Rect Region::bounds() const
{
    if (bands_.empty())
        return {};
    Rect out{edges_[bands_.front().first], bands_.front().top, edges_[bands_.front().first + bands_.front().count - 1],
             bands_.back().bottom};
    for (const Band& band : bands_)
        out.left = std::min(out.left, edges_[band.first]),
        out.right = std::max(out.right, edges_[band.first + band.count - 1]);
    return out;
}

std::vector<Rect> Region::rects() const
{
    std::vector<Rect> out;
    out.reserve(rectCount());
    forEachRect([&out](const Rect& r) { out.push_back(r); });
    return out;
}

} // namespace platform
