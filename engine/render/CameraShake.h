#pragma once
// A small shake of the picture, put beside a Camera: the renderer moves the whole view by
// Offset() screen pixels. Only the drawing moves; the camera's node, and so the game, stays
// where it is, whatever else places the camera.
//
//   Engine::CameraShake::Kick(GetWorld(), 1.0f);  // on the world's main camera, if it has one
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

class CameraShake : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Largest offset in pixels at strength 1.
    float pixels = 5.0f;
    /// How long a kick lasts, seconds.
    float seconds = 0.15f;
    /// Direction changes per second.
    float frequency = 40.0f;

    /// Starts a shake of `strength` (1 is a full one); a stronger kick replaces a weaker one.
    void Shake(float strength);
    /// Shakes the main camera's CameraShake, if there is one.
    static void Kick(const World& world, float strength);
    /// The current offset in pixels (zero when still).
    Vec2 Offset() const { return _offset; }
    bool IsShaking() const { return _left > 0.0f; }

protected:
    void OnUpdate() override;
    void OnDisable() override;

private:
    float _strength = 0.0f;
    float _left = 0.0f;
    float _phase = 0.0f;
    Vec2 _from{0.0f}, _to{0.0f}, _offset{0.0f};
    uint32_t _rng = 2463534242u;
};

}  // namespace Engine
