#include "timing.h"

namespace platform::timing {

namespace {

std::int64_t into(std::int64_t now, std::int64_t interval)
{
    const std::int64_t ms = now % interval;
    return ms < 0 ? ms + interval : ms;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

} // namespace

std::int64_t FirstDelay(std::int64_t now, std::int64_t interval)
{
    return interval - into(now, interval) + After;
}

Wake OnWake(std::int64_t now, std::int64_t interval, std::optional<std::int64_t> lastTick)
{
    const std::int64_t ms = into(now, interval);
    const Wake waitForIt{false, FirstDelay(now, interval), false};
    // Just before the interval ends: the tick would show the one ending.
    if (ms > interval - Early)
        return waitForIt;
    // Woken again within the interval it already showed (the clock did not
    // go back: then the same interval comes again, and is shown again).
    if (lastTick && *lastTick <= now && floorDiv(*lastTick, interval) == floorDiv(now, interval))
        return waitForIt;
    // On time, the timer runs on at its phase; late, after a jump of the
    // clock or at the first tick, it is armed again for the next interval.
    if (ms < Slack)
        return {true, interval, true};
    return {true, FirstDelay(now, interval), false};
}

} // namespace platform::timing
