// The small icons: the window's bell, the stopwatch pointer shown while the
// clock is dragged, and the About box's clock face.
#pragma once

#include "encoders.h"

#include <QImage>

namespace assetgen {

// The bell drawn at size x size pixels with full antialiasing.
QImage renderBell(int size);
// Icon files built from the same drawings at 32 and 16 pixels, 16 colours.
Bytes bellIco();
Bytes stopwatchIco();
// A single 32 x 32 image with 256 colours.
Bytes aboutIco();

} // namespace assetgen
