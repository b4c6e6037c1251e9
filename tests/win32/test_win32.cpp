// What only the Win32 backend does: the region the system cuts the window
// by, the record the shell is handed, and the shell's reports reaching the
// clock.
#include "fixture.h"
#include "trayform.h"

#include "classes/SysTrayCls.h"
#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/application.h"
#include "platform/seam/backend.h"
#include "platform/ending.h"
#include "platform/win32/testing.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

using namespace platform;
namespace t = platform::testing;

namespace {

std::map<int, std::vector<std::pair<int, int>>> Rows(const std::vector<t::Rect>& rects)
{
    std::map<int, std::vector<std::pair<int, int>>> rows;
    for (const t::Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            rows[y].push_back({r.left, r.right});
    return rows;
}

// The region the clock's outline became is the system's, rectangle for
// rectangle at one device pixel a pixel: one run in each row from 5 to 135.
TEST_F(RunTimeTest, TheSystemCutsTheWindowByTheOutlinesRuns)
{
    MainForm& form = *frmMain;
    const auto native = Rows(t::NativeShape(form));
    EXPECT_EQ(native, Rows(t::WindowShape(form)));
    ASSERT_EQ(native.size(), 131u);
    EXPECT_EQ(native.begin()->first, 5);
    EXPECT_EQ(native.at(5), (std::vector<std::pair<int, int>>{{61, 78}}));
    EXPECT_EQ(native.at(70), (std::vector<std::pair<int, int>>{{4, 135}}));
}

DefaultInstance<TrayForm> frmTray;

// The run time's 88 bytes become the system's own record: the native
// window and icon, the fields the flags name, and the tip in the system's
// code page.
TEST_F(RunTimeTest, TheRecordIsHandedToTheShellAsTheNativeOne)
{
    struct Case {
        const char* what;
        std::string caption;
        std::string tip; // as the native record holds it
    };
    const Case cases[] = {
        {"Form1", "Form1", "Form1"},
        {"empty", "", ""},
        {"63 characters and the NUL", std::string(63, 'a'), std::string(63, 'a')},
        {"64 and more: the 64 the record holds", std::string(70, 'b'), std::string(64, 'b')},
        {"accented", "Caf\xC3\xA9", "Caf\xE9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t::ResetForms();
        TrayForm& form = *frmTray;
        form.Caption = c.caption;
        SysTrayCls tray;
        tray.ShowIcon(form);
        const auto native = t::NativeTrayRecordOf(form.hWnd(), 1);
        ASSERT_TRUE(native);
        EXPECT_GE(native->cbSize, 104u) << "the 64-bit record, not the 88 bytes";
        EXPECT_EQ(native->hWnd, t::NativeWindow(form));
        EXPECT_EQ(native->uID, 1u);
        EXPECT_EQ(native->uFlags, 7u);
        EXPECT_NE(native->hIcon, 0u);
        EXPECT_EQ(native->szTip, c.tip);
        tray.RemoveIcon(form);
        EXPECT_FALSE(t::NativeTrayRecordOf(form.hWnd(), 1)) << "deleted";
    }
}

// A change names the fields it changes; the others stay as the shell has them.
TEST_F(RunTimeTest, AChangeKeepsWhatItDoesNotName)
{
    TrayForm& form = *frmTray;
    SysTrayCls tray;
    tray.ShowIcon(form);
    const auto shown = t::NativeTrayRecordOf(form.hWnd(), 1);
    tray.ChangeIcon(form, form.picStopwatch);
    auto changed = t::NativeTrayRecordOf(form.hWnd(), 1);
    EXPECT_NE(changed->hIcon, shown->hIcon);
    EXPECT_EQ(changed->szTip, "Form1");
    tray.ChangeToolTip(form, "Quartz");
    changed = t::NativeTrayRecordOf(form.hWnd(), 1);
    EXPECT_EQ(changed->szTip, "Quartz");
    EXPECT_EQ(t::TrayIconOf(form.hWnd(), 1)->icon, form.picStopwatch.Picture.Handle);
    // Explorer started again: the icon is there once, as it was.
    t::BroadcastTaskbarCreated();
    t::ProcessEvents();
    EXPECT_EQ(t::TrayIcons(), 1u);
    EXPECT_EQ(t::NativeTrayRecordOf(form.hWnd(), 1)->szTip, "Quartz");
}

// The shell's report about the mouse over the icon reaches the window
// procedure as the record's callback message, the mouse message in X,
// unscaled whatever the screen's density.
TEST_F(RunTimeTest, TheShellsReportsBecomeMouseMovesWithTheMessageInX)
{
    TrayForm& form = *frmTray;
    SysTrayCls tray;
    tray.ShowIcon(form);
    for (std::uint32_t message : {0x201u, 0x202u, 0x203u, 0x204u, 0x205u})
        t::PostTrayReport(form.hWnd(), 1, message);
    ASSERT_TRUE(ProcessEventsUntil([&] { return form.moves.size() >= 5; }));
    EXPECT_EQ(form.moves, (std::vector<Single>{513, 514, 515, 516, 517}));
}

// On the clock, a right press on the icon opens the clock menu, a double
// click shows the clock.
TEST_F(RunTimeTest, OnTheClockTheIconsReportsOpenTheMenuOrShowIt)
{
    MainForm& form = *frmMain;
    std::vector<Menu*> menus;
    t::SetMenuChooser([&](Menu& m) {
        menus.push_back(&m);
        return nullptr;
    });
    t::PostTrayReport(form.hWnd(), 1, 0x204);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !menus.empty(); }));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], &frmMenu->mnuClockMenu);
    EXPECT_EQ(form.Visible(), False);
    t::PostTrayReport(form.hWnd(), 1, 0x203);
    EXPECT_TRUE(ProcessEventsUntil([&] { return form.Visible() == True; }));
    EXPECT_EQ(menus.size(), 1u);
}

