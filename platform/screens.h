// Keeping a window where it can be seen when the screens change: a window
// no longer wholly on the screens moves by the least distance that puts it
// wholly on the nearest one. Every backend applies the same rule when its
// system says the screens have changed.
#pragma once

#include "region.h"

#include <optional>
#include <vector>

namespace platform {

// How far to move a window so that shown, the part of it that must be seen
// (in pixels of the desktop), lies wholly on one of the screens; nothing
// when all of it is on them already, or when no move would change it.
// Where the nearest screens tie, the first listed wins. A window larger
// than a screen goes to that screen's top left corner.
std::optional<Point> MoveOntoScreen(const Rect& shown, const std::vector<Rect>& screens);

} // namespace platform
