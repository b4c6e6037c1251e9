// The About dialog opened as the user opens it: a right press on the dial
// and About chosen from the clock menu; back once it shows.
#pragma once

#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"

inline void OpenAbout()
{
    using namespace platform;
    platform::testing::SetMenuChooser([](Menu&) { return &frmMenu->mnuAbout; });
    events::MouseDown(*frmMain, RightButton, 0, 70, 110);
    platform::testing::SetMenuChooser({});
    EXPECT_TRUE(ProcessEventsUntil([] { return frmAbout.IsLoaded() && frmAbout->Visible() == True; }))
        << "About did not open";
}
