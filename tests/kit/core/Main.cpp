/*
 * Registers the types before the tests run, since templates name them.
 */
#include <gtest/gtest.h>

#include "app/GameRun.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    RegisterAllTypes();
    return RUN_ALL_TESTS();
}
