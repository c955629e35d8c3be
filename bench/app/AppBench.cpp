// Whole-game figures: loading an arena scene with everything on it, and headless frames of
// the running game.
#include <benchmark/benchmark.h>

#include <string>

#include "app/GameRun.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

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

// Reads, builds and activates an arena scene file (templates are cached after the first load,
// as they are in a running game).
void BM_LoadArenaScene(benchmark::State& state) {
    Prepare();
    Engine::World world;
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

}  // namespace

BENCHMARK_MAIN();
