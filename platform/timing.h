// When a timer kept to the wall clock fires: just after the wall clock's
// whole interval (the change of second, for a one-second timer), so the
// time a tick shows is never a tick behind, whatever the clock did.
#pragma once

#include <cstdint>
#include <optional>

namespace platform::timing {

// A wake-up this long after the whole interval still counts as on time:
// the timer runs on as it is, at that phase.
inline constexpr std::int64_t Slack = 20;
// A wake-up this close before it waits for it.
inline constexpr std::int64_t Early = 50;
// How long after the whole interval a timer is armed to wake.
inline constexpr std::int64_t After = 3;

// The first delay of a timer started at now (milliseconds of the wall clock).
std::int64_t FirstDelay(std::int64_t now, std::int64_t interval);

// What the timer does when it wakes at now, having last ticked at lastTick:
// whether to tick, and how to wake next: after delay, once or at every
// interval from then on.
struct Wake {
    bool tick = false;
    std::int64_t delay = 0;
    bool repeat = false;
    bool operator==(const Wake&) const = default;
};
Wake OnWake(std::int64_t now, std::int64_t interval, std::optional<std::int64_t> lastTick);

} // namespace platform::timing
