/*
 * Frames only add game time to a running total and mark the pose stale; PrepareDrawing turns that
 * total into a pose, at most once per update. Each pose is built from the rest position and
 * rotation taken at creation, so nothing drifts however long it runs.
 */
#include "game/world/SpinAndBob.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace Skirmora::World {

void SpinAndBob::Register(Engine::TypeRegistry& registry) {
    registry.Component<SpinAndBob>("SpinAndBob")
        .Field("degreesPerSecond", &SpinAndBob::degreesPerSecond)
        .Field("bobHeight", &SpinAndBob::bobHeight)
        .Field("bobSeconds", &SpinAndBob::bobSeconds);
}

void SpinAndBob::OnCreate() {
    _restPosition = GetNode().LocalPosition();
    _restRotation = GetNode().LocalRotation();
}

void SpinAndBob::OnUpdate() {
    _elapsed += Engine::Time::DeltaTime();
    _placed = false;
}

void SpinAndBob::PrepareDrawing() {
    if (_placed) return;
    _placed = true;
    const float periodSeconds = bobSeconds > 0.0f ? bobSeconds : 1.0f;
    const double period = periodSeconds;
    // At the default 1.6 s period, 0.4 s elapsed gives a quarter cycle: the full 0.15 rise, with
    // 36 degrees of turn.
    const double phase = Engine::FmodByFloat(_elapsed, periodSeconds) / period * 6.283185307179586;
    const double turn = Engine::FmodByFloat(_elapsed * degreesPerSecond, 360.0f);
    Engine::Node& node = GetNode();
    node.SetLocalPosition(_restPosition + Engine::Vec3(0.0f, bobHeight * static_cast<float>(std::sin(phase)), 0.0f));
    // World up is a unit axis already: AngleAxis's normalising would give it back as it is.
    node.SetLocalRotation(glm::angleAxis(glm::radians(static_cast<float>(turn)), Engine::WorldUp) * _restRotation);
}

}  // namespace Skirmora::World
