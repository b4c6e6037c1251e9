// The system calls the clock makes, and the routine that cuts its window
// to the dial.
#pragma once

#include "platform/form.h"
#include "platform/winapi.h"

// Returns a region covering every pixel of the form's persistent image
// whose colour differs from the colour of its pixel (0, 0), or 0 when there
// is none. The caller owns the region.
platform::HRGN MakeShapeRegion(platform::Form& form);
