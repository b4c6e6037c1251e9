// Keeping a window where it can be seen when the screens change: a window
// no longer wholly on the screens moves by the least distance that puts it
// wholly on the nearest one. Every backend applies the same rule when its
// system says the screens have changed. And the screens' densities the
// program is drawn at.
#pragma once

#include "region.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// How far to move a window so that shown, the part of it that must be seen
// (in pixels of the desktop), lies wholly on one of the screens; nothing
// when all of it is on them already, or when no move would change it.
// Where the nearest screens tie, the first listed wins. A window larger
// than a screen goes to that screen's top left corner.
std::optional<Point> MoveOntoScreen(const Rect& shown, const std::vector<Rect>& screens);
// A change of the screens comes as several reports, and the window manager
// may move windows of its own accord meanwhile: the rule is applied once no
// report has come for this long.
constexpr int ScreensSettleMs = 250;

// The densities, in device pixels to a pixel, the program is drawn at:
// from half of the usual up to eight times it (768 dots to the inch).
// Beyond, its pictures would take more memory than any screen asks for,
// and at no density of 0 or below can anything be drawn. Any other is the
// user's mistake or another program's doing (any X client can set
// Xft.dpi): the program says so in one line, in these words and what the
// backend adds of where the density comes from, and ends.
constexpr double LeastDensity = 0.5, GreatestDensity = 8;
bool SupportedDensity(double devicePixelsPerPixel);
std::string UnsupportedDensity(double devicePixelsPerPixel);

} // namespace platform
