/*
 * Does set arithmetic on pixel areas by sweeping sorted edges. A region's bands run from top to
 * bottom without overlap, and each band's spans are a run of left and right edges in one shared
 * array, found by first and count. Regions grow through appendBand, which merges a band into the
 * one above when it can; combinedSweep, the in-place union and both scalings end there. Callers
 * therefore have to supply bands in row order, or go through addBelow or +=, which also take rows
 * that overlap what is already held.
 */
#include "region.h"

#include <algorithm>
#include <cmath>

namespace platform {

Rect Rect::intersected(const Rect& r) const
{
    const Rect out{std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom)};
    // Rectangles that miss each other or merely touch give crossed or equal edges; those become
    // the zero rectangle, so such results compare equal.
    return out.empty() ? Rect{} : out;
}

Rect Rect::united(const Rect& r) const
{
    // An empty side must not take part in the min and max: {0,0,0,0} with {10,10,20,20} would
    // otherwise stretch to {0,0,20,20}.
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
    // Floor and ceil rather than a bare cast, which cuts toward zero: -0.5 to 2.1 gives -1 to 3.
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
    case Region::Op::And:
        return a && b;
    case Region::Op::Or:
        return a || b;
    case Region::Op::Xor:
        return a != b;
    case Region::Op::Diff:
        return a && !b;
    }
    // For every operation, neither side set gives false, so a sweep can start outside and ends
    // with its last span closed.
    return false;
}

