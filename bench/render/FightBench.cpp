// A whole fight frame of the shipped game in a real window: the first arena loaded as the
// game loads it, the round's weapon a submachine gun, the opponent firing at the idle player
// (muzzle flashes, trails, wall sparks, hit bursts, floating numbers), the key light's shadow
// map, the HUD; simulation, drawing and the swap of one 1/60 s frame per iteration. Counters:
// draw calls per frame, live particles, frames per second.
//
//   build/bench/render/fight_bench                       # offscreen (EGL), 1280 × 720 and 1080 × 2400
//   xvfb-run -a -s "-screen 0 1280x720x24" env SDL_VIDEODRIVER=x11 build/bench/render/fight_bench
//       --benchmark_filter=1280     (a window on an X server)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/GameRun.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UISystem.h"
#include "game/combat/Weapon.h"
#include "game/match/LevelManager.h"
#include "kit/core/GameManager.h"

namespace {

void BM_FightFrame(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Engine::Log::SetStderr(false);
    Engine::Assets::SetRoot(SKIRMORA_BENCH_ASSETS);
    static bool registered = false;
    if (!registered) RegisterAllTypes();
    registered = true;
    auto prefs = Engine::PreferenceStore::InMemory();
    Engine::Time::Reset();
    Engine::Random::Seed(1);
    {
        Engine::World world;
        world.AddService(*prefs);
        Engine::PhysicsWorld physics;
        Engine::NavigationSystem navigation;
        auto audio = Engine::AudioSystem::CreateLoopback();
        Engine::UISystem& ui = Engine::UISystem::Of(world);
        std::string error;
        Engine::WindowDesc desc;
        desc.width = static_cast<int>(state.range(0));
        desc.height = static_cast<int>(state.range(1));
        desc.vsync = false;
        auto window = Engine::Window::Create(desc, world, error);
        auto renderer = window ? Engine::Renderer::Create(*window, world, &ui, error) : nullptr;
        if (!renderer || !audio) {
            state.SkipWithError(renderer ? "no loopback audio" : error.c_str());
            return;
        }
        world.AddSystem(&physics);
        world.AddSystem(&navigation);
        world.AddSystem(audio.get());
        world.AddSystem(window.get());
        world.AddSystem(renderer.get());
        using Skirmora::Core::LevelManager;
        auto frame = [&] { world.Frame(1.0f / 60.0f); };
        bool ok = world.Scenes().LoadBuildList("scenes/build.json", error) &&
                  world.Scenes().LoadScene(0, Engine::LoadSceneMode::Single, error);
        for (int i = 0; ok && i < 600 && !(LevelManager::Instance() && Lanthorn::Core::GameManager::Instance()); ++i)
            frame();
        if (!ok || !LevelManager::Instance()) {
            state.SkipWithError(ok ? "the arena never came" : error.c_str());
        } else {
            LevelManager::Instance()->firstWeapon = Skirmora::Combat::WeaponType::Smg;
            for (int i = 0; i < 60; ++i) frame();
            Lanthorn::Core::GameManager::Instance()->StartGame();
            for (int i = 0; i < 60 * 4; ++i) frame();  // past the round's introduction, into the fire
            uint64_t calls = 0, particles = 0, frames = 0;
            for (auto _ : state) {
                frame();
                calls += renderer->LastFrameDrawCalls();
                for (auto* ps : world.FindComponents<Engine::ParticleSystem>()) particles += ps->Particles().size();
                ++frames;
            }
            state.counters["drawCalls"] = static_cast<double>(calls) / static_cast<double>(frames ? frames : 1);
            state.counters["particles"] = static_cast<double>(particles) / static_cast<double>(frames ? frames : 1);
            state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
        }
        world.RemoveSystem(renderer.get());
        world.RemoveSystem(window.get());
        world.RemoveSystem(audio.get());
        world.RemoveSystem(&navigation);
        world.RemoveSystem(&physics);
        world.Shutdown();
    }
}
// Six seconds of the fight at 60 frames per second per run.
BENCHMARK(BM_FightFrame)->Args({1280, 720})->Args({1080, 2400})->Iterations(360)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
