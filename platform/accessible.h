// What a screen reader is told about a form's window: the window itself,
// and what it shows, in the order a reader reads it. It is worked out here
// from the form's design and its controls, once for every backend; a
// backend only hands it to the system's accessibility interface, as it
// hands over the pixels the scene paints.
#pragma once

#include "region.h"
#include "types.h"

#include <string>
#include <vector>

namespace platform {

class CommandButton;
class Form;

namespace accessible {

struct Node {
    AccessibleRole role = AccessibleRole::Window;
    std::string name;
    std::string value; // what it shows beyond its name: a clock's time
    Rect place; // in pixels of the client area
    const CommandButton* button = nullptr; // a push button of the system's own, which describes itself
};

struct Tree {
    Node window;
    // Top to bottom, and left to right where they start on one row. Labels
    // with nothing to say and the drawing (lines, shapes) are left out, and
    // a clock is read as one thing, its time: what its face shows besides
    // is not read out.
    std::vector<Node> children;
};

Tree Describe(const Form& form);

// What a screen reader calls the window: its accessible name, or else its
// caption; and what the window is to one.
std::string NameOf(const Form& form);
AccessibleRole RoleOf(const Form& form);

// A clock's value: the time its hands show, the local time they were last
// placed from, in hours and minutes as the user's locale writes them.
// Empty for any other window.
std::string ValueOf(const Form& form);

// After a tick: where something listens and the value changed since it
// was last described, the backend is asked to tell. Nothing is worked out
// while nobody listens.
void Ticked(Form& form);

} // namespace accessible

} // namespace platform
