// What a screen reader is told about a form's window, worked out here from
// the form's design and its controls, once for every backend: the tree a
// backend asks for is declared in seam/runtime.h (accessible::Describe);
// here, what the core tells of its own accord.
#pragma once

namespace platform {

class Form;

namespace accessible {

// After a tick: where something listens and the value changed since it
// was last described, the backend is asked to tell. Nothing is worked out
// while nobody listens.
void Ticked(Form& form);

} // namespace accessible

} // namespace platform
