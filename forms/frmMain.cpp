#include "frmMain.h"

#include "forms/frmMenu.h"
#include "modules/modAPI.h"
#include "platform/clock.h"

#include <cmath>

using namespace platform;

platform::DefaultInstance<MainForm> frmMain;

namespace {

// The window as the designer stores it; places and sizes in twips.
const FormDesign Design{
    .Caption = "Form1",
    .BorderStyle = 0,
    .ClientWidth = 2085,
    .ClientHeight = 2115,
    .StartUpPosition = 3,
    .ShowInTaskbar = false,
    .MinButton = false,
    .MaxButton = false,
    .Icon = "bell.ico",
    .Picture = "dial.gif",
    .Font = {"Haettenschweiler", 8.25f, 500},
    .MousePointer = PointerCustom,
    .AccessibleName = "Velkor Clock",
    .AccessibleRole = AccessibleRole::Clock,
};

const Timer::Design Timer1Design{.Interval = 1000, .Enabled = True, .AlignToWallClock = true};

const Shape::Design Shape1Design{
    .Shape = 3, .Left = 980, .Top = 1000, .Width = 150, .Height = 105, .FillColor = 0x00C0C0FF, .FillStyle = 0};

const Label::Design Label2Design{.Caption = "Quartz",
                                 .Left = 900,
                                 .Top = 1320,
                                 .Width = 345,
                                 .Height = 180,
                                 .ForeColor = 0x00000040,
                                 .BackStyle = 0,
                                 .AutoSize = true};

const Label::Design Label1Design{.Caption = "Velkor Clock",
                                 .Left = 620,
                                 .Top = 700,
                                 .Width = 870,
                                 .Height = 195,
                                 .ForeColor = 0x00000040,
                                 .BackStyle = 0,
                                 .AutoSize = true,
                                 .Font = {"Tahoma", 8.25f, 400}};

// The stored end points never show: Load places the hands first.
const Line::Design MinuteHand{
    .BorderColor = 0x00000000, .BorderWidth = 2, .X1 = 1080, .Y1 = 1080, .X2 = 1440, .Y2 = 840};
const Line::Design MinuteHighlight{
    .BorderColor = 0x00FFFFFF, .BorderWidth = 1, .X1 = 1080, .Y1 = 1080, .X2 = 1440, .Y2 = 840};
const Line::Design HourHand{.BorderColor = 0x00000040, .BorderWidth = 3, .X1 = 720, .Y1 = 960, .X2 = 1080, .Y2 = 1080};
const Line::Design HourHighlight{
    .BorderColor = 0x00FFFFFF, .BorderWidth = 1, .X1 = 720, .Y1 = 960, .X2 = 1080, .Y2 = 1080};
const Line::Design SecondHand{
    .BorderColor = 0x000000FF, .BorderWidth = 1, .X1 = 1440, .Y1 = 1440, .X2 = 1080, .Y2 = 1080};

// A hand of length L with a tail T behind the centre C, at an angle theta in
// degrees from 3 o'clock, clockwise on the screen. The angle is turned into
// radians with 3.14, not pi, so the hands sit where they always have.
void PlaceHand(Line& hand, double theta, double L, double T, Long C)
{
    const double phi = theta * 3.14 / 180;
    hand.X1 = C - std::cos(phi) * T;
    hand.Y1 = C - std::sin(phi) * T;
    hand.X2 = C + L * std::cos(phi);
    hand.Y2 = C + L * std::sin(phi);
}

} // namespace

MainForm::MainForm()
    : Form(Design), Timer1(*this, Timer1Design), Shape1(*this, Shape1Design), Label2(*this, Label2Design),
      lnMinute(*this, MinuteHand, MinuteHighlight), lnHour(*this, HourHand, HourHighlight), lnSecond(*this, SecondHand),
      Label1(*this, Label1Design)
{
    // From front to back: the hub over everything, the brand label under
    // the hands.
    List({&Timer1, &Shape1, &Label2, &lnMinute(1), &lnHour(1), &lnSecond, &lnHour(0), &lnMinute(0), &Label1});

    Timer1.OnTimer = [this] { Timer1_Timer(); };
    Label1.MouseDown = [this](Integer b, Integer s, Single x, Single y) { Label1_MouseDown(b, s, x, y); };
    Label2.MouseDown = [this](Integer b, Integer s, Single x, Single y) { Label2_MouseDown(b, s, x, y); };
}

