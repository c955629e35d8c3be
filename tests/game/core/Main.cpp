/*
 * Registers the engine's, the kit's and the game's assets and types once, ahead of RUN_ALL_TESTS,
 * so that the tests share them, and returns gtest's result as the exit code.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneFile.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "game/GameTypes.h"
#include "kit/KitTypes.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterAudioAssets();
    Engine::RegisterPhysicsTypes();
    Engine::RegisterNavigationTypes();
    Engine::RegisterRenderTypes();
    Lanthorn::RegisterKitTypes();
    Skirmora::RegisterGameTypes();
    return RUN_ALL_TESTS();
}
