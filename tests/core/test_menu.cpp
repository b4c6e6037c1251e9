// The clock menu, its options and Exit, and what each mouse button does
// on the dial and its labels.
#include "fixture.h"

#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"
#include "platform/null/testing.h"
#include "platform/shell.h"
#include "platform/winapi.h"

using namespace platform;

namespace {

std::vector<std::string> Captions(const Menu& menu)
{
    std::vector<std::string> out;
    for (const Menu* item : menu.items())
        out.push_back(item->Caption);
    return out;
}

TEST_F(RunTimeTest, TheMenuHasItsItemsInOrderWithBothOptionsOn)
{
    MenuForm& menu = *frmMenu;
    EXPECT_EQ(Captions(menu.mnuClockMenu),
              (std::vector<std::string>{"&Option", "&About Velkor Clock...", "-", "E&xit"}));
    EXPECT_EQ(Captions(menu.mnuOption), (std::vector<std::string>{"&Display second Hand", "&Always remain at Top"}));
    EXPECT_EQ(menu.mnuSecondHand.Checked, True);
    EXPECT_EQ(menu.mnuSetTop.Checked, True);
    EXPECT_EQ(menu.Visible(), False) << "the menu's form is never shown";
}

// Where a press lands: on the dial itself or on either label.
struct Press {
    const char* where;
    int x, y;
};
const Press Places[] = {{"dial", 70, 110}, {"Label1", 50, 50}, {"Label2", 64, 92}};

TEST_F(RunTimeTest, TheRightButtonOpensTheMenuAnywhereOnTheClock)
{
    MainForm& form = *frmMain;
    for (const Press& p : Places) {
        SCOPED_TRACE(p.where);
        std::vector<Menu*> shown;
        platform::testing::SetMenuChooser([&](Menu& m) {
            shown.push_back(&m);
            return nullptr; // dismissed
        });
        CallLog::start();
        events::MouseDown(form, RightButton, 0, p.x, p.y);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], &frmMenu->mnuClockMenu);
        EXPECT_TRUE(CallLog::calls().empty()) << "no drag, nothing brought forward";
        EXPECT_EQ(platform::testing::PointerState(form), 0) << "still the arrow";
    }
}

TEST_F(RunTimeTest, AnyOtherButtonMovesTheClockWithTheStopwatchPointer)
{
    MainForm& form = *frmMain;
    const HICON stopwatch = frmMenu->Icon.Handle, bell = form.Icon.Handle;
    ASSERT_NE(stopwatch, 0u);
    ASSERT_NE(bell, 0u);
    for (const Press& p : Places) {
        for (Integer button : {LeftButton, MiddleButton, Integer(8)}) {
            SCOPED_TRACE(std::string(p.where) + " button " + std::to_string(button));
            int pointerDuringMove = -1;
            CallLog::watch([&](const Call& c) {
                if (c.name == "SendMessageA")
                    pointerDuringMove = platform::testing::PointerState(form);
            });
            CallLog::start();
            events::MouseDown(form, button, 1 /* Shift makes no difference */, p.x, p.y);
            const auto& calls = CallLog::calls();
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[0].name, "ReleaseCapture");
            EXPECT_EQ(calls[1].name, "SendMessageA");
            EXPECT_EQ(calls[1].args, (std::vector<std::int64_t>{form.hWnd(), 0xA1, 2, 0}));
            EXPECT_EQ(pointerDuringMove, static_cast<int>(stopwatch));
            EXPECT_EQ(platform::testing::PointerState(form), static_cast<int>(bell)) << "the bell after the move";
        }
    }
}

TEST_F(RunTimeTest, HidingTheSecondHandAndShowingItAgainShowsTheCurrentSecond)
{
    At(3, 0, 10);
    MainForm& form = *frmMain;
    MenuForm& menu = *frmMenu;
    menu.mnuSecondHand.Click();
    EXPECT_EQ(menu.mnuSecondHand.Checked, False);
    EXPECT_EQ(form.lnSecond.Visible, False);
    At(3, 0, 40);
    form.Timer1.OnTimer(); // hidden, but still placed
    menu.mnuSecondHand.Click();
    EXPECT_EQ(menu.mnuSecondHand.Checked, True);
    EXPECT_EQ(form.lnSecond.Visible, True);
    // At 40 s, pointing at 8 o'clock: 150 degrees from 3 o'clock, with 3.14.
    EXPECT_NEAR(form.lnSecond.X2, 35.3856, 1e-4);
    EXPECT_NEAR(form.lnSecond.Y2, 90.0460, 1e-4);
}

