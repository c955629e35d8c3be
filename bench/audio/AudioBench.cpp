// One PlayOneShot on a source, on OpenAL Soft's loopback device. Goal: under 20 µs and
// no heap allocation per play once the source's voices and the clip's buffer exist.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"


namespace {

struct Stage {
    Stage() {
        Engine::Log::SetStderr(false);
        Engine::Time::Reset();
        world = std::make_unique<Engine::World>();
        audio = Engine::AudioSystem::CreateLoopback(48000);
        world->AddSystem(audio.get());
        std::vector<float> blip(2400);  // 50 ms
        for (size_t i = 0; i < blip.size(); ++i) blip[i] = 0.3f * std::sin(0.06f * static_cast<float>(i));
        clip = Engine::AudioClip::FromSamples(std::move(blip));
        source = &world->CreateObject("Speaker").AddComponent<Engine::AudioSource>();
        // Makes every voice and the clip's buffer.
        for (int i = 0; i <= Engine::AudioSource::kOneShotVoices; ++i) source->PlayOneShot(clip.get());
    }
    ~Stage() {
        world.reset();
        clip.reset();
        audio.reset();
    }
    std::unique_ptr<Engine::World> world;
    std::unique_ptr<Engine::AudioSystem> audio;
    std::unique_ptr<Engine::AudioClip> clip;
    Engine::AudioSource* source = nullptr;
};

void Report(benchmark::State& state, long allocations) {
    state.counters["allocs/play"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// Every voice busy: each play replaces the oldest.
void BM_PlayOneShot_AllVoicesBusy(benchmark::State& state) {
    Stage stage;
    const long before = AllocationCount();
    for (auto _ : state) stage.source->PlayOneShot(stage.clip.get(), 0.8f);
    Report(state, AllocationCount() - before);
}
BENCHMARK(BM_PlayOneShot_AllVoicesBusy);

// As in play: the mix runs between plays (not timed), so voices finish and are reused.
void BM_PlayOneShot_WithMixing(benchmark::State& state) {
    Stage stage;
    long allocations = 0;
    int played = 0;
    for (auto _ : state) {
        const long before = AllocationCount();
        stage.source->PlayOneShot(stage.clip.get(), 0.8f);
        allocations += AllocationCount() - before;
        if (++played % 4 == 0) {
            state.PauseTiming();
            stage.audio->RenderSamples(800);
            state.ResumeTiming();
        }
    }
    Report(state, allocations);
}
BENCHMARK(BM_PlayOneShot_WithMixing);

}  // namespace

BENCHMARK_MAIN();
