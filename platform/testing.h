// Seams for tests: starting the run time without its message loop, fixing
// the time, choosing from menus, looking at what a window shows, and into
// the platform's handle tables. With each backend's own they make a
// library of their own (platform_testing_null, _qt, _win32) that only tests
// and benchmarks link; what only one backend can show is in that backend's
// testing header.
#pragma once

#include "clock.h"
#include "controls.h"
#include "form.h"
#include "menus.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Creates the application once; later calls do nothing.
void StartRunTime(int argc, char** argv);
// Runs the events that are due, for at least the given time.
void ProcessEvents(int milliseconds = 0);

void ResetEnded();
// Fixes the time Now() returns, or gives back the system clock.
void FixClock(std::optional<Date> date);
// A tick of a timer as the run time delivers one: its Timer event, then
// what the event changed painted as a tick paints it.
void Tick(Timer& timer);
std::size_t LiveRegions();
std::size_t LivePictures();
// The sizes of the run time's handle tables.
struct HandleTables {
    std::size_t windows = 0, deviceContexts = 0, regions = 0, pictures = 0, trayIcons = 0;
    bool operator==(const HandleTables&) const = default;
};
HandleTables Handles();

// While set, PopupMenu opens nothing on screen and asks this instead which
// item the user chose; nullptr dismisses the menu.
using MenuChooser = std::function<Menu*(Menu& menu)>;
void SetMenuChooser(MenuChooser chooser);

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // row by row
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};
// The window's client area as it is drawn now, at one pixel per pixel,
// drawn afresh; scale draws it at that many device pixels a pixel.
Pixels Render(Form& form, double scale = 1);

// Draws the window once into an image kept for the purpose, as a repaint
// of the given part of it would; for measuring.
void Paint(Form& form, int x = 0, int y = 0, int width = -1, int height = -1);

// Every pixel of a device context's image at once, 0x00BBGGRR, row by row.
std::vector<std::uint32_t> ReadAllPixels(Handle hdc, int& width, int& height);

// What the window shows of itself: its shape, as rectangles; empty for the
// whole window.
struct Rect {
    int left, top, right, bottom;
    bool operator==(const Rect&) const = default;
};
std::vector<Rect> WindowShape(Form& form);
std::vector<Rect> RegionRects(Handle region);

// Makes a picture from pixels that forms can name in their design, as if
// it were built into the program.
void AddPicture(const std::string& name, const Pixels& pixels);
// A picture's own pixels, at its own size; transparent ones have alpha 0.
Pixels PicturePixels(const Picture& picture);

// Lets every default instance go, as the end of a run does, and makes the
// program runnable again.
void ResetForms();

bool IsTopMost(Form& form);
int PointerState(Form& form); // 0 arrow, otherwise the HICON shown
std::size_t TrayIcons();

// A notification-area icon as the shell has it; nullopt when the shell has
// no such icon.
struct TrayIconState {
    std::string tip;
    Handle icon = 0;
};
std::optional<TrayIconState> TrayIconOf(Handle hWnd, std::uint32_t uID);

// The form whose window is the active one, or nullptr.
Form* ActiveForm();

// Input as the user gives it to a form's window: a key pressed and
// released where the keyboard focus is, a mouse click on a button, the
// window manager's close box.
enum class Key { Enter, Escape, Space, Tab, Menu, ShiftF10 };
void PressKey(Form& form, Key key);
void ClickButton(Form& form, CommandButton& button);
void CloseBox(Form& form);
CommandButton* FocusedButton(Form& form); // nullptr when no button has the focus

// What a screen reader learns of a form's window, read back through the
// system's own accessibility interface: the window and its children in
// their order there. Roles as the run time names them ("window",
// "dialog", "clock", "static text", "graphic", "push button"); places in
// pixels of the client area. Nothing for a form without a window.
struct AccessibleObject {
    std::string role, name, value;
    Rect place{0, 0, 0, 0};
    bool focused = false;
    std::vector<AccessibleObject> children;
};
std::optional<AccessibleObject> ReadAccessible(Form& form);
// A child's default action, done as a screen reader does it; whether it
// has one.
bool PressAccessible(Form& form, std::size_t child);

// The program's windows that are shown now.
std::size_t ShownWindows();

// The size a label's caption takes in its font, in pixels, on one line.
struct TextSize {
    int width = 0, height = 0;
};
TextSize MeasureCaption(Form& form, const Label& label);

} // namespace platform::testing
