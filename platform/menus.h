// A menu as a popup shows it: the visible items of a menu tree, in order;
// and the same menu where a tray host shows it instead of the window.
#pragma once

#include "controls.h"
#include "seam/backend.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The items under root that show, with their submenus; and a menu as one
// entry, with those as its children, as a popup shows it.
std::vector<MenuEntry> MenuEntries(const Menu& root);
MenuEntry EntryOf(const Menu& menu);

// A right click on a tray icon whose host shows the icon's menu itself.
// The window's handler for the click runs as for any right click, but while
// a HostedPopup is in scope PopupMenu opens nothing: it notes the menu the
// handler asks for, as a popup would show it, and when choosing, runs the
// Click of the item the host's user chose, as a choice from the popup would,
// provided that menu shows the item and it can be chosen there.
class HostedPopup {
public:
    // Asking which menu the click opens. Nothing is chosen, and the window
    // is not brought forward: the click belongs to the host's menu.
    HostedPopup();
    // The click again, the item chosen in the host's menu. The item is only
    // compared with those the menu shows: it may have gone since the host
    // was shown it.
    explicit HostedPopup(const Menu* chosen);
    ~HostedPopup();
    HostedPopup(const HostedPopup&) = delete;
    HostedPopup& operator=(const HostedPopup&) = delete;

    // The innermost in scope, or nullptr.
    static HostedPopup* current();
    bool asking() const { return !choosing_; }
    // PopupMenu's part: notes the menu, and gives the item to run, or nullptr.
    Menu* take(const Menu& menu);
    // What the handler asked for; nullopt when it opened no menu.
    const std::optional<std::vector<MenuEntry>>& asked() const { return asked_; }

private:
    bool choosing_ = false;
    const Menu* chosen_ = nullptr;
    std::optional<std::vector<MenuEntry>> asked_;
    HostedPopup* outer_ = nullptr;
};

// A menu asked for from the keyboard: while one is in scope, PopupMenu
// opens the menu at a place of the window (pixels of its client area)
// instead of at the pointer.
class KeyboardPopup {
public:
    explicit KeyboardPopup(Point at);
    ~KeyboardPopup();
    KeyboardPopup(const KeyboardPopup&) = delete;
    KeyboardPopup& operator=(const KeyboardPopup&) = delete;

    // Where the innermost in scope opens the menu; nothing when none is.
    static std::optional<Point> place();

private:
    Point at_;
    KeyboardPopup* outer_ = nullptr;
};

// An item's check mark changed, whatever changed it: the watcher a backend
// set (WatchMenuChecks, seam/runtime.h) runs.
void MenuCheckChanged();

} // namespace platform
