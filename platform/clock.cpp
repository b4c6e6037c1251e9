#include "clock.h"

#include "probe.h"
#include "seam/backend.h"

#include <ctime>

namespace platform {

namespace {

std::optional<Date> lastRead;

Date told(const Date& date)
{
    lastRead = date;
    return date;
}

std::time_t minuteOf(std::time_t t)
{
    return t / 60 - (t % 60 < 0 ? 1 : 0);
}

} // namespace

Date LocalClock::at(std::time_t t)
{
    if (t == last_.second)
        return last_.date;
    const std::time_t later = t - read_last_.second;
    if (read_last_.second >= 0 && later > 0 && minuteOf(t) == minuteOf(read_last_.second) &&
        read_last_.date.Second + later < 60) {
        last_ = {t, read_last_.date};
        last_.date.Second = static_cast<int>(read_last_.date.Second + later);
    } else {
        read_last_ = last_ = {t, read_()};
    }
    return last_.date;
}

static LocalClock& local()
{
    static LocalClock clock(backend::localTime);
    return clock;
}

Date Now()
{
    // A test may show a moment of its choosing.
    if (probe) [[unlikely]] {
        if (Date fixed; probe->fixedTime(fixed))
            return told(fixed);
    }
    // Asked several times a tick; a change of time zone shows by the next
    // minute, or at once where the system says so.
    return told(local().at(std::time(nullptr)));
}

void ForgetLocalTime()
{
    local().forget();
}

std::optional<Date> LastRead()
{
    return lastRead;
}

Date CLocalTime()
{
    // Its result lives in a buffer shared by the process; only this thread
    // asks for it.
    const std::time_t t = std::time(nullptr);
    const std::tm tm = *std::localtime(&t);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

} // namespace platform
