// Engine core figures: one frame of a busy world (with heap allocations counted), one
// committed preference write, and reading plus building an arena-sized scene file.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "tests/support/WorldTestAccess.h"


namespace {

using namespace Engine;

// Measures three engine costs: running world frames, committing preference writes, and parsing
// plus building scene text. The two frame benchmarks share one routine and differ in how long
// their sequences wait, so comparing them shows what resuming sequences costs. The preference
// benchmark times single calls itself, while the scene benchmark pauses the library's timer during
// teardown. Worlds, stores and text are set up before the timed loops, and each routine silences
// the log on stderr first.
constexpr float kFrame = 1.0f / 60.0f;

// [SECTION] A busy frame

// A component with every per-frame hook doing a little arithmetic, and one timed sequence.
class Ticker : public Component {
public:
    float value = 0.0f;
    Vec3 velocity{0.0f, 0.0f, 1.0f};

    // An endless coroutine: it has no exit, so a started sequence stays alive for the whole run.
    // With 0.15 s at 60 frames per second it resumes about every nine frames; with 1e9 s a run
    // measures waiting alone.
    Sequence Wait(double seconds) {
        for (;;) {
            co_await WaitSeconds(seconds);
            value += 1.0f;
        }
    }

protected:
    // The late update's damping keeps this sum bounded. With a delta of 1/60 s and no sequence
    // adding to it, value settles near 999 / 60, about 16.65, instead of growing with the
    // iteration count.
    void OnUpdate() override { value += Time::DeltaTime(); }
    void OnLateUpdate() override { value *= 0.999f; }
    void OnPhysicsStep(float dt) override { GetNode().SetLocalPosition(GetNode().LocalPosition() + velocity * dt); }
};

void RunBusyFrame(benchmark::State& state, double waitSeconds) {
    Log::SetStderr(false);
    // Time is static, so this comes before the world is made and keeps an earlier benchmark's
    // clock out of this one.
    Time::Reset();
    World world;
    std::vector<Ticker*> tickers;
    for (int i = 0; i < 1000; ++i) {
        auto& t = world.CreateObject("T" + std::to_string(i)).AddComponent<Ticker>();
        t.StartSequence(t.Wait(waitSeconds));
        // The pointer is kept while further objects are created, so this relies on a component
        // staying at its address once added.
        tickers.push_back(&t);
    }
    // Warm up: starts run, vectors reach their steady sizes.
    for (int i = 0; i < 120; ++i) world.Frame(kFrame);
    // Read after the 120 warm-up frames, which are two seconds of game time and let the 0.15 s
    // sequences resume about 13 times. Set-up and first-use growth therefore stay out of the
    // count.
    const long long before = AllocationCount();
    for (auto _ : state) world.Frame(kFrame);
    const long long allocations = AllocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["sequences"] = static_cast<double>(world.Sequences().Count());
    // Reading one result through DoNotOptimize keeps the arithmetic in the hooks from being
    // discarded as unused.
    benchmark::DoNotOptimize(tickers.front()->value);
}

// 1,000 components with frame, late-frame and physics hooks; 1,000 sequences waiting on game time.
void BM_WorldFrame(benchmark::State& state) { RunBusyFrame(state, 1e9); }
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

// The same, with every sequence resumed every 0.15 s (as sight checks are).
void BM_WorldFramePeriodicSequences(benchmark::State& state) { RunBusyFrame(state, 0.15); }
BENCHMARK(BM_WorldFramePeriodicSequences)->Unit(benchmark::kMicrosecond);

// [SECTION] Preference store

// One committed SetInt on a real file; the median of single calls is reported as median_us.
void BM_PreferenceSetInt(benchmark::State& state) {
    Log::SetStderr(false);
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/skirmora-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("cannot make a temp folder");
        return;
    }
    const std::string folder = pattern;
    std::string error;
    auto store = PreferenceStore::Open(folder + "/prefs.db", error);
    if (!store) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<double> micros;
    // Reserved up front so that recording samples does not reallocate between calls. It also sets
    // the sample limit that the capacity test in the loop enforces.
    micros.reserve(1 << 16);
    int value = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Even values go to WalletCoins and odd ones to BestScore. A key thus gets 0, 2, 4 or 1,
        // 3, 5, so a write does not repeat the value already stored.
        store->SetInt(value % 2 ? "BestScore" : "WalletCoins", value);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        // Required by UseManualTime: the library counts this figure instead of its own clock,
        // which leaves the sample recording below out of the result.
        state.SetIterationTime(seconds);
        if (micros.size() < micros.capacity()) micros.push_back(seconds * 1e6);
        ++value;
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        // Both indexes rely on the sort above and stay below the size for one sample or more. With
        // 200 samples they are 100 and 198.
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    // The store goes before its folder, so that the database is closed when the files are removed.
    // The error_code overload then reports a failed removal without throwing.
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_PreferenceSetInt)->UseManualTime()->Unit(benchmark::kMicrosecond);

// [SECTION] Scene files

