#include "menus.h"

#include "seam/runtime.h"

#include <utility>

namespace platform {

namespace {

HostedPopup* innermost = nullptr;
KeyboardPopup* keyboardPopup = nullptr;
std::function<void()> checkWatcher;

// The item as the popup would let it be chosen: shown, enabled, in no
// disabled submenu, neither a separator nor a submenu itself.
Menu* choosable(const std::vector<MenuEntry>& entries, const Menu* chosen)
{
    for (const MenuEntry& entry : entries) {
        if (entry.separator || !entry.enabled)
            continue;
        if (!entry.children.empty()) {
            if (Menu* found = choosable(entry.children, chosen))
                return found;
        } else if (entry.item == chosen) {
            return entry.item;
        }
    }
    return nullptr;
}

} // namespace

std::vector<MenuEntry> MenuEntries(const Menu& root)
{
    std::vector<MenuEntry> entries;
    for (Menu* item : root.items())
        if (item->Visible != False)
            entries.push_back(EntryOf(*item));
    return entries;
}

MenuEntry EntryOf(const Menu& menu)
{
    MenuEntry entry;
    entry.item = const_cast<Menu*>(&menu); // what a choice of it runs
    entry.caption = menu.Caption;
    entry.separator = menu.Caption == "-";
    entry.checked = menu.Checked != False;
    entry.checkItem = menu.checkItem();
    entry.enabled = menu.Enabled != False;
    if (!entry.separator)
        entry.children = MenuEntries(menu);
    return entry;
}

HostedPopup::HostedPopup() : outer_(innermost)
{
    innermost = this;
}

HostedPopup::HostedPopup(const Menu* chosen) : choosing_(true), chosen_(chosen), outer_(innermost)
{
    innermost = this;
}

HostedPopup::~HostedPopup()
{
    innermost = outer_;
}

HostedPopup* HostedPopup::current()
{
    return innermost;
}

Menu* HostedPopup::take(const Menu& menu)
{
    asked_ = MenuEntries(menu);
    // One click chooses once, however many menus the handler asks for.
    const Menu* chosen = std::exchange(chosen_, nullptr);
    return choosing_ && chosen ? choosable(*asked_, chosen) : nullptr;
}

KeyboardPopup::KeyboardPopup(Point at) : at_(at), outer_(keyboardPopup)
{
    keyboardPopup = this;
}

KeyboardPopup::~KeyboardPopup()
{
    keyboardPopup = outer_;
}

std::optional<Point> KeyboardPopup::place()
{
    return keyboardPopup ? std::optional<Point>(keyboardPopup->at_) : std::nullopt;
}

void WatchMenuChecks(std::function<void()> watcher)
{
    checkWatcher = std::move(watcher);
}

void MenuCheckChanged()
{
    if (checkWatcher)
        checkWatcher();
}

} // namespace platform
