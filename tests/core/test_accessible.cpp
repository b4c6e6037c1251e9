// What a screen reader is told about the forms: roles, names, the clock's
// time, the reading order of what a window shows, when a change of the time
// is told; and the keys that open the clock menu from the keyboard.
#include "fixture.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"
#include "platform/seam/runtime.h"
#include "platform/null/testing.h"

using namespace platform;
namespace t = platform::testing;

namespace {

// Controls declared out of reading order, some with nothing to read.
class ShuffledForm : public Form {
public:
    ShuffledForm()
        : Form(FormDesign{.Caption = "Shuffled", .ClientWidth = 3000, .ClientHeight = 3000}),
          lower(*this, {.Caption = "lower", .Left = 150, .Top = 600, .Width = 300, .Height = 150}),
          right(*this, {.Caption = "right", .Left = 900, .Top = 150, .Width = 300, .Height = 150}),
          left(*this, {.Caption = "left", .Left = 150, .Top = 150, .Width = 300, .Height = 150}),
          empty(*this, {.Caption = "", .Left = 150, .Top = 300, .Width = 300, .Height = 150}),
          hidden(*this, {.Caption = "hidden", .Left = 150, .Top = 450, .Width = 300, .Height = 150}),
          decoration(*this, {.Left = 0, .Top = 0, .Width = 150, .Height = 150}),
          picture(*this, {.Left = 1500, .Top = 600, .Width = 150, .Height = 150, .AccessibleName = "a picture"}),
          button(*this, {.Caption = "Go", .Left = 150, .Top = 900, .Width = 600, .Height = 300}),
          rule(*this, Line::Design{.X1 = 0, .Y1 = 750, .X2 = 3000, .Y2 = 750}), popup(*this, "popup"),
          item(popup, "&Item")
    {
        hidden.Visible = False;
    }

    void Form_MouseDown(Integer Button, Integer, Single, Single) override
    {
        if (Button == RightButton)
            PopupMenu(popup);
    }

