// When a timer kept to the wall clock ticks: just after each second begins,
// once a second, whatever the clock or the machine did meanwhile.
#include "platform/clock.h"
#include "platform/timing.h"

#include <gtest/gtest.h>

namespace {

using platform::timing::FirstDelay;
using platform::timing::OnWake;
using platform::timing::Wake;

constexpr std::int64_t Second = 1000;
constexpr std::int64_t T = 1'766'000'000'000; // a whole second of the wall clock

struct WakeCase {
    const char* what;
    std::int64_t now;
    std::optional<std::int64_t> lastTick;
    Wake expected;
};

const WakeCase Cases[] = {
    {"on time, just after the second: runs on at its phase", T + 3, T - Second + 3, {true, Second, true}},
    {"the first tick, a little after the second", T + 3, std::nullopt, {true, Second, true}},
    {"just before the second: waits for it", T - 20, T - Second + 3, {false, 23, false}},
    {"right at the edge of waiting", T - 50, T - 2 * Second + 3, {true, 53, false}},
    {"woken again within the second it showed", T + 400, T + 3, {false, 603, false}},
    {"a late wake-up: ticks, then aims at the next second", T + 300, T - Second + 3, {true, 703, false}},
    {"late by just the slack", T + 20, T - Second + 3, {true, 983, false}},
    {"the clock jumped forward: ticks at once", T + 5 * Second + 500, T + 3, {true, 503, false}},
    {"the clock jumped back: the earlier second shows again", T - 10 * Second + 500, T + 3, {true, 503, false}},
    {"back within the same second", T + 100, T + 600, {true, 903, false}},
};

TEST(Timing, AWakeUpTicksOrWaitsAndArmsTheNext)
{
    for (const WakeCase& c : Cases) {
        SCOPED_TRACE(c.what);
        const Wake w = OnWake(c.now, Second, c.lastTick);
        EXPECT_EQ(w.tick, c.expected.tick);
        EXPECT_EQ(w.delay, c.expected.delay);
        EXPECT_EQ(w.repeat, c.expected.repeat);
    }
}

// Started, or started again after a stop, a timer aims at the next whole
// second, a few milliseconds in.
TEST(Timing, AStartAimsJustPastTheNextSecond)
{
    EXPECT_EQ(FirstDelay(T + 345, Second), 658);
    EXPECT_EQ(FirstDelay(T, Second), 1003);
    EXPECT_EQ(FirstDelay(T + 999, Second), 4);
    EXPECT_EQ(FirstDelay(-1, Second), 4) << "before the epoch, too";
}

// Followed from a start across a minute of wake-ups that come a little
// late, each tick shows a second of its own.
TEST(Timing, TicksFollowingEachOtherShowEachSecondOnce)
{
    std::int64_t now = T + 345;
    now += FirstDelay(now, Second);
    std::optional<std::int64_t> last;
    std::int64_t repeatEvery = 0;
    for (int i = 0; i < 60; ++i) {
        const Wake w = OnWake(now, Second, last);
        ASSERT_TRUE(w.tick) << i;
        if (last) {
            EXPECT_EQ(now / Second, *last / Second + 1) << i;
        }
        last = now;
        repeatEvery = w.repeat ? w.delay : 0;
        now += (w.repeat ? repeatEvery : w.delay) + (i % 7 == 3 ? 30 : 1); // the machine is late now and then
    }
}

} // namespace

// The local time is converted from the clock only at a new minute or when
// the clock goes back; between, it goes on second for second, and a zone
// that changes its offset (at a whole minute, as zones do) shows at once.
namespace {

int conversions = 0;
int zoneAhead = 3600; // seconds
std::time_t clockNow = 0;

platform::Date Converted()
{
    ++conversions;
    const std::time_t t = clockNow + zoneAhead;
    return {2026, 12, 22, static_cast<int>(t / 3600 % 24), static_cast<int>(t / 60 % 60), static_cast<int>(t % 60)};
}

TEST(LocalTime, ConvertedOnlyAtANewMinuteOrWhenTheClockGoesBack)
{
    constexpr std::time_t At = 1'766'000'040; // 19:34:00 in universal time, 20:34:00 where it is read
    struct Step {
        std::time_t t;
        int aheadFrom; // the zone's offset from now on
        int h, m, s, conversions;
    };
    const Step steps[] = {
        {At + 58, 3600, 20, 34, 58, 1},  {At + 59, 3600, 20, 34, 59, 1},
        {At + 59, 3600, 20, 34, 59, 1},  {At + 60, 3600, 20, 35, 0, 2}, // a new minute
        {At + 61, 3600, 20, 35, 1, 2},   {At + 65, 3600, 20, 35, 5, 2}, // a second or more skipped
        {At + 64, 3600, 20, 35, 4, 2}, // back, within the minute converted
        {At + 59, 3600, 20, 34, 59, 3}, // back into the minute before
        {At + 66, 3600, 20, 35, 6, 4},   {At + 119, 7200, 20, 35, 59, 4}, // the zone moves on at the next minute...
        {At + 120, 7200, 21, 36, 0, 5}, // ...and shows there
        {At + 3720, 7200, 22, 36, 0, 6}, // a jump forward
        {At + 3721, 3600, 22, 36, 1, 6}, // the zone changes within the minute...
        {At + 3722, 3600, 21, 36, 2, 7}, // ...and the system says so: forgotten
    };
    conversions = 0;
    platform::LocalClock clock(Converted);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.t - At);
        zoneAhead = step.aheadFrom;
        clockNow = step.t;
        if (step.t == At + 3722)
            clock.forget();
        const platform::Date d = clock.at(step.t);
        EXPECT_EQ(d.Hour, step.h);
        EXPECT_EQ(d.Minute, step.m);
        EXPECT_EQ(d.Second, step.s);
        EXPECT_EQ(conversions, step.conversions);
    }
}

} // namespace
