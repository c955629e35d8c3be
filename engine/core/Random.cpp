/*
 * Turns raw 32-bit draws from one shared Mersenne Twister into floats, integers and points. Each
 * draw advances the same sequence, so the order of calls affects the results. The seed also feeds
 * the simulated clock, which draws nothing from the generator.
 */
#include "engine/core/Random.h"

#include <chrono>
#include <utility>

#include "engine/core/Time.h"

namespace Engine {

namespace {
uint32_t gSeed = 5489u;
bool gSimulateWallClock = false;
std::function<int(int)> gWallClockHook;

int ReadWallClock() {
    if (gSimulateWallClock) {
        const uint64_t frames = Time::FrameCount();
        // Seed 5489 gives 391 at frame 0 and 408 at frame 1.
        return static_cast<int>((uint64_t{gSeed} * 7919u + frames * 17u) % 1000u);
    }
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}
}  // namespace

std::mt19937& Random::Engine() {
    static std::mt19937 generator(gSeed);
    return generator;
}

uint32_t Random::NextU32() { return static_cast<uint32_t>(Engine()()); }

void Random::Seed(uint32_t seed) {
    gSeed = seed;
    Engine().seed(seed);
}

float Random::Value() { return static_cast<float>(static_cast<double>(NextU32()) / 4294967295.0); }

float Random::Range(float min, float max) {
    if (max < min) std::swap(min, max);
    const float v = min + (max - min) * Value();
    // Rounding in the sum can land just above max.
    return v > max ? max : v;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, since max - min can overflow an int; the early return keeps span above 0 for
    // the modulo.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Rejection keeps the choice uniform for every span.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    // For span 10 the limit is 4294967290, so the top six values are drawn again.
    do {
        r = NextU32();
    } while (r >= limit);
    return static_cast<int>(min + static_cast<int64_t>(r % span));
}

Vec2 Random::InsideUnitCircle() {
    for (;;) {
        const Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (glm::dot(p, p) < 1.0f) return p;
    }
}

void Random::SimulateWallClock(bool simulate) { gSimulateWallClock = simulate; }

void Random::SetWallClockHook(std::function<int(int)> hook) { gWallClockHook = std::move(hook); }

int Random::CurrentMillisecond() {
    const int ms = ReadWallClock();
    return gWallClockHook ? gWallClockHook(ms) : ms;
}

}  // namespace Engine
