// Start-up: the Load event's steps in order, and the face it shows.
#include "fixture.h"

#include "forms/frmMain.h"
#include "forms/frmMenu.h"

#include <chrono>
#include <thread>

using platform::CallLog;

namespace {

std::vector<std::string> Names()
{
    std::vector<std::string> names;
    for (const auto& c : CallLog::calls())
        if (c.name != "GetPixel" && c.name != "CreateRectRgn" && c.name != "CombineRgn" && c.name != "DeleteObject")
            names.push_back(c.name);
    return names;
}

TEST_F(RunTimeTest, LoadCutsRaisesAddsTheTrayIconAndPlacesTheHandsInThatOrder)
{
    At(3, 0, 0);
    CallLog::start();
    MainForm& form = *frmMain;

    EXPECT_EQ(form.ScaleMode, platform::ScalePixels);
    EXPECT_EQ(form.AutoRedraw, platform::True);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetWindowRgn", "SetWindowPos", "Shell_NotifyIconA"}));

    // The outline is read from the face before anything else is asked of
    // the window, and handed over unchanged.
    const auto& calls = CallLog::calls();
    ASSERT_EQ(calls.front().name, "GetPixel");
    EXPECT_EQ(calls.front().args, (std::vector<std::int64_t>{form.hDC(), 0, 0}));
    const auto rgn = CallLog::named("SetWindowRgn").at(0);
    EXPECT_EQ(rgn.args[0], form.hWnd());
    EXPECT_NE(rgn.args[1], 0);
    EXPECT_EQ(rgn.args[2], platform::True);

    const auto pos = CallLog::named("SetWindowPos").at(0);
    EXPECT_EQ(pos.args, (std::vector<std::int64_t>{form.hWnd(), -1, 0, 0, 0, 0, 3}));
    EXPECT_TRUE(platform::testing::IsTopMost(form));

    EXPECT_EQ(form.DialCenter, 70);
    EXPECT_EQ(form.SecondHandLength, 40);
    EXPECT_EQ(form.MinuteHandLength, 40);
    EXPECT_EQ(form.HourHandLength, 25);
    EXPECT_FLOAT_EQ(form.lnHour(0).X2, 95);   // placed before the window is first shown
    EXPECT_EQ(form.Visible(), platform::False);
    EXPECT_FALSE(frmMenu.IsLoaded());         // the menu waits for its first reference
}

TEST_F(RunTimeTest, TheTickPlacesTheHandsAndReappliesTheBand)
{
    At(3, 0, 0);
    MainForm& form = *frmMain;
    At(3, 0, 1);
    CallLog::start();
    form.Timer1.OnTimer();
    EXPECT_NEAR(form.lnSecond.X2, 70 + 40 * std::cos((6 - 90) * 3.14 / 180), 1e-4);
    ASSERT_EQ(CallLog::calls().size(), 1u);
    EXPECT_EQ(CallLog::calls()[0].args, (std::vector<std::int64_t>{form.hWnd(), -1, 0, 0, 0, 0, 3}));
    EXPECT_TRUE(frmMenu.IsLoaded());
}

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
    std::vector<long long> ticks;   // wall-clock milliseconds
    auto tick = form.Timer1.OnTimer;
    form.Timer1.OnTimer = [&] {
        ticks.push_back(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
        tick();
    };
    platform::testing::ProcessEvents(1100);
    ASSERT_FALSE(ticks.empty());
    std::this_thread::sleep_for(2500ms);   // no event runs meanwhile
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

TEST_F(RunTimeTest, UnloadRemovesTheTrayIconAndEndsTheProgram)
{
    MainForm& form = *frmMain;
    const auto hWnd = form.hWnd();
    EXPECT_EQ(platform::testing::TrayIcons(), 1u);
    CallLog::start();
    platform::Unload(form);
    EXPECT_TRUE(platform::Ended());
    const auto notify = CallLog::named("Shell_NotifyIconA");
    ASSERT_EQ(notify.size(), 1u);
    EXPECT_EQ(notify[0].args[0], 2);   // delete
    EXPECT_EQ(notify[0].data[4], hWnd & 0xFF);
    EXPECT_EQ(platform::testing::TrayIcons(), 0u);
}

// Render the window at a fixed time and look at what must and must not
// be covered.
TEST_F(RunTimeTest, TheFaceShowsHubHandsAndLabels)
{
    At(3, 0, 0);   // hour hand to the right, minute and second hands up
    MainForm& form = *frmMain;
    const auto px = platform::testing::Render(form);
    ASSERT_EQ(px.width, 139);
    ASSERT_EQ(px.height, 141);

    auto near = [&](int x, int y, int r, int g, int b, int tolerance) {
        const auto p = px.at(x, y);
        return std::abs(Red(p) - r) <= tolerance && std::abs(Green(p) - g) <= tolerance && std::abs(Blue(p) - b) <= tolerance;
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

TEST_F(RunTimeTest, AHiddenSecondHandIsNotDrawn)
{
    At(3, 0, 15);   // the second hand points right, along the hour hand's far end
    MainForm& form = *frmMain;
    auto redAt = [&] {
        const auto px = platform::testing::Render(form);
        return Red(px.at(105, 70)) > 200 && Green(px.at(105, 70)) < 80;
    };
    EXPECT_TRUE(redAt());
    form.lnSecond.Visible = platform::False;
    EXPECT_FALSE(redAt());
}

} // namespace

namespace {

// The labels take the size of their text in the fonts the clock carries;
// those stand in for the designed faces and must fit the places designed
// for them.
TEST_F(RunTimeTest, TheLabelsFitTheirPlacesOnTheDial)
{
    MainForm& form = *frmMain;
    struct Fit { const platform::Label& label; float width, height; };
    for (const Fit& f : {Fit{form.Label1, 58, 13}, Fit{form.Label2, 23, 12}}) {
        SCOPED_TRACE(f.label.Caption.get());
        EXPECT_NEAR(f.label.Width, f.width, 3);
        EXPECT_NEAR(f.label.Height, f.height, 2);
    }
}

} // namespace
