#pragma once
// A perspective camera at its node: looks along the node's forward (+z) with the node's up.
// The main camera is the first enabled one tagged "MainCamera", else the first enabled one.
#include <glm/mat4x4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

class Camera : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Vertical field of view, degrees.
    float fov = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 200.0f;
    Color backgroundColor{0.18f, 0.22f, 0.27f, 1.0f};

    static Camera* Main();

    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    /// Screen pixels (origin lower left) of a world point for a viewport of `size`; false
    /// when the point is behind the camera.
    bool WorldToScreen(Vec3 world, Vec2 size, Vec2& out) const;
};

}  // namespace Engine
