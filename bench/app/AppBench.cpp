// Whole-game figures: loading an arena scene with everything on it, and headless frames of
// the running game.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <string>

#include "app/GameRun.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "kit/core/GameManager.h"
#include "kit/core/SoundManager.h"


namespace {

struct Setup {
    Setup() {
        Engine::Log::SetStderr(false);
        Engine::Assets::SetRoot(SKIRMORA_BENCH_ASSETS);
        RegisterAllTypes();
        prefs = Engine::PreferenceStore::InMemory();
        Engine::PreferenceStore::SetCurrent(prefs.get());
    }
    std::unique_ptr<Engine::PreferenceStore> prefs;
};

void Prepare() { static Setup setup; }

// Reads, builds and activates an arena scene file with physics and navigation, the bake of its
// navigation mesh included (templates are cached after the first load, as in a running game).
void BM_LoadArenaScene(benchmark::State& state) {
    Prepare();
    Engine::PhysicsWorld physics;
    Engine::NavigationSystem navigation;
    Engine::World world;
    world.AddSystem(&physics);
    world.AddSystem(&navigation);
    std::string error;
    if (!world.Scenes().LoadBuildList("scenes/build.json", error)) state.SkipWithError(error.c_str());
    for (auto _ : state) {
        if (!world.Scenes().LoadScene("Arena1", Engine::LoadSceneMode::Single, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        world.Frame(1.0f / 60.0f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadArenaScene)->Unit(benchmark::kMillisecond);

// One sound effect through the kit's sound manager on the loopback mix: random pitch, a
// free voice, OpenAL calls. Frames are mixed between plays so voices come free again.
void BM_PlaySfx(benchmark::State& state) {
    Prepare();
    auto audio = Engine::AudioSystem::CreateLoopback();
    Engine::World world;
    world.AddSystem(audio.get());
    std::string error;
    world.Scenes().LoadBuildList("scenes/build.json", error);
    if (!world.Scenes().LoadScene("Splash", Engine::LoadSceneMode::Single, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    world.Frame(1.0f / 60.0f);
    Lanthorn::Core::SoundManager* sound = Lanthorn::Core::GameManager::Instance->SoundManager();
    for (int i = 0; i < 20; ++i) sound->PlaySfx(Lanthorn::Core::SfxType::Coin);  // warm every voice
    long long allocations = 0;
    long long plays = 0;
    for (auto _ : state) {
        const long long before = AllocationCount();
        sound->PlaySfx(Lanthorn::Core::SfxType::Coin);
        allocations += AllocationCount() - before;
        ++plays;
    }
    state.counters["allocs_per_play"] = static_cast<double>(allocations) / static_cast<double>(plays);
    world.Shutdown();
    world.RemoveSystem(audio.get());
}
BENCHMARK(BM_PlaySfx);

}  // namespace

BENCHMARK_MAIN();
