// Renders the Android package's launcher icon with the game's own renderer: a headless run
// starts a match in the first arena, and during the round's introduction a close camera
// looks at the player's fighter. Each size is drawn offscreen (GL ES, no UI) at four times
// its width and box-filtered down.
// Usage: skirmora_icon RES_FOLDER   (writes RES_FOLDER/mipmap-<density>/ic_launcher.png)
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "app/AppOptions.h"
#include "app/GameRun.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace {

struct Density {
    const char* name;
    int size;
};
constexpr Density kDensities[] = {{"mdpi", 48}, {"hdpi", 72}, {"xhdpi", 96}, {"xxhdpi", 144}, {"xxxhdpi", 192}};
constexpr int kOversample = 4;
constexpr double kShotSeconds = 2.2;  // StartGame at 1 s; the fighters stand in the round's introduction

Engine::SceneObject* FindPlayer(Engine::World& world) {
    for (Engine::SceneObject* o : world.Objects())
        if (o->CompareTag("Player") && o->ActiveInHierarchy()) return o;
    return nullptr;
}

bool WriteIcon(Engine::World& world, const Density& d, const std::string& folder, std::string& error) {
    Engine::WindowDesc desc;
    desc.width = desc.height = d.size * kOversample;
    desc.vsync = false;
    desc.offscreen = true;
    desc.gles = true;
    std::unique_ptr<Engine::Window> window = Engine::Window::Create(desc, world, error);
    if (!window) return false;
    std::unique_ptr<Engine::Renderer> renderer = Engine::Renderer::Create(*window, world, nullptr, error);
    if (!renderer) return false;
    std::vector<unsigned char> big;
    int w = 0, h = 0;
    if (!renderer->CaptureFrame(big, w, h) || w != desc.width || h != desc.height) {
        error = "the frame could not be read back";
        return false;
    }
    std::vector<unsigned char> small(static_cast<size_t>(d.size) * d.size * 4);
    for (int y = 0; y < d.size; ++y)
        for (int x = 0; x < d.size; ++x)
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int j = 0; j < kOversample; ++j)
                    for (int i = 0; i < kOversample; ++i)
                        sum += big[((static_cast<size_t>(y) * kOversample + j) * w + x * kOversample + i) * 4 + c];
                small[(static_cast<size_t>(y) * d.size + x) * 4 + c] =
                    static_cast<unsigned char>((sum + kOversample * kOversample / 2) / (kOversample * kOversample));
            }
    for (int i = 0; i < d.size * d.size; ++i) small[static_cast<size_t>(i) * 4 + 3] = 255;
    const std::filesystem::path dir = std::filesystem::path(folder) / (std::string("mipmap-") + d.name);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / "ic_launcher.png").string();
    if (!stbi_write_png(path.c_str(), d.size, d.size, 4, small.data(), d.size * 4)) {
        error = "cannot write " + path;
        return false;
    }
    std::printf("%s (%d x %d)\n", path.c_str(), d.size, d.size);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: skirmora_icon RES_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.seconds = kShotSeconds + 0.1;
    // A store of this run's own: several runs at once (tests in parallel) must not share one.
    options.prefsPath =
        (std::filesystem::temp_directory_path() / ("skirmora-icon-" + std::to_string(getpid()) + ".db")).string();
    options.operations.push_back({"StartGame", 1.0});
    std::filesystem::remove(options.prefsPath);

    std::error_code ec;
    std::string error;
    bool done = false;
    const int status = RunGame(options, [&] {
        if (done || Engine::Time::UnscaledTime() < kShotSeconds) return;
        done = true;
        Engine::World& world = Engine::World::Current();
        Engine::SceneObject* player = FindPlayer(world);
        Engine::Camera* camera = Engine::Camera::Main(world);
        if (!player || !camera) {
            error = player ? "no camera in the arena" : "no player fighter in the arena";
            return;
        }
        // In front of the fighter, a little above, looking at its chest.
        const Engine::Node& body = player->GetNode();
        const Engine::Vec3 chest = body.Position() + Engine::Vec3(0.0f, 0.7f, 0.0f);
        const Engine::Vec3 eye = chest + body.Forward() * 3.2f + body.Right() * 2.4f + Engine::Vec3(0.0f, 3.4f, 0.0f);
        // The arena's rigs would place the camera for the fight again when the icon is drawn.
        for (const auto& component : camera->Object().Components())
            if (dynamic_cast<Engine::ViewRig*>(component.get())) component->SetEnabled(false);
        camera->viewTilt = 0.0f;
        camera->GetNode().SetPositionAndRotation(eye, Engine::LookRotation(chest - eye));
        camera->fov = 25.0f;
        for (const Density& d : kDensities)
            if (!WriteIcon(world, d, folder, error)) return;
    });
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) std::filesystem::remove(options.prefsPath + suffix, ec);
    if (!error.empty() || !done) {
        std::fprintf(stderr, "skirmora_icon: %s\n", error.empty() ? "the run ended before the shot" : error.c_str());
        return 1;
    }
    return status;
}