class BenchBody : public Component {
public:
    // The fields cover a float, an integer, a string, a vector, a colour and a list. The bodies on
    // the Left children name no fields in the scene text, so these defaults stand there.
    float speed = 0.0f;
    int health = 0;
    std::string label;
    Vec3 offset{0.0f};
    Color tint{1.0f};
    std::vector<Vec3> points;
};

// Three pointer types, all written in the scene text as a "ref" path: to an object, to a component
// and to a node.
class BenchLink : public Component {
public:
    SceneObject* target = nullptr;
    BenchBody* body = nullptr;
    Node* anchor = nullptr;
    bool flag = false;
};

void RegisterBenchTypes() {
    // The registry is global, and the library may call a benchmark function several times while it
    // settles the iteration count. The flag keeps the types from being registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry& r = TypeRegistry::Global();
    r.Component<BenchBody>("BenchBody")
        .Field("speed", &BenchBody::speed)
        .Field("health", &BenchBody::health)
        .Field("label", &BenchBody::label)
        .Field("offset", &BenchBody::offset)
        .Field("tint", &BenchBody::tint)
        .Field("points", &BenchBody::points);
    r.Component<BenchLink>("BenchLink")
        .Field("target", &BenchLink::target)
        .Field("body", &BenchLink::body)
        .Field("anchor", &BenchLink::anchor)
        .Field("flag", &BenchLink::flag);
}

// About 60 objects: 20 roots with two children each, three components per root and a
// reference to another root; laid out one key per line, as hand-edited files are.
std::string ArenaSizedScene() {
    std::string s = "{\n  \"objects\": [\n";
    for (int i = 0; i < 20; ++i) {
        const std::string name = "Obj" + std::to_string(i);
        // The step of 7 means a root does not refer to itself. Obj0 names Obj7, which comes later
        // in the text, while Obj15 wraps to Obj2, which came earlier, so both directions are
        // exercised.
        const std::string other = "Obj" + std::to_string((i + 7) % 20);
        s += "    {\n      \"name\": \"" + name + "\",\n      \"tag\": \"Untagged\",\n      \"layer\": " +
             std::to_string(i % 8) + ",\n      \"position\": [" + std::to_string(i) + ", 0, " +
             std::to_string(i * 2) + "],\n      \"rotation\": [0, " + std::to_string(i * 15) +
             ", 0],\n      \"components\": [\n"
             "        {\"type\": \"BenchBody\", \"speed\": 3.5, \"health\": 100, \"label\": \"body\",\n"
             "         \"offset\": [0, 1, 0], \"tint\": [1, 0.5, 0.25, 1], \"points\": [[0, 0, 0], [1, 0, 1], [2, 0, 2]]},\n"
             "        {\"type\": \"BenchLink\", \"target\": {\"ref\": \"" + other + "\"}, \"body\": {\"ref\": \"" +
             other + "\"},\n         \"anchor\": {\"ref\": \"./Left\"}, \"flag\": true},\n"
             "        {\"type\": \"BenchLink\", \"target\": {\"ref\": \".\"}, \"body\": {\"ref\": \".\"}}\n"
             "      ],\n      \"children\": [\n"
             "        {\"name\": \"Left\", \"position\": [-1, 0, 0], \"components\": [{\"type\": \"BenchBody\"}]},\n"
             "        {\"name\": \"Right\", \"position\": [1, 0, 0], \"scale\": 0.5,\n"
             "         \"components\": [{\"type\": \"BenchLink\", \"anchor\": {\"ref\": \"" + name + "/Left\"}}]}\n"
             "      ]\n    }" + (i + 1 < 20 ? ",\n" : "\n");
    }
    s += "  ]\n}\n";
    return s;
}

void BM_ParseAndBuildScene(benchmark::State& state) {
    Log::SetStderr(false);
    RegisterBenchTypes();
    const std::string text = ArenaSizedScene();
    World world;
    Scene& scene = world.Scenes().CreateScene("Bench");
    size_t objects = 0;
    for (auto _ : state) {
        std::string error;
        auto doc = JsonDocument::ParseText(text, "Bench.json", error);
        if (!doc) {
            // SkipWithError does not leave the loop by itself, so the break must follow it.
            state.SkipWithError(error.c_str());
            break;
        }
        try {
            for (SceneObject* root : BuildSceneObjects(world, scene, *doc)) WorldTestAccess::ActivateBuilt(world, *root);
        } catch (const SceneLoadError& e) {
            state.SkipWithError(e.what());
            break;
        }
        // Counting and teardown run with the timer stopped, so the figure covers parsing, building
        // and activation.
        state.PauseTiming();
        objects = world.Objects().size();
        // Iterates over a copy of the root list, because destroying a root may change the scene's
        // own list during the loop.
        for (Node* root : std::vector<Node*>(scene.Roots())) WorldTestAccess::DestroyNow(world, root->Object());
        world.Frame(kFrame);
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["kilobytes"] = static_cast<double>(text.size()) / 1024.0;
}
BENCHMARK(BM_ParseAndBuildScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
