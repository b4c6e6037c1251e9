// Seams for tests: starting the run time without its message loop, fixing
// the time, choosing from menus, looking at what a window shows, and into
// the platform's handle tables.
#pragma once

#include "clock.h"
#include "controls.h"
#include "form.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

// Creates the application once; later calls do nothing.
void StartRunTime(int argc, char** argv);
void ProcessEvents(int milliseconds = 0);

void ResetEnded();
// A tick of a timer as the run time delivers one: its Timer event, then
// what the event changed painted as a tick paints it.
void Tick(Timer& timer);
std::size_t LiveRegions();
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
    std::vector<std::uint32_t> argb;     // row by row
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};
// The window's client area as it is drawn now, at one pixel per unit.
Pixels Render(Form& form);
// What the window system has of the window: the pixels its repaints have
// left there, added up one repaint after another; not drawn afresh.
Pixels OnScreen(Form& form);

// Draws the window once into an image kept for the purpose, as a repaint
// of the given part of it would; for measuring.
void Paint(Form& form, int x = 0, int y = 0, int width = -1, int height = -1);

// Every pixel of a device context's image at once, 0x00BBGGRR, row by row.
std::vector<std::uint32_t> ReadAllPixels(Handle hdc, int& width, int& height);

// What the window shows of itself: its shape, as rectangles; empty for the
// whole window.
struct Rect { int left, top, right, bottom; bool operator==(const Rect&) const = default; };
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
int PointerState(Form& form);            // 0 arrow, otherwise the HICON shown
std::size_t TrayIcons();

// A notification-area icon as the shell shows it: its tip and image as Qt
// has them once the Qt icon is made. nullopt when the shell has no such icon.
struct TrayIconState {
    bool made = false;            // the Qt icon exists (made once the window is settled)
    std::string tip;
    bool hasImage = false;
    Handle icon = 0;
};
std::optional<TrayIconState> TrayIconOf(Handle hWnd, std::uint32_t uID);

// Qt reporting the mouse over that icon, as a tray host makes it do:
// a left press (Trigger), a second left press (DoubleClick), a right press
// (Context), a middle press. False when the Qt icon is not made yet.
enum class TrayReport { Trigger, DoubleClick, Context, MiddleClick };
bool ReportTrayActivity(Handle hWnd, std::uint32_t uID, TrayReport report);

// Takes the icons to be shown through a StatusNotifierItem host, or not;
// nullopt gives back the program's own answer from the session bus.
void AssumeStatusNotifierHost(std::optional<bool> sni);

// The form whose window is the active one, or nullptr.
Form* ActiveForm();

// Input as the user gives it to a form's window: a key pressed and
// released where the keyboard focus is, a mouse click on a button, the
// window manager's close box.
enum class Key { Enter, Escape, Space, Tab };
void PressKey(Form& form, Key key);
void ClickButton(Form& form, CommandButton& button);
void CloseBox(Form& form);
CommandButton* FocusedButton(Form& form);    // nullptr when no button has the focus

// The program's windows that are shown now.
std::size_t ShownWindows();

// The size a label's caption takes in its font, in pixels, on one line.
struct TextSize { int width = 0, height = 0; };
TextSize MeasureCaption(Form& form, const Label& label);

// A line drawn in dark red on the dial's grey, with its top left at (left,
// top), by the run time's own text drawing and by Qt's, at scale device
// pixels per pixel: the sizes each gives and how far apart the pixels are.
// own is false when the run time leaves the line to Qt.
struct TextPaths {
    bool own = false;
    TextSize ownSize, qtSize;
    int differingPixels = 0;
    int largestDifference = 0;   // in one channel, of 255
};
TextPaths CompareTextPaths(const Font& font, const std::string& text, double left, double top, int scale = 1);

// For a picture held as pixels decoded when the program was built: how many
// of its images' pixels differ from decoding its file now; -1 when it is
// not held so, or the two differ in their images' number or sizes.
int HeldPixelsDifferFromFile(const std::string& name);

// Paints a popup menu's submenu item, highlighted, `times` times in the
// application's style, as a menu does while the mouse rests on it.
void PaintHighlightedSubmenuItem(int times);

} // namespace platform::testing
