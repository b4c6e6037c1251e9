#include "platform/testing.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    platform::testing::StartRunTime(argc, argv);
    return RUN_ALL_TESTS();
}
