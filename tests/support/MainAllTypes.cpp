// main() of the test executables that need every type of the game registered.
#include <gtest/gtest.h>

#include "app/GameRun.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    RegisterAllTypes();
    return RUN_ALL_TESTS();
}
