/*
 * Lets a scene object walk the navigation mesh by passing its requests to the NavigationSystem it
 * joins while enabled. The agent keeps the destination, status and remaining distance, while the
 * system owns the crowd that plans and moves. `_crowdIndex` and `_meshId` together name its slot
 * there, so crowd access first checks the index and looks the mesh up by id.
 */
#include "engine/navigation/NavigationAgent.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationInternal.h"

namespace Engine {

void NavigationAgent::Register(TypeRegistry& registry) {
    registry.Component<NavigationAgent>("NavigationAgent")
        .Field("speed", &NavigationAgent::speed)
        .Field("acceleration", &NavigationAgent::acceleration)
        .Field("angularSpeed", &NavigationAgent::angularSpeed)
        .Field("stoppingDistance", &NavigationAgent::stoppingDistance)
        .Field("radius", &NavigationAgent::radius)
        .Field("height", &NavigationAgent::height)
        .Field("isStopped", &NavigationAgent::isStopped)
        .Field("updateRotation", &NavigationAgent::updateRotation);
}

NavigationAgent::~NavigationAgent() {
    // The system lists agents by raw pointer, so one must not outlive its entry. Remove clears
    // `_system`, which makes this a no-op after OnDisable.
    if (_system) _system->Remove(*this);
}

void NavigationAgent::OnEnable() {
    NavigationSystem* system = GetWorld().FindSystem<NavigationSystem>();
    if (!system) {
        Log::WarningOnce("navigation.agent.no-system",
                         "NavigationAgent " + Object().Path() + ": the world has no NavigationSystem; it will not move");
        return;
    }
    // Add also places the agent, and a destination set earlier is requested then.
    system->Add(*this);
}

void NavigationAgent::OnDisable() {
    if (_system) _system->Remove(*this);
}

bool NavigationAgent::SetDestination(Vec3 destination) {
    // Stored before the checks, so a destination that fails now is requested again once the agent
    // can be placed.
    _destination = destination;
    _hasDestination = true;
    if (!_system || !_system->Internal().Place(*this)) {
        _status = NavMeshPathStatus::Invalid;
        _pending = false;
        _remaining = std::numeric_limits<float>::infinity();
        _measure = false;
        return false;
    }
    // Request writes the status only on failure. Without this reset, an earlier Invalid would be
    // returned again. True does not yet mean reachable: Partial shows up only after planning.
    _status = NavMeshPathStatus::Complete;
    _system->Internal().Request(*this);
    return _status != NavMeshPathStatus::Invalid;
}

void NavigationAgent::ResetPath() {
    _hasDestination = false;
    _pending = false;
    _remaining = 0.0f;
    _measure = false;
    _status = NavMeshPathStatus::Complete;
    if (_system && _crowdIndex >= 0)
        if (NavMesh* m = _system->Internal().Find(_meshId)) m->crowd->resetMoveTarget(_crowdIndex);
}

bool NavigationAgent::PathPending() const { return _hasDestination && _pending; }

float NavigationAgent::RemainingDistance() const {
    if (!_hasDestination) return 0.0f;
    if (_pending) return std::numeric_limits<float>::infinity();
    // Measuring waits until someone asks. Measure clears `_measure`, so asking again just returns
    // the stored length.
    if (_measure && _system) _system->Internal().Measure(*this);
    return _remaining;
}

bool NavigationAgent::RemainingAtMost(float distance) const {
    if (!_hasDestination) return 0.0f <= distance;
    if (_pending) return std::numeric_limits<float>::infinity() <= distance;
    // Often settled by the straight line between the path's ends: if that is about 10, a distance
    // of 2 is refused without measuring.
    if (_measure && _system) return _system->Internal().RemainingAtMost(*this, distance);
    return _remaining <= distance;
}

Vec3 NavigationAgent::Velocity() const {
    if (!_system || _crowdIndex < 0) return Vec3(0.0f);
    NavMesh* m = _system->Internal().Find(_meshId);
    return m ? FromDt(m->crowd->getAgent(_crowdIndex)->vel) : Vec3(0.0f);
}

void NavigationAgent::SetVelocity(Vec3 velocity) {
    // NaN or infinity in any component makes the sum non-finite, so one test keeps such values out
    // of the crowd.
    if (!_system || _crowdIndex < 0 || !std::isfinite(velocity.x + velocity.y + velocity.z)) return;
    if (NavMesh* m = _system->Internal().Find(_meshId)) {
        dtCrowdAgent* agent = m->crowd->getEditableAgent(_crowdIndex);
        agent->vel[0] = velocity.x;
        agent->vel[1] = velocity.y;
        agent->vel[2] = velocity.z;
    }
}

bool NavigationAgent::Warp(Vec3 position) {
    if (!_system) return false;
    NavigationSystem::Impl& impl = _system->Internal();
    NavMesh* m = impl.Active();
    if (!m) return false;
    dtPolyRef ref = 0;
    float nearest[3];
    if (!std::isfinite(position.x + position.y + position.z) ||
        dtStatusFailed(m->NearestPlace(&position.x, &ref, nearest)) || !ref)
        return false;
    // The lookup came first, so a position off the mesh leaves the agent as it was. Detaching must
    // precede Place, which returns early for an agent already in the crowd, and the node must move
    // before it because Place reads the node's position. A kept destination is then requested
    // again from the new spot.
    impl.Detach(*this);
    GetNode().SetPosition(FromDt(nearest));
    return impl.Place(*this);
}

}  // namespace Engine
