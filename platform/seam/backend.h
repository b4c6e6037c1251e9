// What a backend provides under the portable run time: windows, their
// pixels on the screen, input, timers, text, the notification area and the
// event loop. The core decides everything else and calls down here; the
// backend calls up through runtime.h, beside this. The application never
// includes either.
//
// Nothing here is named as the system's own headers name things, so a
// backend's files can include those first.
#pragma once

#include "../picture.h"
#include "../region.h"
#include "../types.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class CommandButton;
class Form;
class Menu;
class Timer;
struct Coverage;
struct Date;

// A menu item as a popup shows it, with the items of its submenu.
struct MenuEntry {
    Menu* item = nullptr;
    std::string caption; // "&" marks the access key
    bool separator = false;
    bool checked = false;
    bool checkItem = false; // an option, whether or not its mark is on now
    bool enabled = true;
    std::vector<MenuEntry> children; // a submenu, when not empty
};

} // namespace platform

namespace platform::backend {

// How the core wants a form's window made, from its design.
struct WindowStyle {
    enum class Border { None, Sizable, FixedDialog } border = Border::Sizable;
    bool minButton = true, maxButton = true;
    bool showInTaskbar = true;
    int clientWidth = 0, clientHeight = 0; // pixels
    std::string caption;
    Handle icon = 0; // a picture handle, 0 for none
    OLE_COLOR backColor = SystemButtonFace; // behind what the window system draws itself: its buttons
    // A window of the desktop itself: on every workspace, and shown without
    // taking the keyboard from the window the user is typing in.
    bool onEveryWorkspace = false;
    bool activateWhenShown = true;
};

// Where a window goes when it is first shown.
struct Placement {
    bool bySystem = true; // where the system places new windows
    int clientLeft = 0, clientTop = 0; // otherwise the client area's top left on the screen
};

// A push button of the window system's own, for one of the form's.
struct ButtonStyle {
    std::string caption; // "&" marks the access key
    bool isDefault = false; // drawn as the one Enter presses
    Rect place; // in pixels of the client area
    Font font;
};

// The native window of one form. It holds only what the window system needs;
// the form keeps the rest.
class Window {
public:
    virtual ~Window() = default;

    virtual void show(const Placement& placement) = 0;
    virtual void bringForward() = 0; // raised, activated and back from minimised
    virtual bool visible() const = 0;
    virtual void setWindowState(Integer state) = 0;
    virtual void setCaption(const std::string& caption) = 0;
    virtual void setPointer(Handle icon) = 0; // 0: the ordinary arrow
    virtual void setTopMost(bool topMost) = 0;
    virtual void setShape(const Region* shape) = 0; // nullptr: the whole window
    virtual bool activate() = 0;
    virtual bool hasKeyboard() const = 0; // it is the active window
    virtual void moveWithMouse() = 0; // returns when the button is released
    // Shows the menu's items (its children; its caption names it to a
    // screen reader) at the pointer, or at a pixel of the client area, and
    // returns the item chosen, or nullptr.
    virtual Menu* popupMenu(const MenuEntry& menu, std::optional<Point> at) = 0;
    // The menu it shows now raised above other windows, with the keyboard.
    virtual void bringMenuForward() = 0;
    // Tells the system's accessibility interface that the value the form
    // shows (accessible::ValueOf, runtime.h) has changed.
    virtual void accessibleValueChanged() = 0;

    // Its pixels: the part of the client area (in pixels) to paint again,
    // later, or before returning as a tick's. Either way the backend has the
    // run time paint it (PaintWindow, runtime.h).
    virtual void invalidate(const Region& area) = 0;
    virtual void paintNow(const Region& area) = 0;

    // A push button for the form's command button; a click on it, or Enter
    // or Escape where ButtonForKey names it, is events::Click(button).
    virtual void addButton(CommandButton& button, const ButtonStyle& style) = 0;
    virtual void focusButton(CommandButton& button) = 0;

    // Hides the window and lets it go; it never calls the form again.
    virtual void close() = 0;
};

std::unique_ptr<Window> createWindow(Form& form, Handle hWnd, const WindowStyle& style);

// The event loop. open() connects to the window system and sets up
// everything else; it says why it cannot, for the user. closeRequested
// runs when the system or the session asks the program to close.
std::optional<std::string> open(int argc, char** argv, std::function<void()> closeRequested);
// What the backend itself makes of the command line, for --help: whole
// lines, or nothing.
std::string commandLineHelp();
// The program's few words to its user (--help, --version, why it cannot
// go on) go to standard output or error: the stream to write them to, the
// standard one, or where that has nowhere to go, one the backend opens on
// the console the program was started from; nullptr where there is none,
// and showMessage shows the text instead, titled, as an error or not.
std::FILE* standardStream(bool error);
void showMessage(const std::string& title, const std::string& text, bool error);

// One program a session (the same user on the same display, or desktop
// session). Asked once the window system is open and before any form loads,
// under a name for the program: Claimed when no other program holds the
// name there, which this one then does until it ends; Taken when another
// does, which is told, and runs startedAgain, on its own thread of events.
// The other acknowledges it; where no acknowledgement comes within a short
// time (a program that holds the name and does not answer), the claim is
// still Taken, and the backend says so with Fail. Unknown where the system
// cannot tell (a platform with no display).
// Two programs asking at the same instant never both claim it.
enum class SessionClaim { Claimed, Taken, Unknown };
SessionClaim claimSession(const std::string& name, std::function<void()> startedAgain);
int loop(); // until quit()
void quit(); // every window hidden, every loop left
void post(std::function<void()> task); // runs after the event in progress
void finish(); // after the last window has gone

bool releaseCapture();

// The local time now, in the zone the system shows, read anew at each call
// so a change of zone made meanwhile is followed.
Date localTime();

// A timer of the form run time, armed to fire once after delay, or every
// delay; each time it fires, events::TimerFired(timer).
void startTimer(Timer& timer, int delayMs, bool repeat);
void stopTimer(Timer& timer);

// Text in one of the program's faces (see faces.h): its size on one line,
// and how much of each device pixel it covers with its top left at origin
// (device pixels), at scale device pixels a pixel; wrapped at wrapWidth
// pixels when that is above 0.
struct TextSize {
    int width = 0, height = 0;
};
TextSize measureText(const Font& font, const std::string& text);
Coverage textCoverage(const Font& font, const std::string& text, double originX, double originY, double scale,
                      double wrapWidth);

// Whether an assistive technology (a screen reader) has asked about the
// program's windows; until one does, nothing is worked out for it.
bool assistiveTechnologyListening();
// The time of day in hours and minutes, as the user's locale writes it.
std::string shortTime(int hour, int minute);

// shell32's notification-area record, read: the fields the flags name,
// the tip in UTF-8 up to its NUL. The run time keeps the icons and their
// rules (shell.h); a backend only shows each, and reports what the user
// does over it (events::IconActivity, runtime.h).
struct NotifyIcon {
    Handle hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    Handle hIcon = 0;
    std::string tip;
};

// An icon as the window system shows it. A system with a shell of its own
// may refuse a change: the icon then stays as it was.
class IconPeer {
public:
    virtual ~IconPeer() = default;
    virtual bool update(const NotifyIcon& icon) = 0;
};

// The icon shown, as the record has it; nothing where the system refuses it.
std::unique_ptr<IconPeer> makeIconPeer(const NotifyIcon& icon);

} // namespace platform::backend
