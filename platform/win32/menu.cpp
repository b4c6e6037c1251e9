// The form's popup menu as a menu of the system's, opened at the pointer
// or, from the keyboard, where the run time says.
#include "window.h"

#include "../menus.h"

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

} // namespace

Menu* FormWindow::popupMenu(const std::vector<MenuEntry>& entries, std::optional<Point> place)
{
    if (closed_)
        return nullptr;
    std::map<UINT, Menu*> items;
    HMENU menu = build(entries, items);
    // A menu closes when the user clicks elsewhere only if its window is
    // the foreground one; and once it has, the window gets a message, so
    // the next menu opens as it should.
    SetForegroundWindow(hwnd_);
    POINT at;
    if (place) {
        const double s = scale();
        at = {LONG(std::lround(place->x * s)), LONG(std::lround(place->y * s))};
        ClientToScreen(hwnd_, &at);
    } else {
        GetCursorPos(&at);
    }
    const UINT chosen = UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y,
                                              hwnd_, nullptr));
    PostMessageW(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(menu);   // and its submenus
    auto it = items.find(chosen);
    return it == items.end() ? nullptr : it->second;
}

} // namespace platform::win32
