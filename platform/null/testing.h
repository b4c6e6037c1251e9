// Seams for tests on the null backend: what the run time asked its windows
// to paint again, a screen that shows it, and a start that fails.
#pragma once

#include "../pixels.h"
#include "../testing.h"

#include <optional>
#include <string>

namespace platform::testing {

// The pixels asked to be painted later, and those painted before a tick
// returned, since the last time they were taken.
Region TakeInvalidated(Form& form);
Region TakePaintedNow(Form& form);

// Gives the form's window a screen of its own at a density, painted as a
// window system paints: whole at first, what is asked to be painted again
// at the next round of events, what a tick paints before it returns. Its
// pixels, which a test may also write.
void ShowOnScreen(Form& form, double scale);
PixelView Screen(Form& form);

// While set, the backend cannot start, for the reason given.
void FailOpen(std::optional<std::string> why);

} // namespace platform::testing
