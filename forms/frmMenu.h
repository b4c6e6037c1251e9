// The clock menu. Its form is loaded, hidden, at the first reference and
// never shown; the two check marks are the clock's only settings.
#pragma once

#include "platform/form.h"

class MenuForm : public platform::Form {
public:
    MenuForm();

    platform::Menu mnuClockMenu;
    platform::Menu mnuOption;
    platform::Menu mnuSecondHand;
    platform::Menu mnuSetTop;
    platform::Menu mnuAbout;
    platform::Menu Seperator0;
    platform::Menu mnuExit;

private:
    void mnuSecondHand_Click();
    void mnuSetTop_Click();
    void mnuAbout_Click();
    void mnuExit_Click();
};

extern platform::DefaultInstance<MenuForm> frmMenu;
