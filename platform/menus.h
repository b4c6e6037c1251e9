// A menu as a popup shows it: the visible items of a menu tree, in order.
#pragma once

#include "controls.h"

#include <string>
#include <vector>

namespace platform {

struct MenuEntry {
    Menu* item = nullptr;
    std::string caption;              // "&" marks the access key
    bool separator = false;
    bool checked = false;
    bool enabled = true;
    std::vector<MenuEntry> children;  // a submenu, when not empty
};

// The items under root that show, with their submenus.
std::vector<MenuEntry> MenuEntries(const Menu& root);

} // namespace platform