TEST_F(RunTimeTest, AlwaysOnTopSwitchesTheBandAtOnceAndEveryTickReappliesIt)
{
    MainForm& form = *frmMain;
    MenuForm& menu = *frmMenu;
    struct Step {
        Integer checkedAfter;
        std::int64_t band;
    };
    for (const Step& step : {Step{False, -2}, Step{True, -1}, Step{False, -2}}) {
        CallLog::start();
        menu.mnuSetTop.Click();
        ASSERT_EQ(CallLog::calls().size(), 1u);
        EXPECT_EQ(CallLog::calls()[0].args, (std::vector<std::int64_t>{form.hWnd(), step.band, 0, 0, 0, 0, 3}));
        EXPECT_EQ(menu.mnuSetTop.Checked, step.checkedAfter);
        EXPECT_EQ(platform::testing::IsTopMost(form), step.band == -1);

        CallLog::start();
        form.Timer1.OnTimer();
        form.Timer1.OnTimer();
        const auto ticks = CallLog::named("SetWindowPos");
        ASSERT_EQ(ticks.size(), 2u);
        for (const auto& t : ticks)
            EXPECT_EQ(t.args[1], step.band);
    }
}

TEST_F(RunTimeTest, ChoosingFromThePoppedUpMenuRunsTheClickBeforeItReturns)
{
    MainForm& form = *frmMain;
    platform::testing::SetMenuChooser([](Menu&) { return &frmMenu->mnuSecondHand; });
    events::MouseDown(form, RightButton, 0, 70, 110);
    EXPECT_EQ(form.lnSecond.Visible, False); // already, when the press returned

    platform::testing::SetMenuChooser([](Menu&) { return nullptr; });
    events::MouseDown(form, RightButton, 0, 70, 110);
    EXPECT_EQ(form.lnSecond.Visible, False) << "a dismissed menu changes nothing";
    EXPECT_EQ(frmMenu->mnuSecondHand.Checked, False);
}

// A menu asked for while the clock menu is open, by any of the ways the
// user or another program asks for one: the open menu comes forward and
// no menu opens inside it; a tray host reading the menu still reads it;
// once the menu has closed, the next request opens one as before.
TEST_F(RunTimeTest, WhileTheMenuIsOpenAnotherRequestBringsItForwardAndOpensNone)
{
    MainForm& form = *frmMain;
    struct Request {
        const char* what;
        std::function<void()> ask;
    };
    const Request requests[] = {
        {"a right press on the dial", [&] { events::MouseDown(form, RightButton, 0, 70, 110); }},
        {"a right press on the tray icon", [&] { SendMessageA(form.hWnd(), WM_MOUSEMOVE, 0, WM_RBUTTONDOWN); }},
        {"the context-menu key", [&] { events::ContextMenuKey(form); }},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.what);
        const int forwardBefore = platform::testing::KeptByWindow(form)->menuBroughtForward;
        int opened = 0;
        bool hostReadTheMenu = false;
        platform::testing::SetMenuChooser([&](Menu&) {
            if (++opened == 1) {
                for (int i = 0; i < 3; ++i)
                    r.ask();
                hostReadTheMenu = shell::Icons().menuOf(form.hWnd(), 1).has_value();
            }
            return nullptr;
        });
        events::MouseDown(form, RightButton, 0, 70, 110);
        EXPECT_EQ(opened, 1) << "a menu opened inside the open one";
        EXPECT_EQ(platform::testing::KeptByWindow(form)->menuBroughtForward, forwardBefore + 3);
        EXPECT_TRUE(hostReadTheMenu);

        r.ask();
        EXPECT_EQ(opened, 2) << "the menu closed, and the next did not open";
    }
    platform::testing::SetMenuChooser({});
}

TEST_F(RunTimeTest, ExitEndsTheProgramAndTakesTheTrayIconAway)
{
    MainForm& form = *frmMain;
    (void)form;
    ASSERT_EQ(platform::testing::TrayIcons(), 1u);
    frmMenu->mnuExit.Click();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(platform::testing::TrayIcons(), 0u);
}

} // namespace
