// Heap allocations in a fight: whole autoplayed matches on the real shipped scenes, headless,
// every allocation of the process counted (this binary replaces operator new with
// bench/support/AllocationCounter). A steady fight frame is one from 10 s of play on (the
// first round under way, the scene's pools and caches warm) until the match is decided:
// round ends and round starts with their weapon changes count; the match's end (result
// panels, wallet and store writes, menus) does not. None is allowed.
// To see who allocates: SKIRMORA_TRACE_ALLOCATIONS=1 prints each one's call stack
// (addresses; resolve with `addr2line -Cfpie app_allocation_tests`).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/GameRun.h"
#include "bench/support/AllocationCounter.h"
#include "engine/core/Time.h"
#include "game/match/LevelManager.h"

namespace {

namespace fs = std::filesystem;
using Skirmora::Core::LevelManager;

constexpr double kSteadyAfter = 10.0;

struct Counted {
    int status = -1;
    uint64_t steadyFrames = 0;
    long long steadyAllocations = 0;
    bool decided = false;
};

Counted PlayMatch(uint32_t seed, const fs::path& folder) {
    AppOptions options;
    options.headless = true;
    options.autoplay = true;
    options.matches = 1;
    options.seed = seed;
    options.seconds = 600.0;
    options.prefsPath = (folder / ("alloc" + std::to_string(seed) + ".db")).string();
    options.reportPath = (folder / ("alloc" + std::to_string(seed) + ".json")).string();
    options.operations.push_back(ScriptedOperation{"StartGame", 1.0});
    Counted counted;
    long long atFrameEnd = AllocationCount();
    bool inFight = false;
    counted.status = RunGame(options, [&] {
        const long long now = AllocationCount();
        // The frame just played counts if the fight was steady when it began and still is.
        const LevelManager* level = LevelManager::Instance();
        const bool decided = level && level->MatchDecided();
        counted.decided = counted.decided || decided;
        if (inFight && !decided) {
            counted.steadyAllocations += now - atFrameEnd;
            ++counted.steadyFrames;
        }
        inFight = level && !decided && Engine::Time::UnscaledTime() >= kSteadyAfter;
        // SKIRMORA_TRACE_ALLOCATIONS=1: the call stack of each one to stderr.
        static const bool trace = std::getenv("SKIRMORA_TRACE_ALLOCATIONS") != nullptr;
        if (trace) SetAllocationTrace(inFight);
        atFrameEnd = AllocationCount();
    });
    return counted;
}

TEST(AllocationTest, SteadyAutoplayedFightFramesAllocateNothing) {
    const fs::path folder = fs::temp_directory_path() / ("skirmora-alloc-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        const Counted c = PlayMatch(seed, folder);
        EXPECT_EQ(c.status, 0) << "seed " << seed;
        EXPECT_TRUE(c.decided) << "seed " << seed << ": the match was not played out";
        EXPECT_GT(c.steadyFrames, 600u) << "seed " << seed;
        EXPECT_EQ(c.steadyAllocations, 0) << "seed " << seed << ": " << c.steadyAllocations << " allocations in "
                                          << c.steadyFrames << " steady fight frames";
        std::printf("seed %u: %lld allocations in %llu steady fight frames\n", seed, c.steadyAllocations,
                    static_cast<unsigned long long>(c.steadyFrames));
    }
    fs::remove_all(folder);
}

}  // namespace
