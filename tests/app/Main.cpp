/*
 * Runs the tests with stderr logging off and the types registered first.
 */
#include <gtest/gtest.h>

#include "app/GameRun.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::Log::SetStderr(false);
    RegisterAllTypes();
    return RUN_ALL_TESTS();
}
