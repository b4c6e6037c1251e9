// The forms' windows by their handles: what a handle the program or the
// system passes names (FormOf, seam/runtime.h), and which forms have a
// window now.
#pragma once

#include "types.h"

#include <vector>

namespace platform {

class Form;

// A new handle for the form's window, until it is removed.
Handle AddWindow(Form& form);
void RemoveWindow(Handle hWnd);

// The forms that have a window, in the order their windows were made.
std::vector<Form*> LoadedForms();
// The same, one call each, with no list made: for what runs every time the
// event loop waits.
void ForEachLoadedForm(void (*each)(Form& form));

// A form's window is about to go, before anything of it is let go: the
// watcher lets go of what it keeps by the window's handle, as the system's
// shell takes a window's icons away with it. One watcher at a time.
void WatchWindowsGoing(void (*watcher)(Handle hWnd));
void WindowGoing(Handle hWnd);

} // namespace platform
