// Where a window goes when the screens change: nowhere while all of it is on
// them, else by the least distance onto the nearest screen.
#include "platform/screens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The clock's dial: 131 x 131 pixels.
Rect dialAt(int left, int top)
{
    return {left, top, left + 131, top + 131};
}

struct Case {
    std::string what;
    Rect shown;
    std::vector<Rect> screens;
    std::optional<Point> move;
};

const Rect Wide{0, 0, 1920, 1080};
const Rect RightOfWide{1920, 0, 3840, 1080};

TEST(Screens, AWindowMovesOnlyWhenNotWhollyOnTheScreensAndThenLeastOntoTheNearest)
{
    const std::vector<Case> cases = {
        {"wholly on the only screen", dialAt(640, 440), {{0, 0, 800, 600}}, std::nullopt},
        {"touching the screen's edges from inside", dialAt(669, 469), {{0, 0, 800, 600}}, std::nullopt},
        {"the screen shrank from 800 x 600 to 400 x 300", dialAt(640, 440), {{0, 0, 400, 300}}, Point{-371, -271}},
        {"one pixel over the right edge", dialAt(670, 100), {{0, 0, 800, 600}}, Point{-1, 0}},
        {"partly above and left of the screen", dialAt(-20, -5), {{0, 0, 800, 600}}, Point{20, 5}},
        {"wholly visible across two screens side by side", dialAt(1850, 500), {Wide, RightOfWide}, std::nullopt},
        {"the monitor it was on is gone", dialAt(2500, 500), {Wide}, Point{-711, 0}},
        {"half on a monitor that went", dialAt(1850, 500), {Wide}, Point{-61, 0}},
        {"in the void beside a shorter screen: onto the nearer",
         dialAt(1900, 1000),
         {Wide, {1920, 0, 3000, 900}},
         Point{-111, -51}},
        {"as near to either screen: the first listed",
         dialAt(-131, 0),
         {{0, 0, 800, 600}, {-931, 0, -131, 600}},
         Point{131, 0}},
        {"larger than the screen: to its top left", {50, 50, 250, 250}, {{0, 0, 100, 100}}, Point{-50, -50}},
        {"larger than the screen and at its top left already", {0, 0, 200, 200}, {{0, 0, 100, 100}}, std::nullopt},
        {"no screens at all", dialAt(10, 10), {}, std::nullopt},
        {"an empty screen is no place to go", dialAt(900, 10), {{0, 0, 800, 600}, {800, 0, 800, 600}}, Point{-231, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Point> move = MoveOntoScreen(c.shown, c.screens);
        ASSERT_EQ(move.has_value(), c.move.has_value());
        if (move) {
            EXPECT_EQ(move->x, c.move->x);
            EXPECT_EQ(move->y, c.move->y);
        }
    }
}

} // namespace
