// What a window shows, on tiny forms whose every pixel is known, and what
// a change has painted again.
#include "fixture.h"

#include "platform/seam/runtime.h"
#include "platform/formcore.h"
#include "platform/menus.h"
#include "platform/null/testing.h"

using namespace platform;
namespace seams = platform::testing;

namespace {

constexpr std::uint32_t Face = 0xFFF0F0F0; // the button face, the form's background
constexpr std::uint32_t Ink = 0xFF000000;
constexpr std::uint32_t HalfInk = 0xFF787878; // black at half cover over the face

// Ten by eight pixels, in pixels from its Load on, with two lines two
// pixels wide and a timer.
class TinyForm : public Form {
public:
    TinyForm()
        : Form(FormDesign{.Caption = "tiny", .BorderStyle = 0, .ClientWidth = 10 * 15, .ClientHeight = 8 * 15}),
          level(*this, Line::Design{.BorderColor = 0, .BorderWidth = 2, .X1 = 15, .Y1 = 45, .X2 = 75, .Y2 = 45}),
          upright(*this, Line::Design{.BorderColor = 0, .BorderWidth = 2, .X1 = 120, .Y1 = 15, .X2 = 120, .Y2 = 90}),
          tick(*this, Timer::Design{.Interval = 1000, .Enabled = False})
    {
        List({&level, &upright, &tick});
    }
    void Form_Load() override { ScaleMode = ScalePixels; }

