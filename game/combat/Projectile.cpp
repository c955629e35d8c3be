/*
 * Flies a shot forward each frame, casts a ray over the distance covered and turns what it meets
 * into damage, reports or sparks. A flight starts with OnSpawn from the pool, then SetOwner; it
 * ends in Die, which goes through the pool back to OnDeSpawn. The active flag gates the frame
 * work, and the last position links one frame's ray to the next.
 */
#include "game/combat/Projectile.h"

#include "engine/core/World.h"

#include "engine/core/Node.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Effect.h"
#include "game/combat/Fighter.h"
#include "game/combat/ProjectilePooler.h"
#include "game/combat/Weapon.h"
#include "game/core/Health.h"

namespace Skirmora::Combat {

void Projectile::Register(Engine::TypeRegistry& registry) {
    registry.Component<Projectile>("Projectile")
        .Field("body", &Projectile::body)
        .Field("missileParticle", &Projectile::missileParticle)
        .Field("hitEffect", &Projectile::hitEffect)
        .Field("maxDuration", &Projectile::maxDuration)
        .Field("_speed", &Projectile::_speed);
}

void Projectile::SetOwner(Fighter* owner, Weapon* weapon) {
    _owner = owner;
    _firedWeapon = weapon;
    // Speed is copied at firing, whereas damage is read from the weapon at the moment of the
    // strike. Without a weapon the speed already set stays.
    if (weapon) _speed = weapon->ProjectileSpeed();
}

void Projectile::Setup(ProjectilePooler* pooler) { _currentPooler = pooler; }

void Projectile::OnCreate() {
    _lastPos = GetNode().Position();
    // Sparks ready for the walls the shots in flight may strike (a shotgun's pellets each do).
    if (hitEffect) GetWorld().Reserve(*hitEffect, 16);
}

void Projectile::OnReuse() {
    _lastPos = GetNode().Position();
    _owner = nullptr;
    _firedWeapon = nullptr;
    // Cleared here, so a pool has to call Setup after taking the copy, not before.
    _currentPooler = nullptr;
    _lifeTimer = 0.0f;
    _isActive = false;
}

void Projectile::OnDestroy() {
    // A pool that has let go of its projectiles has set this to null first, so its lists are not
    // touched while it walks them.
    if (_currentPooler) _currentPooler->Forget(this);
    _currentPooler = nullptr;
}

void Projectile::OnUpdate() {
    if (!_isActive) return;
    const float dt = Engine::Time::DeltaTime();
    _lifeTimer += dt;
    // At 25 units per second and the default 5 seconds a shot covers about 125 units before it
    // ends without a sound.
    if (_lifeTimer > maxDuration) {
        Die(false);
        return;
    }
    Engine::Node& node = GetNode();
    node.SetPosition(node.Position() + node.Forward() * (_speed * dt));

    // One ray over the stretch flown in this frame; a frozen clock gives a zero stretch,
    // which finds nothing.
    const Engine::Vec3 pos = node.Position();
    const Engine::Vec3 stretch = pos - _lastPos;
    Engine::RaycastHit hit;
    // The ray covers the whole step, so a fast shot cannot skip a thin wall: at 25 units per
    // second a frame of 0.02 s is 0.5 units. The owner's own object does not count as a strike,
    // since shots start close to it.
    if (Engine::Physics::Raycast(GetWorld(), _lastPos, stretch, glm::length(stretch), Engine::AllLayers, &hit) &&
        hit.object && (!_owner || hit.object != &_owner->Object())) {
        if (auto* health = hit.object->GetComponent<Core::Health>()) {
            const int amount = _firedWeapon ? _firedWeapon->DamageAmount() : 0;
            if (health->IsAlive()) {
                Core::DamageData data(amount, _owner ? &_owner->GetNode() : nullptr, hit.point, Core::DamageRate::None,
                                      false);
                // A true result from Damage is taken as a kill, and the owner hears of it before
                // the hit is raised below.
                if (health->Damage(data) && _owner) _owner->OnKillEnemy();
            }
            // Reported on every strike, also on a target already dead: the match pays the
            // player's gems here, in this order (after the damage and the kill notice).
            if (_owner) _owner->ONShotHit.Raise(*health, amount);
        } else if (hitEffect) {
            Engine::Effect::Spawn(GetWorld(), *hitEffect, hit.point, hit.normal);
        }
        Die(true);
    }
    _lastPos = pos;
}

void Projectile::Die(bool withSound) {
    // Played before the hand-back, while owner and weapon still belong to this flight.
    if (withSound && _owner && _firedWeapon) _owner->PlaySound(_firedWeapon->ProjectileHitClip());
    if (_currentPooler) {
        _currentPooler->DeSpawnProjectile(this);
    } else {
        // Not from a pool: it simply stops.
        OnDeSpawn();
    }
}

void Projectile::OnSpawn() {
    // The pool places the projectile before this call; starting from an older position would make
    // the first ray sweep from there to the muzzle.
    _lastPos = GetNode().Position();
    _isActive = true;
    _lifeTimer = 0.0f;
    if (body) body->SetActive(true);
    if (missileParticle) missileParticle->Play();
}

void Projectile::OnDeSpawn() {
    _isActive = false;
    if (body) body->SetActive(false);
    if (missileParticle) missileParticle->Stop();
}

void Axe::Register(Engine::TypeRegistry& registry) {
    registry.Component<Axe>("Axe").Base<Projectile>().Field("rotateSpeed", &Axe::rotateSpeed);
}

void Axe::OnUpdate() {
    Projectile::OnUpdate();
    // The base update may just have ended the flight, and a returned axe must not turn.
    if (!IsActive()) return;
    Engine::Node& node = GetNode();
    const float degrees = rotateSpeed * Engine::Time::DeltaTime();
    // Multiplying on the right turns about the axe's own forward axis, so its heading is
    // unchanged; 100 degrees per second over 0.02 s gives 2 degrees.
    node.SetRotation(node.Rotation() * Engine::AngleAxis(degrees, Engine::WorldForward));
}

}  // namespace Skirmora::Combat
