#include "platform/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Widgets only: no display needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::testing::StartRunTime(argc, argv);
    return RUN_ALL_TESTS();
}
