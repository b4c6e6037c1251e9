// The tray icon: the records SysTrayCls hands the shell, its guards and
// orders, and the clock window's decoding of the icon's mouse reports.
#include "fixture.h"
#include "trayform.h"

#include "classes/SysTrayCls.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"
#include "platform/shell.h"

#include <functional>

using namespace platform;

namespace {

DefaultInstance<TrayForm> frmTray;
DefaultInstance<TrayForm> frmOther;

std::uint32_t U32(const Call& c, int at)
{
    return static_cast<std::uint32_t>(c.data.at(at)) | static_cast<std::uint32_t>(c.data.at(at + 1)) << 8 |
           static_cast<std::uint32_t>(c.data.at(at + 2)) << 16 | static_cast<std::uint32_t>(c.data.at(at + 3)) << 24;
}

std::string TipBytes(const Call& c)
{
    return std::string(c.data.begin() + 24, c.data.end());
}

// Bytes 0 to 23: cbSize, hWnd, uID, uFlags, uCallbackMessage, hIcon.
void ExpectHeader(const Call& c, HWND hWnd, HICON icon)
{
    ASSERT_EQ(c.data.size(), 88u);
    EXPECT_EQ(U32(c, 0), 88u);
    EXPECT_EQ(U32(c, 4), hWnd);
    EXPECT_EQ(U32(c, 8), 1u);
    EXPECT_EQ(U32(c, 12), 7u);
    EXPECT_EQ(U32(c, 16), 512u);
    EXPECT_EQ(U32(c, 20), icon);
}

std::string Spaces(std::size_t n)
{
    return std::string(n, ' ');
}
const std::string Nul(1, '\0');
const std::string A63(63, 'a'), A64(64, 'a');

struct TipCase {
    const char* what;
    std::string caption; // UTF-8, as forms hold text
    std::string field; // bytes 24 to 87
    std::string shown; // the tip the shell shows
};

const TipCase TipCases[] = {
    {"Form1", "Form1", "Form1" + Nul + Spaces(58), "Form1"},
    {"63 characters: the NUL and no space", A63, A63 + Nul, A63},
    {"64 characters: no NUL", A64, A64, A64},
    {"more than 64: the first 64", A64 + "bcdef", A64, A64},
    {"empty: the NUL and 63 spaces", "", Nul + Spaces(63), ""},
    {"accented: one Windows-1252 byte", "Caf\xC3\xA9", "Caf\xE9" + Nul + Spaces(59), "Caf\xC3\xA9"},
    {"64 characters, the last accented: cut by characters", A63 + "\xC3\xA9", A63 + "\xE9", A63 + "\xC3\xA9"},
};

TEST_F(RunTimeTest, ShowIconHandsTheShellTheWholeRecordWithTheCaptionAsTip)
{
    for (const TipCase& c : TipCases) {
        SCOPED_TRACE(c.what);
        platform::testing::ResetForms();
        TrayForm& form = *frmTray;
        form.Caption = c.caption;
        SysTrayCls tray;
        CallLog::start();
        tray.ShowIcon(form);

        const auto calls = NotifyCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{NIM_ADD}));
        ExpectHeader(calls[0], form.hWnd(), form.Icon.Handle);
        EXPECT_EQ(TipBytes(calls[0]), c.field);
        EXPECT_EQ(calls[0].result, 1);
        EXPECT_EQ(tray.bRunningInTray(), True);
        NOTIFYICONDATA::Wire wire;
        std::copy(calls[0].data.begin(), calls[0].data.end(), wire.begin());
        EXPECT_EQ(tray.Data(), NOTIFYICONDATA::fromWire(wire)) << "the record is kept as it was sent";

        const auto shell = platform::testing::TrayIconOf(form.hWnd(), 1);
        ASSERT_TRUE(shell);
        EXPECT_EQ(shell->tip, c.shown);
        EXPECT_EQ(shell->icon, form.Icon.Handle);
    }
}

// Unless the icon is in the tray, neither change touches the record or
// the shell.
TEST_F(RunTimeTest, ChangesOutsideTheTrayDoNothing)
{
    struct When {
        const char* what;
        std::function<void(SysTrayCls&, TrayForm&)> before;
    };
    const When cases[] = {
        {"on a new object", [](SysTrayCls&, TrayForm&) {}},
        {"after RemoveIcon",
         [](SysTrayCls& t, TrayForm& f) {
             t.ShowIcon(f);
             t.RemoveIcon(f);
         }},
        {"after the flag is written False",
         [](SysTrayCls& t, TrayForm& f) {
             t.ShowIcon(f);
             t.bRunningInTray(False);
         }},
    };
    for (const When& w : cases) {
        SCOPED_TRACE(w.what);
        platform::testing::ResetForms();
        TrayForm& form = *frmTray;
        SysTrayCls tray;
        w.before(tray, form);
        const NOTIFYICONDATA kept = tray.Data();
        const Boolean flag = tray.bRunningInTray();
        CallLog::start();
        tray.ChangeIcon(form, form.picStopwatch);
        tray.ChangeToolTip(form, "Quartz");
        EXPECT_TRUE(CallLog::calls().empty());
        EXPECT_EQ(tray.Data(), kept);
        EXPECT_EQ(tray.bRunningInTray(), flag);
    }
}

