// The notification-area icon as Qt shows it, and what the user does on it,
// as Qt reports it, reaching the clock.
#include "fixture.h"
#include "trayform.h"

#include "classes/SysTrayCls.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/qt/testing.h"

using namespace platform;
using platform::testing::TrayReport;

namespace {

DefaultInstance<TrayForm> frmTray;
DefaultInstance<TrayForm> frmOther;

// Once the window is settled, Qt's icon has the shell's tip and the bell,
// and follows each change of the record.
TEST_F(RunTimeTest, QtShowsTheShellsIconWithItsTipAndImage)
{
    TrayForm& form = *frmTray;
    form.Caption = "Caf\xC3\xA9";
    SysTrayCls tray;
    tray.ShowIcon(form);
    platform::testing::ProcessEvents();
    auto shown = platform::testing::QtTrayIconOf(form.hWnd(), 1);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->made);
    EXPECT_EQ(shown->tip, "Caf\xC3\xA9");
    EXPECT_TRUE(shown->hasImage) << "the bell";

    tray.ChangeToolTip(form, "Quartz");
    tray.ChangeIcon(form, form.picStopwatch);
    shown = platform::testing::QtTrayIconOf(form.hWnd(), 1);
    EXPECT_EQ(shown->tip, "Quartz");
    EXPECT_TRUE(shown->hasImage) << "the stopwatch";
}

// From Qt's report about the icon to the clock window: what the user does
// on the icon, as Qt reports it over XEmbed and through a StatusNotifierItem
// host, which reports no double click at all.
TEST_F(RunTimeTest, WhatTheUserDoesOnTheIconReachesTheClock)
{
    struct Gesture {
        const char* what;
        bool statusNotifier;
        std::vector<TrayReport> reports;
        std::size_t foreground, menus;
    };
    const Gesture gestures[] = {
        {"XEmbed: a double click", false, {TrayReport::Trigger, TrayReport::DoubleClick}, 1, 0},
        {"XEmbed: a single click", false, {TrayReport::Trigger}, 0, 0},
        {"XEmbed: a right press", false, {TrayReport::Context}, 1, 1},
        {"XEmbed: a middle press", false, {TrayReport::MiddleClick}, 0, 0},
        {"StatusNotifierItem: the primary activation", true, {TrayReport::Trigger}, 1, 0},
        {"StatusNotifierItem: the context menu", true, {TrayReport::Context}, 1, 1},
        {"StatusNotifierItem: the secondary activation", true, {TrayReport::MiddleClick}, 0, 0},
    };
    struct Restore {
        ~Restore() { platform::testing::AssumeStatusNotifierHost(std::nullopt); }
    } restore;
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.what);
        platform::testing::ResetForms();
        platform::testing::AssumeStatusNotifierHost(g.statusNotifier);
        MainForm& form = *frmMain;
        platform::testing::ProcessEvents(); // the Qt icon is made
        std::size_t menus = 0;
        platform::testing::SetMenuChooser([&](Menu&) {
            ++menus;
            return nullptr;
        });
        CallLog::start();
        for (TrayReport r : g.reports)
            ASSERT_TRUE(platform::testing::ReportTrayActivity(form.hWnd(), 1, r));
        EXPECT_TRUE(CallLog::calls().empty()) << "handled once Qt's own event is over";
        platform::testing::ProcessEvents();
        EXPECT_EQ(CallLog::named("SetForegroundWindow").size(), g.foreground);
        EXPECT_EQ(menus, g.menus);
        EXPECT_EQ(form.Visible(), g.foreground && !g.menus ? True : False) << "shown by a double click alone";
    }
}

// The menu opened from the icon can end the program, which deletes the
// very icon the report came from.
TEST_F(RunTimeTest, ExitFromTheIconsMenuEndsTheProgramAndTakesTheIcon)
{
    MainForm& form = *frmMain;
    platform::testing::ProcessEvents();
    platform::testing::SetMenuChooser([](Menu&) { return &frmMenu->mnuExit; });
    CallLog::start();
    ASSERT_TRUE(platform::testing::ReportTrayActivity(form.hWnd(), 1, TrayReport::Context));
    platform::testing::ProcessEvents();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(platform::testing::TrayIcons(), 0u);
    const auto calls = NotifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::int64_t>{NIM_DELETE}));
    EXPECT_EQ(calls[0].result, 1);
}

// The shell changes only the fields a modify names, and reads the tip in
// Windows-1252.
TEST_F(RunTimeTest, TheShellModifiesTheFieldsTheFlagsName)
{
    TrayForm& form = *frmTray;
    const HICON bell = form.Icon.Handle, stopwatch = form.picStopwatch.Picture.Handle;
    auto record = [&](std::uint32_t flags, HICON icon, const std::string& tip) {
        NOTIFYICONDATA d;
        d.cbSize = 88, d.hWnd = form.hWnd(), d.uID = 7, d.uFlags = flags, d.uCallbackMessage = WM_MOUSEMOVE;
        d.hIcon = icon;
        d.szTip = TipField(tip);
        return d.toWire();
    };
    auto add = record(NIF_MESSAGE | NIF_ICON | NIF_TIP, bell, "Form1");
    ASSERT_EQ(Shell_NotifyIconA(NIM_ADD, add.data()), 1);
    platform::testing::ProcessEvents();

    auto tipOnly = record(NIF_TIP, stopwatch, "caf\xC3\xA9");
    ASSERT_EQ(Shell_NotifyIconA(NIM_MODIFY, tipOnly.data()), 1);
    auto shell = platform::testing::TrayIconOf(form.hWnd(), 7);
    EXPECT_EQ(shell->tip, "caf\xC3\xA9");
    EXPECT_EQ(shell->icon, bell);

    auto iconOnly = record(NIF_ICON, stopwatch, "ignored");
    ASSERT_EQ(Shell_NotifyIconA(NIM_MODIFY, iconOnly.data()), 1);
    shell = platform::testing::TrayIconOf(form.hWnd(), 7);
    EXPECT_EQ(shell->tip, "caf\xC3\xA9");
    EXPECT_EQ(shell->icon, stopwatch);

    // Its reports reach the window as the callback message, the code in X.
    ASSERT_TRUE(platform::testing::ReportTrayActivity(form.hWnd(), 7, TrayReport::Context));
    platform::testing::ProcessEvents();
    EXPECT_EQ(form.moves, (std::vector<Single>{516, 517}));
}

} // namespace
