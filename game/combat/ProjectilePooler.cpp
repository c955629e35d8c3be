/*
 * Keeps one template's projectiles in circulation between a ready queue and a list of those in
 * flight, with a third list holding both. Setup fills the queue; SpawnProjectile moves one from
 * its front to the flying list, and DeSpawnProjectile, reached from the projectile's Die, moves it
 * to the back. Each projectile points back to this pool, so that link has to be cut before the
 * pool gives projectiles up or goes away.
 */
#include "game/combat/ProjectilePooler.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/combat/Projectile.h"
#include "game/combat/WeaponHandler.h"

namespace Skirmora::Combat {

void ProjectilePooler::Register(Engine::TypeRegistry& registry) {
    registry.Component<ProjectilePooler>("ProjectilePooler").Field("projectilePrefab", &ProjectilePooler::projectilePrefab);
}

void ProjectilePooler::OnCreate() {
    // Room for a magazine's worth in flight: handing out and taking back allocate nothing.
    allBalls.reserve(kRoom);
    _projectilesQueue.reserve(kRoom);
    _spawnedProjectiles.reserve(kRoom);
    GetNode().ReserveChildren(kRoom);  // the projectiles are its children
}

void ProjectilePooler::Setup(Engine::Template* projectile) {
    projectilePrefab = projectile;
    // Back to the world's pool of their template, for this or another pool's next turn.
    for (Projectile* p : allBalls) {
        // Those still in flight are stopped first, so none goes back with its body showing or its
        // trail playing.
        if (p->IsActive()) p->OnDeSpawn();
        // Cut before the release, so a projectile destroyed later cannot call Forget on a pool
        // that no longer holds it.
        p->Setup(nullptr);
        GetWorld().Release(p->Object());
    }
    allBalls.clear();
    _projectilesQueue.clear();
    _spawnedProjectiles.clear();
    // A new template gets its own chance to log an error; after that, repeated failures stay quiet
    // until the next Setup.
    _warnedBadTemplate = false;
    for (int i = 0; i < InitialCount; ++i) {
        Projectile* p = CreateProjectile(GetNode().Position(), Engine::QuatIdentity);
        // A template that fails once would fail again, so the queue stays as it is and
        // SpawnProjectile returns nullptr.
        if (!p) return;
        p->Object().SetActive(false);
        _projectilesQueue.push_back(p);
    }
}

Projectile* ProjectilePooler::SpawnProjectile(Engine::Vec3 pos, Engine::Quat rot) {
    Projectile* projectile = nullptr;
    // With five ready, a sixth shot fired before any returns creates a new projectile, which joins
    // the pool and is reused from then on.
    if (_projectilesQueue.empty()) {
        projectile = CreateProjectile(pos, rot);
        if (!projectile) return nullptr;
        projectile->OnSpawn();
        projectile->Object().SetActive(true);
    } else {
        projectile = _projectilesQueue.front();
        _projectilesQueue.erase(_projectilesQueue.begin());
        projectile->GetNode().SetPositionAndRotation(pos, rot);
        // Has to follow the placement: OnSpawn records the position from which the first ray
        // starts.
        projectile->OnSpawn();
        projectile->Object().SetActive(true);
    }
    _spawnedProjectiles.push_back(projectile);
    // Raised once the projectile is in the flying list, so listeners see the lists up to date. Its
    // owner is set later, by the caller.
    OnSpawnProjectile.Raise(projectile);
    return projectile;
}

void ProjectilePooler::DeSpawnProjectile(Projectile* projectile) {
    auto it = std::find(_spawnedProjectiles.begin(), _spawnedProjectiles.end(), projectile);
    // Without this check a second return would queue the projectile twice, and two shots would
    // then share it.
    if (it == _spawnedProjectiles.end()) return;
    projectile->OnDeSpawn();
    _projectilesQueue.push_back(projectile);
    _spawnedProjectiles.erase(it);
    OnDeSpawnProjectile.Raise(projectile);
}

void ProjectilePooler::Forget(Projectile* projectile) {
    // Removing from a list that lacks the projectile does nothing, so it need not be known whether
    // it was ready or flying.
    allBalls.erase(std::remove(allBalls.begin(), allBalls.end(), projectile), allBalls.end());
    _projectilesQueue.erase(std::remove(_projectilesQueue.begin(), _projectilesQueue.end(), projectile),
                            _projectilesQueue.end());
    _spawnedProjectiles.erase(std::remove(_spawnedProjectiles.begin(), _spawnedProjectiles.end(), projectile),
                              _spawnedProjectiles.end());
}

void ProjectilePooler::OnDestroy() {
    // The projectiles go with this object; none may call back into the pool.
    for (Projectile* p : allBalls) p->Setup(nullptr);
    allBalls.clear();
    _projectilesQueue.clear();
    _spawnedProjectiles.clear();
    if (_handler) _handler->ForgetPooler(this);
    _handler = nullptr;
}

Projectile* ProjectilePooler::CreateProjectile(Engine::Vec3 pos, Engine::Quat rot) {
    if (!projectilePrefab) {
        if (!_warnedBadTemplate)
            Engine::Log::Error("ProjectilePooler " + Object().Path() + ": no projectile template to create from");
        _warnedBadTemplate = true;
        return nullptr;
    }
    Engine::SceneObject* copy = GetWorld().Take(*projectilePrefab, &GetNode());
    Projectile* projectile = copy ? copy->GetComponent<Projectile>() : nullptr;
    if (!projectile) {
        if (!_warnedBadTemplate)
            Engine::Log::Error("ProjectilePooler " + Object().Path() + ": template " +
                               (projectilePrefab->Name().empty() ? std::string("(unnamed)") : projectilePrefab->Name()) +
                               " has no Projectile component on its root");
        _warnedBadTemplate = true;
        // A copy without a Projectile is of no use to this pool, so it is destroyed rather than
        // left as a child.
        if (copy) GetWorld().Destroy(*copy);
        return nullptr;
    }
    copy->GetNode().SetPositionAndRotation(pos, rot);
    // Comes after Take, because a reused copy clears its pool pointer in OnReuse.
    projectile->Setup(this);
    allBalls.push_back(projectile);
    return projectile;
}

}  // namespace Skirmora::Combat
