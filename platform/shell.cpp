#include "shell.h"

// Calls back up: mouse activity over an icon reaches its window's procedure
// as the record's callback message, as the system's shell sends it.
#include "ending.h"
#include "events.h"
#include "messages.h"
#include "windowtable.h"
#include "seam/runtime.h"

#include <vector>

namespace platform::shell {

bool NotificationArea::notify(std::uint32_t message, const backend::NotifyIcon& record)
{
    const Key key{record.hWnd, record.uID};
    auto it = icons_.find(key);
    switch (message) {
    case NIM_ADD: {
        if (it != icons_.end() || !FormOf(record.hWnd))
            return false;
        Icon icon;
        icon.data = record;
        if (!(record.uFlags & NIF_MESSAGE))
            icon.data.uCallbackMessage = 0;
        if (!(record.uFlags & NIF_ICON))
            icon.data.hIcon = 0;
        if (!(record.uFlags & NIF_TIP))
            icon.data.tip.clear();
        icon.peer = make_(icon.data);
        if (!icon.peer)
            return false;
        icons_.emplace(key, std::move(icon));
        return true;
    }
    case NIM_MODIFY: {
        if (it == icons_.end())
            return false;
        backend::NotifyIcon d = it->second.data;
        d.uFlags |= record.uFlags;
        if (record.uFlags & NIF_MESSAGE)
            d.uCallbackMessage = record.uCallbackMessage;
        if (record.uFlags & NIF_ICON)
            d.hIcon = record.hIcon;
        if (record.uFlags & NIF_TIP)
            d.tip = record.tip;
        if (!it->second.peer->update(d))
            return false;
        it->second.data = std::move(d);
        return true;
    }
    case NIM_DELETE: {
        if (it == icons_.end())
            return false;
        // Out of the table before its peer goes, which may run events.
        Icon gone = std::move(it->second);
        icons_.erase(it);
        return true;
    }
    default:
        return false;
    }
}

void NotificationArea::removeIconsOf(Handle hWnd)
{
    // Taken out first, let go once the table is whole again: deleting a
    // peer can run events that look into it.
    std::vector<Icon> gone;
    for (auto it = icons_.begin(); it != icons_.end();) {
        if (it->first.first == hWnd) {
            gone.push_back(std::move(it->second));
            it = icons_.erase(it);
        } else {
            ++it;
        }
    }
}

void NotificationArea::clear()
{
    std::map<Key, Icon> gone;
    gone.swap(icons_);
}

const backend::NotifyIcon* NotificationArea::find(Handle hWnd, std::uint32_t uID) const
{
    auto it = icons_.find({hWnd, uID});
    return it == icons_.end() ? nullptr : &it->second.data;
}

IconPeer* NotificationArea::peer(Handle hWnd, std::uint32_t uID) const
{
    auto it = icons_.find({hWnd, uID});
    return it == icons_.end() ? nullptr : it->second.peer.get();
}

void NotificationArea::report(Handle hWnd, std::uint32_t uID, std::initializer_list<std::uint32_t> mouseMessages) const
{
    const backend::NotifyIcon* found = find(hWnd, uID);
    if (!found || !(found->uFlags & NIF_MESSAGE))
        return;
    const backend::NotifyIcon data = *found; // a handler may delete the icon
    for (std::uint32_t m : mouseMessages)
        events::WindowProc(data.hWnd, data.uCallbackMessage, data.uID, static_cast<std::int32_t>(m));
}

std::optional<std::vector<MenuEntry>> NotificationArea::menuOf(Handle hWnd, std::uint32_t uID) const
{
    HostedPopup asking;
    report(hWnd, uID, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    return asking.asked();
}

void NotificationArea::chooseFrom(Handle hWnd, std::uint32_t uID, const Menu* item) const
{
    HostedPopup choosing(item);
    report(hWnd, uID, {WM_RBUTTONDOWN, WM_RBUTTONUP});
}

} // namespace platform::shell

namespace platform::events {

void IconActivity(Handle hWnd, std::uint32_t uID, std::initializer_list<std::uint32_t> mouseMessages)
{
    if (!Ended())
        shell::Icons().report(hWnd, uID, mouseMessages);
}

void IconMenuChosen(Handle hWnd, std::uint32_t uID, const Menu* item)
{
    if (!Ended())
        shell::Icons().chooseFrom(hWnd, uID, item);
}

} // namespace platform::events

namespace platform {

std::optional<std::vector<MenuEntry>> IconMenu(Handle hWnd, std::uint32_t uID)
{
    return shell::Icons().menuOf(hWnd, uID);
}

} // namespace platform

namespace platform::shell {

NotificationArea& Icons()
{
    // Never destroyed: a program that ends behind the run time's back (the
    // window system went away) must not take down icons of a window system
    // that is gone. The run's end empties it while the system is there.
    static auto* area = [] {
        WatchWindowsGoing([](Handle hWnd) { Icons().removeIconsOf(hWnd); });
        return new NotificationArea(backend::makeIconPeer);
    }();
    return *area;
}

} // namespace platform::shell