// Spans of one row from the spans of two, by the operation, into out.
void combineSpans(const int* a, std::size_t na, const int* b, std::size_t nb, Region::Op op, std::vector<int>& out)
{
    out.clear();
    std::size_t i = 0, j = 0;
    bool inA = false, inB = false, in = false;
    // Visits edge positions left to right and writes one only where the result flips. {0,10} Xor
    // {5,15} flips at 0, 5, 10 and 15, giving {0,5,10,15}.
    while (i < na || j < nb) {
        const int x = std::min(i < na ? a[i] : INT32_MAX, j < nb ? b[j] : INT32_MAX);
        // Both inputs' edges at x are toggled before the result is tested. {0,5} Or {5,9} so stays
        // inside at 5 and yields {0,9}, not two touching spans.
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
    // Rows without spans are left out, so a stored band has at least one span and a gap is simply
    // missing rows.
    if (count == 0 || top >= bottom)
        return;
    if (!bands_.empty()) {
        Band& last = bands_.back();
        // Without this merge the same pixels could be held as different band lists, and the
        // memberwise == would tell them apart.
        if (last.bottom == top && last.count == count && std::equal(edges, edges + count, edges_.data() + last.first)) {
            last.bottom = bottom;
            return;
        }
    }
    bands_.push_back({top, bottom, static_cast<std::uint32_t>(edges_.size()), static_cast<std::uint32_t>(count)});
    for (std::size_t i = 0; i < count; ++i)
        edges_.push_back(edges[i]);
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
    // Union goes through +=, which copies a and sweeps only the rows where the two may overlap.
    if (op == Op::Or) {
        Region out = a;
        return out += b;
    }
    return combinedSweep(a, b, op);
}

Region Region::combinedSweep(const Region& a, const Region& b, Op op)
{
    // Down both regions' bands at once: from each row where a band of
    // either starts or ends to the next, the spans of both make one band.
    Region out;
    out.bands_.reserve(a.bands_.size() + b.bands_.size());
    out.edges_.reserve(a.edges_.size() + b.edges_.size());
    std::vector<int> edges;
    std::size_t ia = 0, ib = 0;
    const std::size_t na = a.bands_.size(), nb = b.bands_.size();
    int y = std::min(na ? a.bands_[0].top : INT32_MAX, nb ? b.bands_[0].top : INT32_MAX);
    while (ia < na || ib < nb) {
        const Band* ba = ia < na ? &a.bands_[ia] : nullptr;
        const Band* bb = ib < nb ? &b.bands_[ib] : nullptr;
        // Bands that ended at or above y have already been passed, so a top at or above y is
        // enough to be inside.
        const bool inA = ba && ba->top <= y, inB = bb && bb->top <= y;
        int next = INT32_MAX;
        if (ba)
            next = std::min(next, inA ? ba->bottom : ba->top);
        if (bb)
            next = std::min(next, inB ? bb->bottom : bb->top);
        if (inA || inB) {
            // The strip from y to next has constant spans on both sides. Rows 0 to 10 united with
            // 5 to 15 are cut into 0 to 5, 5 to 10 and 10 to 15; appendBand rejoins those whose
            // spans agree.
            combineSpans(inA ? a.edges_.data() + ba->first : nullptr, inA ? ba->count : 0,
                         inB ? b.edges_.data() + bb->first : nullptr, inB ? bb->count : 0, op, edges);
            out.appendBand(y, next, edges.data(), edges.size());
        }
        y = next;
        if (ba && ba->bottom <= y)
            ++ia;
        if (bb && bb->bottom <= y)
            ++ib;
        // Nothing more can come of the rest.
        if ((op == Op::And && (ia == na || ib == nb)) || (op == Op::Diff && ia == na))
            break;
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
    // With bands ending at 8, 16 and 24 and r starting at row 12, keep falls from 3 to 1: the last
    // two bands are swept again, the first stays.
    while (keep > 0 && bands_[keep - 1].bottom > r.bands_.front().top)
        --keep;
    Region tail;
    if (keep < bands_.size()) {
        const std::uint32_t from = bands_[keep].first;
        tail.bands_.assign(bands_.begin() + static_cast<std::ptrdiff_t>(keep), bands_.end());
        // The copied edges start at zero in the tail, so each band's index shifts by the same
        // amount.
        for (Band& band : tail.bands_)
            band.first -= from;
        tail.edges_.assign(edges_.begin() + from, edges_.end());
        edges_.resize(from);
        bands_.resize(keep);
    }
    // With no overlapping bands, r is appended as it is, with no sweep. Appending can still merge
    // its first band into the last one kept.
    const Region& below = tail.empty() ? r : (tail = combinedSweep(tail, r, Op::Or));
    for (const Band& band : below.bands_)
        appendBand(band.top, band.bottom, below.edges_.data() + band.first, band.count);
    return *this;
}

Region Region::translated(int dx, int dy) const
{
    // A shift leaves span counts, indices and the equality of neighbouring bands alone, so nothing
    // has to be rebuilt.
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
    out.reserve(bands_.size(), edges_.size());
    std::vector<int> edges;
    for (const Band& band : bands_) {
        // Widened edges may meet: the spans that do become one.
        edges.clear();
        for (std::uint32_t i = band.first; i < band.first + band.count; i += 2) {
            const Rect r = RectF{edges_[i] * k, band.top * k, edges_[i + 1] * k, band.bottom * k}.aligned();
            // At k = 1.25 spans 0 to 1 and 2 to 3 widen to 0 to 2 and 2 to 4, and are stored as 0
            // to 4.
            if (!edges.empty() && r.left <= edges.back())
                edges.back() = std::max(edges.back(), r.right);
            else
                edges.push_back(r.left), edges.push_back(r.right);
        }
        const Rect rows = RectF{0, band.top * k, 1, band.bottom * k}.aligned();
        // Widened bands can share a row: rows 0 to 1 and 1 to 2 at 1.5 become 0 to 2 and 1 to 3.
        // appendBand can't take overlapping rows, so these go through the union.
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

Region Region::scaled(double k) const
{
    if (k == 1.0)
        return *this;
    // Edges shared by neighbours round alike and so still meet. Floor of the value plus a half
    // sends -1.5 to -1, where rounding away from zero would give -2.
    const auto round = [k](int edge) { return static_cast<int>(std::floor(edge * k + 0.5)); };
    Region out;
    out.reserve(bands_.size(), edges_.size());
    std::vector<int> edges;
    for (const Band& band : bands_) {
        // Rounded, a narrow span may vanish and two may meet.
        edges.clear();
        for (std::uint32_t i = band.first; i < band.first + band.count; i += 2) {
            const int left = round(edges_[i]), right = round(edges_[i + 1]);
            // At k = 0.5 the span 1 to 2 rounds to 1 and 1, and is dropped. A band whose rows
            // vanish this way is refused by appendBand.
            if (left == right)
                continue;
            if (!edges.empty() && left == edges.back())
                edges.back() = right;
            else
                edges.push_back(left), edges.push_back(right);
        }
        // Bands below one another stay so, rounded: each goes at the bottom.
        out.appendBand(round(band.top), round(band.bottom), edges.data(), edges.size());
    }
    return out;
}

bool Region::intersects(const Rect& r) const
{
    if (r.empty())
        return false;
    bool found = false;
    forEachBand(r.top, r.bottom, [&](int, int, const int* edges, std::size_t count) {
        // Strict comparisons, since right edges are exclusive: a span ending where r starts shares
        // no pixel with it. The walk over bands can't be stopped from here, so found just skips
        // the remaining tests.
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
    // Top and bottom follow from the band order, but any band may be the widest, so the sides need
    // a pass over them all.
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
