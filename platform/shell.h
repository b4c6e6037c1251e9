// The notification area as the shell keeps it: one icon per window and
// identifier, changed by the fields a record's flags name, and mouse
// activity over it sent to the window as the record's callback message.
// The run time keeps the program's one area (Icons); each icon is shown by
// a peer the backend makes.
#pragma once

#include "menus.h"
#include "seam/backend.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::shell {

using backend::IconPeer;

class NotificationArea {
public:
    // Nothing where the system refuses the icon: it is not added.
    using MakePeer = std::function<std::unique_ptr<IconPeer>(const backend::NotifyIcon& icon)>;
    explicit NotificationArea(MakePeer make) : make_(std::move(make)) {}

    bool notify(std::uint32_t message, const backend::NotifyIcon& record);
    void removeIconsOf(Handle hWnd);
    void clear();
    std::size_t size() const { return icons_.size(); }
    const backend::NotifyIcon* find(Handle hWnd, std::uint32_t uID) const;
    IconPeer* peer(Handle hWnd, std::uint32_t uID) const;

    // What the user did over an icon, as the mouse messages the shell
    // sends for it, one after another.
    void report(Handle hWnd, std::uint32_t uID, std::initializer_list<std::uint32_t> mouseMessages) const;

    // For a host that shows the icon's menu itself (menus.h, HostedPopup):
    // the menu a right click on the icon opens, asked of its window without
    // opening it, nullopt when it opens none; and the right click again,
    // with item chosen where the host showed that menu.
    std::optional<std::vector<MenuEntry>> menuOf(Handle hWnd, std::uint32_t uID) const;
    void chooseFrom(Handle hWnd, std::uint32_t uID, const Menu* item) const;

private:
    struct Icon {
        backend::NotifyIcon data;
        std::unique_ptr<IconPeer> peer;
    };
    using Key = std::pair<Handle, std::uint32_t>;
    MakePeer make_;
    std::map<Key, Icon> icons_;
};

// The program's notification area, its icons shown by the backend's peers
// (backend::makeIconPeer). Shell_NotifyIconA changes it; a window that
// goes takes its icons with it; the end of the run empties it.
NotificationArea& Icons();

} // namespace platform::shell
