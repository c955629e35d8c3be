#pragma once
// A kinematic character: an upright capsule (the Kinematic capsule Collider on the same
// object, added when there is none) moved each physics step by collide-and-slide with
// Bullet convex sweeps. Its controller decides rotation and velocity; the motor keeps it
// out of walls, slides it along them and keeps it on the ground.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/ICharacterController.h"

class btTransform;

namespace Engine {

class Collider;
class PhysicsWorld;
class TypeRegistry;

class CharacterMotor : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Steepest ground it stands on, degrees from flat. Typical 60.
    float maxStableSlopeAngle = 60.0f;
    /// How far below its feet it looks for ground to stay on while grounded, world units.
    float groundSnapDistance = 0.3f;
    /// The velocity the controller updates; the motor bends it along what it hits.
    /// Written to zero, the character stops until the controller says otherwise.
    Vec3 BaseVelocity{0.0f};

    ICharacterController* CharacterController() const { return _controller; }
    void SetCharacterController(ICharacterController* controller) { _controller = controller; }

    /// The character's velocity after the last step, world units per second.
    Vec3 Velocity() const { return BaseVelocity; }
    bool IsGrounded() const { return _grounded; }
    Vec3 GroundNormal() const { return _groundNormal; }
    Collider* Capsule() const { return _collider; }

    /// Places the character at once (no sweep, no interpolation).
    void SetPosition(Vec3 position);
    void SetRotation(Quat rotation);
    void SetPositionAndRotation(Vec3 position, Quat rotation);

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnPhysicsStep(float dt) override;

private:
    /// Also notes the colliders near this step's whole move by `displacement`, which its
    /// sweeps then test alone.
    void Depenetrate(Vec3& position, Vec3 displacement);
    void Slide(Vec3& position, Vec3 displacement);
    void ProbeGround(Vec3& position, float dt);
    void PlaceCollider(Vec3 position);
    /// The physics world's transform of the capsule with its object at `position`, unturned.
    btTransform UprightAt(const Collider& collider, Vec3 position);
    bool IsStable(Vec3 normal) const;

    ICharacterController* _controller = nullptr;
    Collider* _collider = nullptr;
    PhysicsWorld* _physics = nullptr;
    bool _grounded = false;
    Vec3 _groundNormal{0.0f, 1.0f, 0.0f};
    struct UprightOffset {
        Vec3 scale{0.0f}, center{0.0f}, offset{0.0f};
        bool known = false;
    } _upright;
};

}  // namespace Engine
