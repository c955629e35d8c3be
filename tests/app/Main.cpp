#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    Engine::Log::SetStderr(false);
    // The game finds its data next to its executable; this one is elsewhere.
    setenv("SKIRMORA_ASSETS", SKIRMORA_TEST_ASSETS, 0);
    return RUN_ALL_TESTS();
}