// When the screens change, a clock whose dial is no longer wholly on them
// comes back by the least move, once the change has settled; one still
// wholly on them stays where it is.
TEST_F(RunTimeTest, AfterTheScreensChangeTheDialIsBackOnTheScreen)
{
    MainForm& form = *frmMain;
    form.Show();
    t::ProcessEvents(50);
    const t::Rect screen = t::NativeScreens().at(0);
    const struct {
        int left, top; // where the window is when the screens change
        int endLeft, endTop;
    } cases[] = {
        {100, 120, 100, 120}, // on the screen
        {screen.right - 40, screen.bottom - 60, screen.right - 135, screen.bottom - 136}, // off by a corner
        {-100, 50, -4, 50}, // off to the left: the dial's edge is 4 pixels in
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        t::MoveNativeWindow(form, c.left, c.top);
        t::BroadcastDisplayChange();
        t::ProcessEvents(100);
        EXPECT_EQ(t::NativeFrame(form).left, c.left) << "moved before the change settled";
        t::ProcessEvents(300);
        EXPECT_EQ(t::NativeFrame(form).left, c.endLeft);
        EXPECT_EQ(t::NativeFrame(form).top, c.endTop);
    }
}

// The About dialog has no minimise button and no taskbar button: minimised
// by anything but the program it comes back at once, since nothing else
// would bring it back; minimised by the program, Show brings it back.
TEST_F(RunTimeTest, AMinimisedAboutComesBackAtOnceOrWhenShownAgain)
{
    frmAbout->Show();
    AboutForm& about = *frmAbout;
    t::ProcessEvents(50);
    t::MinimiseNatively(about);
    t::ProcessEvents(50);
    EXPECT_FALSE(t::NativeMinimised(about));
    EXPECT_EQ(about.WindowState, WindowNormal);
    EXPECT_EQ(about.Visible(), True);

    about.WindowState = WindowMinimized;
    t::ProcessEvents(50);
    EXPECT_TRUE(t::NativeMinimised(about)) << "the program's own minimising stands";
    about.Show();
    t::ProcessEvents(50);
    EXPECT_FALSE(t::NativeMinimised(about));
    EXPECT_EQ(about.WindowState, WindowNormal);
    EXPECT_EQ(t::ActiveForm(), &about);
}

