// Seams for tests on the null backend: what the run time asked its windows
// to paint again, and a start that fails.
#pragma once

#include "../testing.h"

#include <optional>
#include <string>

namespace platform::testing {

// The pixels asked to be painted later, and those painted before a tick
// returned, since the last time they were taken.
Region TakeInvalidated(Form& form);
Region TakePaintedNow(Form& form);

// While set, the backend cannot start, for the reason given.
void FailOpen(std::optional<std::string> why);

// The session: whether another program holds the program's name there (and
// no start of this one has since been asked), how many starts asked, and a
// later start in it, as the system tells the program that holds the name.
void HoldSessionElsewhere(bool held);
int SessionClaims();
void StartAgain();

// What the run time asked of a form's window: on every workspace, and
// whether showing it takes the keyboard; and the state it was last put in.
struct DesktopWindow {
    bool onEveryWorkspace = false, activateWhenShown = true;
    bool operator==(const DesktopWindow&) const = default;
};
DesktopWindow DesktopWindowOf(Form& form);
Integer NativeWindowState(Form& form);

} // namespace platform::testing
