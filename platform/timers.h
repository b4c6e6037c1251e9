// The forms' timers on the backend's: each armed at its interval, or, kept
// to the wall clock, for the next whole interval of it (timing.h).
#pragma once

#include <cstdint>

namespace platform {

class Timer;

// A timer of a loaded form whose Interval or Enabled changed, or whose form
// was just loaded: armed anew, or stopped while it is disabled.
void ArmTimer(Timer& timer);

// The wall clock now, in milliseconds since 1970.
std::int64_t WallClockMs();

} // namespace platform
