// Where the hands stand at given times.
#include "fixture.h"

#include "forms/frmMain.h"

namespace {

struct End {
    float x1, y1, x2, y2;
};

struct HandCase {
    int h, m, s;
    std::optional<End> second, minute, hour, hourHighlight;
};

void ExpectLine(const platform::Line& line, const End& e, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(line.X1, e.x1, 5e-5);
    EXPECT_NEAR(line.Y1, e.y1, 5e-5);
    EXPECT_NEAR(line.X2, e.x2, 5e-5);
    EXPECT_NEAR(line.Y2, e.y2, 5e-5);
}

class Hands : public RunTimeTest, public ::testing::WithParamInterface<HandCase> {};

TEST_P(Hands, StandWhereTheTimeSays)
{
    const HandCase c = GetParam();
    At(c.h, c.m, c.s);
    MainForm& form = *frmMain; // Load places the hands
    if (c.second)
        ExpectLine(form.lnSecond, *c.second, "second");
    if (c.minute) {
        ExpectLine(form.lnMinute(0), *c.minute, "minute");
        ExpectLine(form.lnMinute(1), *c.minute, "minute highlight");
    }
    if (c.hour)
        ExpectLine(form.lnHour(0), *c.hour, "hour");
    if (c.hourHighlight)
        ExpectLine(form.lnHour(1), *c.hourHighlight, "hour highlight");
}

// The single-precision coordinates the clock has always drawn. The angle
// uses 3.14, so 12 o'clock is a little right of vertical.
INSTANTIATE_TEST_SUITE_P(
    Times, Hands,
    ::testing::Values(HandCase{3, 0, 0, End{69.9920f, 80.0f, 70.0319f, 30.0f}, End{69.9972f, 73.5f, 70.0319f, 30.0f},
                               End{67, 70, 95, 70}, End{68, 71, 96, 71}},
                      HandCase{15, 0, 0, End{69.9920f, 80.0f, 70.0319f, 30.0f}, End{69.9972f, 73.5f, 70.0319f, 30.0f},
                               End{67, 70, 95, 70}, End{68, 71, 96, 71}},
                      // Noon is not reduced, midnight is hour 0: the two differ slightly.
                      HandCase{12, 0, 0, {}, {}, End{70.0072f, 73.0f, 69.9403f, 45.0001f}, {}},
                      HandCase{0, 0, 0, {}, {}, End{69.9976f, 73.0f, 70.0199f, 45.0f}, {}},
                      HandCase{9,
                               30,
                               45,
                               End{79.99998f, 69.9841f, 30.0001f, 70.0637f},
                               End{69.9972f, 66.5f, 70.0319f, 110.0f},
                               End{72.8991f, 70.7715f, 45.8407f, 63.5712f},
                               {}}),
    [](const auto& info) {
        return "at_" + std::to_string(info.param.h) + "_" + std::to_string(info.param.m) + "_" +
               std::to_string(info.param.s);
    });

// Hours 13 to 23 show the same hour hand as 1 to 11, and 23:59 sits at
// 269.5 degrees, just short of 12.
TEST_F(RunTimeTest, AfternoonHoursRepeatTheMorningOnes)
{
    for (int h = 1; h <= 11; ++h) {
        At(h, 59, 59);
        frmMain->DOHands();
        const float morning[] = {frmMain->lnHour(0).X2, frmMain->lnHour(0).Y2, frmMain->lnHour(1).X2};
        At(h + 12, 59, 59);
        frmMain->DOHands();
        EXPECT_EQ(frmMain->lnHour(0).X2, morning[0]) << h;
        EXPECT_EQ(frmMain->lnHour(0).Y2, morning[1]) << h;
        EXPECT_EQ(frmMain->lnHour(1).X2, morning[2]) << h;
    }
    EXPECT_FLOAT_EQ(frmMain->lnHour(0).X2, 69.722226f);
    EXPECT_FLOAT_EQ(frmMain->lnHour(0).Y2, 45.001543f);
}

// The minute hand jumps once a minute; the hour hand creeps half a degree.
TEST_F(RunTimeTest, MinuteHandDoesNotCreepWithTheSeconds)
{
    At(10, 20, 0);
    frmMain->DOHands();
    const float minuteTip = frmMain->lnMinute(0).X2, hourTip = frmMain->lnHour(0).X2;
    At(10, 20, 59);
    frmMain->DOHands();
    EXPECT_EQ(frmMain->lnMinute(0).X2, minuteTip);
    EXPECT_EQ(frmMain->lnHour(0).X2, hourTip);
    At(10, 21, 0);
    frmMain->DOHands();
    EXPECT_NE(frmMain->lnMinute(0).X2, minuteTip);
    EXPECT_NE(frmMain->lnHour(0).X2, hourTip);
}

} // namespace
