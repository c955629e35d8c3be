#pragma once
// An object that walks the navigation mesh: given a destination it plans a path, steers
// along it with its speed and acceleration, and moves its object every frame (and turns
// it, unless updateRotation is off). Setting the object's position from outside warps it.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class NavigationSystem;
class TypeRegistry;

enum class NavMeshPathStatus { Complete, Partial, Invalid };

class NavigationAgent : public Component {
public:
    static void Register(TypeRegistry& registry);

    NavigationAgent() = default;
    ~NavigationAgent() override;

    /// Top speed, world units per second. Typical 3.5.
    float speed = 3.5f;
    /// World units per second squared. Typical 8.
    float acceleration = 8.0f;
    /// Turning speed of the object while it walks, degrees per second.
    float angularSpeed = 120.0f;
    /// The agent stops when the path left is this short, world units.
    float stoppingDistance = 0.0f;
    /// Radius and height of the agent for steering, world units.
    float radius = 0.5f;
    float height = 2.0f;
    /// Stops walking along the path (the path is kept); a written velocity still slides it.
    bool isStopped = false;
    /// When false the agent never turns its object.
    bool updateRotation = true;

    /// Plans a path to the mesh point nearest `destination`; false when the agent or the
    /// destination is not on a mesh (the path status is then Invalid).
    bool SetDestination(Vec3 destination);
    Vec3 Destination() const { return _destination; }
    void ResetPath();
    bool HasPath() const { return _hasDestination; }
    /// A path is being planned; the remaining distance is unknown (infinite) meanwhile.
    bool PathPending() const;
    /// Length of the path left, world units: 0 without a path.
    float RemainingDistance() const;
    /// RemainingDistance() <= distance, mostly told without measuring the way left.
    bool RemainingAtMost(float distance) const;
    NavMeshPathStatus PathStatus() const { return _status; }

    /// Current velocity, world units per second. A written velocity takes effect at once
    /// and then eases back towards the path's at the agent's acceleration.
    Vec3 Velocity() const;
    void SetVelocity(Vec3 velocity);

    /// Moves the agent and its object to the mesh point nearest `position`; false when
    /// there is none.
    bool Warp(Vec3 position);
    bool IsOnNavMesh() const { return _crowdIndex >= 0; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    NavigationSystem* _system = nullptr;
    int _crowdIndex = -1;
    int _meshId = 0;
    bool _hasDestination = false;
    bool _pending = false;
    Vec3 _destination{0.0f};
    Vec3 _target{0.0f};       // the destination on the mesh
    Vec3 _placedAt{0.0f};     // where the agent last put its object
    /// The way left; while `_measure`, still to be measured from the crowd's record of it.
    mutable float _remaining = 0.0f;
    mutable bool _measure = false;
    NavMeshPathStatus _status = NavMeshPathStatus::Complete;
};

}  // namespace Engine
