// The About dialog: opened from the clock menu with the tick stopped, closed
// by OK, Enter, Escape or its close box with the tick running again, and
// drawn as designed at every opening.
#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"

using namespace platform;
namespace t = platform::testing;

namespace {

using AboutDialog = RunTimeTest;

// Right click on the dial and choose an item, as the user does.
void Choose(Menu& (*item)())
{
    t::SetMenuChooser([item](Menu&) { return &item(); });
    events::MouseDown(*frmMain, RightButton, 0, 70, 110);
    t::SetMenuChooser({});
}
Menu& About()
{
    return frmMenu->mnuAbout;
}
Menu& Exit()
{
    return frmMenu->mnuExit;
}

// How many ticks ran in the given time: each one re-applies the band.
std::size_t TicksWithin(int milliseconds)
{
    CallLog::clear();
    CallLog::start();
    t::ProcessEvents(milliseconds);
    CallLog::stop();
    return CallLog::named("SetWindowPos").size();
}

std::vector<std::string> Texts(AboutForm& f)
{
    std::vector<std::string> out{f.Caption};
    for (Label* l : {&f.lblTitle, &f.lblVersion, &f.Label8, &f.lblDescription, &f.Label1, &f.Label9})
        out.push_back(l->Caption);
    out.push_back(f.cmdOK.Caption);
    return out;
}

TEST_F(AboutDialog, AboutStopsTheTickAndOpensTheDialogWithTheFocusOnOK)
{
    MainForm& clock = *frmMain;
    ASSERT_EQ(clock.Timer1.Enabled, True);
    ASSERT_FALSE(frmAbout.IsLoaded()) << "loaded at the first Show, not before";

    Choose(About);
    ASSERT_TRUE(frmAbout.IsLoaded());
    AboutForm& about = *frmAbout;
    EXPECT_EQ(clock.Timer1.Enabled, False);
    EXPECT_EQ(about.Visible(), True);
    EXPECT_EQ(about.Caption.get(), "About MyApp");
    EXPECT_EQ(t::FocusedButton(about), &about.cmdOK);
    EXPECT_EQ(t::ShownWindows(), 1u); // the clock window is never shown in these tests

    EXPECT_EQ(TicksWithin(1300), 0u) << "the hands stand still while the dialog is open";
}

// Every way of closing the dialog must leave the hands moving again: the
// close box, too, though it does not pass through OK.
TEST_F(AboutDialog, OKEnterEscapeSpaceAndTheCloseBoxEachCloseTheDialogAndStartTheTick)
{
    MainForm& clock = *frmMain;
    struct Way {
        const char* name;
        void (*close)(AboutForm&);
    };
    const Way ways[] = {
        {"click on OK", [](AboutForm& f) { t::ClickButton(f, f.cmdOK); }},
        {"Enter", [](AboutForm& f) { t::PressKey(f, t::Key::Enter); }},
        {"Escape", [](AboutForm& f) { t::PressKey(f, t::Key::Escape); }},
        {"Space on the focused OK", [](AboutForm& f) { t::PressKey(f, t::Key::Space); }},
        {"close box", [](AboutForm& f) { t::CloseBox(f); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Choose(About);
        ASSERT_TRUE(frmAbout.IsLoaded());
        ASSERT_EQ(clock.Timer1.Enabled, False);
        way.close(*frmAbout);
        t::ProcessEvents();
        EXPECT_FALSE(frmAbout.IsLoaded());
        EXPECT_EQ(t::ShownWindows(), 0u);
        EXPECT_EQ(clock.Timer1.Enabled, True);
    }
    EXPECT_GE(TicksWithin(1300), 1u) << "and the timer really ticks again";
}

TEST_F(AboutDialog, AboutWhileTheDialogIsOpenKeepsOneDialogAndTheTickStopped)
{
    MainForm& clock = *frmMain;
    Choose(About);
    AboutForm* first = &*frmAbout;
    first->WindowState = WindowMinimized; // the window manager offers it
    Choose(About);
    EXPECT_EQ(&*frmAbout, first);
    EXPECT_EQ(first->WindowState, WindowNormal) << "About brings a minimised dialog back";
    EXPECT_EQ(t::ShownWindows(), 1u);
    EXPECT_EQ(clock.Timer1.Enabled, False);
    t::ClickButton(*frmAbout, frmAbout->cmdOK);
    EXPECT_EQ(clock.Timer1.Enabled, True);
    EXPECT_EQ(t::ShownWindows(), 0u);
}

TEST_F(AboutDialog, EveryOpeningShowsTheDesignNotWhatTheLastOneLeft)
{
    Choose(About);
    const auto designed = Texts(*frmAbout);
    EXPECT_EQ(designed.front(), "About MyApp");
    frmAbout->Caption = "changed";
    frmAbout->lblDescription.Caption = "changed";
    t::PressKey(*frmAbout, t::Key::Escape);
    t::ProcessEvents();

    Choose(About);
    EXPECT_EQ(Texts(*frmAbout), designed);
    EXPECT_EQ(t::FocusedButton(*frmAbout), &frmAbout->cmdOK);
}

TEST_F(AboutDialog, ExitWithTheDialogOpenEndsTheProgramAndRemovesTheTrayIcon)
{
    (void)*frmMain;
    Choose(About);
    ASSERT_EQ(t::ShownWindows(), 1u);
    ASSERT_EQ(t::TrayIcons(), 1u);
    Choose(Exit);
    EXPECT_TRUE(Ended());
    EXPECT_EQ(t::TrayIcons(), 0u);
    EXPECT_EQ(t::ShownWindows(), 0u);
}

// The rule, the two pictures and the background, pixel by pixel.
TEST_F(AboutDialog, TheDialogDrawsItsEtchedRuleAndPicturesInPlace)
{
    (void)*frmMain;
    Choose(About);
    AboutForm& about = *frmAbout;
    const auto px = t::Render(about);
    ASSERT_EQ(px.width, 318);
    ASSERT_EQ(px.height, 209);

    auto grey = [&](int x, int y) {
        const auto p = px.at(x, y);
        return Red(p) == Green(p) && Green(p) == Blue(p) ? Red(p) : -1;
    };
    // Grey on row 59, white on rows 60 and 61, across the whole width.
    for (int x : {0, 1, 150, 316, 317}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(grey(x, 58), 240);
        EXPECT_EQ(grey(x, 59), 128);
        EXPECT_EQ(grey(x, 60), 255);
        EXPECT_EQ(grey(x, 61), 255);
        EXPECT_EQ(grey(x, 62), 240);
    }

    // Each picture at its own size at its place; where the clock picture is
    // transparent, the dialog's background shows.
    struct Placed {
        Image& image;
        int left, top, width, height;
    };
    for (const Placed& p : {Placed{about.Image1, 8, 64, 145, 141}, Placed{about.Image2, 256, 120, 55, 73}}) {
        const auto picture = t::PicturePixels(p.image.Picture);
        ASSERT_EQ(picture.width, p.width);
        ASSERT_EQ(picture.height, p.height);
        int wrong = 0, transparent = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const auto want = picture.at(x, y);
                const auto got = px.at(p.left + x, p.top + y);
                transparent += want >> 24 == 0;
                wrong += want >> 24 == 0 ? grey(p.left + x, p.top + y) != 240 : (got & 0xFFFFFF) != (want & 0xFFFFFF);
            }
        EXPECT_EQ(wrong, 0) << "of " << picture.width * picture.height << " pixels";
        if (&p.image == &about.Image1) {
            EXPECT_GT(transparent, 1000) << "white around the dial is see-through";
        }
    }
    EXPECT_EQ(about.Icon.Width, 32);
    EXPECT_EQ(about.Icon.Height, 32);
}

// "DEDICATED TO:" is bold, as its font says: its strokes two pixels wide,
// twice the regular face's; the "Velkor" under the photograph, in the
// regular Tahoma, has strokes of one.
TEST_F(AboutDialog, TheDedicationIsBoldAndTheNameIsNot)
{
    (void)*frmMain;
    Choose(About);
    AboutForm& about = *frmAbout;
    const auto px = t::Render(about);
    // The first letter's upright stroke, on the row through the middle of
    // the capitals: its pixels in the label's navy, or nearly.
    auto firstStroke = [&](Label& l) {
        constexpr double k = 1.0 / TwipsPerPixel;
        const int left = int(l.Left * k), y = int(l.Top * k) + 6;
        auto inked = [&](int x) {
            const auto p = px.at(x, y);
            return Red(p) < 70 && Green(p) < 70 && Blue(p) > 90 && Blue(p) < 170;
        };
        int x = left;
        while (x < left + 8 && !inked(x))
            ++x;
        int width = 0;
        while (inked(x + width))
            ++width;
        return width;
    };
    EXPECT_EQ(firstStroke(about.Label1), 2) << "D of DEDICATED TO:";
    EXPECT_EQ(firstStroke(about.Label9), 1) << "V of Velkor";
}

// Fixed-size labels clip, so their texts must fit; labels that size
// themselves must not run into their neighbours.
TEST_F(AboutDialog, EveryLabelFitsItsPlace)
{
    AboutForm& about = *frmAbout;
    constexpr double k = 1.0 / TwipsPerPixel; // the dialog works in twips
    for (Label* l : {&about.lblTitle, &about.lblVersion, &about.lblDescription}) {
        SCOPED_TRACE(l->Caption.get());
        const auto text = t::MeasureCaption(about, *l);
        EXPECT_LE(text.width, l->Width * k);
        EXPECT_LE(text.height, l->Height * k);
    }
    EXPECT_FALSE(about.lblVersion.Caption.get().empty());
    EXPECT_EQ(about.Label8.Caption.get().rfind("E mail : ", 0), 0u);

    struct Bounds {
        Label& label;
        double right, bottom;
    };
    const Bounds limits[] = {
        {about.Label8, 318, 59}, // above the rule
        {about.Label1, about.Image2.Left * k, about.cmdOK.Top * k}, // left of the photograph, above OK
        {about.Label9, 318, 209}, // inside the dialog
    };
    for (const Bounds& b : limits) {
        SCOPED_TRACE(b.label.Caption.get());
        const auto text = t::MeasureCaption(about, b.label);
        EXPECT_NEAR(b.label.Width * k, text.width, 0.01) << "sized to its text";
        EXPECT_NEAR(b.label.Height * k, text.height, 0.01);
        EXPECT_LE((b.label.Left + b.label.Width) * k, b.right);
        EXPECT_LE((b.label.Top + b.label.Height) * k, b.bottom);
    }
}

} // namespace
