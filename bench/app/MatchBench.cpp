// Whole headless matches as the shipped game plays them, with an idle player (StartGame at
// 1 s, nothing else) or the autopilot (--autoplay):
//  - × real time and matches per second of a match played in this process;
//  - heap allocations per frame: steady (frames after the first 10 s), steady fight frames
//    (the same until the match is decided: its end, result panels and store writes left out;
//    tests/app/AllocationTest.cpp holds them under a ceiling) and over the whole match, its
//    scene loads included;
//  - cold start to quit (`skirmora --headless --seconds 0`, a fresh process each time);
//  - peak memory of a whole match in a fresh process.
//
//   match_bench [--seconds 600] [--repeat 5] [--autoplay] [--seed 3] [--fresh-store] [--trace]
//
// The matches played in this process share one preference store file, as a balance run's
// matches do: before each it is put back as a fresh store leaves it (outside the time taken,
// without disk syncs), so every match starts from the same values and plays the same. --fresh-store gives each match
// a new file instead, made and synced within its time. The cold starts always make a fresh
// store (the first start of a game) besides using the one they left. The line "store:" says
// which the matches used.
//
// --trace plays one match and writes the call stack of every allocation in a steady fight
// frame to stderr (addresses; resolve with `addr2line -Cfpie match_bench`), then stops.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "app/GameRun.h"
#include "bench/support/AllocationCounter.h"
#include "engine/core/Log.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/Time.h"
#include "game/match/LevelManager.h"

extern char** environ;

