// The clock used over and over, as a soak does: the menu opened and
// dismissed, the band switched, About opened and closed, ticks between.
// The run time's handle tables hold after the last round what they held
// after the first.
#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"

using namespace platform;
namespace seams = platform::testing;

namespace {

void RightClickChoosing(Menu* item)
{
    seams::SetMenuChooser([item](Menu&) { return item; });
    events::MouseDown(*frmMain, RightButton, 0, 70, 110);
    seams::SetMenuChooser({});
}

void Round()
{
    for (int i = 0; i < 20; ++i)
        RightClickChoosing(nullptr); // dismissed
    for (int i = 0; i < 10; ++i)
        RightClickChoosing(&frmMenu->mnuSetTop);
    for (int i = 0; i < 5; ++i) {
        RightClickChoosing(&frmMenu->mnuAbout);
        seams::ProcessEvents();
        seams::PressKey(*frmAbout, seams::Key::Escape);
        seams::ProcessEvents();
    }
    seams::Tick(frmMain->Timer1);
    seams::ProcessEvents();
}

TEST_F(RunTimeTest, UsedOverAndOverTheRunTimeHoldsNoMoreHandlesThanAfterTheFirstRound)
{
    frmMain->Show();
    Round();
    const seams::HandleTables first = seams::Handles();
    EXPECT_GT(first.windows, 0u);
    EXPECT_EQ(first.trayIcons, 1u);
    for (int i = 0; i < 9; ++i)
        Round();
    const seams::HandleTables last = seams::Handles();
    EXPECT_EQ(last.windows, first.windows);
    EXPECT_EQ(last.deviceContexts, first.deviceContexts);
    EXPECT_EQ(last.regions, first.regions);
    EXPECT_EQ(last.pictures, first.pictures);
    EXPECT_EQ(last.trayIcons, first.trayIcons);
    EXPECT_FALSE(frmAbout.IsLoaded());
    EXPECT_EQ(frmMenu->mnuSetTop.Checked, True) << "switched an even number of times";
}

} // namespace
