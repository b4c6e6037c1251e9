// The outline: a region of every run of pixels that differ from the
// top-left corner's colour, one rectangle per run.
#include "fixture.h"

#include "forms/frmMain.h"
#include "modules/modAPI.h"

using platform::CallLog;

namespace {

std::vector<std::vector<std::int64_t>> Rows()
{
    std::vector<std::vector<std::int64_t>> rows;
    for (const auto& c : CallLog::named("CreateRectRgn"))
        rows.push_back(c.args);
    return rows;
}

TEST_F(RunTimeTest, TheDialGivesOneRunPerRowFromFiveTo135)
{
    MainForm& form = *frmMain;
    const auto aliveBefore = platform::testing::LiveRegions();
    CallLog::start();
    const platform::HRGN region = MakeShapeRegion(form);

    EXPECT_EQ(CallLog::named("GetPixel").size(), 139u * 141u + 1);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 131u);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][1], static_cast<std::int64_t>(i) + 5) << "one run in each row from 5 to 135";
    EXPECT_EQ(rows.front(), (std::vector<std::int64_t>{61, 5, 78, 6}));
    EXPECT_EQ(rows.back(), (std::vector<std::int64_t>{61, 135, 78, 136}));
    for (int y = 62; y <= 78; ++y)
        EXPECT_EQ(rows[y - 5], (std::vector<std::int64_t>{4, y, 135, y + 1}));

    EXPECT_EQ(CallLog::named("CombineRgn").size(), 130u);
    EXPECT_EQ(CallLog::named("DeleteObject").size(), 130u);
    EXPECT_EQ(platform::testing::LiveRegions(), aliveBefore + 1) << "only the result is left";

    // The window was cut to the same shape at start-up.
    EXPECT_EQ(platform::testing::RegionRects(region), platform::testing::WindowShape(form));
    platform::DeleteObject(region);
}

// A form whose background is a small picture given pixel by pixel.
class PictureForm : public platform::Form {
public:
    explicit PictureForm(const platform::FormDesign& d) : Form(d) {}
};

constexpr std::uint32_t K = 0xFFF0F0F0; // the button face: the key colour
constexpr std::uint32_t D = 0xFF102030; // a dial colour
constexpr std::uint32_t N = 0xFFEFF0F0; // one step of red from the key colour

struct ShapeCase {
    const char* name;
    int width, height;
    std::vector<std::uint32_t> pixels;
    std::vector<std::vector<std::int64_t>> rows; // expected row rectangles
    std::size_t reads;
};

class Shapes : public RunTimeTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(Shapes, CutWhatHasTheKeyColour)
{
    const ShapeCase c = GetParam();
    const std::string picture = std::string("test-") + c.name + ".bmp";
    platform::testing::AddPicture(picture, {c.width, c.height, c.pixels});
    platform::FormDesign design;
    design.BorderStyle = 0;
    design.ClientWidth = c.width * 15;
    design.ClientHeight = c.height * 15;
    design.Picture = picture.c_str();
    PictureForm form(design);
    platform::Load(form);
    form.ScaleMode = platform::ScalePixels;
    form.AutoRedraw = platform::True;

    CallLog::start();
    const platform::HRGN region = MakeShapeRegion(form);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(CallLog::named("GetPixel").size(), c.reads);
    EXPECT_EQ(region == 0, c.rows.empty());
    if (region)
        platform::DeleteObject(region);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, Shapes,
    ::testing::Values(ShapeCase{"all_key", 3, 2, {K, K, K, K, K, K}, {}, 7}, ShapeCase{"no_width", 0, 2, {}, {}, 1},
                      ShapeCase{"no_height", 3, 0, {}, {}, 1},
                      // A run reaching the last column ends at the width; the next row
                      // starts outside a run.
                      ShapeCase{"to_the_edge", 3, 2, {K, D, D, D, K, K}, {{1, 0, 3, 1}, {0, 1, 1, 2}}, 7},
                      // The key colour leaves a hole wherever it is.
                      ShapeCase{"hole", 5, 1, {K, D, K, D, K}, {{1, 0, 2, 1}, {3, 0, 4, 1}}, 6},
                      // Colours are compared exactly.
                      ShapeCase{"one_step_away", 3, 1, {K, N, K}, {{1, 0, 2, 1}}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
