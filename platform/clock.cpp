#include "clock.h"

#include <ctime>

namespace platform {

namespace {
std::optional<Date> fixed;
}

Date Now()
{
    if (fixed)
        return *fixed;
    // std::localtime is there on every system. Its result lives in a buffer
    // shared by the process; only this thread asks for it.
    const std::time_t t = std::time(nullptr);
    const std::tm tm = *std::localtime(&t);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace testing {
void FixClock(std::optional<Date> date) { fixed = date; }
}

} // namespace platform
