#include "timers.h"

#include "controls.h"
#include "timing.h"
#include "seam/backend.h"

#include <chrono>

namespace platform {

void ArmTimer(Timer& timer)
{
    if (timer.Enabled == False || timer.Interval <= 0) {
        backend::stopTimer(timer);
        timer.armedRepeating = false;
        return;
    }
    if (timer.AlignToWallClock) {
        timer.lastTick.reset();
        backend::startTimer(timer, static_cast<int>(timing::FirstDelay(WallClockMs(), timer.Interval)), false);
        timer.armedRepeating = false;
    } else {
        backend::startTimer(timer, timer.Interval, true);
        timer.armedRepeating = true;
    }
}

std::int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace platform
