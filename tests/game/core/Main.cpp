#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/core/TypeRegistry.h"
#include "game/GameTypes.h"
#include "kit/KitTypes.h"
#include "tests/game/core/TestFighter.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Lanthorn::RegisterKitTypes();
    Skirmora::RegisterGameTypes();
    GameTests::TestFighter::Register(Engine::TypeRegistry::Global());
    return RUN_ALL_TESTS();
}
