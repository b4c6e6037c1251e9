// What a tick paints: only what moved, over a kept picture of what lies
// behind the second hand. What the window shows after any run of ticks is
// what drawing the same moment whole shows.
#include "fixture.h"
#include "moments.h"

#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/qt/testing.h"

using namespace platform;
namespace seams = platform::testing;

namespace {

// Once the window's pixels have come: what it shows is the whole drawing of
// the moment, with the second hand as the form has it.
bool ShowsTheWholeDrawing(MainForm& form)
{
    return ProcessEventsUntil([&] {
        return Differing(seams::OnScreen(form), DrawnWhole({0, 0, 0, form.lnSecond.Visible == True})) == 0;
    });
}

TEST_F(RunTimeTest, AfterTicksTheWindowShowsWhatADrawingOfTheWholeMomentShows)
{
    At(10, 9, 50);
    MainForm& form = *frmMain;
    form.Show();
    ASSERT_TRUE(ShowsTheWholeDrawing(form)) << "the first paint";

    // Seconds one by one, then across a minute, an hour and noon, with the
    // second hand hidden and shown between ticks, and jumps of the clock.
    const Moment moments[] = {
        {10, 9, 51},        {10, 9, 52}, {10, 9, 59},  {10, 10, 0}, {10, 10, 1},  {10, 10, 2, false},
        {10, 10, 3, false}, {10, 10, 4}, {10, 59, 59}, {11, 0, 0},  {11, 59, 58}, {12, 0, 0},
        {12, 0, 1},         {3, 44, 30}, {3, 44, 31},  {23, 15, 7},
    };
    for (const Moment& at : moments) {
        SCOPED_TRACE(::testing::Message() << at);
        if ((form.lnSecond.Visible == True) != at.secondHand)
            frmMenu->mnuSecondHand.Click(); // as the menu does, between ticks
        At(at.h, at.m, at.s);
        seams::Tick(form.Timer1);
        seams::ProcessEvents(20);
        const seams::Pixels shown = seams::OnScreen(form);
        ASSERT_EQ(shown.width, 139);
        EXPECT_EQ(Differing(shown, DrawnWhole(at)), 0);
    }
}

// Every position of the second hand in turn, for two minutes about half
// past, when the minute hand too lies over the label under the hub: the
// first minute draws the label afresh wherever the second hand passes it;
// the second finds the same pieces to repaint but the minute hand moved
// under them, and must not take the label back from the first. Neither
// leaves anything of the last tick behind.
TEST_F(RunTimeTest, EverySecondOfTwoMinutesLeavesNothingOfTheLastBehind)
{
    At(8, 29, 0);
    MainForm& form = *frmMain;
    form.Show();
    ASSERT_TRUE(ShowsTheWholeDrawing(form)) << "the first paint";
    for (int s = 1; s <= 120; ++s) {
        const Moment at{8, 29 + s / 60, s % 60};
        SCOPED_TRACE(::testing::Message() << at);
        At(at.h, at.m, at.s);
        seams::Tick(form.Timer1);
        seams::ProcessEvents(5);
        ASSERT_EQ(Differing(seams::OnScreen(form), DrawnWhole(at)), 0);
    }
}

// The label under the hub is copied back at ticks while nothing under it
// moves, as when the hand sweeps past near it; a new caption of the same
// width still shows at the next tick, there too.
TEST_F(RunTimeTest, ALabelChangedBetweenTicksShowsAtTheNextTick)
{
    At(4, 10, 36);
    MainForm& form = *frmMain;
    form.Show();
    ASSERT_TRUE(ShowsTheWholeDrawing(form)) << "the first paint";
    int s = 37;
    for (const char* caption : {"Quartz", "Quartz", "Quarzt", "Quartz", "Quarzt"}) {
        SCOPED_TRACE(caption);
        form.Label2.Caption = caption;
        ASSERT_TRUE(ProcessEventsUntil([&] { return Differing(seams::OnScreen(form), seams::Render(form)) == 0; }))
            << "the change shows before the tick";
        At(4, 10, s++);
        seams::Tick(form.Timer1);
        seams::ProcessEvents(5);
        MainForm whole;
        platform::Load(whole);
        whole.Label2.Caption = caption;
        EXPECT_EQ(Differing(seams::OnScreen(form), seams::Render(whole)), 0);
    }
}

// Nothing the tick changes waits for a later event: it is on the screen
// when the tick returns.
TEST_F(RunTimeTest, ATickIsOnTheScreenWhenItReturns)
{
    At(6, 30, 0);
    MainForm& form = *frmMain;
    form.Show();
    ASSERT_TRUE(ShowsTheWholeDrawing(form)) << "the first paint";
    At(6, 30, 15);
    seams::Tick(form.Timer1);
    EXPECT_EQ(Differing(seams::OnScreen(form), DrawnWhole({6, 30, 15})), 0);
}

} // namespace
