#pragma once
// Keeps the whole playing area in view: each frame the camera, keeping its rotation, moves
// so that the area's box (floor to wall tops) fills a chosen part of the screen, one part
// for landscape screens and one for portrait, left clear of the touch stick and the
// match HUD. Put it beside the arena's Camera.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {
class Camera;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::Core {

class ArenaCamera : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// The world box to keep in view.
    Engine::Vec3 boundsMin{-12.5f, 0.0f, -12.5f};
    Engine::Vec3 boundsMax{12.5f, 2.0f, 12.5f};
    /// Screen parts as (left, bottom, right, top), 0..1 of the screen's width and height.
    Engine::Vec4 landscapeArea{0.26f, 0.03f, 0.98f, 0.86f};
    Engine::Vec4 portraitArea{0.03f, 0.26f, 0.97f, 0.88f};

    /// Places the camera for a screen of `size` pixels (the frame does it for the current one).
    void Frame(Engine::Vec2 size);
    /// The part of the screen the box is fitted into for `size`.
    Engine::Vec4 AreaFor(Engine::Vec2 size) const;

protected:
    void OnCreate() override;
    void OnLateUpdate() override;

private:
    Engine::Camera* _camera = nullptr;
    Engine::Vec2 _framedFor{0.0f};
};

}  // namespace Skirmora::Core
