/*
 * Runs the navigation tests, with the core, physics and navigation types registered before the
 * first of them starts.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterPhysicsTypes();
    Engine::RegisterNavigationTypes();
    return RUN_ALL_TESTS();
}
