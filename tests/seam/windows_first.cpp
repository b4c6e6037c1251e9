// The backend interface in a translation unit that has the system's own
// headers first, as every file of a Windows backend does: nothing in it may
// be taken for one of their macros, and the program's calls keep their names.
#include <windows.h>

#include "platform/seam/backend.h"
#include "platform/seam/runtime.h"
#include "platform/formcore.h"
#include "platform/shell.h"
#include "platform/windowtable.h"

// A backend names the run time's handles and its own side by side.
static_assert(sizeof(platform::Handle) == 4);
static_assert(sizeof(::HWND) == sizeof(void*));

int SeamCompiles()
{
    platform::Form* form = platform::FormOf(platform::Handle{1});
    return form && CoreOf(*form).loaded() ? 1 : 0;
}
