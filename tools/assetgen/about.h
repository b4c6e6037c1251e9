// The About box pictures: the running clock and the dedication picture.
#pragma once

#include "encoders.h"

namespace assetgen {

// The clock as it looks when running (dial, brand label, hub and hands at
// 10:08:37) on white, which is its transparent colour.
Indexed aboutClock();
constexpr int kAboutClockTransparent = 31;

// A small bouquet of flowers in a vase on a table.
Indexed dedication();

} // namespace assetgen
