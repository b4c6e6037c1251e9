// The clock window: the dial with its hub, two labels and three hands.
#pragma once

#include "classes/SysTrayCls.h"
#include "platform/form.h"

#include <memory>

class MainForm : public platform::Form {
public:
    MainForm();

    // Places all five hand lines from the current local time.
    void DOHands();

    // Controls, as the designer declares them; see the constructor for the
    // order in which they are drawn.
    platform::Timer Timer1;
    platform::Shape Shape1;
    platform::Label Label2;
    platform::ControlArray<platform::Line, 2> lnMinute; // (0) the hand, (1) its highlight
    platform::ControlArray<platform::Line, 2> lnHour;
    platform::Line lnSecond;
    platform::Label Label1;

    // Fields
    std::unique_ptr<SysTrayCls> Tray;
    platform::Long DialCenter = 0;
    platform::Integer SecondHandLength = 0;
    platform::Integer MinuteHandLength = 0;
    platform::Integer HourHandLength = 0;

private:
    void Form_Load() override;
    void Form_Unload(platform::Integer& Cancel) override;
    void Form_MouseDown(platform::Integer Button, platform::Integer Shift, platform::Single X,
                        platform::Single Y) override;
    void Form_MouseMove(platform::Integer Button, platform::Integer Shift, platform::Single X,
                        platform::Single Y) override;
    void Label1_MouseDown(platform::Integer Button, platform::Integer Shift, platform::Single X, platform::Single Y);
    void Label2_MouseDown(platform::Integer Button, platform::Integer Shift, platform::Single X, platform::Single Y);
    void Timer1_Timer();

    void ClockMouseDown(platform::Integer Button);
    void StartWindowDrag();
    SysTrayCls& TrayIcon();
};

extern platform::DefaultInstance<MainForm> frmMain;
