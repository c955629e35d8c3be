/*
 * Two sequences drive the trap: an endless timer that waits and then calls UseTrap, and a short
 * movement that runs the spike up and down. They share _isPlaying, which keeps movements from
 * overlapping.
 */
#include "game/world/TimerTrap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::World {

void TimerTrap::Register(Engine::TypeRegistry& registry) {
    registry.Component<TimerTrap>("TimerTrap").Field("duration", &TimerTrap::duration).Field("spike", &TimerTrap::spike);
}

void TimerTrap::OnStart() {
    if (!spike) Engine::Log::Warning("TimerTrap " + Object().Path() + ": no spike is set; the trap stays still");
    StartSequence(TrapCoroutine());
}

void TimerTrap::UseTrap() {
    // With a duration of 0.1 s, calls that arrive during the roughly 0.4 s movement are dropped,
    // not queued.
    if (_isPlaying || !spike) return;
    StartSequence(MoveSpike());
}

Engine::Sequence TimerTrap::TrapCoroutine() {
    while (true) {
        if (!Enabled()) co_return;
        // A broken duration would never end its wait: treat it as none.
        co_await Engine::WaitSeconds(std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f);
        UseTrap();
    }
}

Engine::Sequence TimerTrap::MoveSpike() {
    _isPlaying = true;
    float timer = 0.0f;
    while (timer < MoveSeconds) {
        timer += Engine::Time::DeltaTime();
        // The clamp makes the top exact: a timer of 0.19 plus a 0.03 frame is 1.1 of the way, held
        // at 1.
        if (spike) spike->SetLocalPosition({0.0f, std::clamp(timer / MoveSeconds, 0.0f, 1.0f), 0.0f});
        co_await Engine::NextFrame();
    }
    timer = 0.0f;
    while (timer < MoveSeconds) {
        timer += Engine::Time::DeltaTime();
        if (spike) spike->SetLocalPosition({0.0f, 1.0f - std::clamp(timer / MoveSeconds, 0.0f, 1.0f), 0.0f});
        co_await Engine::NextFrame();
    }
    _isPlaying = false;
}

}  // namespace Skirmora::World
