// The Qt backend's own text path, its pictures and its menus' style.
#include "fixture.h"

#include <algorithm>

#include "platform/assets.h"
#include "platform/seam/backend.h"
#include "platform/raster.h"
#include "platform/qt/testing.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace platform;

namespace {

// Pictures are decoded when the program is built; what it holds must be
// what Qt's decoders make of the file, every image of an icon included.
TEST(Pictures, HeldAsPixelsAreWhatTheirFilesDecodeTo)
{
    int held = 0;
    for (const Asset& asset : Assets()) {
        std::string name = asset.name;
        if (!name.ends_with(".pixels"))
            continue;
        name.resize(name.size() - 7);
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::testing::HeldPixelsDifferFromFile(MIRVALE_ASSETS_DIR, name), 0);
        ++held;
    }
    EXPECT_GE(held, 8); // the dial and its two denser variants, three icons, the About dialog's two pictures
}

// A plain line in a built-in face is drawn without Qt's text engine, which
// would first read the system's whole font configuration; it must come out
// as Qt draws it: the same size for AutoSize, and the same pixels but for
// rounding (a glyph a quarter pixel out of place differs by 40 and more).
// The bold Tahoma is sized as Qt sizes it but drawn bold, which Qt does not
// (below).
TEST_F(RunTimeTest, OwnTextDrawsLinesAsQtDoes)
{
    struct Case {
        Font font;
        const char* text;
        double left, top;
        int scale;
        bool asQtDraws;
    };
    const Font brand{"Haettenschweiler", 8.25f, 500}, label{"Tahoma", 8.25f, 400}, bold{"Tahoma", 8.25f, 700, true};
    const Case cases[] = {
        {brand, "Quartz", 60, 88, 1, true}, // stretched narrower than the face
        {brand, "Quartz", 60, 88, 2, true},
        {label, "Velkor Clock", 41.3333, 46.6667, 1, true}, // a face with bitmaps at this size: their height
        {label, "Velkor Clock", 41.3333, 46.6667, 2, true},
        {bold, "Version 1.0", 3.5, 2.25, 1, false},
        {label, "AVAWAY To Ty", 0.25, 1, 1, true}, // kerned pairs
        {label, "", 5, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.font.Name << " \"" << c.text << "\" x" << c.scale);
        const auto paths = platform::testing::CompareTextPaths(c.font, c.text, c.left, c.top, c.scale);
        ASSERT_TRUE(paths.own);
        EXPECT_EQ(paths.ownSize.width, paths.qtSize.width);
        EXPECT_EQ(paths.ownSize.height, paths.qtSize.height);
        if (c.asQtDraws) {
            EXPECT_LE(paths.largestDifference, 24) << paths.differingPixels << " pixels differ";
        }
    }
}

// Wine's Tahoma Bold has the regular Tahoma's outlines: drawn from them, as
// Qt draws it, bold text comes out in one-pixel strokes. It is drawn from
// the face's bitmaps where it has them, as Windows draws it (nothing but
// whole pixels, two-pixel stems), and from outlines made as heavy elsewhere:
// at every scale, much more ink than the regular face puts down.
TEST_F(RunTimeTest, TheBoldTahomaIsDrawnBold)
{
    const Font bold{"Tahoma", 8.25f, 700, true}, regular{"Tahoma", 8.25f, 400};
    const std::string text = "DEDICATED TO:";
    auto ink = [&](const Font& font, double scale) {
        const Coverage c = backend::textCoverage(font, text, 0, 0, scale, 0);
        long sum = 0;
        for (std::uint8_t a : c.alpha)
            sum += a;
        return sum;
    };
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        EXPECT_GT(ink(bold, scale), ink(regular, scale) * 14 / 10);
    }
    const Coverage c = backend::textCoverage(bold, text, 0, 0, 1, 0);
    EXPECT_TRUE(std::all_of(c.alpha.begin(), c.alpha.end(), [](std::uint8_t a) { return a == 0 || a == 255; }));
    // The D's stem, on the row through the middle of the capitals.
    int stem = 0;
    for (int x = c.box.left; x < c.box.right && (stem == 0 || c.at(x, 5) == 255); ++x)
        stem += c.at(x, 5) == 255;
    EXPECT_EQ(stem, 2);
}

// What the run time cannot draw as Qt would goes to Qt.
TEST_F(RunTimeTest, OwnTextLeavesToQtWhatItCannotDrawAlike)
{
    struct Case {
        Font font;
        const char* text;
    };
    const Case cases[] = {
        {{"Tahoma", 8.25f, 400, false, true}, "Slanted"}, {{"Comic Sans MS", 12.f, 700, true}, "Emboldened"},
        {{"Tahoma", 8.25f, 400}, "Two\nlines"},           {{"Tahoma", 8.25f, 400}, "Tab\there"},
        {{"Tahoma", 8.25f, 400}, "Snow \xE2\x98\x83"}, // no snowman in the face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(platform::testing::CompareTextPaths(c.font, c.text, 0, 0).own);
    }
}

#if defined(__GLIBC__)
// A clock runs for months and its menu is opened now and then: drawing the
// highlighted Option item again must not keep anything more each time.
TEST_F(RunTimeTest, AHighlightedSubmenuItemDrawnAgainKeepsNoMoreMemory)
{
    platform::testing::PaintHighlightedSubmenuItem(20); // what is kept once, for the first
    const std::size_t before = mallinfo2().uordblks;
    platform::testing::PaintHighlightedSubmenuItem(2000);
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_LT(after > before ? after - before : 0, 64u * 1024) << "bytes kept by 2000 paints";
}
#endif

} // namespace
