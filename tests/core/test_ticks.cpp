// What ticks leave on the clock's window at every density it is drawn at
// is what drawing the same moment whole shows, and at high densities a
// tick paints only what the hands it moved covered and cover.
#include "fixture.h"
#include "moments.h"

#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/null/testing.h"

#include <cmath>

using namespace platform;
namespace seams = platform::testing;

namespace {

// Seconds one by one across a minute, the hand passing the label under the
// hub, the second hand hidden and shown between ticks, the hour turning at
// noon, and jumps of the clock; at each density the clock meets.
TEST_F(RunTimeTest, AfterTicksAtEveryDensityTheWindowShowsWhatADrawingOfTheWholeMomentShows)
{
    std::vector<Moment> moments;
    for (int s = 25; s <= 59; ++s)
        moments.push_back({8, 29, s, s < 40 || s > 44});
    for (int s = 0; s <= 5; ++s)
        moments.push_back({8, 30, s});
    for (const Moment& m : {Moment{11, 59, 58}, Moment{12, 0, 0}, Moment{12, 0, 1}, Moment{3, 44, 30},
                            Moment{3, 44, 31}, Moment{23, 15, 7}})
        moments.push_back(m);

    for (double scale : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(::testing::Message() << "scale " << scale);
        At(8, 29, 24);
        MainForm& form = *frmMain;
        seams::ShowOnScreen(form, scale);
        form.Show();
        seams::ProcessEvents();
        for (const Moment& at : moments) {
            SCOPED_TRACE(::testing::Message() << at);
            if ((form.lnSecond.Visible == True) != at.secondHand)
                frmMenu->mnuSecondHand.Click(); // as the menu does, between ticks
            seams::ProcessEvents();
            At(at.h, at.m, at.s);
            seams::Tick(form.Timer1);
            ASSERT_EQ(Differing(seams::Screen(form), DrawnWhole(at, scale)), 0);
        }
        seams::ResetForms();
    }
}

// At more than a device pixel a pixel, pixels inside the box the second
// hand sweeps in a tick but under neither of its places are left as they
// were: marked beforehand, they stay marked.
TEST_F(RunTimeTest, AtHighDensityATickPaintsOnlyWhatTheMovedHandCoveredAndCovers)
{
    constexpr Pixel Mark = 0xFFFF00FFu;
    for (double scale : {1.5, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        At(6, 0, 7); // the second hand up and to the right
        MainForm& form = *frmMain;
        seams::ShowOnScreen(form, scale);
        form.Show();
        seams::ProcessEvents();
        // Right of the tips at 7 and 8 s and above the tail, in pixels:
        // inside the box the tick paints, far from both places of the hand.
        const PixelView screen = seams::Screen(form);
        const int x = static_cast<int>(std::lround(form.lnSecond.X2)),
                  y = static_cast<int>(std::lround(form.lnSecond.Y1));
        const Point marked[] = {{x + 3, y - 4}, {x + 4, y - 3}};
        for (const Point& p : marked)
            screen.at(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale)) = Mark;
        At(6, 0, 8);
        seams::Tick(form.Timer1);
        for (const Point& p : marked)
            EXPECT_EQ(screen.at(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale)), Mark)
                << p.x << "," << p.y;
        seams::ResetForms();
    }
}

} // namespace
