#include "game/world/RotateToFaceCamera.h"

#include <cstring>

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
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The node's own world rotation is read only where the look needs it: reading it would
    // refresh a node whose rotation is replaced next. The look is a function of `forward`
    // alone: the same bits give the last one again.
    Engine::Quat look;
    if (_placed && same(forward, _forward)) {
        look = _look;
    } else if (!Engine::LookRotationWithoutCurrent(forward, Engine::WorldUp, look)) {
        node.SetRotation(Engine::LookRotation(forward, Engine::WorldUp, node.Rotation()));
        _placed = false;
        return;
    }
    // The same look under the same parent rotation gives the same local rotation: a bar
    // whose fighter and camera stand still is left as it is.
    const Engine::Node* parent = node.Parent();
    const Engine::Quat parentRotation = parent ? parent->Rotation() : Engine::QuatIdentity;
    if (_placed && same(look, _look) && same(parentRotation, _parentRotation) &&
        same(node.LocalRotation(), _local))
        return;
    node.SetRotation(look);
    _placed = true;
    _look = look;
    _forward = forward;
    _parentRotation = parentRotation;
    _local = node.LocalRotation();
}

}  // namespace Skirmora::Core
