/*
 * Registers the core assets once, before any platform test runs.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    return RUN_ALL_TESTS();
}
