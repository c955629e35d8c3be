#pragma once
// Turns its object to face the main camera after every frame's movement: world-space bars
// and labels over the fighters, flat sprites. `axis` weighs the direction towards the
// camera per axis, so (1, 0, 1) turns about the vertical only and keeps the object upright.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class Camera;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

class RotateToFaceCamera : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// Per-axis weights of the direction towards the camera; 0 removes that axis.
    Engine::Vec3 axis{1.0f, 1.0f, 1.0f};
    /// Face away from the camera (a world-space canvas is read from behind its forward).
    bool reverse = false;

protected:
    /// Takes the scene's main camera.
    void OnCreate() override;
    /// Forward along the weighted direction to the camera, up as near world up as it can
    /// be. A zero weighted direction keeps the rotation. Without a camera nothing turns
    /// (one is looked for again each frame).
    void OnLateUpdate() override;

private:
    Engine::Camera* _camera = nullptr;
    // The last look set, the parent's world rotation it was set under, and the local
    // rotation that gave.
    bool _placed = false;
    Engine::Quat _look{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Vec3 _forward{0.0f};  // the look's own input, while _placed
    Engine::Quat _parentRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Quat _local{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace Skirmora::Core
