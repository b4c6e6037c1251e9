// What a form designer stores for a form. Sizes and places are in twips.
#pragma once

#include "picture.h"
#include "types.h"

#include <string>

namespace platform {

struct FormDesign {
    std::string Caption;
    Integer BorderStyle = 2; // 0 none, 2 sizable, 3 fixed dialog
    Long Left = 0, Top = 0; // client area's top-left corner on the screen
    Long ClientWidth = 0, ClientHeight = 0;
    Integer StartUpPosition = 0; // 0 manual (Left, Top), 3 where the system places windows
    bool ShowInTaskbar = true;
    bool MinButton = true, MaxButton = true;
    const char* Icon = ""; // embedded asset names
    const char* Picture = "";
    OLE_COLOR BackColor = SystemButtonFace;
    platform::Font Font{"MS Sans Serif", 8.25f, 400};
    Integer MousePointer = PointerDefault;
    // What a screen reader calls the window, when not its caption, and
    // what it is to one.
    const char* AccessibleName = "";
    platform::AccessibleRole AccessibleRole = platform::AccessibleRole::Default;
};

} // namespace platform
