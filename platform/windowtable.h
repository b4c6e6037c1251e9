// The forms' windows by their handles: what a handle the program or the
// system passes names, and which forms have a window now.
#pragma once

#include "types.h"

#include <vector>

namespace platform {

class Form;

// A new handle for the form's window, until it is removed.
Handle AddWindow(Form& form);
void RemoveWindow(Handle hWnd);

Form* FormOf(Handle hWnd);
// The forms that have a window, in the order their windows were made.
std::vector<Form*> LoadedForms();
// The same, one call each, with no list made: for what runs every time the
// event loop waits.
void ForEachLoadedForm(void (*each)(Form& form));

} // namespace platform
