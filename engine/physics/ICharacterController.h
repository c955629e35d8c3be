#pragma once
// What a CharacterMotor asks of the component that steers it, once per physics step, in
// this order: BeforeCharacterUpdate, UpdateRotation, UpdateVelocity, the movement hits,
// PostGroundingUpdate (after the ground probe, with OnGroundHit when it found ground),
// AfterCharacterUpdate. IsColliderValidForCollisions filters what each sweep could meet (it
// need not be asked about a collider the sweep clearly passes by, nor the push-out about one
// clearly apart).
#include "engine/core/Math.h"

namespace Engine {

class Collider;

/// Filled by the motor for each hit; a controller may overrule `isStable` in
/// ProcessHitStabilityReport.
struct HitStabilityReport {
    /// The surface is flat enough to stand on.
    bool isStable = false;
};

class ICharacterController {
public:
    virtual ~ICharacterController() = default;

    /// Writes the character's rotation for this step (given: its current one).
    virtual void UpdateRotation(Quat& currentRotation, float deltaTime) = 0;
    /// Writes the character's velocity for this step in world units per second (given:
    /// the motor's base velocity, already bent along what it hit last step).
    virtual void UpdateVelocity(Vec3& currentVelocity, float deltaTime) = 0;
    virtual void BeforeCharacterUpdate(float /*deltaTime*/) {}
    /// After the ground probe of this step.
    virtual void PostGroundingUpdate(float /*deltaTime*/) {}
    virtual void AfterCharacterUpdate(float /*deltaTime*/) {}
    /// False makes the motor pass through that collider.
    virtual bool IsColliderValidForCollisions(Collider* /*collider*/) { return true; }
    /// The ground probe found standing ground.
    virtual void OnGroundHit(Collider* /*collider*/, Vec3 /*normal*/, Vec3 /*point*/,
                             HitStabilityReport& /*report*/) {}
    /// The move was stopped or bent by a collider.
    virtual void OnMovementHit(Collider* /*collider*/, Vec3 /*normal*/, Vec3 /*point*/,
                               HitStabilityReport& /*report*/) {}
    /// Called for every hit before it is used, with where the character stood.
    virtual void ProcessHitStabilityReport(Collider* /*collider*/, Vec3 /*normal*/, Vec3 /*point*/,
                                           Vec3 /*atCharacterPosition*/, Quat /*atCharacterRotation*/,
                                           HitStabilityReport& /*report*/) {}
    /// The character was found overlapping a collider and pushed out of it.
    virtual void OnDiscreteCollisionDetected(Collider* /*collider*/) {}
};

}  // namespace Engine
