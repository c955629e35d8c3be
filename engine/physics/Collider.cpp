/*
 * Ties a collider's lifetime to the world's PhysicsWorld, which holds the bodies and does the
 * collision work. Enabling looks that system up and hands the collider over; disabling or
 * destroying takes it out again. The _physics pointer is the state they share: while it is null,
 * Rebuild, OnDisable and the destructor do nothing.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace Engine {

void Collider::Register(TypeRegistry& registry) {
    registry.Enum<ColliderShape>("ColliderShape", {{"Box", ColliderShape::Box},
                                                   {"Sphere", ColliderShape::Sphere},
                                                   {"Capsule", ColliderShape::Capsule}});
    registry.Enum<ColliderType>("ColliderType", {{"Static", ColliderType::Static},
                                                 {"Kinematic", ColliderType::Kinematic},
                                                 {"Trigger", ColliderType::Trigger}});
    registry.Component<Collider>("Collider")
        .Field("shape", &Collider::shape)
        .Field("kind", &Collider::kind)
        .Field("size", &Collider::size)
        .Field("center", &Collider::center)
        .Field("radius", &Collider::radius)
        .Field("height", &Collider::height)
        .Field("collisionMask", &Collider::collisionMask);
}

// Defined here rather than in the header because the unique_ptr members need the full Body type,
// which the header only declares.
Collider::Collider() = default;

Collider::~Collider() {
    // Objects freed without their hooks (world shutdown) leave quietly.
    if (_physics) _physics->Remove(*this, false);
}

void Collider::Rebuild() {
    // Without a registration there is no body to refresh; the shape fields are read at the next
    // enable.
    if (!_physics) return;
    _physics->Reinsert(*this);
}

Vec3 Collider::WorldCenter() const { return GetNode().TransformPoint(center); }

void Collider::OnEnable() {
    PhysicsWorld* physics = GetWorld().FindSystem<PhysicsWorld>();
    if (!physics) {
        Log::WarningOnce("physics.collider.no-world",
                         "Collider " + Object().Path() + ": the world has no PhysicsWorld; colliders do nothing");
        // The component still counts as enabled, so being enabled does not prove that it is
        // registered with physics.
        return;
    }
    physics->Add(*this);
}

void Collider::OnDisable() {
    if (_physics) _physics->Remove(*this);
}

}  // namespace Engine
