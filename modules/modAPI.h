// The system calls the clock makes, and the routine that cuts its window
// to the dial.
#pragma once

#include "platform/form.h"
#include "platform/winapi.h"

// SetWindowPos flags for a change of z-order band alone.
inline constexpr platform::UINT KeepPlaceAndSize = platform::SWP_NOMOVE | platform::SWP_NOSIZE;

// Returns a region covering every pixel of the form's persistent image
// whose colour differs from the colour of its pixel (0, 0), or 0 when there
// is none. The caller owns the region.
platform::HRGN MakeShapeRegion(platform::Form& form);
