// The local time, as the forms read it.
#pragma once

#include <ctime>
#include <optional>

namespace platform {

struct Date {
    int Year = 0, Month = 0, Day = 0;
    int Hour = 0, Minute = 0, Second = 0; // 0-23, 0-59, 0-59
};

Date Now();
// The C library's local time now: std::localtime, which on Linux takes a
// change of time zone made while the program runs.
Date CLocalTime();
inline int Hour(const Date& d)
{
    return d.Hour;
}
inline int Minute(const Date& d)
{
    return d.Minute;
}
inline int Second(const Date& d)
{
    return d.Second;
}

// For the run time: the time Now() last gave, which is what the clock's
// hands show; nothing before it was first asked.
std::optional<Date> LastRead();

// The local time second by second, with the system's local time (which
// may read the time zone, a file where it is one) asked for only when
// needed: zones change their offsets only at whole minutes, so within the
// minute last asked for the local time goes on second for second with the
// clock. A new minute, or the clock going back, is asked for anew.
class LocalClock {
public:
    using Read = Date (*)(); // the local time now
    explicit LocalClock(Read read) : read_(read) {}
    Date at(std::time_t t); // t: the clock now, in seconds
    // The system says its time or its zone changed: the next second is
    // asked for anew.
    void forget() { last_ = read_last_ = {}; }

private:
    struct Known {
        std::time_t second = -1;
        Date date;
    };
    Read read_;
    Known last_, read_last_;
};

// The system's time or zone changed (where the system tells): Now() asks
// for the local time again at once, rather than at the next minute.
void ForgetLocalTime();

} // namespace platform
