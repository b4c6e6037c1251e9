// What only Active Accessibility shows: the events a screen reader waits
// for, the system's own object for the OK button, what lies under a point,
// and an object a reader still holds once its window has gone.
#include "fixture.h"
#include "openabout.h"
#include "reader.h"

#include "forms/frmAbout.h"
#include "forms/frmMain.h"
#include "forms/frmMenu.h"
#include "platform/seam/runtime.h"
#include "platform/win32/testing.h"

using namespace platform;
namespace t = platform::testing;

namespace {

class Listening : public RunTimeTest {
protected:
    void SetUp() override { reader::StartListening(); }
    void TearDown() override
    {
        reader::StopListening();
        RunTimeTest::TearDown();
    }
    static std::size_t Heard(unsigned event, reader::Window window)
    {
        t::ProcessEvents(50);
        return reader::Heard(event, window);
    }
};

TEST_F(Listening, ANewMinuteIsToldAsAChangeOfTheClocksValue)
{
    At(10, 8, 30);
    MainForm& clock = *frmMain;
    clock.Show();
    const reader::Window window = t::NativeWindow(clock);
    reader::Object object(window);
    ASSERT_TRUE(object);
    ASSERT_EQ(object.value(0).result, 0);

    At(10, 8, 31);
    t::Tick(clock.Timer1);
    EXPECT_EQ(Heard(reader::ValueChanged, window), 0u) << "the same minute";
    At(10, 9, 0);
    t::Tick(clock.Timer1);
    EXPECT_EQ(Heard(reader::ValueChanged, window), 1u);
}

TEST_F(Listening, TheAboutDialogSaysItOpensAndClosesAndAnObjectHeldAfterwardsSaysItHasGone)
{
    (void)*frmMain;
    OpenAbout();
    const reader::Window dialog = t::NativeWindow(*frmAbout);
    EXPECT_EQ(Heard(reader::DialogStarted, dialog), 1u);

    reader::Object object(dialog);
    ASSERT_TRUE(object);
    long result = 0;
    EXPECT_EQ(object.childWindow(7, result), reader::ButtonOf(dialog)) << "OK is the system's own button";
    EXPECT_EQ(object.childWindow(1, result), 0u);
    EXPECT_EQ(result, reader::NoObject) << "a painted label has no object of its own";

    t::ClickButton(*frmAbout, frmAbout->cmdOK);
    EXPECT_EQ(Heard(reader::DialogEnded, dialog), 1u);
    t::ProcessEvents(50);
    EXPECT_EQ(object.name(0).result, reader::Disconnected);
    long count = -1;
    EXPECT_EQ(object.childCount(count), reader::Disconnected);
}

TEST_F(Listening, APointOnTheDialogFindsWhatShowsThere)
{
    (void)*frmMain;
    OpenAbout();
    const reader::Window dialog = t::NativeWindow(*frmAbout);
    reader::Object object(dialog);
    ASSERT_TRUE(object);
    EXPECT_EQ(object.hitTest(dialog, 100, 12), 1) << "the title";
    EXPECT_EQ(object.hitTest(dialog, 280, 195), 8) << "the dedicatee's name";
    EXPECT_EQ(object.hitTest(dialog, 5, 30), 0) << "nothing but the dialog";
    EXPECT_EQ(object.hitTest(dialog, 400, 30), -1) << "outside it";
}

} // namespace
