#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets only: no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // No session bus either: the tray items these tests make must never
    // reach the panel of a desktop the tests run on.
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    platform::testing::StartRunTime(argc, argv);
    return RUN_ALL_TESTS();
}
