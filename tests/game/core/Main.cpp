#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Font.h"
#include "game/GameTypes.h"
#include "kit/KitTypes.h"
#include "tests/support/TestFighter.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Lanthorn::RegisterKitTypes();
    Skirmora::RegisterGameTypes();
    // These tests read their data from a test folder; the fonts are the game's.
    Engine::Font::SetFolder(SKIRMORA_FONTS_DIR);
    TestSupport::TestFighter::Register(Engine::TypeRegistry::Global());
    return RUN_ALL_TESTS();
}