TEST_F(RunTimeTest, ChangesInTheTrayModifyOneFieldAndResendTheOthers)
{
    TrayForm& form = *frmTray;
    const HICON bell = form.Icon.Handle, stopwatch = form.picStopwatch.Picture.Handle;
    ASSERT_NE(bell, stopwatch);
    SysTrayCls tray;
    tray.ShowIcon(form);
    platform::testing::ProcessEvents();

    CallLog::start();
    tray.ChangeToolTip(form, "Quartz");
    auto calls = NotifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{NIM_MODIFY}));
    ExpectHeader(calls[0], form.hWnd(), bell);
    EXPECT_EQ(TipBytes(calls[0]), "Quartz" + Nul + Spaces(57));
    EXPECT_EQ(calls[0].result, 1);
    auto shell = platform::testing::TrayIconOf(form.hWnd(), 1);
    EXPECT_EQ(shell->tip, "Quartz");
    EXPECT_EQ(shell->icon, bell);

    CallLog::start();
    tray.ChangeIcon(form, form.picStopwatch);
    calls = NotifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{NIM_MODIFY}));
    ExpectHeader(calls[0], form.hWnd(), stopwatch);
    EXPECT_EQ(TipBytes(calls[0]), "Quartz" + Nul + Spaces(57)) << "the tip of the last change";
    shell = platform::testing::TrayIconOf(form.hWnd(), 1);
    EXPECT_EQ(shell->tip, "Quartz");
    EXPECT_EQ(shell->icon, stopwatch);
    EXPECT_EQ(tray.bRunningInTray(), True);
}

TEST_F(RunTimeTest, ShowIconTwiceAddsTwiceWithTheSameRecord)
{
    TrayForm& form = *frmTray;
    SysTrayCls tray;
    CallLog::start();
    tray.ShowIcon(form);
    tray.ShowIcon(form);
    const auto calls = NotifyCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, calls[1].args);
    EXPECT_EQ(calls[0].data, calls[1].data);
    EXPECT_EQ(calls[1].result, 0) << "the shell has that icon already";
    EXPECT_EQ(tray.bRunningInTray(), True);
    EXPECT_EQ(platform::testing::TrayIcons(), 1u);
}

// Without its icon a hidden form could not be reached: RemoveIcon shows it,
// after the icon is gone, whether or not there was one.
TEST_F(RunTimeTest, RemoveIconDeletesTheIconThenShowsAHiddenForm)
{
    for (const bool added : {true, false}) {
        SCOPED_TRACE(added ? "after ShowIcon" : "with no icon");
        platform::testing::ResetForms();
        TrayForm& form = *frmTray;
        SysTrayCls tray;
        if (added)
            tray.ShowIcon(form);
        ASSERT_EQ(form.Visible(), False);
        Boolean visibleAtDelete = True;
        CallLog::watch([&](const Call& c) {
            if (c.name == "Shell_NotifyIconA")
                visibleAtDelete = form.Visible();
        });
        CallLog::start();
        tray.RemoveIcon(form);
        const auto calls = NotifyCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{NIM_DELETE}));
        EXPECT_EQ(U32(calls[0], 0), 88u);
        EXPECT_EQ(U32(calls[0], 4), form.hWnd());
        EXPECT_EQ(U32(calls[0], 8), 1u);
        EXPECT_EQ(calls[0].result, added ? 1 : 0);
        EXPECT_EQ(visibleAtDelete, False) << "deleted before the form is shown";
        EXPECT_EQ(form.Visible(), True);
        EXPECT_EQ(tray.bRunningInTray(), False);
        EXPECT_EQ(platform::testing::TrayIcons(), 0u);
        CallLog::watch({});
    }
}

TEST_F(RunTimeTest, RemoveIconLeavesAVisibleFormWhereItIs)
{
    TrayForm& form = *frmTray;
    TrayForm& other = *frmOther;
    SysTrayCls tray;
    tray.ShowIcon(form);
    form.Show();
    other.Show();
    platform::testing::ProcessEvents();
    ASSERT_EQ(platform::testing::ActiveForm(), &other);

    tray.RemoveIcon(form);
    platform::testing::ProcessEvents();
    EXPECT_EQ(platform::testing::ActiveForm(), &other) << "not brought forward";
    EXPECT_EQ(form.Visible(), True);
    EXPECT_EQ(tray.bRunningInTray(), False);

    form.Show(); // what a Show would have done
    platform::testing::ProcessEvents();
    EXPECT_EQ(platform::testing::ActiveForm(), &form);
}