// Every step of making the clock's window that the system refuses ends the
// run with status 1 and one line saying why, in the system's words; no
// window or icon is left behind.
TEST_F(RunTimeTest, AWindowTheSystemRefusesEndsTheRunWithStatusOneAndWhy)
{
    const std::pair<t::WindowStep, const char*> cases[] = {
        {t::WindowStep::WindowClass, "mirvale: cannot register a window class: "},
        {t::WindowStep::Window, "mirvale: cannot make a window: "},
        {t::WindowStep::Shape, "mirvale: cannot cut a window to its shape: "},
    };
    for (const auto& [step, said] : cases) {
        SCOPED_TRACE(said);
        t::ResetForms();
        char name[] = "mirvale.exe";
        char* argv[] = {name, nullptr};
        t::RefuseNext(step);
        ::testing::internal::CaptureStderr();
        const int status = platform::Run(1, argv, frmMain);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(err.rfind(said, 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find("(error 8)"), std::string::npos) << err;
        EXPECT_FALSE(frmMain.IsLoaded());
        EXPECT_EQ(t::TrayIcons(), 0u);
    }
}

// Run as Windows 7 runs it (ctest's win32.windows7, on a screen of 144
// dots to the inch): without per-monitor density the clock still keeps its
// size and its outline at the system's density, and its icon goes to the
// shell.
TEST_F(RunTimeTest, AsWindows7TheClockKeepsItsSizeAtTheSystemsDensity)
{
    if (!std::getenv("MIRVALE_AS_WINDOWS_7"))
        GTEST_SKIP() << "for the run as Windows 7";
    const char* dpi = std::getenv("MIRVALE_TEST_DPI");
    const double k = (dpi ? std::atoi(dpi) : 96) / 96.0;
    MainForm& form = *frmMain;
    form.Show();
    t::ProcessEvents(50);
    const t::Rect frame = t::NativeFrame(form);
    EXPECT_EQ(frame.right - frame.left, std::lround(139 * k));
    EXPECT_EQ(frame.bottom - frame.top, std::lround(141 * k));
    const auto rows = Rows(t::NativeShape(form));
    ASSERT_FALSE(rows.empty());
    EXPECT_NEAR(rows.begin()->first, 5 * k, 1);
    EXPECT_NEAR(rows.rbegin()->first + 1, 136 * k, 1);
    const auto icon = t::NativeTrayRecordOf(form.hWnd(), 1);
    ASSERT_TRUE(icon);
    EXPECT_NE(icon->hIcon, 0u);
}

// On Windows the clock comes up without taking the keyboard from the window
// the user works in (here the About dialog, which took it as it opened);
// the tray's double click still hands it over.
TEST_F(RunTimeTest, OnWindowsTheClockComesUpWithoutTakingTheKeyboard)
{
    t::ShowAsOnWindows(true);
    MainForm& clock = *frmMain;
    t::ProcessEvents(50);
    AboutForm& about = *frmAbout;
    about.Show();
    t::ProcessEvents(50);
    ASSERT_EQ(t::ActiveForm(), &about);
    clock.Show();
    t::ProcessEvents(50);
    EXPECT_EQ(clock.Visible(), True);
    EXPECT_EQ(t::ActiveForm(), &about) << "the clock took the keyboard as it came up";
    t::PostTrayReport(clock.hWnd(), 1, 0x203);
    t::ProcessEvents(50);
    EXPECT_EQ(t::ActiveForm(), &clock);
    t::ShowAsOnWindows(false);
}

std::string UniqueSessionName()
{
    return "org.mirvale.test-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

// One program a session: the mutex makes the first start the one; a later
// start under the same name is told it is taken, and the first hears of it
// and acknowledges it, even after another program has asked its window to
// close.
TEST_F(RunTimeTest, ALaterStartInTheSessionIsTakenAndTheFirstIsTold)
{
    static int told = 0;
    const std::string name = UniqueSessionName();
    EXPECT_EQ(backend::claimSession(name, [] { ++told; }), backend::SessionClaim::Claimed);
    EXPECT_EQ(told, 0);
    EXPECT_EQ(backend::claimSession(name, [] {}), backend::SessionClaim::Taken);
    t::ProcessEvents(100);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(Failure());
    t::AskSessionWindowToClose(name);
    t::ProcessEvents(50);
    EXPECT_EQ(backend::claimSession(name, [] {}), backend::SessionClaim::Taken);
    t::ProcessEvents(100);
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(Failure());
    EXPECT_EQ(backend::claimSession(name + "-other", [] {}), backend::SessionClaim::Claimed);
}

// A program holding the name with no clock to answer: a start says so, and
// fails; once it has let the name go, a start is the one.
TEST_F(RunTimeTest, AStartTheHolderOfTheNameDoesNotAnswerSaysSo)
{
    const std::string name = UniqueSessionName();
    const std::uintptr_t squatter = t::HoldSessionName(name);
    ASSERT_TRUE(squatter);
    EXPECT_EQ(backend::claimSession(name, [] {}), backend::SessionClaim::Taken);
    ASSERT_TRUE(Failure());
    EXPECT_EQ(*Failure(), "another clock holds this session and does not answer");
    t::LetSessionNameGo(squatter);
    t::ResetEnded();
    EXPECT_EQ(backend::claimSession(name, [] {}), backend::SessionClaim::Claimed);
    EXPECT_FALSE(Failure());
}

} // namespace
