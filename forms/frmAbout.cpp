#include "frmAbout.h"

#include "forms/frmMain.h"

using namespace platform;

platform::DefaultInstance<AboutForm> frmAbout;

namespace {

// The dialog as the designer stores it; places and sizes in twips. The
// client area opens at the same place on the screen every time.
const FormDesign Design{
    .Caption = "About MyApp",
    .BorderStyle = 3,
    .Left = 2340,
    .Top = 1935,
    .ClientWidth = 4770,
    .ClientHeight = 3135,
    .StartUpPosition = 0,
    .ShowInTaskbar = false,
    .MinButton = false,
    .MaxButton = false,
    .Icon = "about.ico",
    .Font = {"Tahoma", 8.25f, 400},
};

constexpr OLE_COLOR Black = 0x00000000;
constexpr OLE_COLOR Navy = 0x00800000;
constexpr OLE_COLOR Grey = 0x00808080;
constexpr OLE_COLOR White = 0x00FFFFFF;

const Label::Design lblTitleDesign{
    .Caption = "Velkor Mirvale v1.1", .Left = 1320, .Top = 120, .Width = 1845, .Height = 240, .ForeColor = Black};

// The program is under the MIT licence (LICENSE), which the notice names.
const Label::Design lblVersionDesign{.Caption = "\xC2\xA9 2026 the Mirvale developers. MIT License.",
                                     .Left = 360,
                                     .Top = 360,
                                     .Width = 4005,
                                     .Height = 225};

const Label::Design Label8Design{.Caption = "E mail : clock@mirvale.example",
                                 .Left = 840,
                                 .Top = 600,
                                 .Width = 2745,
                                 .Height = 225,
                                 .BackStyle = 0,
                                 .AutoSize = true,
                                 .Font = {"Comic Sans MS", 8.25f, 400}};

// An etched rule across the whole dialog: a grey line with a white one
// just below it.
const Line::Design Line1Shadow{
    .BorderColor = Grey, .BorderWidth = 1, .BorderStyle = 6, .X1 = 0, .Y1 = 885, .X2 = 4800, .Y2 = 885};
const Line::Design Line1Light{.BorderColor = White, .BorderWidth = 2, .X1 = 0, .Y1 = 900, .X2 = 4800, .Y2 = 900};

const Image::Design Image1Design{.Left = 120,
                                 .Top = 960,
                                 .Width = 2175,
                                 .Height = 2115,
                                 .Picture = "about-clock.gif",
                                 .AccessibleName = "Picture of the Velkor Clock"};

const Label::Design lblDescriptionDesign{
    .Caption = "", .Left = 2280, .Top = 960, .Width = 2445, .Height = 645, .ForeColor = Black, .WordWrap = true};

const Label::Design Label1Design{.Caption = "DEDICATED TO:",
                                 .Left = 2520,
                                 .Top = 1800,
                                 .Width = 1260,
                                 .Height = 195,
                                 .ForeColor = Navy,
                                 .BackStyle = 0,
                                 .AutoSize = true,
                                 .Font = {"Tahoma", 8.25f, 700, true}};

const Image::Design Image2Design{.Left = 3840,
                                 .Top = 1800,
                                 .Width = 825,
                                 .Height = 1095,
                                 .Picture = "dedication.bmp",
                                 .AccessibleName = "Photograph for the dedication"};

const CommandButton::Design cmdOKDesign{.Caption = "OK",
                                        .Left = 2520,
                                        .Top = 2160,
                                        .Width = 1260,
                                        .Height = 585,
                                        .Default = true,
                                        .Cancel = true,
                                        .TabIndex = 0};

const Label::Design Label9Design{.Caption = "Velkor",
                                 .Left = 4080,
                                 .Top = 2880,
                                 .Width = 450,
                                 .Height = 195,
                                 .ForeColor = Navy,
                                 .BackStyle = 0,
                                 .AutoSize = true,
                                 .Font = {"Tahoma", 8.25f, 400}};

} // namespace

AboutForm::AboutForm()
    : Form(Design), lblTitle(*this, lblTitleDesign), lblVersion(*this, lblVersionDesign), Label8(*this, Label8Design),
      Line1(*this, Line1Light, Line1Shadow), Image1(*this, Image1Design), lblDescription(*this, lblDescriptionDesign),
      Label1(*this, Label1Design), Image2(*this, Image2Design), cmdOK(*this, cmdOKDesign), Label9(*this, Label9Design)
{
    // From front to back; only the two lines of the rule touch, and the
    // grey one lies over the white one.
    List({&lblTitle, &lblVersion, &Label8, &Line1(1), &Line1(0), &Image1, &lblDescription, &Label1, &Image2, &cmdOK,
          &Label9});

    cmdOK.Click = [this] { cmdOK_Click(); };
}

void AboutForm::cmdOK_Click()
{
    Unload(*this);
    frmMain->Timer1.Enabled = True;
}

// Closing the dialog from its title bar or system menu does not pass
// through OK, yet the hands must move again once it is gone, as after OK.
void AboutForm::Form_Unload(Integer&)
{
    frmMain->Timer1.Enabled = True;
}
