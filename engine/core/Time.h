#pragma once
// The game clock. The frame loop advances it; game code only reads it (and sets the
// time scale). Times are seconds.
#include <cstdint>

namespace Engine {

class Time {
public:
    /// Game time of the current frame: unscaled frame time × time scale.
    static float DeltaTime();
    /// Frame time before scaling (real time; 1/60 in headless runs).
    static float UnscaledDeltaTime();
    /// Game time since start; stands still while the time scale is 0.
    static double GameTime();
    /// Real time since start (advances 1/60 per frame in headless runs).
    static double UnscaledTime();
    /// 0 or 1 in this game; anything >= 0 works.
    static float TimeScale();
    static void SetTimeScale(float scale);
    /// Fixed physics step. 1/50 s unless a benchmark sets another.
    static float FixedDeltaTime();
    /// Benchmarks only: another fixed step (Reset restores 1/50 s).
    static void SetFixedDeltaTime(float seconds);
    /// Frames started since the clock was reset.
    static uint64_t FrameCount();
    /// Wanted frames per second of a windowed run; -1 means as fast as possible.
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);

    /// Frame loop only: starts a frame of `unscaledSeconds`.
    static void BeginFrame(float unscaledSeconds);
    /// Frame loop and tests only: back to zero, time scale 1.
    static void Reset();
};

}  // namespace Engine