// What the clock window does with each mouse move, from the tray (the code
// in lParam, sent as the shell sends it) or from the mouse over the dial.
enum class Effect { Nothing, Restore, Menu };
struct MoveCase {
    const char* what;
    Integer scaleMode;
    int x, y; // low and high 16 bits of lParam
    bool fromTray; // sent as a window message, or a real move over the window
    Effect effect;
};
const MoveCase MoveCases[] = {
    {"512 the mouse passes over the icon", ScalePixels, 512, 0, true, Effect::Nothing},
    {"513 left press", ScalePixels, 513, 0, true, Effect::Nothing},
    {"514 left release", ScalePixels, 514, 0, true, Effect::Nothing},
    {"515 left double click", ScalePixels, 515, 0, true, Effect::Restore},
    {"516 right press", ScalePixels, 516, 0, true, Effect::Menu},
    {"517 right release", ScalePixels, 517, 0, true, Effect::Nothing},
    {"518 right double click", ScalePixels, 518, 0, true, Effect::Nothing},
    {"515 at a form in twips", ScaleTwips, 515, 0, true, Effect::Restore},
    {"516 at a form in twips", ScaleTwips, 516, 0, true, Effect::Menu},
    {"514 at a form in twips", ScaleTwips, 514, 0, true, Effect::Nothing},
    {"a real move at the centre", ScalePixels, 70, 70, false, Effect::Nothing},
    {"a real move at the right edge", ScalePixels, 138, 140, false, Effect::Nothing},
};

TEST_F(RunTimeTest, TheClockActsOnTheTraysDoubleClickAndRightPressAlone)
{
    for (const MoveCase& c : MoveCases) {
        SCOPED_TRACE(c.what);
        platform::testing::ResetForms();
        MainForm& form = *frmMain;
        form.ScaleMode = c.scaleMode;
        form.WindowState = WindowMinimized;
        ASSERT_EQ(form.Visible(), False);

        struct AtForeground {
            Integer windowState;
            Boolean visible;
        };
        std::vector<AtForeground> foreground;
        std::vector<Menu*> menus;
        std::size_t foregroundBeforeMenu = 0;
        CallLog::watch([&](const Call& call) {
            if (call.name == "SetForegroundWindow")
                foreground.push_back({form.WindowState, form.Visible()});
        });
        platform::testing::SetMenuChooser([&](Menu& m) {
            menus.push_back(&m);
            foregroundBeforeMenu = foreground.size();
            return &frmMenu->mnuSecondHand; // the chosen item runs before PopupMenu returns
        });
        CallLog::start();
        if (c.fromTray)
            SendMessageA(form.hWnd(), WM_MOUSEMOVE, 0, c.y << 16 | c.x);
        else
            events::MouseMove(form, 0, 0, c.x, c.y);

        for (const Call& call : CallLog::named("SetForegroundWindow"))
            EXPECT_EQ(call.args, (std::vector<std::int64_t>{form.hWnd()}));
        switch (c.effect) {
        case Effect::Nothing:
            EXPECT_TRUE(foreground.empty());
            EXPECT_TRUE(menus.empty());
            EXPECT_EQ(form.WindowState, WindowMinimized);
            EXPECT_EQ(form.Visible(), False);
            break;
        case Effect::Restore:
            ASSERT_EQ(foreground.size(), 1u);
            EXPECT_EQ(foreground[0].windowState, WindowNormal) << "restored first";
            EXPECT_EQ(foreground[0].visible, False) << "shown last";
            EXPECT_TRUE(menus.empty());
            EXPECT_EQ(form.WindowState, WindowNormal);
            EXPECT_EQ(form.Visible(), True);
            break;
        case Effect::Menu:
            ASSERT_EQ(menus.size(), 1u);
            EXPECT_EQ(menus[0], &frmMenu->mnuClockMenu);
            EXPECT_EQ(foregroundBeforeMenu, 1u) << "brought forward, then the menu";
            EXPECT_EQ(foreground.size(), 1u);
            EXPECT_EQ(form.lnSecond.Visible, False) << "the chosen item ran";
            EXPECT_EQ(form.WindowState, WindowMinimized) << "a right press restores nothing";
            break;
        }
        CallLog::watch({});
        platform::testing::SetMenuChooser({});
    }
}

// Where the system's own shell refuses an icon or a change, the call fails
// and the table keeps what the shell has: no icon, or the icon as it was.
TEST_F(RunTimeTest, WhatTheShellRefusesIsNotKept)
{
    struct Refusing : shell::IconPeer {
        bool update(const backend::NotifyIcon&) override { return false; }
    };
    bool refuseAdding = true;
    shell::NotificationArea area([&](const backend::NotifyIcon&) -> std::unique_ptr<shell::IconPeer> {
        if (refuseAdding)
            return nullptr;
        return std::make_unique<Refusing>();
    });
    TrayForm& form = *frmTray;
    form.Show();
    backend::NotifyIcon icon;
    icon.hWnd = form.hWnd(), icon.uID = 1, icon.uFlags = NIF_TIP, icon.tip = "first";

    EXPECT_FALSE(area.notify(NIM_ADD, icon));
    EXPECT_EQ(area.size(), 0u);

    refuseAdding = false;
    ASSERT_TRUE(area.notify(NIM_ADD, icon));
    icon.tip = "second";
    EXPECT_FALSE(area.notify(NIM_MODIFY, icon));
    ASSERT_NE(area.find(form.hWnd(), 1), nullptr);
    EXPECT_EQ(area.find(form.hWnd(), 1)->tip, "first");
}

} // namespace
