#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets only: no display needed; Qt's runtime directory private to
    // the user, as Qt wants it; the time of day in UTC.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", MIRVALE_XDG_RUNTIME_DIR, 0);
    setenv("TZ", "UTC", 1);
    tzset();
    // No session bus either: the tray items these tests make must never
    // reach the panel of a desktop the tests run on.
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
    platform::testing::StartRunTime(argc, argv);
    return RUN_ALL_TESTS();
}