    Label lower, right, left, empty, hidden;
    Image decoration, picture;
    CommandButton button;
    Line rule;
    Menu popup, item;
};
DefaultInstance<ShuffledForm> frmShuffled;

std::vector<std::pair<AccessibleRole, std::string>> RolesAndNames(const accessible::Tree& tree)
{
    std::vector<std::pair<AccessibleRole, std::string>> out;
    for (const accessible::Node& n : tree.children)
        out.emplace_back(n.role, n.name);
    return out;
}

void OpenAbout()
{
    t::SetMenuChooser([](Menu&) { return &frmMenu->mnuAbout; });
    events::MouseDown(*frmMain, RightButton, 0, 70, 110);
    t::SetMenuChooser({});
}

class Accessible : public RunTimeTest {
protected:
    void TearDown() override
    {
        t::ListenAsAssistiveTechnology(false);
        RunTimeTest::TearDown();
    }
};

TEST_F(Accessible, WhatAWindowShowsIsReadTopToBottomAndLeftToRightLeavingOutWhatSaysNothing)
{
    ShuffledForm& form = *frmShuffled;
    const accessible::Tree tree = accessible::Describe(form);
    EXPECT_EQ(tree.window.role, AccessibleRole::Window);
    EXPECT_EQ(tree.window.name, "Shuffled") << "no name of its own: its caption";
    using R = AccessibleRole;
    EXPECT_EQ(RolesAndNames(tree), (std::vector<std::pair<R, std::string>>{
                                       {R::StaticText, "left"},
                                       {R::StaticText, "right"},
                                       {R::StaticText, "lower"},
                                       {R::Graphic, "a picture"},
                                       {R::PushButton, "Go"},
                                   }));
    EXPECT_EQ(tree.children[0].place, (Rect{10, 10, 30, 20})) << "in pixels";
    EXPECT_EQ(tree.children[4].button, &form.button);

    // What changes is read as it is now.
    form.Caption = "Renamed";
    form.hidden.Visible = True;
    form.left.Caption = "";
    const accessible::Tree now = accessible::Describe(form);
    EXPECT_EQ(now.window.name, "Renamed");
    EXPECT_EQ(now.children[0].name, "right");
    EXPECT_EQ(now.children[1].name, "hidden");
}

TEST_F(Accessible, TheAboutDialogIsADialogOfItsTextsPicturesAndOK)
{
    OpenAbout();
    AboutForm& about = *frmAbout;
    const accessible::Tree tree = accessible::Describe(about);
    EXPECT_EQ(tree.window.role, AccessibleRole::Dialog) << "a fixed dialog";
    EXPECT_EQ(tree.window.name, "About MyApp");
    EXPECT_EQ(tree.window.value, "");
    using R = AccessibleRole;
    EXPECT_EQ(RolesAndNames(tree), (std::vector<std::pair<R, std::string>>{
                                       {R::StaticText, "Velkor Mirvale v1.1"},
                                       {R::StaticText, about.lblVersion.Caption},
                                       {R::StaticText, "E mail : clock@mirvale.example"},
                                       {R::Graphic, "Picture of the Velkor Clock"},
                                       {R::StaticText, "DEDICATED TO:"},
                                       {R::Graphic, "Photograph for the dedication"},
                                       {R::PushButton, "OK"},
                                       {R::StaticText, "Velkor"},
                                   }));
    EXPECT_EQ(tree.children[6].place, (Rect{168, 144, 252, 183}));
    EXPECT_EQ(tree.children[5].place, (Rect{256, 120, 311, 193}));
}

// The time the hands show, not the time it is: the hands stand still
// while the About dialog is open.
TEST_F(Accessible, TheClockIsOneThingWhoseValueIsTheTimeItsHandsWereLastPlacedAt)
{
    At(10, 8, 37);
    MainForm& clock = *frmMain;
    accessible::Tree tree = accessible::Describe(clock);
    EXPECT_EQ(tree.window.role, AccessibleRole::Clock);
    EXPECT_EQ(tree.window.name, "Velkor Clock");
    EXPECT_EQ(tree.window.value, "10:08") << "hours and minutes";
    EXPECT_TRUE(tree.children.empty()) << "its labels are part of its face";
    EXPECT_EQ(clock.Caption.get(), "Form1");

    OpenAbout();
    At(10, 9, 5);
    EXPECT_EQ(accessible::ValueOf(clock), "10:08");
    t::ClickButton(*frmAbout, frmAbout->cmdOK);
    t::Tick(clock.Timer1);
    EXPECT_EQ(accessible::ValueOf(clock), "10:09");
    EXPECT_EQ(accessible::ValueOf(*frmMenu), "") << "only a clock has a time";
}

TEST_F(Accessible, AChangeOfTheTimeIsToldOncePerMinuteToWhoeverListens)
{
    At(10, 8, 58);
    MainForm& clock = *frmMain;
    auto tick = [&](int h, int m, int s) {
        At(h, m, s);
        t::Tick(clock.Timer1);
        return t::ValueChangesTold(clock);
    };

    EXPECT_EQ(tick(10, 9, 0), 0) << "nobody listens";
    t::ListenAsAssistiveTechnology(true);
    EXPECT_EQ(tick(10, 10, 0), 0) << "nobody has asked about the clock yet";
    (void)accessible::Describe(clock);
    EXPECT_EQ(tick(10, 10, 1), 0) << "the same minute";
    EXPECT_EQ(tick(10, 10, 59), 0);
    EXPECT_EQ(tick(10, 11, 0), 1);
    EXPECT_EQ(tick(10, 11, 1), 1);
    EXPECT_EQ(tick(11, 0, 0), 2) << "told again, though nobody asked in between";
}

TEST_F(Accessible, TheMenuKeyOpensTheClockMenuAtTheDialsCentreAndTheRightButtonAtThePointer)
{
    MainForm& clock = *frmMain;
    for (t::Key key : {t::Key::Menu, t::Key::ShiftF10})
        t::PressKey(clock, key);
    events::MouseDown(clock, RightButton, 0, 70, 110);
    const std::vector<std::optional<Point>> places = t::MenuPlaces(clock);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0], (Point{69, 70})) << "the middle of the outline, x 4 to 134 and y 5 to 135";
    EXPECT_EQ(places[1], (Point{69, 70}));
    EXPECT_EQ(places[2], std::nullopt);

    // A window not cut to a shape opens it at its middle; a form that
    // opens no menu for the right button opens none for the key.
    ShuffledForm& plain = *frmShuffled;
    t::PressKey(plain, t::Key::Menu);
    EXPECT_EQ(t::MenuPlaces(plain), (std::vector<std::optional<Point>>{Point{100, 100}}));
    OpenAbout();
    t::PressKey(*frmAbout, t::Key::Menu);
    EXPECT_TRUE(t::MenuPlaces(*frmAbout).empty());
}

} // namespace
