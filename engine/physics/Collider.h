#pragma once
// A collision shape on a scene object: box, sphere or capsule, static, kinematic or a
// trigger volume. Enabled colliders are part of the world's PhysicsWorld; their placement
// follows the object's transform (position, rotation, lossy scale) every physics step.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class PhysicsWorld;
class TypeRegistry;

enum class ColliderShape { Box, Sphere, Capsule };

/// Static: never expected to move (walls, floors). Kinematic: moved by code (characters);
/// blocks like a static one and sets off triggers. Trigger: blocks nothing, reports contact
/// enter and exit with kinematic colliders.
enum class ColliderType { Static, Kinematic, Trigger };

/// Every layer: the default of masks.
inline constexpr uint32_t AllLayers = 0xFFFFFFFFu;

class Collider : public Component {
public:
    static void Register(TypeRegistry& registry);

    Collider();
    ~Collider() override;

    ColliderShape shape = ColliderShape::Box;
    /// Scene files write it as "kind" ("type" names the component).
    ColliderType kind = ColliderType::Static;
    /// Box edge lengths in local units (scaled by the object's scale).
    Vec3 size{1.0f};
    /// Offset of the shape's middle from the object's origin, local units.
    Vec3 center{0.0f};
    /// Sphere and capsule radius, local units.
    float radius = 0.5f;
    /// Capsule total height along local y, caps included, local units.
    float height = 2.0f;
    /// Layers this collider meets: the ones a trigger reports and a motor is blocked by.
    uint32_t collisionMask = AllLayers;

    bool IsTrigger() const { return kind == ColliderType::Trigger; }
    /// Re-reads the shape fields of an enabled collider (they are read when it is enabled).
    void Rebuild();
    /// The shape's middle in world space.
    Vec3 WorldCenter() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class CharacterMotor;
    friend class FlatStatics;
    struct Body;
    PhysicsWorld* _physics = nullptr;
    std::unique_ptr<Body> _body;
    std::unique_ptr<Body> _spare;  // the body it had when last removed, for its next Add
    uint64_t _serial = 0;  // registration order: keeps event order independent of addresses
};

}  // namespace Engine
