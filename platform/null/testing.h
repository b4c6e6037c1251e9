// Seams for tests on the null backend: what the run time asked its windows
// to paint again, and a start that fails.
#pragma once

#include "../testing.h"

#include <optional>
#include <string>

namespace platform::testing {

// The pixels asked to be painted later, and those painted before a tick
// returned, since the last time they were taken.
Region TakeInvalidated(Form& form);
Region TakePaintedNow(Form& form);

// While set, the backend cannot start, for the reason given.
void FailOpen(std::optional<std::string> why);
// While set, the backend makes no window, for the reason given.
void FailWindows(std::optional<std::string> why);

} // namespace platform::testing
