#include "platform/win32/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // The suite as Windows 7 runs it (ctest's win32.windows7).
    if (std::getenv("MIRVALE_AS_WINDOWS_7"))
        platform::testing::ActAsWindows7(true);
    platform::testing::StartRunTime(argc, argv);
    return RUN_ALL_TESTS();
}
