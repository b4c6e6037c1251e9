// The run time's own contracts, as the forms rely on them.
#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"
#include "platform/null/testing.h"
#include "platform/text.h"
#include "platform/winapi.h"

#include <array>
#include <functional>

using namespace platform;

namespace {

TEST_F(RunTimeTest, RegionsAreExclusiveOnTheRightAndBottomAndCombineAsTheSystemDoes)
{
    const auto alive = platform::testing::LiveRegions();
    const HRGN a = CreateRectRgn(0, 0, 2, 1);
    const HRGN b = CreateRectRgn(5, 0, 7, 1);
    const HRGN empty = CreateRectRgn(3, 3, 3, 9);
    EXPECT_EQ(platform::testing::RegionRects(a), (std::vector<platform::testing::Rect>{{0, 0, 2, 1}}));
    EXPECT_TRUE(platform::testing::RegionRects(empty).empty());
    EXPECT_EQ(CombineRgn(a, a, empty, RGN_OR), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(empty, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(CombineRgn(a, a, 0xDEAD, RGN_OR), RGN_ERROR);
    EXPECT_EQ(platform::testing::LiveRegions(), alive + 3);
    for (HRGN r : {a, b, empty})
        EXPECT_EQ(DeleteObject(r), 1);
    EXPECT_EQ(DeleteObject(a), 0) << "freed twice";
    EXPECT_EQ(platform::testing::LiveRegions(), alive);
}

TEST_F(RunTimeTest, AWindowOwnsItsRegionAndFreesItWhenReplacedOrClosed)
{
    MainForm& form = *frmMain;
    const auto alive = platform::testing::LiveRegions(); // the clock's own outline is one of them
    const HRGN square = CreateRectRgn(0, 0, 10, 10);
    EXPECT_EQ(SetWindowRgn(form.hWnd(), square, True), 1);
    EXPECT_EQ(platform::testing::LiveRegions(), alive) << "the outline it replaced is gone";
    EXPECT_EQ(platform::testing::WindowShape(form), (std::vector<platform::testing::Rect>{{0, 0, 10, 10}}));
    EXPECT_EQ(SetWindowRgn(form.hWnd(), 0, True), 1);
    EXPECT_TRUE(platform::testing::WindowShape(form).empty()) << "region 0 gives back the whole window";
    EXPECT_EQ(platform::testing::LiveRegions(), alive - 1);
    EXPECT_EQ(SetWindowRgn(0xBAD, 0, True), 0);
}

TEST_F(RunTimeTest, GetPixelReadsTheFaceAndAnswersInvalidOutsideIt)
{
    MainForm& form = *frmMain;
    EXPECT_EQ(GetPixel(form.hDC(), 0, 0), RGB(240, 240, 240));
    EXPECT_EQ(GetPixel(form.hDC(), 70, 100), RGB(239, 239, 239)) << "the dial's face, under the hands";
    EXPECT_EQ(GetPixel(form.hDC(), 139, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(form.hDC(), 0, -1), CLR_INVALID);
    EXPECT_EQ(GetPixel(0xBAD, 0, 0), CLR_INVALID);
}

TEST_F(RunTimeTest, SetWindowPosChangesOnlyTheBand)
{
    MainForm& form = *frmMain;
    EXPECT_TRUE(platform::testing::IsTopMost(form));
    EXPECT_EQ(SetWindowPos(form.hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
    EXPECT_FALSE(platform::testing::IsTopMost(form));
    EXPECT_EQ(SetWindowPos(form.hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
    EXPECT_FALSE(platform::testing::IsTopMost(form));
    EXPECT_EQ(SetWindowPos(form.hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
    EXPECT_TRUE(platform::testing::IsTopMost(form));
    EXPECT_EQ(SetWindowPos(0xBAD, HWND_TOPMOST, 0, 0, 0, 0, 3), 0);
}

// The backend's window is told what the system calls and the properties
// made of the form, as they change: a window that kept its first state
// would leave the clock out of its band, uncut, or placed by the wrong
// rule on a real desktop, whatever the run time's own record says.
TEST_F(RunTimeTest, TheWindowIsToldWhatTheCallsAndPropertiesMakeOfIt)
{
    namespace seams = platform::testing;
    using Shape = std::optional<std::vector<seams::Rect>>;
    MainForm& form = *frmMain;
    auto kept = seams::KeptByWindow(form);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->topMost);
    EXPECT_EQ(kept->shape, Shape(seams::WindowShape(form))) << "the outline Load cut";
    EXPECT_EQ(kept->caption, "Form1");
    EXPECT_FALSE(kept->shownAt) << "not shown before Show";

    SetWindowPos(form.hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowRgn(form.hWnd(), CreateRectRgn(0, 0, 10, 10), True);
    form.Caption = "clock";
    form.Show();
    kept = seams::KeptByWindow(form);
    EXPECT_FALSE(kept->topMost);
    EXPECT_EQ(kept->shape, Shape({{0, 0, 10, 10}}));
    EXPECT_EQ(kept->caption, "clock");
    ASSERT_TRUE(kept->shownAt);
    EXPECT_EQ(*kept->shownAt, std::nullopt) << "StartUpPosition 3: where the system places windows";
    EXPECT_EQ(kept->broughtForward, 0);

    form.Show();
    SetWindowRgn(form.hWnd(), 0, True);
    events::MouseDown(form, LeftButton, 0, 70, 100); // the drag: a press on the caption bar it has not got
    kept = seams::KeptByWindow(form);
    EXPECT_EQ(kept->broughtForward, 1) << "Show on a shown form brings it forward";
    EXPECT_EQ(kept->shape, std::nullopt) << "region 0 gives back the whole window";
    EXPECT_EQ(kept->moves, 1);
    EXPECT_EQ(kept->pointer, form.Icon.Handle) << "the clock's own pointer again once the move is over";
    EXPECT_NE(kept->pointer, 0);

    // A dialog placed by its design, with its button where the design puts
    // it, in the form's font.
    AboutForm& about = *frmAbout;
    about.Show();
    kept = seams::KeptByWindow(about);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->shownAt, std::optional<std::optional<Point>>(Point{156, 129}));
    EXPECT_EQ(kept->buttons, (std::vector<seams::WindowKept::Button>{{&about.cmdOK, {168, 144, 252, 183}, "Tahoma"}}));
    Unload(about);
    EXPECT_FALSE(seams::KeptByWindow(about)) << "no window once unloaded";
}

// A window the window manager minimises: its WindowState follows, and one
// with a title bar but no minimise button comes back once the event is
// over, unless the program minimised it itself and has not brought it back.
TEST_F(RunTimeTest, AWindowNotToBeMinimisedComesBackFromAnyoneButTheProgram)
{
    namespace seams = platform::testing;
    struct Case {
        const char* what;
        Integer border;
        bool minButton;
        std::function<void(Form&)> before; // what the program did first
        bool comesBack;
    };
    const auto nothing = [](Form&) {};
    const auto minimised = [](Form& f) { f.WindowState = WindowMinimized; };
    const auto minimisedAndShown = [](Form& f) {
        f.WindowState = WindowMinimized;
        f.Show();
    };
    const Case cases[] = {
        {"a dialog without a minimise button", 3, false, nothing, true},
        {"a sizable window without one", 2, false, nothing, true},
        {"a dialog with a minimise button", 3, true, nothing, false},
        {"a window without a title bar", 0, false, nothing, false},
        {"minimised by the program first", 3, false, minimised, false},
        {"minimised by the program, then shown again", 3, false, minimisedAndShown, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form(FormDesign{.Caption = "window",
                             .BorderStyle = c.border,
                             .ClientWidth = 1500,
                             .ClientHeight = 1500,
                             .MinButton = c.minButton});
        Load(form);
        form.Show();
        c.before(form);
        const int before = seams::KeptByWindow(form)->broughtForward;
        seams::MinimiseAsTheSystem(form);
        EXPECT_EQ(form.WindowState, WindowMinimized);
        EXPECT_EQ(seams::KeptByWindow(form)->broughtForward, before) << "not while the event is in progress";
        seams::ProcessEvents();
        EXPECT_EQ(seams::KeptByWindow(form)->broughtForward, before + (c.comesBack ? 1 : 0));
        Unload(form);
    }
}

TEST_F(RunTimeTest, ChangingTheScaleModeKeepsControlsInPlace)
{
    MainForm& form = *frmMain; // Load switched to pixels
    EXPECT_NEAR(form.Shape1.Left, 980 / 15.0, 1e-4);
    EXPECT_NEAR(form.Shape1.Height, 7, 1e-4);
    EXPECT_FLOAT_EQ(form.ScaleWidth(), 139);
    form.ScaleMode = ScaleTwips;
    EXPECT_NEAR(form.Shape1.Left, 980, 1e-2);
    EXPECT_FLOAT_EQ(form.ScaleWidth(), 2085);
}

TEST_F(RunTimeTest, AFormIsLoadedAtItsFirstReferenceAndAnewAfterUnload)
{
    EXPECT_FALSE(frmMenu.IsLoaded());
    MenuForm* first = &*frmMenu;
    EXPECT_TRUE(frmMenu.IsLoaded());
    EXPECT_EQ(&*frmMenu, first);
    first->mnuSecondHand.Checked = False;
    Unload(*frmMenu);
    EXPECT_FALSE(frmMenu.IsLoaded());
    EXPECT_EQ(frmMenu->mnuSecondHand.Checked, True) << "loaded again from its design";
}

TEST(Text, TipsTravelInWindows1252)
{
    EXPECT_EQ(ToAnsi("Form1"), "Form1");
    EXPECT_EQ(ToAnsi("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(ToAnsi("\xE2\x98\x83"), "?") << "a snowman has no code";
    EXPECT_EQ(FromAnsi(std::string("caf\xE9 \x80\0junk", 11)), "caf\xC3\xA9 \xE2\x82\xAC");
}

std::array<std::uint8_t, 88> Record(HWND hWnd, std::uint32_t id, std::uint32_t flags, const char* tip)
{
    std::array<std::uint8_t, 88> r{};
    auto put = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(0, 88), put(4, hWnd), put(8, id), put(12, flags), put(16, WM_MOUSEMOVE);
    for (int i = 0; tip[i] && i < 64; ++i)
        r[24 + i] = static_cast<std::uint8_t>(tip[i]);
    return r;
}

TEST_F(RunTimeTest, TheShellKeepsOneIconPerWindowAndIdentifier)
{
    MainForm& form = *frmMain; // its icon 1 is in the tray already
    auto other = Record(form.hWnd(), 2, NIF_MESSAGE | NIF_TIP, "second");
    auto first = Record(form.hWnd(), 1, NIF_TIP, "again");
    auto nobody = Record(0xBAD, 1, NIF_TIP, "stranger");
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, first.data()), 0) << "already there";
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, nobody.data()), 0) << "no such window";
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, other.data()), 0) << "not there yet";
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, other.data()), 1);
    EXPECT_EQ(platform::testing::TrayIcons(), 2u);
    EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, other.data()), 1);
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, other.data()), 1);
    EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, other.data()), 0);
    EXPECT_EQ(platform::testing::TrayIcons(), 1u);
    auto shortRecord = other;
    shortRecord[0] = 40;
    EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, shortRecord.data()), 0) << "a record too small to read";
}

} // namespace
