// The forms' windows as Microsoft Active Accessibility sees them: each
// window's client area answers WM_GETOBJECT with an object that has the
// role, name and value the run time gives it (accessible::Describe), and as its
// children the labels and pictures the scene paints, which are no windows
// and so would be nothing to a screen reader, and the push buttons, which
// are the system's own and describe themselves.
//
// Until something asks, nothing of this is loaded: oleacc.dll, OLE and COM
// are brought in at the first request.
#pragma once

#include "win32.h"

#include <optional>

namespace platform::win32 {

class FormWindow;

// The answer to WM_GETOBJECT, for the client area; nothing where the
// system's own answer (DefWindowProc's) stands.
std::optional<LRESULT> answerGetObject(FormWindow& window, WPARAM wParam, LPARAM lParam);

// The window was shown, or goes: a dialog says so, as the system's own do,
// and objects clients still hold of a window that goes answer that it has.
void accessibleShown(FormWindow& window);
void accessibleGone(FormWindow& window);

} // namespace platform::win32
