// Whole-game figures: loading an arena scene with everything on it, headless frames of the
// running game, and whole autoplayed matches per second.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/AppOptions.h"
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
    }
    std::unique_ptr<Engine::PreferenceStore> prefs;
};

Setup& Prepare() {
    static Setup setup;
    return setup;
}

// Reads, builds and activates an arena scene file with physics and navigation, the bake of its
// navigation mesh included (templates are cached after the first load, as in a running game).
void BM_LoadArenaScene(benchmark::State& state) {
    Engine::PreferenceStore& prefs = *Prepare().prefs;
    Engine::PhysicsWorld physics;
    Engine::NavigationSystem navigation;
    Engine::World world;
    world.AddService(prefs);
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
    Engine::PreferenceStore& prefs = *Prepare().prefs;
    auto audio = Engine::AudioSystem::CreateLoopback();
    Engine::World world;
    world.AddService(prefs);
    world.AddSystem(audio.get());
    std::string error;
    world.Scenes().LoadBuildList("scenes/build.json", error);
    if (!world.Scenes().LoadScene("Splash", Engine::LoadSceneMode::Single, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    world.Frame(1.0f / 60.0f);
    Lanthorn::Core::SoundManager* sound = Lanthorn::Core::GameManager::Instance()->SoundManager();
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

// Whole headless runs with the autopilot at the controls, as `--headless --autoplay
// --matches 4`: start, three rounds a match, next arena or restart, from a fresh store.
void BM_AutoplayedMatches(benchmark::State& state) {
    Prepare();
    constexpr int kMatches = 4;
    const std::string prefs = (std::filesystem::temp_directory_path() / ("skirmora-bench-autoplay-" + std::to_string(getpid()) + ".db")).string();
    AppOptions options;
    options.headless = true;
    options.autoplay = true;
    options.seed = 1;
    options.matches = kMatches;
    options.seconds = 600.0 * kMatches;
    options.prefsPath = prefs;
    int64_t played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((prefs + suffix).c_str());
        state.ResumeTiming();
        if (RunGame(options) != 0) {
            state.SkipWithError("the run failed");
            break;
        }
        played += kMatches;
    }
    state.counters["matches_per_second"] = benchmark::Counter(static_cast<double>(played), benchmark::Counter::kIsRate);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((prefs + suffix).c_str());
}
BENCHMARK(BM_AutoplayedMatches)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
