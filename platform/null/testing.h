// Seams for tests on the null backend: what the run time asked its windows
// to paint again.
#pragma once

#include "../testing.h"

namespace platform::testing {

// The pixels asked to be painted later, and those painted before a tick
// returned, since the last time they were taken.
Region TakeInvalidated(Form& form);
Region TakePaintedNow(Form& form);

} // namespace platform::testing
