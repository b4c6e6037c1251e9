// A form of its own for the tray tests, in pixels, with the bell as its
// icon, that keeps the X of every mouse move it receives: the tray's
// reports arrive as moves whose X carries the message.
#pragma once

#include "platform/calllog.h"
#include "platform/controls.h"
#include "platform/form.h"

#include <vector>

class TrayForm : public platform::Form {
public:
    TrayForm()
        : Form(platform::FormDesign{
              .Caption = "Form1", .BorderStyle = 0, .ClientWidth = 2085, .ClientHeight = 2115, .Icon = "bell.ico"}),
          picStopwatch(*this, "stopwatch.ico")
    {
    }
    void Form_Load() override { ScaleMode = platform::ScalePixels; }
    void Form_MouseMove(platform::Integer, platform::Integer, platform::Single X, platform::Single) override
    {
        moves.push_back(X);
    }

    platform::PictureBox picStopwatch;
    std::vector<platform::Single> moves;
};

inline std::vector<platform::Call> NotifyCalls()
{
    return platform::CallLog::named("Shell_NotifyIconA");
}
