// Seams for tests: fixing the time, resetting the ended state, and looking
// into the platform's handle tables.
#pragma once

#include "clock.h"

#include <cstddef>

namespace platform::testing {

void ResetEnded();
std::size_t LiveRegions();

} // namespace platform::testing
