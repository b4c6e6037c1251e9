// The run time's own contracts, as the forms rely on them.
#include "fixture.h"

#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/assets.h"
#include "platform/text.h"
#include "platform/winapi.h"

#include <array>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
    const auto alive = platform::testing::LiveRegions();   // the clock's own outline is one of them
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

TEST_F(RunTimeTest, ChangingTheScaleModeKeepsControlsInPlace)
{
    MainForm& form = *frmMain;   // Load switched to pixels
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

TEST_F(RunTimeTest, NothingRunsAfterEnd)
{
    MainForm& form = *frmMain;
    End();
    CallLog::start();
    SendMessageA(form.hWnd(), WM_MOUSEMOVE, 0, WM_RBUTTONDOWN);
    platform::testing::ProcessEvents(1100);
    EXPECT_TRUE(CallLog::named("SetWindowPos").empty()) << "no tick after End";
}

TEST(Text, TipsTravelInWindows1252)
{
    EXPECT_EQ(ToAnsi("Form1"), "Form1");
    EXPECT_EQ(ToAnsi("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    EXPECT_EQ(ToAnsi("\xE2\x98\x83"), "?") << "a snowman has no code";
    EXPECT_EQ(FromAnsi(std::string("caf\xE9 \x80\0junk", 11)), "caf\xC3\xA9 \xE2\x82\xAC");
}

// Pictures in formats Qt reads through plugins are decoded when the program
// is built; what it holds must be what decoding the file gives, every image
// of an icon included.
TEST(Pictures, HeldAsPixelsAreWhatTheirFilesDecodeTo)
{
    int held = 0;
    for (const Asset& asset : Assets()) {
        const std::string name = asset.name;
        if (!name.ends_with(".gif") && !name.ends_with(".ico") && !name.ends_with(".bmp"))
            continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(platform::testing::HeldPixelsDifferFromFile(name), 0);
        ++held;
    }
    EXPECT_GE(held, 6);   // the dial, three icons, the About dialog's two pictures
}

// A plain line in a built-in face is drawn without Qt's text engine, which
// would first read the system's whole font configuration; it must come out
// as Qt draws it: the same size for AutoSize, and the same pixels but for
// rounding (a glyph a quarter pixel out of place differs by 40 and more).
TEST_F(RunTimeTest, OwnTextDrawsLinesAsQtDoes)
{
    struct Case { Font font; const char* text; double left, top; int scale; };
    const Font brand{"Haettenschweiler", 8.25f, 500}, label{"Tahoma", 8.25f, 400}, bold{"Tahoma", 8.25f, 700, true};
    const Case cases[] = {
        {brand, "Quartz", 60, 88, 1},           // stretched narrower than the face
        {brand, "Quartz", 60, 88, 2},
        {label, "Velkor Clock", 41.3333, 46.6667, 1},   // a face with bitmaps at this size: their height
        {label, "Velkor Clock", 41.3333, 46.6667, 2},
        {bold, "Version 1.0", 3.5, 2.25, 1},
        {label, "AVAWAY To Ty", 0.25, 1, 1},    // kerned pairs
        {label, "", 5, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.font.Name << " \"" << c.text << "\" x" << c.scale);
        const auto paths = platform::testing::CompareTextPaths(c.font, c.text, c.left, c.top, c.scale);
        ASSERT_TRUE(paths.own);
        EXPECT_EQ(paths.ownSize.width, paths.qtSize.width);
        EXPECT_EQ(paths.ownSize.height, paths.qtSize.height);
        EXPECT_LE(paths.largestDifference, 24) << paths.differingPixels << " pixels differ";
    }
}

// What the run time cannot draw as Qt would goes to Qt.
TEST_F(RunTimeTest, OwnTextLeavesToQtWhatItCannotDrawAlike)
{
    struct Case { Font font; const char* text; };
    const Case cases[] = {
        {{"Tahoma", 8.25f, 400, false, true}, "Slanted"},
        {{"Comic Sans MS", 12.f, 700, true}, "Emboldened"},
        {{"Tahoma", 8.25f, 400}, "Two\nlines"},
        {{"Tahoma", 8.25f, 400}, "Tab\there"},
        {{"Tahoma", 8.25f, 400}, "Snow \xE2\x98\x83"},   // no snowman in the face
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(platform::testing::CompareTextPaths(c.font, c.text, 0, 0).own);
    }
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

#if defined(__GLIBC__)
// A clock runs for months and its menu is opened now and then: drawing the
// highlighted Option item again must not keep anything more each time.
TEST_F(RunTimeTest, AHighlightedSubmenuItemDrawnAgainKeepsNoMoreMemory)
{
    platform::testing::PaintHighlightedSubmenuItem(20);   // what is kept once, for the first
    const std::size_t before = mallinfo2().uordblks;
    platform::testing::PaintHighlightedSubmenuItem(2000);
    const std::size_t after = mallinfo2().uordblks;
    EXPECT_LT(after > before ? after - before : 0, 64u * 1024) << "bytes kept by 2000 paints";
}
#endif

TEST_F(RunTimeTest, TheShellKeepsOneIconPerWindowAndIdentifier)
{
    MainForm& form = *frmMain;   // its icon 1 is in the tray already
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
