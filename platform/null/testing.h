// Seams for tests on the null backend: what the run time asked its windows
// to show and to paint again, a screen that shows it, and a start that
// fails.
#pragma once

#include "../pixels.h"
#include "../testing.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// The pixels asked to be painted later, and those painted before a tick
// returned, since the last time they were taken.
Region TakeInvalidated(Form& form);
Region TakePaintedNow(Form& form);

// Gives the form's window a screen of its own at a density, painted as a
// window system paints: whole at first, what is asked to be painted again
// at the next round of events, what a tick paints before it returns. Its
// pixels, which a test may also write.
void ShowOnScreen(Form& form, double scale);
PixelView Screen(Form& form);

// Whether the backend says an assistive technology listens, and how many
// times a form's window was asked to tell it that its value changed.
void ListenAsAssistiveTechnology(bool listen);
int ValueChangesTold(Form& form);

// Where each menu the window was asked to show was to open: nothing for
// at the pointer, else a pixel of the client area.
std::vector<std::optional<Point>> MenuPlaces(Form& form);

// While set, the backend cannot start, for the reason given.
void FailOpen(std::optional<std::string> why);
// While set, the backend makes no window, for the reason given.
void FailWindows(std::optional<std::string> why);

// The session: whether another program holds the program's name there (and
// no start of this one has since been asked) and answers a later start,
// how many starts asked, and a later start in it, as the system tells the
// program that holds the name.
void HoldSessionElsewhere(bool held, bool answers = true);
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
// The window minimised by the user or the window manager, as a window
// system reports it.
void MinimiseAsTheSystem(Form& form);

// What a form's window keeps of what the run time last asked it to show:
// its caption, its pointer (0 the arrow, else the icon), whether it stays
// above other windows, its shape (nullopt for the whole window), where it
// was last shown (nullopt before it was; the client area's top left, or
// nullopt within that where the system places it), how often it was
// brought forward, its menu brought forward and set to follow the mouse,
// and its push buttons.
struct WindowKept {
    std::string caption;
    Handle pointer = 0;
    bool topMost = false;
    std::optional<std::vector<Rect>> shape;
    std::optional<std::optional<Point>> shownAt;
    int broughtForward = 0, menuBroughtForward = 0, moves = 0;
    struct Button {
        const CommandButton* button;
        Rect place;
        std::string font;
        bool operator==(const Button&) const = default;
    };
    std::vector<Button> buttons;
};
// Nothing for a form without a window.
std::optional<WindowKept> KeptByWindow(Form& form);

} // namespace platform::testing
