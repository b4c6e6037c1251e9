// The clock's dial: a blue-ringed disc with small pictures at the hours.
#pragma once

#include "encoders.h"

#include <QImage>

namespace assetgen {

constexpr int kDialSize = 140; // the picture is square
constexpr int kDialCentreX = 69; // pixel at the middle of the disc
constexpr int kDialCentreY = 70;
constexpr int kDialTransparent = 25; // palette index outside the disc

// Whether pixel (x, y) of the 140 x 140 picture belongs to the disc. A pixel
// belongs when its whole square lies within a circle of radius ~66.1 around
// the middle of pixel (69, 70); the window's outline is cut along these
// pixels.
bool inDial(int x, int y);

// The fixed 31-colour palette of the dial picture (index 25 is magenta and
// marks the outside).
std::vector<Rgb> dialPalette();

// The dial drawn at `scale` times 140 pixels: opaque inside the disc (each
// disc pixel becomes a scale x scale block), transparent elsewhere.
QImage renderDial(int scale);

// The 140 x 140 dial reduced to the fixed palette.
Indexed dialIndexed();

} // namespace assetgen
