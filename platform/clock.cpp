#include "clock.h"

#include <ctime>

namespace platform {

namespace {

std::optional<Date> fixed;

std::time_t minuteOf(std::time_t t)
{
    return t / 60 - (t % 60 < 0 ? 1 : 0);
}

// std::localtime is there on every system, and takes a change of time zone
// made while the program runs. Its result lives in a buffer shared by the
// process; only this thread asks for it.
Date converted(std::time_t t)
{
    const std::tm tm = *std::localtime(&t);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace

Date LocalClock::at(std::time_t t)
{
    if (t == last_.second)
        return last_.date;
    const std::time_t later = t - converted_.second;
    if (converted_.second >= 0 && later > 0 && minuteOf(t) == minuteOf(converted_.second) &&
        converted_.date.Second + later < 60) {
        last_ = {t, converted_.date};
        last_.date.Second = static_cast<int>(converted_.date.Second + later);
    } else {
        converted_ = last_ = {t, convert_(t)};
    }
    return last_.date;
}

Date Now()
{
    if (fixed)
        return *fixed;
    // Asked several times a tick; a change of time zone shows by the next
    // minute.
    static LocalClock local(converted);
    return local.at(std::time(nullptr));
}

namespace testing {
void FixClock(std::optional<Date> date) { fixed = date; }
}

} // namespace platform
