// The clock window on Qt: its face as drawn, its labels in the faces the
// program carries, and its timer as the real event loop runs it.
#include "fixture.h"

#include "forms/frmMain.h"
#include "forms/frmMenu.h"

#include <chrono>
#include <thread>

using namespace platform;

namespace {

TEST_F(RunTimeTest, TheTimerTicksOnceASecondAfterLoad)
{
    MainForm& form = *frmMain;
    EXPECT_EQ(form.Timer1.Interval, 1000);
    EXPECT_EQ(form.Timer1.Enabled, platform::True);
    CallLog::start();
    platform::testing::ProcessEvents(2300);
    const auto ticks = CallLog::named("SetWindowPos").size();
    EXPECT_GE(ticks, 2u);
    EXPECT_LE(ticks, 3u);
}

// A program that stood still (stopped, or the machine asleep) finds its
// timer long overdue: one tick catches up at once, and from then on each
// tick shows a second of its own, just after that second begins.
TEST_F(RunTimeTest, AfterStandingStillTheTimerCatchesUpOnceAndKeepsToTheSeconds)
{
    using namespace std::chrono;
    MainForm& form = *frmMain;
    std::vector<long long> ticks; // wall-clock milliseconds
    auto tick = form.Timer1.OnTimer;
    form.Timer1.OnTimer = [&] {
        ticks.push_back(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        tick();
    };
    platform::testing::ProcessEvents(1100);
    ASSERT_FALSE(ticks.empty());
    std::this_thread::sleep_for(2500ms); // no event runs meanwhile
    ticks.clear();
    const long long resumed = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    platform::testing::ProcessEvents(2200);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_LT(ticks[0] - resumed, 1000) << "the first tick catches up";
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_NE(ticks[i] / 1000, ticks[i - 1] / 1000) << "two ticks in one second";
        EXPECT_LT(ticks[i] % 1000, 250) << "a tick long after its second began";
    }
}

// Render the window at a fixed time and look at what must and must not
// be covered.
TEST_F(RunTimeTest, TheFaceShowsHubHandsAndLabels)
{
    At(3, 0, 0); // hour hand to the right, minute and second hands up
    MainForm& form = *frmMain;
    const auto px = platform::testing::Render(form);
    ASSERT_EQ(px.width, 139);
    ASSERT_EQ(px.height, 141);

    auto near = [&](int x, int y, int r, int g, int b, int tolerance) {
        const auto p = px.at(x, y);
        return std::abs(Red(p) - r) <= tolerance && std::abs(Green(p) - g) <= tolerance &&
               std::abs(Blue(p) - b) <= tolerance;
    };
    // The surround shows the button face, the key colour of the outline.
    EXPECT_TRUE(near(0, 0, 240, 240, 240, 0));
    EXPECT_TRUE(near(138, 140, 240, 240, 240, 0));
    // The hub, pink, at the centre.
    EXPECT_TRUE(near(70, 70, 255, 192, 192, 40));
    // The hour hand runs right from the centre, dark red under a white highlight.
    EXPECT_TRUE(near(85, 69, 64, 0, 0, 60) || near(85, 70, 64, 0, 0, 60));
    EXPECT_TRUE(near(85, 71, 255, 255, 255, 60));
    // The minute hand points up under the white highlights; the second
    // hand's tail shows red below the hub.
    EXPECT_TRUE(near(70, 40, 255, 255, 255, 90));
    EXPECT_TRUE(near(70, 78, 255, 0, 0, 90));
    // Half-way between 3 and 6 no hand may be: the face's own grey.
    EXPECT_TRUE(near(90, 90, 239, 239, 239, 3));
    // The brand label draws dark red text near its place.
    int dark = 0;
    for (int y = 47; y < 60; ++y)
        for (int x = 41; x < 99; ++x)
            dark += Red(px.at(x, y)) < 160 && Green(px.at(x, y)) < 100;
    EXPECT_GT(dark, 20);
}

// The labels take the size of their text in the fonts the clock carries;
// those stand in for the designed faces and must fit the places designed
// for them.
TEST_F(RunTimeTest, TheLabelsFitTheirPlacesOnTheDial)
{
    MainForm& form = *frmMain;
    struct Fit {
        const platform::Label& label;
        float width, height;
    };
    for (const Fit& f : {Fit{form.Label1, 58, 13}, Fit{form.Label2, 23, 12}}) {
        SCOPED_TRACE(f.label.Caption.get());
        EXPECT_NEAR(f.label.Width, f.width, 3);
        EXPECT_NEAR(f.label.Height, f.height, 2);
    }
}

TEST_F(RunTimeTest, NothingRunsAfterEnd)
{
    MainForm& form = *frmMain;
    End();
    CallLog::start();
    SendMessageA(form.hWnd(), WM_MOUSEMOVE, 0, WM_RBUTTONDOWN);
    platform::testing::ProcessEvents(1100);
    EXPECT_TRUE(CallLog::named("SetWindowPos").empty()) << "no tick after End";
}

} // namespace
