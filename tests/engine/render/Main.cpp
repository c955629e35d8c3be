#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/SceneFile.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Font.h"
#include "engine/ui/UITypes.h"
#include "tests/engine/render/RenderOptions.h"

int main(int argc, char** argv) {
    // A real GL context without any X server: EGL pbuffers.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gles") == 0) RenderTests::askForGLES = true;
    Engine::RegisterCoreAssets();
    Engine::RegisterUITypes();
    // These tests read their data from a test folder; the fonts are the game's.
    Engine::Font::SetFolder(SKIRMORA_FONTS_DIR);
    Engine::RegisterRenderTypes();
    return RUN_ALL_TESTS();
}
