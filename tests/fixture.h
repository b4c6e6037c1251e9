// A clean run time for each test: forms unloaded, clock free, nothing
// recorded, menus opened for real unless a test chooses for the user.
#pragma once

#include "platform/calllog.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

class RunTimeTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        platform::testing::SetMenuChooser({});
        platform::testing::ResetForms();
        platform::testing::FixClock(std::nullopt);
        platform::CallLog::watch({});
        platform::CallLog::stop();
        platform::CallLog::clear();
    }

    static void At(int h, int m, int s) { platform::testing::FixClock(platform::Date{2026, 12, 22, h, m, s}); }
};

// Runs the events that are due until done() holds, for at most timeoutMs:
// for what the window system delivers in its own time, a first paint or a
// message it posts. Whether done() came to hold.
template <class Done>
bool ProcessEventsUntil(Done done, int timeoutMs = 5000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    platform::testing::ProcessEvents();
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        platform::testing::ProcessEvents(5);
    }
    return true;
}

// Colours of a rendered pixel, 0xAARRGGBB.
inline int Red(std::uint32_t p)
{
    return p >> 16 & 0xFF;
}
inline int Green(std::uint32_t p)
{
    return p >> 8 & 0xFF;
}
inline int Blue(std::uint32_t p)
{
    return p & 0xFF;
}
