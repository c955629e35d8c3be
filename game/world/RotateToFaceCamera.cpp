#include "game/world/RotateToFaceCamera.h"

#include "engine/core/Node.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace Skirmora::Core {

void RotateToFaceCamera::Register(Engine::TypeRegistry& registry) {
    registry.Component<RotateToFaceCamera>("RotateToFaceCamera")
        .Field("axis", &RotateToFaceCamera::axis)
        .Field("reverse", &RotateToFaceCamera::reverse);
}

void RotateToFaceCamera::OnCreate() { _camera = Engine::Camera::Main(GetWorld()); }

void RotateToFaceCamera::OnLateUpdate() {
    if (!_camera) _camera = Engine::Camera::Main(GetWorld());
    if (!_camera) return;
    Engine::Node& node = GetNode();
    const Engine::Vec3 d = Engine::Normalize(_camera->GetNode().Position() - node.Position());
    const float s = reverse ? -1.0f : 1.0f;
    const Engine::Vec3 forward(d.x * axis.x * s, d.y * axis.y * s, d.z * axis.z * s);
    node.SetRotation(Engine::LookRotation(forward, Engine::WorldUp, node.Rotation()));
}

}  // namespace Skirmora::Core
