// What a backend calls up into the portable run time: the events it hands
// the forms, and the few services it asks of the core. With backend.h,
// what the core calls down, this is the whole seam: a backend's files
// include these, the value types they name (types.h, region.h, pixels.h,
// picture.h, raster.h, messages.h, clock.h, screens.h, faces.h, assets.h)
// and nothing else of the core; tests/seam/check holds them to it.
//
// A form, a control or a menu item is no more to a backend than the
// object it was handed, which it hands back here. Every event checks that
// the program has not ended (ending.h), so nothing runs after End.
#pragma once

#include "backend.h"

#include "../pixels.h"
#include "../region.h"
#include "../types.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace events {

// A press at a pixel of the client area; labels under it take it first.
void MouseDown(Form& form, Integer button, Integer shift, int x, int y);
void MouseMove(Form& form, Integer buttons, Integer shift, int x, int y);
// The keyboard's way to a context menu (the Menu key, Shift+F10): the
// right button pressed at the middle of the window's shape, the dial, with
// the menu it opens there rather than at the pointer.
void ContextMenuKey(Form& form);
void Click(Menu& item);
void Click(CommandButton& button);
// The window manager, a signal or the session asks the form to close.
void Close(Form& form);
// The window was minimised, maximised or put back, by whatever did it:
// the form's WindowState follows, so setting it back is never a no-op. A
// titled window without a minimise button that something other than the
// program minimised comes back once the event is over: with no taskbar
// button, nothing would bring it back.
void WindowStateChanged(Form& form, Integer state);
// The backend made the window's pixels anew (a new size, a new density):
// all of them are painted again.
void SurfaceMadeAnew(Form& form);

// The backend's timer fired: the tick runs, or waits for its time.
void TimerFired(Timer& timer);
// The system's clock or its time zone was changed: the timers kept to the
// wall clock are armed again for its next whole interval.
void WallClockChanged();
// The event loop is about to wait: what a tick waiting in an event loop of
// its own (a menu) has changed so far is painted as any change is.
void AboutToWait();

// What the user did over a notification-area icon (backend::NotifyIcon),
// as the mouse messages the system's shell sends for it (messages.h), one
// after another: they reach the window as the record's callback message.
void IconActivity(Handle hWnd, std::uint32_t uID, std::initializer_list<std::uint32_t> mouseMessages);
// An item chosen where a tray host showed the icon's menu itself
// (IconMenu): the right click again, with that item chosen. The item is
// only compared with those the menu shows now.
void IconMenuChosen(Handle hWnd, std::uint32_t uID, const Menu* item);

} // namespace events

// Where a backend has a window drawn: its pixels, the window's device pixel
// that their (0, 0) is, and how many device pixels make a pixel.
struct Surface {
    PixelView pixels;
    Point origin;
    double scale = 1;
};

// Draws the area (device pixels of the window) of the form's window into
// the surface. At a tick (paintNow), labels may come back from what they
// drew over the same pixels, and only what the tick changed may be drawn.
// Returns what was drawn: the rest of the area is as it was; nothing
// before the form has finished loading.
Region PaintWindow(Form& form, const Surface& surface, const Region& area, bool tick = false);

// The form a window handle names, and the window the backend made for it;
// nullptr for a handle that names none now.
Form* FormOf(Handle hWnd);
backend::Window* WindowOf(Handle hWnd);

// The keys that press a form's buttons, wherever its focus is: Enter the
// Default one, Escape the Cancel one; nullptr for none.
enum class Key { Enter, Escape };
CommandButton* ButtonForKey(const Form& form, Key key);

// For a tray host that shows an icon's menu itself: the menu a right click
// on the icon opens, asked of its window without opening it; nullopt when
// it opens none. The watcher runs after any item's check mark changed, so
// that the host can be told; one at a time, an empty function for none.
std::optional<std::vector<MenuEntry>> IconMenu(Handle hWnd, std::uint32_t uID);
void WatchMenuChecks(std::function<void()> watcher);

// What a screen reader is told about a form's window: the window itself,
// and what it shows, in the order a reader reads it. Worked out once for
// every backend; a backend hands it to the system's accessibility
// interface, as it hands over the pixels PaintWindow draws.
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

} // namespace accessible

// The window system cannot do what the program needs (a window, its class,
// its shape): the program ends, and its run with status 1, telling the user
// why; the first reason given is the one told.
void Fail(const std::string& why);

// The name the program was started by, for its messages.
std::string_view ProgramName(int argc, char** argv);

} // namespace platform
