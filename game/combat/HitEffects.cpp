/*
 * Spawns the particle effects and camera kicks for a fighter's hits and deaths, with no state of
 * its own beyond the scene data. Creation registers it as a world service and reserves effect
 * copies; destruction withdraws it.
 */
#include "game/combat/HitEffects.h"

#include "engine/core/SceneFile.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/render/CameraShake.h"
#include "engine/render/Effect.h"

namespace Skirmora::Combat {

void HitEffects::Register(Engine::TypeRegistry& registry) {
    registry.Component<HitEffects>("HitEffects")
        .Field("fighterHit", &HitEffects::fighterHit)
        .Field("kill", &HitEffects::kill)
        .Field("heavyHitDamage", &HitEffects::heavyHitDamage)
        .Field("hitShake", &HitEffects::hitShake)
        .Field("killShake", &HitEffects::killShake);
}

void HitEffects::OnCreate() {
    GetWorld().AddService<HitEffects>(*this);
    // Ready before the fight: the first hits and kills allocate nothing.
    // A shotgun's pellets each hit: room for a few volleys' worth at once.
    if (fighterHit) GetWorld().Reserve(*fighterHit, 32);
    if (kill) GetWorld().Reserve(*kill, 4);
}

void HitEffects::OnDestroy() { GetWorld().RemoveService<HitEffects>(*this); }

void HitEffects::FighterHit(Engine::Vec3 point, Engine::Vec3 direction, int amount, bool killed) {
    if (fighterHit) Engine::Effect::Spawn(GetWorld(), *fighterHit, point, direction);
    // One kick per hit, the kill taking precedence: with the defaults a killing hit of 50 kicks by
    // 1.0 alone, a surviving hit of 30 by 0.6, and one of 29 not at all.
    if (killed)
        Engine::CameraShake::Kick(GetWorld(), killShake);
    else if (amount >= heavyHitDamage)
        Engine::CameraShake::Kick(GetWorld(), hitShake);
}

// No kick here: the killing hit already gave one in FighterHit.
void HitEffects::FighterKilled(Engine::Vec3 centre) {
    if (kill) Engine::Effect::Spawn(GetWorld(), *kill, centre);
}

}  // namespace Skirmora::Combat
