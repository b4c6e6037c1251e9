// The seam in a translation unit that has the system's own headers first,
// as every file of a Windows backend does: nothing in it, nor in the value
// types a backend may include beside it, may be taken for one of their
// macros. (messages.h names the messages the system's headers define: a
// Windows backend has those already.)
#include <windows.h>

#include "platform/assets.h"
#include "platform/clock.h"
#include "platform/faces.h"
#include "platform/picture.h"
#include "platform/pixels.h"
#include "platform/raster.h"
#include "platform/region.h"
#include "platform/screens.h"
#include "platform/seam/backend.h"
#include "platform/seam/hostmenu.h"
#include "platform/seam/runtime.h"
#include "platform/types.h"

// A backend names the run time's handles and its own side by side.
static_assert(sizeof(platform::Handle) == 4);
static_assert(sizeof(::HWND) == sizeof(void*));

int SeamCompiles()
{
    platform::backend::Window* window = platform::WindowOf(platform::Handle{1});
    return window && window->visible() ? 1 : 0;
}
