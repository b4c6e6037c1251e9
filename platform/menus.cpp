#include "menus.h"

namespace platform {

std::vector<MenuEntry> MenuEntries(const Menu& root)
{
    std::vector<MenuEntry> entries;
    for (Menu* item : root.items()) {
        if (item->Visible == False)
            continue;
        MenuEntry entry;
        entry.item = item;
        entry.caption = item->Caption;
        entry.separator = item->Caption == "-";
        entry.checked = item->Checked != False;
        entry.enabled = item->Enabled != False;
        if (!entry.separator)
            entry.children = MenuEntries(*item);
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace platform
