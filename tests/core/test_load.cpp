// Start-up: the Load event's steps in order, the tick, the end.
#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/backend.h"
#include "platform/formcore.h"
#include "platform/null/testing.h"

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
    EXPECT_FLOAT_EQ(form.lnHour(0).X2, 95); // placed before the window is first shown
    EXPECT_EQ(form.Visible(), platform::False);
    EXPECT_FALSE(frmMenu.IsLoaded()); // the menu waits for its first reference
}

TEST_F(RunTimeTest, TheTickPlacesTheHandsAndReappliesTheBand)
{
    At(3, 0, 0);
    MainForm& form = *frmMain;
    At(3, 0, 1);
    CallLog::start();
    form.Timer1.OnTimer();
    // One second past: the tip just right of 12, the angle taken with 3.14.
    EXPECT_NEAR(form.lnSecond.X2, 74.2107, 1e-4);
    EXPECT_NEAR(form.lnSecond.Y2, 30.2222, 1e-4);
    ASSERT_EQ(CallLog::calls().size(), 1u);
    EXPECT_EQ(CallLog::calls()[0].args, (std::vector<std::int64_t>{form.hWnd(), -1, 0, 0, 0, 0, 3}));
    EXPECT_TRUE(frmMenu.IsLoaded());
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
    EXPECT_EQ(notify[0].args[0], 2); // delete
    EXPECT_EQ(notify[0].data[4], hWnd & 0xFF);
    EXPECT_EQ(platform::testing::TrayIcons(), 0u);
}

// Render the window at a fixed time: the scene draws a hidden hand nowhere.
TEST_F(RunTimeTest, AHiddenSecondHandIsNotDrawn)
{
    At(3, 0, 15); // the second hand points right, along the hour hand's far end
    MainForm& form = *frmMain;
    auto redAt = [&] {
        const auto px = platform::testing::Render(form);
        return Red(px.at(105, 70)) > 200 && Green(px.at(105, 70)) < 80;
    };
    EXPECT_TRUE(redAt());
    form.lnSecond.Visible = platform::False;
    EXPECT_FALSE(redAt());
}

// At 1.25 and 1.5 device pixels a pixel the minute hand is 2.5 or 3 pixels
// wide and its white highlight on it 1.25 or 1.5: drawn by area, the
// highlight left no pixel of the hand's black on either side anywhere, and
// the hand looked hollow. Across much of its length some pixel must show
// the hand's own black, as it does at whole densities.
TEST_F(RunTimeTest, AtAFractionalDensityTheMinuteHandStaysSolidUnderItsHighlight)
{
    // Where the minute hand lies at 10:mm, from 14 to 34 pixels out from
    // the hub's centre, clear of the labels. Each runs nearer the horizontal
    // than the vertical, so a column across it is looked at.
    struct Stretch {
        int minute;
        double x0, y0, x1, y1;
    };
    const Stretch stretches[] = {
        {8, 80.9, 61.1, 95.8, 47.8},
        {20, 82.6, 77.5, 100.0, 87.5},
        {40, 58.4, 77.5, 41.1, 87.5},
        {50, 58.4, 63.5, 41.0, 53.5},
    };
    MainForm& form = *frmMain;
    for (double scale : {1.25, 1.5}) {
        for (const Stretch& hand : stretches) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << ", minute " << hand.minute);
            At(10, hand.minute, 10);
            form.DOHands();
            const auto px = platform::testing::Render(form, scale);
            const int steps = int(20 * scale); // a step a device pixel along it
            int across = 0, black = 0;
            for (int i = 0; i <= steps; ++i, ++across) {
                const double t = double(i) / steps;
                const int x = int(std::floor((hand.x0 + t * (hand.x1 - hand.x0)) * scale));
                const int y = int(std::floor((hand.y0 + t * (hand.y1 - hand.y0)) * scale));
                int darkest = 255;
                for (int k = -int(3 * scale); k <= int(3 * scale); ++k)
                    darkest = std::min(darkest, Red(px.at(x, y + k)));
                black += darkest <= 40;
            }
            EXPECT_GE(black, across * 3 / 10) << black << " of " << across;
        }
    }
}

// The clock, with no title bar and no taskbar button, is part of the
// desktop: on every workspace, and shown without taking the keyboard from
// where the user types. The About dialog, opened on purpose, takes it.
TEST_F(RunTimeTest, TheClockIsOnEveryWorkspaceAndLeavesTheKeyboardAloneTheDialogTakesIt)
{
    namespace t = platform::testing;
    MainForm& clock = *frmMain;
    clock.Show();
    EXPECT_EQ(t::DesktopWindowOf(clock), (t::DesktopWindow{true, false}));
    EXPECT_EQ(t::ActiveForm(), nullptr);

    frmAbout->Show();
    EXPECT_EQ(t::DesktopWindowOf(*frmAbout), (t::DesktopWindow{false, true}));
    EXPECT_EQ(t::ActiveForm(), &*frmAbout);
}

// A window that goes with the keyboard gives it back where it came from,
// whichever way it closes: to no window of the program's while the user
// types elsewhere (as the clock starts), to the clock once the clock had
// it as the dialog opened.
TEST_F(RunTimeTest, TheKeyboardGoesBackWhereItCameFromWhenTheAboutDialogCloses)
{
    namespace t = platform::testing;
    MainForm& clock = *frmMain;
    clock.Show();
    const std::pair<const char*, void (*)(AboutForm&)> closers[] = {
        {"OK", [](AboutForm& f) { t::ClickButton(f, f.cmdOK); }},
        {"Escape", [](AboutForm& f) { t::PressKey(f, t::Key::Escape); }},
        {"the close box", [](AboutForm& f) { t::CloseBox(f); }},
    };
    for (bool clockHadIt : {false, true})
        for (const auto& [name, close] : closers) {
            SCOPED_TRACE(std::string(name) + (clockHadIt ? ", from the clock" : ", from elsewhere"));
            if (clockHadIt)
                platform::CoreOf(clock).window()->activate(); // the user clicks on the dial
            frmAbout->Show();
            ASSERT_EQ(t::ActiveForm(), &*frmAbout);
            close(*frmAbout);
            t::ProcessEvents();
            ASSERT_FALSE(frmAbout.IsLoaded());
            EXPECT_EQ(t::ActiveForm(), clockHadIt ? &clock : nullptr);
        }
}

} // namespace
