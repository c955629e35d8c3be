/*
 * Starts GoogleTest, registers the engine's core assets and physics types, then runs the tests.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/physics/PhysicsWorld.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterPhysicsTypes();
    return RUN_ALL_TESTS();
}
