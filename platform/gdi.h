// The run time's regions and device contexts, in handle tables: what the
// system's region and pixel calls work on.
#pragma once

#include "handles.h"
#include "pixels.h"
#include "region.h"
#include "types.h"

namespace platform::gdi {

Handle NewRegion(Region region);
Region* FindRegion(Handle region);
bool DeleteRegion(Handle region);

// A device context on an image somebody else keeps; valid until released.
Handle NewDC(const Pixmap& image);
const Pixmap* ImageOf(Handle dc);
void ReleaseDC(Handle dc);

// The tables themselves, which the functions above keep, and the tests
// count.
HandleTable<Region>& Regions();
HandleTable<const Pixmap*>& DeviceContexts();

} // namespace platform::gdi
