#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneFile.h"

int main(int argc, char** argv) {
    // Output devices in these tests are OpenAL Soft's silent one, whatever the machine has;
    // read once, before the first OpenAL call.
    setenv("ALSOFT_DRIVERS", "null", 1);
    ::testing::InitGoogleTest(&argc, argv);
    Engine::RegisterCoreAssets();
    Engine::RegisterAudioAssets();
    return RUN_ALL_TESTS();
}
