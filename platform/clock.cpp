#include "clock.h"

#include "backend.h"

#include <ctime>

namespace platform {

namespace {

std::optional<Date> fixed;

// The local time of the second last asked for: the hands ask several times
// within a tick, and working a second out anew reads the system's time
// zone each time (a file, where it is one).
struct Known {
    std::time_t second = -1;
    Date date;
};
Known known;
std::optional<Date> lastRead;

Date told(const Date& date)
{
    lastRead = date;
    return date;
}

} // namespace

Date Now()
{
    if (fixed)
        return told(*fixed);
    const std::time_t t = std::time(nullptr);
    if (t != known.second)
        known = {t, backend::localTime()};
    return told(known.date);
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

void FixNow(std::optional<Date> date)
{
    fixed = date;
}

} // namespace platform
