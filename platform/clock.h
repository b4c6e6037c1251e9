// The local time, as the forms read it.
#pragma once

#include <optional>

namespace platform {

struct Date {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0;   // 0-23, 0-59, 0-59
};

Date Now();
// The C library's local time now: std::localtime, which on Linux takes a
// change of time zone made while the program runs.
Date CLocalTime();
inline int Hour(const Date& d) { return d.Hour; }
inline int Minute(const Date& d) { return d.Minute; }
inline int Second(const Date& d) { return d.Second; }

// For the run time: the time Now() last gave, which is what the clock's
// hands show; nothing before it was first asked.
std::optional<Date> LastRead();
// For the run time: a time Now() gives instead of the system's while one
// is set, as tests show a moment of their choosing; nullopt gives back the
// system's clock.
void FixNow(std::optional<Date> date);

} // namespace platform
