// The local time, as the forms read it.
#pragma once

#include <ctime>
#include <optional>

namespace platform {

struct Date {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0;   // 0-23, 0-59, 0-59
};

Date Now();

// The local time second by second, with the conversion from the system's
// clock, which reads the time zone (a file, where it is one), made only
// when needed: zones change their offsets only at whole minutes, so within
// the minute last converted the local time goes on second for second with
// the clock. A new minute, or the clock going back, is converted anew.
class LocalClock {
public:
    using Convert = Date (*)(std::time_t);
    explicit LocalClock(Convert convert) : convert_(convert) {}
    Date at(std::time_t t);

private:
    struct Known {
        std::time_t second = -1;
        Date date;
    };
    Convert convert_;
    Known last_, converted_;
};
inline int Hour(const Date& d) { return d.Hour; }
inline int Minute(const Date& d) { return d.Minute; }
inline int Second(const Date& d) { return d.Second; }

namespace testing {
// Fixes the time Now() returns, or gives back the system clock.
void FixClock(std::optional<Date> date);
}

} // namespace platform