namespace {

// A store of this process alone, so two benches run at once do not share one.
const std::string kPrefs = "/tmp/skirmora-match-bench-" + std::to_string(getpid()) + ".db";

uint32_t gSeed = 3;
bool gFreshStore = false;

// The file the matches share, put back as a fresh store leaves it when the game closes it
// (no values): its bytes are kept from the first time and written over the file before each
// later match, without the store's own disk syncs (the bench keeps nothing).
void EmptyStore() {
    static std::string empty;
    if (empty.empty()) {
        std::remove(kPrefs.c_str());
        std::string error;
        if (!Engine::PreferenceStore::Open(kPrefs, error)) {
            std::fprintf(stderr, "match_bench: %s\n", error.c_str());
            std::exit(1);
        }
        std::ifstream in(kPrefs, std::ios::binary);
        empty.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (empty.empty()) {
            std::fprintf(stderr, "match_bench: cannot read the store %s\n", kPrefs.c_str());
            std::exit(1);
        }
        return;
    }
    std::ofstream out(kPrefs, std::ios::binary | std::ios::trunc);
    out.write(empty.data(), static_cast<std::streamsize>(empty.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "match_bench: cannot write the store %s\n", kPrefs.c_str());
        std::exit(1);
    }
}

double ProcessorSeconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

AppOptions Match(double seconds, bool autoplay) {
    AppOptions options;
    options.headless = true;
    options.seed = gSeed;
    options.prefsPath = kPrefs;
    if (autoplay) {
        options.autoplay = true;
        options.matches = 1;
    }
    options.seconds = seconds;
    options.operations.push_back(ScriptedOperation{"StartGame", 1.0});
    return options;
}

struct InProcess {
    double seconds = 0.0;  // wall time
    double userSeconds = 0.0, systemSeconds = 0.0;  // processor time
    double gameSeconds = 0.0;
    uint64_t frames = 0;
    // Heap allocations within frames: all of them, and those after the first minute.
    long long frameAllocations = 0;
    long long steadyAllocations = 0;
    uint64_t steadyFrames = 0;
    long long fightAllocations = 0;
    uint64_t fightFrames = 0;
};

InProcess Play(const AppOptions& options, bool trace = false) {
    if (gFreshStore) std::remove(kPrefs.c_str());
    else EmptyStore();
    InProcess r;
    constexpr double kSteadyAfter = 10.0;
    long long atFrameEnd = 0;
    long long atSteady = -1;
    uint64_t steadyFrom = 0;
    const auto start = std::chrono::steady_clock::now();
    // The first frame's count starts where RunGame's setup ends: the first frame's own
    // allocations (the scene load) count with the match.
    bool first = true;
    bool inFight = false;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const long long beforeRun = AllocationCount();
    RunGame(options, [&] {
        const long long now = AllocationCount();
        const Skirmora::Core::LevelManager* level = Skirmora::Core::LevelManager::Instance();
        const bool decided = level && level->MatchDecided();
        if (inFight && !decided) {
            r.fightAllocations += now - atFrameEnd;
            ++r.fightFrames;
        }
        inFight = level && !decided && Engine::Time::UnscaledTime() >= kSteadyAfter;
        if (trace) SetAllocationTrace(inFight);
        if (first) {
            first = false;
            r.frameAllocations += now - beforeRun;
        } else {
            r.frameAllocations += now - atFrameEnd;
        }
        if (atSteady < 0 && Engine::Time::UnscaledTime() >= kSteadyAfter) {
            atSteady = now;
            steadyFrom = Engine::Time::FrameCount();
        }
        atFrameEnd = AllocationCount();
    });
    SetAllocationTrace(false);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    r.userSeconds = ProcessorSeconds(after.ru_utime) - ProcessorSeconds(before.ru_utime);
    r.systemSeconds = ProcessorSeconds(after.ru_stime) - ProcessorSeconds(before.ru_stime);
    r.frames = Engine::Time::FrameCount();
    r.gameSeconds = Engine::Time::UnscaledTime();
    if (atSteady >= 0) {
        r.steadyAllocations = atFrameEnd - atSteady;
        r.steadyFrames = r.frames - steadyFrom;
    }
    return r;
}

// Runs the executable with `args` (on a fresh preference store unless `keepStore`); wall
// seconds, its peak resident set in KB and its processor seconds.
double Spawn(const std::vector<std::string>& args, long* peakKb, double* cpuSeconds = nullptr, bool keepStore = false) {
    if (!keepStore) std::remove(kPrefs.c_str());
    std::vector<char*> argv;
    std::string exe = SKIRMORA_EXECUTABLE;
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
        std::fprintf(stderr, "match_bench: cannot run %s\n", exe.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (peakKb) *peakKb = usage.ru_maxrss;
    if (cpuSeconds)
        *cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 600.0;
    int repeat = 5;
    bool autoplay = false;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--autoplay") == 0) autoplay = true;
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            gSeed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--trace") == 0) trace = true;
        else if (std::strcmp(argv[i], "--fresh-store") == 0) gFreshStore = true;
    }
    // With the autopilot a match ends by itself; the time limit only guards against a hang.
    const double limit = autoplay ? std::max(seconds, 3600.0) : seconds;
    Engine::Log::SetStderr(false);
    std::fprintf(stderr, "match_bench: %s player, %.0f s\n", autoplay ? "autopilot" : "idle", seconds);

    // A first match fills the asset caches, as a second match of a running game finds them;
    // then startup alone, then the matches timed: the difference is the frames' own cost.
    Play(Match(std::min(limit, 10.0), autoplay));
    if (trace) {
        const InProcess traced = Play(Match(limit, autoplay), true);
        std::fprintf(stderr, "match_bench: %lld allocations in %llu steady fight frames\n", traced.fightAllocations,
                     static_cast<unsigned long long>(traced.fightFrames));
        return 0;
    }
    const InProcess startup = Play(Match(0.0, false));
    std::vector<double> walls;
    InProcess match;
    double userSeconds = 0.0, systemSeconds = 0.0;
    for (int r = 0; r < repeat; ++r) {
        match = Play(Match(limit, autoplay));
        walls.push_back(match.seconds);
        userSeconds += match.userSeconds;
        systemSeconds += match.systemSeconds;
    }
    const double wall = Median(walls);
    const double frameMicros = (wall - startup.seconds) * 1e6 / static_cast<double>(match.frames);
    const double steady = match.steadyFrames ? static_cast<double>(match.steadyAllocations) /
                                                   static_cast<double>(match.steadyFrames)
                                             : 0.0;
    const double fight = match.fightFrames ? static_cast<double>(match.fightAllocations) /
                                                 static_cast<double>(match.fightFrames)
                                           : 0.0;
    const double whole = static_cast<double>(match.frameAllocations) / static_cast<double>(match.frames);

    // Cold starts on a fresh store (the first start: the store is made, with its disk syncs)
    // and on the store that start left (every later start).
    std::vector<double> colds, coldCpu, warms, warmCpu;
    const std::vector<std::string> quit = {"--headless", "--seconds", "0", "--prefs", kPrefs};
    for (int r = 0; r < std::max(repeat, 9); ++r) {
        double cpu = 0.0;
        colds.push_back(Spawn(quit, nullptr, &cpu));
        coldCpu.push_back(cpu);
        warms.push_back(Spawn(quit, nullptr, &cpu, true));
        warmCpu.push_back(cpu);
    }
    long peak = 0;
    char limitText[32];
    std::snprintf(limitText, sizeof limitText, "%g", limit);
    const std::string seedText = std::to_string(gSeed);
    std::vector<std::string> args = {"--headless", "--seconds", limitText, "--seed", seedText, "--prefs", kPrefs, "--do",
                                     "StartGame@1"};
    if (autoplay) args.insert(args.end(), {"--autoplay", "--matches", "1"});
    Spawn(args, &peak);

    std::printf("match: %.1f game s in %.3f s: %.0fx real time, %.2f matches/s, %.2f us per frame (%llu frames)\n",
                match.gameSeconds, wall, match.gameSeconds / wall, 1.0 / wall, frameMicros,
                static_cast<unsigned long long>(match.frames));
    std::printf("store: %s\n", gFreshStore ? "a new file for each match (--fresh-store)"
                                          : "one file for the matches, put back as a fresh store leaves it before each (outside their time)");
    std::printf("processor per match: %.1f ms user, %.1f ms system (means of %d)\n",
                userSeconds * 1e3 / repeat, systemSeconds * 1e3 / repeat, repeat);
    std::printf("allocations per frame: %.3f steady (after 10 s), %.3f in steady fight frames (%lld in %llu), "
                "%.3f over the match (%lld in %llu frames)\n",
                steady, fight, match.fightAllocations, static_cast<unsigned long long>(match.fightFrames), whole,
                match.frameAllocations, static_cast<unsigned long long>(match.frames));
    std::printf("cold start to quit: %.1f ms wall, %.1f ms processor on a fresh store; %.1f ms wall, %.1f ms "
                "processor on an existing one (medians of %zu processes)\n",
                Median(colds) * 1e3, Median(coldCpu) * 1e3, Median(warms) * 1e3, Median(warmCpu) * 1e3, colds.size());
    std::printf("peak memory of a match: %.1f MB\n", static_cast<double>(peak) / 1024.0);
    std::remove(kPrefs.c_str());
    return 0;
}
