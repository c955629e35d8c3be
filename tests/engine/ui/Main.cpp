#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/ui/UITypes.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterUITypes();
    return RUN_ALL_TESTS();
}
