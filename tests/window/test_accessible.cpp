// The clock and the About dialog as a screen reader reads them through the
// system's own accessibility interface (Qt's, Microsoft Active
// Accessibility), and the keys that open the clock menu from the keyboard.
#include "fixture.h"
#include "openabout.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"

using namespace platform;
namespace t = platform::testing;

namespace {

using Accessibility = RunTimeTest;

bool Shows(const std::string& value, const char* hour, const char* minute)
{
    return value.find(hour) != std::string::npos && value.find(minute) != std::string::npos;
}

// The time a reader reads: the clock's value where the system has a clock
// (Active Accessibility), or else its face's text: a window named for the
// clock that holds one label, the face, which reads the time (AT-SPI).
std::string TimeOf(const t::AccessibleObject& clock)
{
    if (clock.role == "clock")
        return clock.children.empty() ? clock.value : "";
    const bool face = clock.role == "window" && clock.children.size() == 1 && clock.children[0].role == "static text" &&
                      clock.children[0].place == clock.place;
    return face ? clock.children[0].name : "";
}

TEST_F(Accessibility, TheClockReachesTheSystemNamedForItselfWithTheTimeItsHandsShow)
{
    At(22, 8, 37);
    MainForm& clock = *frmMain;
    clock.Show();
    t::ProcessEvents(50);
    std::optional<t::AccessibleObject> read = t::ReadAccessible(clock);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Velkor Clock");
    const std::string time = TimeOf(*read);
    // In the user's locale: 22:08, or 10:08 PM; never the seconds.
    EXPECT_TRUE(Shows(time, "08", "") && (Shows(time, "22", "") || Shows(time, "10", ""))) << time;
    EXPECT_EQ(time.find("37"), std::string::npos) << time;
    EXPECT_EQ(read->place, (t::Rect{0, 0, 139, 141}));

    At(22, 9, 0);
    EXPECT_EQ(TimeOf(*t::ReadAccessible(clock)), time) << "the hands have not moved yet";
    t::Tick(clock.Timer1);
    EXPECT_TRUE(Shows(TimeOf(*t::ReadAccessible(clock)), "09", "")) << TimeOf(*t::ReadAccessible(clock));
}

TEST_F(Accessibility, TheAboutDialogReadsItsTextsInOrderAndItsOKIsPressedByTheReader)
{
    (void)*frmMain;
    OpenAbout();
    AboutForm& about = *frmAbout;
    const std::optional<t::AccessibleObject> read = t::ReadAccessible(about);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->role, "dialog");
    EXPECT_EQ(read->name, "About MyApp");
    std::vector<std::pair<std::string, std::string>> children;
    for (const t::AccessibleObject& c : read->children)
        children.emplace_back(c.role, c.name);
    EXPECT_EQ(children, (std::vector<std::pair<std::string, std::string>>{
                            {"static text", "Velkor Mirvale v1.1"},
                            {"static text", about.lblVersion.Caption},
                            {"static text", "E mail : clock@mirvale.example"},
                            {"graphic", "Picture of the Velkor Clock"},
                            {"static text", "DEDICATED TO:"},
                            {"graphic", "Photograph for the dedication"},
                            {"push button", "OK"},
                            {"static text", "Velkor"},
                        }));
    ASSERT_EQ(read->children.size(), 8u);
    // Where each shows, in the dialog's own pixels, the system's button too.
    EXPECT_EQ(read->children[0].place, (t::Rect{88, 8, 211, 24}));
    EXPECT_EQ(read->children[5].place, (t::Rect{256, 120, 311, 193}));
    EXPECT_EQ(read->children[6].place, (t::Rect{168, 144, 252, 183}));
    EXPECT_TRUE(read->children[6].focused) << "OK has the focus";

    EXPECT_FALSE(t::PressAccessible(about, 0)) << "a label has nothing to press";
    ASSERT_TRUE(t::PressAccessible(about, 6));
    EXPECT_TRUE(ProcessEventsUntil([] { return !frmAbout.IsLoaded(); })) << "OK closed the dialog";
    EXPECT_EQ(frmMain->Timer1.Enabled, True) << "and started the hands again";
}

TEST_F(Accessibility, TheMenuKeyAndShiftF10OpenTheClockMenu)
{
    MainForm& clock = *frmMain;
    clock.Show();
    t::ProcessEvents(50);
    std::vector<Menu*> asked;
    t::SetMenuChooser([&](Menu& menu) {
        asked.push_back(&menu);
        return nullptr;
    });
    t::PressKey(clock, t::Key::Menu);
    t::PressKey(clock, t::Key::ShiftF10);
    t::PressKey(clock, t::Key::Escape);
    EXPECT_EQ(asked, (std::vector<Menu*>{&frmMenu->mnuClockMenu, &frmMenu->mnuClockMenu}));
}

} // namespace
