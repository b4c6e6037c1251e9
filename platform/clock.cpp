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
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

namespace testing {
void FixClock(std::optional<Date> date) { fixed = date; }
}

} // namespace platform
