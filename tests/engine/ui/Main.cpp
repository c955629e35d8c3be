#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/ui/Font.h"
#include "engine/ui/UITypes.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterUITypes();
    // These tests read their data from a test folder; the fonts are the game's.
    Engine::Font::SetFolder(SKIRMORA_FONTS_DIR);
    return RUN_ALL_TESTS();
}
