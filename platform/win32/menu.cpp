// The form's popup menu as a menu of the system's, opened at the pointer
// or, from the keyboard, where the run time says.
#include "window.h"

#include <cmath>
#include <map>

namespace platform::win32 {

namespace {

HMENU build(const std::vector<MenuEntry>& entries, std::map<UINT, Menu*>& items)
{
    HMENU menu = CreatePopupMenu();
    for (const MenuEntry& entry : entries) {
        const UINT greyed = entry.enabled ? 0 : MF_GRAYED;
        if (entry.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else if (!entry.children.empty()) {
            AppendMenuW(menu, MF_POPUP | MF_STRING | greyed, UINT_PTR(build(entry.children, items)),
                        widen(entry.caption).c_str());
        } else {
            const UINT id = UINT(items.size() + 1);
            items[id] = entry.item;
            // "&" marks the access key here as in the forms.
            AppendMenuW(menu, MF_STRING | greyed | (entry.checked ? MF_CHECKED : 0), id, widen(entry.caption).c_str());
        }
    }
    return menu;
}

// Under Wine a window the window manager manages takes the keyboard (the X
// focus) from another program only where the window manager lets it, and
// openbox does not for a click that went to the shell's icon, another
// program's window; a window it does not manage is given it as asked. So
// there a menu opened for such a click is owned by a window of its own,
// made the foreground window: one pixel, under the pointer's tip (off the
// screen Wine would not show it), shown without activation, which keeps
// the window manager out of it.
class KeyboardHolder {
public:
    KeyboardHolder(POINT at, bool needed)
    {
        if (!needed || !underWine())
            return;
        hwnd_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP, at.x, at.y, 1, 1, nullptr,
                                nullptr, instance(), nullptr);
        if (!hwnd_)
            return;
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        takeMessageNow();
    }
    ~KeyboardHolder()
    {
        if (hwnd_)
            DestroyWindow(hwnd_);
    }
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;

    HWND hwnd() const { return hwnd_; }

private:
    // Wine hands the X server, as the time of the change of focus, the time
    // of the last message this thread took, which may be the last tick's,
    // up to a second old: the server ignores a change older than the click
    // the user has made since in another window. A message posted now and
    // taken makes it now.
    void takeMessageNow() const
    {
        PostMessageW(hwnd_, WM_NULL, 0, 0);
        MSG msg;
        PeekMessageW(&msg, hwnd_, WM_NULL, WM_NULL, PM_REMOVE);
    }

    HWND hwnd_ = nullptr;
};

} // namespace

Menu* FormWindow::popupMenu(const MenuEntry& popup, std::optional<Point> place)
{
    if (closed_)
        return nullptr;
    std::map<UINT, Menu*> items;
    HMENU menu = build(popup.children, items);
    // A menu closes when the user clicks elsewhere, and has the keyboard,
    // only if its owner is the foreground window; and once it has closed,
    // the window gets a message, so the next menu opens as it should.
    POINT at;
    if (place) {
        const double s = scale();
        at = {LONG(std::lround(place->x * s)), LONG(std::lround(place->y * s))};
        ClientToScreen(hwnd_, &at);
    } else {
        GetCursorPos(&at);
    }
    const KeyboardHolder holder(at, inShellReport_);
    HWND owner = holder.hwnd() ? holder.hwnd() : hwnd_;
    SetForegroundWindow(owner);
    // A menu opened from the keyboard starts on its first item, as the Down
    // key chooses it: the system's opens with none chosen. The menu's own
    // loop takes the key from the queue.
    if (place)
        PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 0);
    menuOwner_ = owner;
    const UINT chosen =
        UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, owner, nullptr));
    menuOwner_ = nullptr;
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(menu); // and its submenus
    auto it = items.find(chosen);
    return it == items.end() ? nullptr : it->second;
}

// The system keeps a menu above other windows; it keeps the keyboard only
// while its owner is the foreground window.
void FormWindow::bringMenuForward()
{
    if (menuOwner_)
        SetForegroundWindow(menuOwner_);
}

} // namespace platform::win32
