// Regions as the system keeps them: what each operation covers, pixel for
// pixel, and the same pixels always making the same region.
#include "platform/region.h"

#include <gtest/gtest.h>

#include <cmath>

#include <set>
#include <utility>

namespace {

using platform::Rect;
using platform::Region;

using Pixels = std::set<std::pair<int, int>>;

Pixels pixelsOf(const Region& r)
{
    Pixels out;
    for (const Rect& rect : r.rects())
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                EXPECT_TRUE(out.insert({x, y}).second) << "rectangles overlap at " << x << "," << y;
    return out;
}

Pixels pixelsOf(const Rect& r)
{
    return pixelsOf(Region(r));
}

// Two overlapping rectangles, a rectangle with a hole through it, and two
// that only touch: each operation against sets of pixels.
TEST(Regions, OperationsCoverWhatTheirPixelSetsDo)
{
    struct Case {
        const char* what;
        Rect a, b;
    };
    const Case cases[] = {
        {"overlapping", {0, 0, 6, 4}, {3, 2, 9, 7}},
        {"one inside the other", {0, 0, 9, 9}, {3, 3, 5, 5}},
        {"touching side by side", {0, 0, 3, 3}, {3, 0, 6, 3}},
        {"apart", {0, 0, 2, 2}, {5, 5, 7, 7}},
        {"empty", {0, 0, 4, 4}, {2, 2, 2, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Pixels a = pixelsOf(c.a), b = pixelsOf(c.b);
        Pixels both, either, onlyA, one;
        for (const auto& p : a)
            (b.count(p) ? both : onlyA).insert(p);
        either = a;
        either.insert(b.begin(), b.end());
        for (const auto& p : either)
            if (!both.count(p))
                one.insert(p);
        const Region ra(c.a), rb(c.b);
        EXPECT_EQ(pixelsOf(ra.intersected(rb)), both);
        EXPECT_EQ(pixelsOf(ra.united(rb)), either);
        EXPECT_EQ(pixelsOf(ra.subtracted(rb)), onlyA);
        EXPECT_EQ(pixelsOf(ra.xored(rb)), one);
    }
}

TEST(Regions, TheSamePixelsMakeTheSameRegionHoweverTheyCame)
{
    // Row by row, as the outline is built, or as two rectangles.
    Region rows;
    for (int y = 0; y < 5; ++y)
        rows += Rect{2, y, 8, y + 1};
    EXPECT_EQ(rows, Region(Rect{2, 0, 8, 5}));
    EXPECT_EQ(rows.rectCount(), 1u) << "equal rows make one band";
    const Region l = Region(Rect{0, 0, 4, 2}).united(Rect{0, 2, 2, 4});
    const Region m = Region(Rect{0, 0, 2, 4}).united(Rect{2, 0, 4, 2});
    EXPECT_EQ(l, m);
    EXPECT_EQ(Region(Rect{3, 3, 3, 9}), Region()) << "an empty rectangle is no region";
}

TEST(Regions, BoundsHitsAndScaling)
{
    const Region r = Region(Rect{1, 1, 3, 2}).united(Rect{10, 5, 12, 9});
    EXPECT_EQ(r.bounds(), (Rect{1, 1, 12, 9}));
    EXPECT_TRUE(r.intersects({2, 0, 4, 5}));
    EXPECT_FALSE(r.intersects({4, 0, 9, 20})) << "between the two";
    EXPECT_TRUE(r.contains(11, 8));
    EXPECT_FALSE(r.contains(12, 8));
    EXPECT_EQ(r.translated(-1, -1).bounds(), (Rect{0, 0, 11, 8}));
    // Scaled by 1.5, an edge between device pixels takes the whole pixel.
    EXPECT_EQ(Region(Rect{1, 1, 3, 2}).scaledOut(1.5), Region(Rect{1, 1, 5, 3}));
    EXPECT_EQ(Region(Rect{1, 1, 3, 2}).scaledOut(2), Region(Rect{2, 2, 6, 4}));
}

// An outline scaled for a dense screen, each edge rounded: rows that touch
// still touch, so a disc made of one-pixel rows has no row missing at any
// density, and its edges are the rounded edges, halves up.
TEST(Regions, ScaledByTheirEdgesKeepNoGaps)
{
    Region disc;
    for (int y = 5; y < 136; ++y) {
        const double half = std::sqrt(65.5 * 65.5 - (y + 0.5 - 70.5) * (y + 0.5 - 70.5));
        disc += Rect{int(std::lround(69.5 - half)), y, int(std::lround(69.5 + half)), y + 1};
    }
    for (const double k : {1.0, 1.125, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(k);
        const Region scaled = disc.scaled(k);
        const int top = int(std::floor(5 * k + 0.5)), bottom = int(std::floor(136 * k + 0.5));
        EXPECT_EQ(scaled.bounds().top, top);
        EXPECT_EQ(scaled.bounds().bottom, bottom);
        for (int y = top; y < bottom; ++y)
            EXPECT_TRUE(scaled.intersects({0, y, 1000, y + 1})) << "row " << y << " is missing";
    }
    // At 1.25, pixel row 5 is device rows 6 and 7 (6.25 to 7.5), row 6 is 8.
    const Region rows = Region(Rect{2, 5, 4, 6}).united(Rect{1, 6, 4, 7});
    EXPECT_EQ(rows.scaled(1.25), Region(Rect{3, 6, 5, 8}).united(Rect{1, 8, 5, 9}));
    // A span rounded to nothing goes; spans rounded to meet become one.
    EXPECT_EQ(Region(Rect{0, 0, 1, 2}).united(Rect{3, 0, 4, 2}).scaled(0.5), Region(Rect{0, 0, 1, 1}));
    EXPECT_EQ(Region(Rect{0, 0, 1, 2}).united(Rect{2, 0, 4, 2}).scaled(0.5), Region(Rect{0, 0, 2, 1}));
}

// Many small rectangles, as a tick's damage and an outline are made of,
// added in any order (each near the bottom of what is there, or anywhere),
// combined and scaled: every result covers the pixels the rectangles do,
// and the same pixels make the same region however they came.
TEST(Regions, ManyRectanglesInAnyOrderCoverTheirPixels)
{
    unsigned seed = 12345;
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::vector<Rect> rects;
        for (int i = 0, n = 1 + next(30); i < n; ++i) {
            const int x = next(40), y = round % 2 ? i + next(4) : next(40); // odd rounds: row after row, overlapping
            rects.push_back({x, y, x + 1 + next(12), y + 1 + next(6)});
        }
        Pixels all;
        Region forward, backward, other;
        for (const Rect& r : rects) {
            const Pixels p = pixelsOf(r);
            all.insert(p.begin(), p.end());
            forward += r;
        }
        for (auto it = rects.rbegin(); it != rects.rend(); ++it)
            backward = backward.united(*it);
        EXPECT_EQ(pixelsOf(forward), all);
        EXPECT_EQ(forward, backward);
        EXPECT_EQ(forward.rectCount(), forward.rects().size());

        const Rect cut{next(20), next(20), 20 + next(30), 20 + next(30)};
        Pixels inside, outside;
        for (const auto& p : all)
            (cut.contains(p.first, p.second) ? inside : outside).insert(p);
        EXPECT_EQ(pixelsOf(forward.intersected(cut)), inside);
        EXPECT_EQ(pixelsOf(forward.subtracted(cut)), outside);

        for (double k : {1.25, 1.5, 2.0}) {
            SCOPED_TRACE(k);
            Region scaled;
            for (const Rect& r : rects)
                scaled += Region(Rect{r.left, r.top, r.right, r.bottom}).scaledOut(k);
            EXPECT_EQ(forward.scaledOut(k), scaled) << "scaled whole or rectangle by rectangle";
            Region byEdges;
            for (const Rect& r : rects)
                byEdges += Region(r).scaled(k);
            EXPECT_EQ(forward.scaled(k), byEdges) << "scaled by edges, whole or rectangle by rectangle";
        }
    }
}

} // namespace
