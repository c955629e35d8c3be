#pragma once
// The collision world of one World (Bullet's btCollisionWorld with a DBVT broadphase).
// Add it to the World before scenes load:
//
//   Engine::PhysicsWorld physics;
//   world.AddSystem(&physics);
//
// Each fixed step (50 Hz; none while the time scale is 0) it moves the colliders to their
// objects' transforms, finds trigger overlaps and then calls the contact hooks of both
// objects, enter and exit once each. Queries see the colliders as of the last step.
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace Engine {

class SceneObject;

/// The nearest hit of a ray query.
struct RaycastHit {
    Vec3 point{0.0f};
    /// Unit surface normal at the point, facing the ray.
    Vec3 normal{0.0f};
    /// From the ray's origin to the point, world units.
    float distance = 0.0f;
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
};

class PhysicsWorld : public WorldSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// Nearest non-trigger collider on `layerMask` along the ray within `maxDistance`.
    /// A zero direction or a distance <= 0 finds nothing. Colliders the ray starts inside
    /// are not hit.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = AllLayers,
                 RaycastHit* hit = nullptr) const;
    /// True when a non-trigger collider on `layerMask` crosses the segment from → to.
    bool Linecast(Vec3 from, Vec3 to, uint32_t layerMask = AllLayers, RaycastHit* hit = nullptr) const;

    /// Moves every collider to its object's transform now (done at each step).
    void SyncTransforms();
    /// Enabled colliders in the world.
    size_t ColliderCount() const;

    void PhysicsStep(float dt) override;
    void ObjectDestroyed(SceneObject& object) override;

    struct Impl;
    Impl& Internal() const { return *_impl; }

private:
    friend class Collider;
    void Add(Collider& collider);
    /// Rebuilds an enabled collider's shape and kind; its pairs stay.
    void Reinsert(Collider& collider);
    /// With `notify`, overlapping pairs get their exit now (not from destructors).
    void Remove(Collider& collider, bool notify = true);

    std::unique_ptr<Impl> _impl;
};

/// Queries on the current World's PhysicsWorld, for game code. Without one they log a
/// warning once and find nothing.
namespace Physics {
PhysicsWorld* Current();
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = AllLayers,
             RaycastHit* hit = nullptr);
bool Linecast(Vec3 from, Vec3 to, uint32_t layerMask = AllLayers, RaycastHit* hit = nullptr);
}  // namespace Physics

/// Registers Collider, CharacterMotor and their enumerations with the global registry.
void RegisterPhysicsTypes();

}  // namespace Engine