    Line level, upright;
    Timer tick;
};

DefaultInstance<TinyForm> frmTiny;

// A line of an even width has no middle pixel: a level one covers its own
// row and the one under it, an upright one its column and the one to its
// right, and both end square, half a pixel past their ends.
TEST_F(RunTimeTest, EvenWidthLinesLieOnWholePixels)
{
    TinyForm& form = *frmTiny;
    const auto px = seams::Render(form);
    ASSERT_EQ(px.width, 10);
    ASSERT_EQ(px.height, 8);
    for (int x = 0; x < 7; ++x) {
        SCOPED_TRACE(x);
        const std::uint32_t across = x == 0 || x == 6 ? HalfInk : Ink;
        EXPECT_EQ(px.at(x, 2), Face);
        EXPECT_EQ(px.at(x, 3), across);
        EXPECT_EQ(px.at(x, 4), across);
        EXPECT_EQ(px.at(x, 5), Face);
    }
    for (int y = 0; y < 8; ++y) {
        SCOPED_TRACE(y);
        const std::uint32_t down = y == 0 || y == 7 ? HalfInk : Ink;
        EXPECT_EQ(px.at(7, y), Face);
        EXPECT_EQ(px.at(8, y), down);
        EXPECT_EQ(px.at(9, y), down);
    }
}

// A change paints again where the line was and where it is now, later;
// a tick's changes are painted together before the tick returns.
TEST_F(RunTimeTest, AChangePaintsWhereTheControlWasAndIs)
{
    TinyForm& form = *frmTiny;
    seams::TakeInvalidated(form);
    form.level.Y1 = 5;
    form.level.Y2 = 5;
    // The pen's half width and a pixel of blend round the line's ends.
    const Region was = Rect{-1, 1, 8, 6}, now = Rect{-1, 3, 8, 8};
    EXPECT_EQ(seams::TakeInvalidated(form), was.united(Rect{-1, 1, 8, 8}).united(now));
    EXPECT_TRUE(seams::TakePaintedNow(form).empty());

    form.tick.OnTimer = [&] {
        form.upright.X1 = 2;
        form.upright.X2 = 2;
        form.level.Visible = False;
    };
    seams::Tick(form.tick);
    EXPECT_TRUE(seams::TakeInvalidated(form).empty()) << "nothing left for later";
    const Region painted = seams::TakePaintedNow(form);
    EXPECT_TRUE(painted.intersects({7, 0, 12, 8})) << "where the upright line was";
    EXPECT_TRUE(painted.intersects({0, 0, 5, 8})) << "where it is";
    EXPECT_TRUE(painted.intersects({0, 4, 8, 7})) << "where the hidden one was";

    const auto px = seams::Render(form);
    EXPECT_EQ(px.at(5, 5), Face) << "hidden";
    EXPECT_EQ(px.at(8, 3), Face) << "moved away";
    EXPECT_EQ(px.at(2, 3), Ink) << "moved here";
}

// A dialog's buttons: the tab order, the focus on the first, and the
// buttons Enter and Escape press.
class ButtonsForm : public Form {
public:
    ButtonsForm()
        : Form(FormDesign{.Caption = "buttons", .BorderStyle = 3, .ClientWidth = 3000, .ClientHeight = 1500}),
          cmdHelp(*this, {.Caption = "Help", .TabIndex = 2}),
          cmdOK(*this, {.Caption = "OK", .Default = true, .TabIndex = 0}),
          cmdCancel(*this, {.Caption = "Cancel", .Cancel = true, .TabIndex = 1})
    {
        for (CommandButton* b : {&cmdHelp, &cmdOK, &cmdCancel})
            b->Click = [this, b] { pressed.push_back(b); };
    }
    CommandButton cmdHelp, cmdOK, cmdCancel;
    std::vector<CommandButton*> pressed;
};

DefaultInstance<ButtonsForm> frmButtons;

TEST_F(RunTimeTest, TabOrderFocusAndTheButtonsEnterAndEscapePress)
{
    ButtonsForm& form = *frmButtons;
    EXPECT_EQ(TabOrder(CoreOf(form)), (std::vector<CommandButton*>{&form.cmdOK, &form.cmdCancel, &form.cmdHelp}));
    EXPECT_EQ(seams::FocusedButton(form), &form.cmdOK);
    EXPECT_EQ(ButtonForKey(form, Key::Enter), &form.cmdOK);
    EXPECT_EQ(ButtonForKey(form, Key::Escape), &form.cmdCancel);
    seams::PressKey(form, seams::Key::Tab);
    seams::PressKey(form, seams::Key::Space); // the focused one
    seams::PressKey(form, seams::Key::Enter);
    seams::PressKey(form, seams::Key::Escape);
    EXPECT_EQ(form.pressed, (std::vector<CommandButton*>{&form.cmdCancel, &form.cmdOK, &form.cmdCancel}));
}

// A menu as a popup shows it: what is visible, in order, with separators,
// check marks, what is greyed, and submenus.
class MenusForm : public Form {
public:
    MenusForm()
        : Form(FormDesign{}), top(*this, "top"), sub(top, "&Sub"), checked(sub, "&Checked", True), plain(sub, "&Plain"),
          hidden(top, "Hidden"), line(top, "-"), greyed(top, "&Greyed")
    {
        hidden.Visible = False;
        greyed.Enabled = False;
    }
    Menu top, sub, checked, plain, hidden, line, greyed;
};

TEST_F(RunTimeTest, AMenuShowsItsVisibleItemsInOrder)
{
    MenusForm form;
    const std::vector<MenuEntry> entries = MenuEntries(form.top);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].item, &form.sub);
    ASSERT_EQ(entries[0].children.size(), 2u);
    EXPECT_EQ(entries[0].children[0].caption, "&Checked");
    EXPECT_TRUE(entries[0].children[0].checked);
    EXPECT_FALSE(entries[0].children[1].checked);
    EXPECT_TRUE(entries[1].separator);
    EXPECT_EQ(entries[2].item, &form.greyed);
    EXPECT_FALSE(entries[2].enabled);
    EXPECT_TRUE(entries[2].children.empty());
}

// A picture is drawn from its variant for the screen's density where it
// has one.
TEST_F(RunTimeTest, APictureForEachDensity)
{
    seams::AddPicture("tiny.bmp", {2, 1, {0xFF0000FF, 0xFF00FF00}});
    seams::AddPicture("tiny@2x.png", {4, 2, std::vector<std::uint32_t>(8, 0xFFFF0000)});
    const Picture tiny = LoadResPicture("tiny.bmp");
    struct Case {
        double scale;
        int width, ratio;
    };
    for (const Case& c : {Case{1, 2, 1}, Case{1.25, 4, 2}, Case{2, 4, 2}, Case{3, 2, 1}}) {
        SCOPED_TRACE(c.scale);
        const ScaledPicture chosen = PictureForScale(tiny, c.scale);
        EXPECT_EQ(chosen.pixels.width, c.width);
        EXPECT_EQ(chosen.ratio, c.ratio);
    }
    EXPECT_EQ(LoadResPicture("tiny.bmp").Handle, tiny.Handle) << "loaded once";
}

} // namespace
