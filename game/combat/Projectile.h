#pragma once
// A projectile that flies straight along its forward direction, tests every frame the
// stretch it has just flown with one ray query, damages a living Health it hits and goes
// back to its pool; one that flies longer than maxDuration goes back silently. Axe also
// spins about its line of flight. Pools own their projectiles (ProjectilePooler).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class ParticleSystem;
class SceneObject;
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Combat {

class Fighter;
class ProjectilePooler;
class Weapon;

class Projectile : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// The visible model: shown on spawn, hidden on despawn; optional.
    Engine::SceneObject* body = nullptr;
    /// Trail: played on spawn, stopped on despawn; optional.
    Engine::ParticleSystem* missileParticle = nullptr;
    /// An effect copied where it strikes anything but a fighter (sparks and dust on a
    /// wall), facing out of the surface; optional.
    Engine::Template* hitEffect = nullptr;
    /// Seconds of one flight before the projectile returns on its own.
    float maxDuration = 5.0f;

    /// Owner, weapon and the weapon's ProjectileSpeed; the handler calls it after spawning.
    void SetOwner(Fighter* owner, Weapon* weapon);
    /// The pool it returns to; set by the pool on every projectile it creates.
    void Setup(ProjectilePooler* pooler);

    /// True while flying; an inactive projectile does nothing in its frame hook.
    bool IsActive() const { return _isActive; }
    void SetIsActive(bool value) { _isActive = value; }

    /// Plays the hit sound (withSound) and hands the projectile back to its pool.
    virtual void Die(bool withSound);
    /// Called by the pool when it hands the projectile out.
    virtual void OnSpawn();
    /// Called by the pool when it takes the projectile back.
    virtual void OnDeSpawn();

    Fighter* Owner() const { return _owner; }
    Weapon* FiredWeapon() const { return _firedWeapon; }
    ProjectilePooler* CurrentPooler() const { return _currentPooler; }
    /// Units per second.
    float Speed() const { return _speed; }
    /// Seconds flown in the current flight.
    float LifeTimer() const { return _lifeTimer; }

protected:
    void OnCreate() override;
    /// Taken again from the world's pool: as a new copy, not flying and with no owner.
    void OnReuse() override;
    /// Leaves its pool's lists when destroyed by anything but the pool.
    void OnDestroy() override;
    /// Ages, moves and tests the stretch flown in this frame; a strike on something with hit
    /// points damages it while alive and is reported on the owner (ONShotHit) either way.
    void OnUpdate() override;

    /// Units per second; replaced by the weapon's ProjectileSpeed when fired.
    float _speed = 10.0f;

private:
    Engine::Vec3 _lastPos{0.0f};
    Fighter* _owner = nullptr;
    Weapon* _firedWeapon = nullptr;
    ProjectilePooler* _currentPooler = nullptr;
    float _lifeTimer = 0.0f;
    bool _isActive = false;
};

/// A thrown axe: a projectile that spins about its own forward axis while it flies.
class Axe : public Projectile {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Degrees per second.
    float rotateSpeed = 100.0f;

protected:
    void OnUpdate() override;
};

}  // namespace Skirmora::Combat
