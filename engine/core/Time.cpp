/*
 * Keeps one clock for the whole process, which BeginFrame advances and the getters read. Values
 * set between frames stay in it until the next set or Reset.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

namespace {
struct Clock {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    double gameTime = 0.0;
    double unscaledTime = 0.0;
    float scale = 1.0f;
    uint64_t frames = 0;
    int targetFrameRate = -1;
    float fixedDelta = 1.0f / 50.0f;
};
Clock gClock;
}  // namespace

float Time::DeltaTime() { return gClock.delta; }
float Time::UnscaledDeltaTime() { return gClock.unscaledDelta; }
double Time::GameTime() { return gClock.gameTime; }
double Time::UnscaledTime() { return gClock.unscaledTime; }
float Time::TimeScale() { return gClock.scale; }
// A negative scale becomes 0, so game time can stop but not run backwards.
void Time::SetTimeScale(float scale) { gClock.scale = std::max(scale, 0.0f); }
float Time::FixedDeltaTime() { return gClock.fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) {
    // Zero, negative and NaN steps fail this test and leave the previous step in place.
    if (seconds > 0.0f) gClock.fixedDelta = seconds;
}
uint64_t Time::FrameCount() { return gClock.frames; }
int Time::TargetFrameRate() { return gClock.targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { gClock.targetFrameRate = fps; }

void Time::BeginFrame(float unscaledSeconds) {
    gClock.unscaledDelta = std::max(unscaledSeconds, 0.0f);
    // The scale counts from the next frame on: 0.02 s at scale 0.5 adds 0.01 to game time and 0.02
    // to real time.
    gClock.delta = gClock.unscaledDelta * gClock.scale;
    gClock.unscaledTime += gClock.unscaledDelta;
    gClock.gameTime += gClock.delta;
    ++gClock.frames;
}

void Time::Reset() {
    const int fps = gClock.targetFrameRate;
    gClock = Clock{};
    gClock.targetFrameRate = fps;
}

}  // namespace Engine
