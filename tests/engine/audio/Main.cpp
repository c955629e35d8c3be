#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneFile.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterAudioAssets();
    return RUN_ALL_TESTS();
}
