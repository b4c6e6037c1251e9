#include "frmMenu.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "modules/modAPI.h"

using namespace platform;

platform::DefaultInstance<MenuForm> frmMenu;

namespace {

// Never shown; its icon is the pointer while the clock is dragged.
const FormDesign Design{
    .Caption = "Form2",
    .Left = 165,
    .Top = 855,
    .ClientWidth = 4680,
    .ClientHeight = 3195,
    .StartUpPosition = 3,
    .Icon = "stopwatch.ico",
};

} // namespace

MenuForm::MenuForm()
    : Form(Design), mnuClockMenu(*this, "ClockMenu"), mnuOption(mnuClockMenu, "&Option"),
      mnuSecondHand(mnuOption, "&Display second Hand", True), mnuSetTop(mnuOption, "&Always remain at Top", True),
      mnuAbout(mnuClockMenu, "&About Velkor Clock..."), Seperator0(mnuClockMenu, "-"), mnuExit(mnuClockMenu, "E&xit")
{
    mnuSecondHand.Click = [this] { mnuSecondHand_Click(); };
    mnuSetTop.Click = [this] { mnuSetTop_Click(); };
    mnuAbout.Click = [this] { mnuAbout_Click(); };
    mnuExit.Click = [this] { mnuExit_Click(); };
}

void MenuForm::mnuSecondHand_Click()
{
    if (mnuSecondHand.Checked == True) {
        mnuSecondHand.Checked = False;
        frmMain->lnSecond.Visible = False;
    } else if (mnuSecondHand.Checked == False) {
        mnuSecondHand.Checked = True;
        frmMain->lnSecond.Visible = True;
    }
}

void MenuForm::mnuSetTop_Click()
{
    if (mnuSetTop.Checked == True) {
        SetWindowPos(frmMain->hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, KeepPlaceAndSize);
        mnuSetTop.Checked = False;
    } else if (mnuSetTop.Checked == False) {
        SetWindowPos(frmMain->hWnd(), HWND_TOPMOST, 0, 0, 0, 0, KeepPlaceAndSize);
        mnuSetTop.Checked = True;
    }
}

// The hands stand still while the About dialog is open; its OK starts
// the tick again.
void MenuForm::mnuAbout_Click()
{
    frmMain->Timer1.Enabled = False;
    frmAbout->Show();
}

void MenuForm::mnuExit_Click()
{
    Unload(*frmMain);
}
