#pragma once
// A perspective camera at its node: looks along the node's forward (+z) with the node's up.
// The main camera is the first enabled one tagged "MainCamera", else the first enabled one.
// Components beside it that place or dress the view (ViewRig) do their work when a view is
// taken (PrepareView), so a frame nobody draws costs them nothing.
#include <glm/mat4x4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

/// A component on a camera's object that brings the view up to date only when one is taken.
/// Its per-frame hooks keep whatever cheap state it needs; PrepareView does the rest and must
/// give the same view however many frames went by undrawn.
class ViewRig {
public:
    virtual void PrepareView() = 0;

protected:
    ~ViewRig() = default;
};

class Camera : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Vertical field of view, degrees.
    float fov = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 200.0f;
    Color backgroundColor{0.18f, 0.22f, 0.27f, 1.0f};
    /// Degrees the view is pitched down beyond the node's own, about the node's right axis.
    /// Render only: whatever steers by the node's axes keeps them.
    float viewTilt = 0.0f;

    /// The enabled camera tagged MainCamera in `world`, else its first enabled camera; nullptr without one.
    static Camera* Main(const World& world);

    /// Runs the view rigs beside this camera (in their order on its object): the renderer
    /// calls it before drawing, and so must anyone who reads where the camera stands.
    void PrepareView();

    /// The view's rotation: the node's, tilted by viewTilt.
    Quat ViewRotation() const;
    Vec3 ViewForward() const { return ViewRotation() * WorldForward; }
    Vec3 ViewUp() const { return ViewRotation() * WorldUp; }
    Vec3 ViewRight() const { return ViewRotation() * WorldRight; }
    glm::mat4 ViewMatrix() const;
    glm::mat4 ProjectionMatrix(float aspect) const;
    /// Screen pixels (origin lower left) of a world point for a viewport of `size`; false
    /// when the point is behind the camera.
    bool WorldToScreen(Vec3 world, Vec2 size, Vec2& out) const;

private:
    bool _preparing = false;
};

}  // namespace Engine
