// The About dialog: what the program is, a picture of the clock and a
// dedication. The clock's tick stands still while it is open.
#pragma once

#include "platform/form.h"

class AboutForm : public platform::Form {
public:
    AboutForm();

    // Controls, from the top of the dialog to the bottom.
    platform::Label lblTitle;
    platform::Label lblVersion;
    platform::Label Label8;
    platform::ControlArray<platform::Line, 2> Line1; // (1) the grey shadow, (0) the white light
    platform::Image Image1;
    platform::Label lblDescription;
    platform::Label Label1;
    platform::Image Image2;
    platform::CommandButton cmdOK;
    platform::Label Label9;

private:
    void Form_Unload(platform::Integer& Cancel) override;
    void cmdOK_Click();
};

extern platform::DefaultInstance<AboutForm> frmAbout;
