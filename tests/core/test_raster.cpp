// Figures drawn into pixels, on tiny images whose every pixel is known.
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

using namespace platform;

constexpr std::uint32_t Grey = 0xF0F0F0, Red = 0xFF0000, Black = 0;

Pixmap Background(int w, int h, std::uint32_t rgb = Grey)
{
    return Pixmap(w, h, Opaque(rgb));
}

void Draw(Pixmap& image, const Figure& f, std::uint32_t colour)
{
    Blend(image.view(), {0, 0}, Rasterise(f), colour, image.view().rect());
}

int Total(const Coverage& c)
{
    return std::accumulate(c.alpha.begin(), c.alpha.end(), 0);
}

// A hairline across whole pixels covers its row exactly, from half a pixel
// before its first end to half a pixel past its last.
TEST(Raster, ALevelHairlineCoversItsRowFromEndToEnd)
{
    Pixmap image = Background(8, 3);
    Draw(image, {Figure::Line, 1.5, 1.5, 5.5, 1.5, 1, Figure::Square}, Red);
    for (int x = 0; x < 8; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.at(x, 0), Opaque(Grey));
        EXPECT_EQ(image.at(x, 1), Opaque(x >= 1 && x <= 5 ? Red : Grey));
        EXPECT_EQ(image.at(x, 2), Opaque(Grey));
    }
}

// Half a pixel off the rows, a hairline shares its ink between two of them,
// blended over the background: 50% red over grey is (248, 120, 120).
TEST(Raster, AHairlineBetweenRowsBlendsHalfIntoEach)
{
    Pixmap image = Background(5, 4);
    Draw(image, {Figure::Line, 1.5, 2.0, 3.5, 2.0, 1, Figure::Square}, Red);
    const Pixel half = Opaque(0xF87878);
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(image.at(x, 1), half) << x;
        EXPECT_EQ(image.at(x, 2), half) << x;
    }
    EXPECT_EQ(image.at(0, 1), Opaque(Grey));
    EXPECT_EQ(image.at(4, 2), Opaque(Grey));
}

// A slanted hairline puts a pixel's worth of ink on every column it
// crosses: no lighter and no wider than a level one.
TEST(Raster, ASlantedHairlineInksEachColumnOnce)
{
    for (double slope : {0.1, 0.4, 0.75}) {
        SCOPED_TRACE(slope);
        const Coverage c = Rasterise({Figure::Line, 2.5, 3.0, 22.5, 3.0 + 20 * slope, 1, Figure::Square});
        for (int x = 3; x <= 21; ++x) {
            int column = 0;
            for (int y = c.box.top; y < c.box.bottom; ++y)
                column += c.at(x, y);
            EXPECT_NEAR(column, 255, 1) << "column " << x;
        }
    }
}

// A line under two pixels wide, at any angle and place, inks every step along
// it by its width, across as many pixels as that spans, and only near the
// line: its steps run past its ends, where the line carried on would lie,
// and their ink must stay in the picture of the line (a slant of nearly one
// once wrote it past the end of the memory it was gathered in).
TEST(Raster, AThinLineInksEachStepByItsWidthAndStaysNearTheLine)
{
    for (double width : {1.0, 1.25, 1.5, 1.75}) {
        for (int i = 0; i < 400; ++i) {
            const double x = 20 + (i * 7919 % 1000) / 137.0, y = 20 + (i * 104729 % 1000) / 151.0;
            const double angle = i * 0.37, length = 5 + i % 17;
            const Figure f{Figure::Line,
                           x,
                           y,
                           x + length * std::cos(angle),
                           y + length * std::sin(angle),
                           width,
                           width <= 1 ? Figure::Square : Figure::Round};
            SCOPED_TRACE(::testing::Message()
                         << "width " << width << " from " << f.a << "," << f.b << " to " << f.c << "," << f.d);
            const Coverage c = Rasterise(f);
            const double along = std::max(std::abs(f.c - f.a), std::abs(f.d - f.b)) + 1;
            EXPECT_NEAR(Total(c) / 255.0, along * width, 0.02 * along);
            EXPECT_GE(c.box.left, std::floor(std::min(f.a, f.c)) - 3);
            EXPECT_LE(c.box.right, std::ceil(std::max(f.a, f.c)) + 3);
            EXPECT_GE(c.box.top, std::floor(std::min(f.b, f.d)) - 3);
            EXPECT_LE(c.box.bottom, std::ceil(std::max(f.b, f.d)) + 3);
        }
    }
}

// Wider lines cover each pixel by the share of it inside the outline.
TEST(Raster, AWideLineCoversPixelsByArea)
{
    // Two pixels wide from x 1 to 5, on rows 1 and 2, ends square: exactly
    // four pixels by two, then rows 1 and 2 from x 0 to 6.
    const Coverage level = Rasterise({Figure::Line, 2, 2, 5, 2, 2, Figure::Square});
    EXPECT_EQ(level.box, (Rect{1, 1, 6, 3}));
    for (int x = 1; x < 6; ++x) {
        EXPECT_EQ(level.at(x, 1), 255) << x;
        EXPECT_EQ(level.at(x, 2), 255) << x;
    }
    // Round ends add half a disc at each end: the total is the area.
    const Coverage round = Rasterise({Figure::Line, 10.5, 10.5, 30.5, 10.5, 3, Figure::Round});
    EXPECT_NEAR(Total(round) / 255.0, 20 * 3 + 3.14159265 * 1.5 * 1.5, 0.1);
    // A slanted one covers its rectangle's area too, at any angle.
    const double a = 0.6;
    const Coverage slanted =
        Rasterise({Figure::Line, 10, 10, 10 + 20 * std::cos(a), 10 + 20 * std::sin(a), 2, Figure::Flat});
    EXPECT_NEAR(Total(slanted) / 255.0, 40, 0.3);
}

// The hub: a disc with a ring round it, each covering its area.
TEST(Raster, AFilledCircleAndItsOutline)
{
    const Coverage disc = Rasterise({Figure::EllipseFill, 2, 2, 9, 9, 1, Figure::Flat});
    EXPECT_NEAR(Total(disc) / 255.0, 3.14159265 * 3.5 * 3.5, 0.1);
    EXPECT_EQ(disc.at(5, 5), 255) << "the middle";
    EXPECT_EQ(disc.at(2, 2), 0) << "the corner of its box";
    const Coverage ring = Rasterise({Figure::EllipseOutline, 2, 2, 9, 9, 1, Figure::Flat});
    EXPECT_NEAR(Total(ring) / 255.0, 3.14159265 * (4 * 4 - 3 * 3), 0.1);
    EXPECT_EQ(ring.at(5, 5), 0) << "hollow";
}

TEST(Raster, TheCacheKeepsWhatItDrewAndLetsTheOldestGo)
{
    CoverageCache cache;
    const Figure first{Figure::Line, 0, 0, 10, 10, 1, Figure::Square};
    const Coverage* kept = &cache.of(first);
    for (int i = 1; i < int(CoverageCache::Capacity); ++i)
        cache.of({Figure::Line, 0, 0, 10, double(10 + i), 1, Figure::Square});
    EXPECT_EQ(&cache.of(first), kept) << "still there, and now the newest";
    cache.of({Figure::Line, 1, 1, 2, 2, 1, Figure::Square});
    EXPECT_EQ(cache.size(), CoverageCache::Capacity);
    EXPECT_EQ(&cache.of(first), kept) << "another went instead";
}

} // namespace
