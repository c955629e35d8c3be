/*
 * Runs the cycle of a collectable object: Pick takes it out of play and starts ReSpawn, which
 * waits and then calls OnRespawn to bring it back elsewhere. _available guards the cycle, so one
 * collection starts one wait. Derived pickups test it themselves before calling the base Pick.
 */
#include "game/world/Pickup.h"

#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "game/combat/Fighter.h"

namespace Skirmora::World {

void Pickup::Register(Engine::TypeRegistry& registry) {
    registry.Component<Pickup>("Pickup")
        .Field("resetAfter", &Pickup::resetAfter)
        .Field("col", &Pickup::col)
        .Field("body", &Pickup::body)
        .Field("activateEffect", &Pickup::activateEffect)
        .Field("startWithRandomPos", &Pickup::startWithRandomPos)
        .Field("spawnRadius", &Pickup::spawnRadius)
        .Field("pickSound", &Pickup::pickSound);
}

void Pickup::OnStart() {
    // This flag governs the start only; a respawn draws a new place either way.
    if (startWithRandomPos) SetRandomPos();
}

void Pickup::Pick(Combat::Fighter& character) {
    if (!_available) return;
    _available = false;
    if (body) body->SetActive(false);
    if (col) col->SetEnabled(false);
    // Only body and col are switched off above, not this component's own object, whose sequence
    // has to live through the wait.
    StartSequence(ReSpawn());
    if (activateEffect) activateEffect->Play();
    if (pickSound) character.PlaySound(pickSound);
}

void Pickup::OnRespawn() {
    if (body) body->SetActive(true);
    if (col) col->SetEnabled(true);
    _available = true;
    SetRandomPos();
}

Engine::Sequence Pickup::ReSpawn() {
    // An infinite or NaN resetAfter counts as no wait.
    co_await Engine::WaitSeconds(std::isfinite(resetAfter) ? resetAfter : 0.0f);
    OnRespawn();
}

bool Pickup::SetRandomPos() {
    // A negative radius is taken as positive, which keeps the lower bound below the upper; an
    // infinite or NaN one becomes 0 and searches around the origin itself.
    const float radius = std::isfinite(spawnRadius) ? std::fabs(spawnRadius) : 0.0f;
    const float x = Engine::Random::Range(-radius, radius);
    const float z = Engine::Random::Range(-radius, radius);
    const Engine::Vec3 drawn(x, 0.0f, z);
    Engine::Vec3 place;
    if (!Engine::Navigation::SamplePosition(GetWorld(), drawn, NavMeshSearchDistance, &place)) {
        Engine::Log::Warning("Pickup " + Object().Path() + ": no walkable place within " +
                             std::to_string(static_cast<int>(NavMeshSearchDistance)) + " of (" + std::to_string(x) +
                             ", 0, " + std::to_string(z) + "); it stays where it is until its next respawn");
        return false;
    }
    GetNode().SetPosition(place);
    return true;
}

}  // namespace Skirmora::World