void MainForm::Form_Load()
{
    ScaleMode = ScalePixels;
    AutoRedraw = True;

    // Cut the window to the dial, before it is first shown.
    SetWindowRgn(hWnd(), MakeShapeRegion(*this), True);

    // Both options start switched on: the clock begins above other windows.
    SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, KeepPlaceAndSize);

    SecondHandLength = 40;
    MinuteHandLength = 40;
    DialCenter = 70;
    HourHandLength = 25;

    TrayIcon().ShowIcon(*this);

    DOHands();
}

void MainForm::Form_Unload(Integer&)
{
    TrayIcon().RemoveIcon(*this);
    End();
}

SysTrayCls& MainForm::TrayIcon()
{
    if (!Tray)
        Tray = std::make_unique<SysTrayCls>();
    return *Tray;
}

void MainForm::DOHands()
{
    // Each hand reads the clock for itself.
    const int s = Second(Now());
    PlaceHand(lnSecond, 6 * s - 90, SecondHandLength, 10, DialCenter);

    const int m = Minute(Now());
    PlaceHand(lnMinute(0), 6 * m - 90, MinuteHandLength, 3.5, DialCenter);
    PlaceHand(lnMinute(1), 6 * m - 90, MinuteHandLength, 3.5, DialCenter);

    // Hour 12 stays 12 and 0 stays 0; half a degree a minute.
    int h = Hour(Now());
    if (h > 12)
        h = h - 12;
    const int hm = Minute(Now());
    const double theta = 30 * h - 90 + hm / 2.0;
    PlaceHand(lnHour(0), theta, HourHandLength, 3, DialCenter);
    // The highlight sits one pixel right of and below the hand.
    PlaceHand(lnHour(1), theta, HourHandLength, 3, DialCenter + 1);
}

void MainForm::Timer1_Timer()
{
    DOHands();

    // Put the clock back into the chosen band, whatever moved it out.
    if (frmMenu->mnuSetTop.Checked == True)
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, KeepPlaceAndSize);
    else if (frmMenu->mnuSetTop.Checked == False)
        SetWindowPos(hWnd(), HWND_NOTOPMOST, 0, 0, 0, 0, KeepPlaceAndSize);
}

void MainForm::Form_MouseDown(Integer Button, Integer, Single, Single)
{
    ClockMouseDown(Button);
}

void MainForm::Label1_MouseDown(Integer Button, Integer, Single, Single)
{
    ClockMouseDown(Button);
}

void MainForm::Label2_MouseDown(Integer Button, Integer, Single, Single)
{
    ClockMouseDown(Button);
}

// The right button opens the clock menu; any other button moves the clock.
void MainForm::ClockMouseDown(Integer Button)
{
    if (Button == RightButton) {
        PopupMenu(frmMenu->mnuClockMenu);
        return;
    }
    StartWindowDrag();
}

// The window has no caption bar, so a press anywhere on the dial moves it
// as a press on a caption bar would.
void MainForm::StartWindowDrag()
{
    MouseIcon = frmMenu->Icon;
    ReleaseCapture();
    SendMessageA(hWnd(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
    MouseIcon = Icon;
}

// The tray icon reports the mouse over it as mouse moves, with the mouse
// message in X. Real moves over the clock stay far below those codes.
void MainForm::Form_MouseMove(Integer, Integer, Single X, Single)
{
    Single TrayMessage;
    if (ScaleMode == ScalePixels)
        TrayMessage = X;
    else
        TrayMessage = X / Screen.TwipsPerPixelX;

    if (TrayMessage == WM_LBUTTONDBLCLK) {
        WindowState = WindowNormal;
        SetForegroundWindow(hWnd());
        Show();
    } else if (TrayMessage == WM_RBUTTONDOWN) {
        SetForegroundWindow(hWnd());
        PopupMenu(frmMenu->mnuClockMenu);
    }
}
