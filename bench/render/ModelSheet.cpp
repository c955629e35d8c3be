// Writes a contact sheet of the weapon models, each in a fighter's hand, seen from the
// game's camera angle: build/bench/render/model_sheet [OUT.png] [--gles].
// Uses the game's own renderer and model files (SDL's offscreen video driver, EGL).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string out = "weapons-sheet.png";
    bool gles = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gles") == 0) gles = true;
        else out = argv[i];
    }
    Engine::Assets::SetRoot(SKIRMORA_ASSETS);
    Engine::Font::SetFolder(std::string(SKIRMORA_ASSETS) + "/fonts");
    Engine::RegisterCoreAssets();
    Engine::RegisterUITypes();
    Engine::RegisterRenderTypes();
    Engine::World world;
    Engine::UISystem& ui = Engine::UISystem::Of(world);
    std::string error;
    Engine::WindowDesc desc;
    desc.width = 1500;
    desc.height = 1000;
    desc.vsync = false;
    desc.gles = gles;
    auto window = Engine::Window::Create(desc, world, error);
    auto renderer = window ? Engine::Renderer::Create(*window, world, &ui, error) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    world.AddSystem(window.get());
    world.AddSystem(renderer.get());
    Engine::Model* fighter = Engine::Assets::Load<Engine::Model>("models/Fighter", error);
    if (!fighter) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    auto& cam = world.CreateObject("Camera");
    cam.GetNode().SetPositionAndRotation({0, 13.5f, -8.5f}, Engine::Euler({58, 0, 0}));
    auto& camera = cam.AddComponent<Engine::Camera>();
    camera.fov = 40;
    camera.backgroundColor = {0.78f, 0.8f, 0.78f, 1};
    auto& floor = world.CreateObject("Floor");
    floor.GetNode().SetLocalScale({40, 1, 40});
    auto& fm = floor.AddComponent<Engine::MeshRenderer>();
    fm.mesh = "plane";
    fm.color = {0.72f, 0.74f, 0.7f, 1};
    auto& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<Engine::RectTransform>();
    canvasObject.AddComponent<Engine::Canvas>().referenceResolution = {1500, 1000};
    const char* weapons[] = {"Knife", "Axe", "HandGun", "Smg", "AR", "Shotgun", "Sniper", "CrossBow", "Bazooka"};
    for (int i = 0; i < 9; ++i) {
        const Engine::Vec3 at{(i % 3 - 1) * 3.6f, 0, (1 - i / 3) * 3.0f};
        auto& body = world.CreateObject(weapons[i]);
        body.GetNode().SetPositionAndRotation(at, Engine::Euler({0, 125, 0}));
        auto& mr = body.AddComponent<Engine::MeshRenderer>();
        mr.model = fighter;
        mr.color = {0.2f, 0.5f, 0.9f, 1};
        auto& weapon = world.CreateObject("Weapon", &body.GetNode());
        auto& wr = weapon.AddComponent<Engine::MeshRenderer>();
        wr.model = Engine::Assets::Load<Engine::Model>(std::string("models/weapons/") + weapons[i], error);
        if (!wr.model) {
            std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
            return 1;
        }
        wr.attachTo = &mr;
        wr.bone = "Hand.R";
        Engine::Vec2 screen;
        if (camera.WorldToScreen(at + Engine::Vec3(0, 0, -0.9f), {1500, 1000}, screen)) {
            auto& label = world.CreateObject("Label", &canvasObject.GetNode());
            auto& rt = label.AddComponent<Engine::RectTransform>();
            rt.anchorMin = rt.anchorMax = {0, 0};
            rt.anchoredPosition = screen;
            rt.sizeDelta = {300, 50};
            auto& text = label.AddComponent<Engine::Text>();
            text.text = weapons[i];
            text.fontSize = 34;
            text.color = {0.1f, 0.1f, 0.12f, 1};
        }
    }
    world.Frame(1.0f / 60.0f);
    if (!renderer->WriteScreenshot(out, error)) {
        std::fprintf(stderr, "model_sheet: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", out.c_str());
    world.RemoveSystem(renderer.get());
    world.RemoveSystem(window.get());
    return 0;
}
