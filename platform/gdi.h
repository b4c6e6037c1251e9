// The run time's regions and device contexts, in handle tables: what the
// system's region and pixel calls work on.
#pragma once

#include "pixels.h"
#include "region.h"
#include "types.h"

#include <cstddef>

namespace platform::gdi {

Handle NewRegion(Region region);
Region* FindRegion(Handle region);
bool DeleteRegion(Handle region);
std::size_t LiveRegions();

// A device context on an image somebody else keeps; valid until released.
Handle NewDC(const Pixmap& image);
const Pixmap* ImageOf(Handle dc);
void ReleaseDC(Handle dc);
std::size_t LiveDCs();

} // namespace platform::gdi
