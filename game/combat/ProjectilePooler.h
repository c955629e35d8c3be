#pragma once
// The pool of one weapon handler: it owns every projectile it creates (children of its own
// object), hands them out first-in first-out and takes them back. Set up again for each
// shooter weapon, it hands its old projectiles back to the world's pool of their template
// (World::Release) and takes InitialCount of the new one (World::Take): once every weapon has
// had a turn, a weapon change allocates nothing.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace Engine {
class Template;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Combat {

class Projectile;
class WeaponHandler;

class ProjectilePooler : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Projectiles made ready by Setup.
    static constexpr int InitialCount = 5;

    /// What the pool creates; set by Setup.
    Engine::Template* projectilePrefab = nullptr;
    /// Every projectile this pool holds (taken from the world's pool and not handed back).
    std::vector<Projectile*> allBalls;

    /// Raised after a projectile is handed out.
    Engine::Event<Projectile*> OnSpawnProjectile;
    /// Raised after a projectile is taken back.
    Engine::Event<Projectile*> OnDeSpawnProjectile;

    /// (Re)builds the pool for a projectile template: the old projectiles (also those in
    /// flight) are stopped and handed back, and InitialCount of the new one wait, switched off.
    void Setup(Engine::Template* projectile);
    /// A projectile placed at pos with rot, flying; a new one when none is ready.
    /// nullptr only when the template cannot make a projectile (logged).
    Projectile* SpawnProjectile(Engine::Vec3 pos, Engine::Quat rot);
    /// Takes a projectile back; one that is not out (a second return) is ignored.
    void DeSpawnProjectile(Projectile* projectile);

    /// Projectiles ready for reuse, front first.
    const std::vector<Projectile*>& ReadyProjectiles() const { return _projectilesQueue; }
    /// Projectiles handed out and not yet returned.
    const std::vector<Projectile*>& SpawnedProjectiles() const { return _spawnedProjectiles; }

    /// Drops a projectile that is being destroyed from every list.
    void Forget(Projectile* projectile);

    /// The handler that holds this pool (it destroys the pool with itself).
    void SetHandler(WeaponHandler* handler) { _handler = handler; }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    /// A copy of projectilePrefab under this object; nullptr (logged) when it has no Projectile.
    Projectile* CreateProjectile(Engine::Vec3 pos, Engine::Quat rot);

    /// First in, first out. A vector: the queue is short, and once it has grown to the
    /// pool's size, reuse allocates nothing (a deque would allocate as it walks).
    static constexpr size_t kRoom = 64;
    std::vector<Projectile*> _projectilesQueue;
    std::vector<Projectile*> _spawnedProjectiles;
    WeaponHandler* _handler = nullptr;
    bool _warnedBadTemplate = false;
};

}  // namespace Skirmora::Combat
