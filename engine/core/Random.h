#pragma once
// The one shared, seedable random generator. Distributions are our own so that a seed
// gives the same numbers on every platform.
#include <cstdint>
#include <functional>
#include <random>

#include "engine/core/Math.h"

namespace Engine {

class Random {
public:
    static void Seed(uint32_t seed);
    /// Uniform in [min, max], both ends included. Swapped ends are put in order.
    static float Range(float min, float max);
    /// Uniform in [min, max): the upper end is excluded; min when max <= min.
    static int Range(int min, int max);
    /// Uniform point inside the unit circle (length < 1).
    static Vec2 InsideUnitCircle();
    /// Uniform in [0, 1].
    static float Value();

    /// The wall clock's current millisecond (0..999). Headless runs simulate it from the
    /// seed and the frame count so that they stay deterministic.
    static int CurrentMillisecond();
    /// Use a simulated wall clock (headless) or the real one.
    static void SimulateWallClock(bool simulate);
    /// Replays: every millisecond read goes through `hook`, which returns the value play
    /// gets (a recording passes it on and keeps it, a playback gives the recorded one).
    /// An empty hook: none.
    static void SetWallClockHook(std::function<int(int)> hook);

private:
    static std::mt19937& Engine();
    static uint32_t NextU32();
};

}  // namespace Engine
