#pragma once
// The collision world of one World (Bullet's btCollisionWorld with a DBVT broadphase).
// Add it to the World before scenes load:
//
//   Engine::PhysicsWorld physics;
//   world.AddSystem(&physics);
//
// Each fixed step (50 Hz; none while the time scale is 0) it moves the colliders to their
// objects' transforms and finds the trigger overlaps, calling no hook: the step lists the
// contacts that began and ended. Then it calls the contact hooks of both objects for each,
// in the listed order, enter and exit once each. Queries see the colliders as of the last step.
#include <cstdint>
#include <memory>
#include <span>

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

/// A trigger's contact with a kinematic collider that began or ended in a step.
struct ContactEvent {
    bool begins = true;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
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

    /// Step, then DispatchEvents.
    void PhysicsStep(float dt) override;
    /// Moves the colliders and lists the contacts that ended since the last step, then those
    /// that began, each in the pairs' order (trigger, then other, by when they were enabled).
    /// Calls no hook.
    void Step();
    /// The listed events not yet dispatched.
    std::span<const ContactEvent> PendingEvents() const;
    /// OnContactExit / OnContactEnter on both objects for each listed event, in order (the
    /// trigger's object first). Handlers may enable, disable or destroy colliders: a collider
    /// that leaves the world meanwhile drops its contacts that were yet to begin, and those it
    /// had begun end after the listed events, so every enter gets one exit.
    void DispatchEvents();
    void ObjectDestroyed(SceneObject& object) override;

    struct Impl;
    Impl& Internal() const { return *_impl; }

private:
    friend class Collider;
    void Add(Collider& collider);
    /// Rebuilds an enabled collider's shape and kind; its pairs stay.
    void Reinsert(Collider& collider);
    /// With `notify`, its begun contacts end: now, or after the events being dispatched. Without
    /// (destructors), they end silently and its pending events go.
    void Remove(Collider& collider, bool notify = true);

    std::unique_ptr<Impl> _impl;
};

/// Queries on a world's PhysicsWorld, for game code (a component asks its own world,
/// GetWorld()). Without one they log a warning once and find nothing.
namespace Physics {
/// The PhysicsWorld added to `world`, or nullptr (warned once).
PhysicsWorld* Of(const World& world);
bool Raycast(const World& world, Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = AllLayers,
             RaycastHit* hit = nullptr);
bool Linecast(const World& world, Vec3 from, Vec3 to, uint32_t layerMask = AllLayers, RaycastHit* hit = nullptr);
}  // namespace Physics

/// Registers Collider, CharacterMotor and their enumerations with the global registry.
void RegisterPhysicsTypes();

}  // namespace Engine
