#pragma once
// Makes a pickup's model easy to spot: it turns about the vertical and bobs up and down
// around the local place it starts at, on game time (still while the game is paused).
// Only the drawing reads the turn and the rise: the frame counts the time, and the model is
// placed for it when a frame is drawn.
#include "engine/core/Component.h"
#include "engine/core/DrawnState.h"
#include "engine/core/Math.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::World {

class SpinAndBob : public Engine::Component, public Engine::DrawnState {
public:
    static void Register(Engine::TypeRegistry& registry);

    // Scene data.
    /// Turn rate about the vertical, degrees per second.
    float degreesPerSecond = 90.0f;
    /// Largest rise and fall from the start place, world units.
    float bobHeight = 0.15f;
    /// Seconds of one bob up and down. [Limits: > 0]
    float bobSeconds = 1.6f;

    /// Places the model for the time counted so far (once for each time).
    void PrepareDrawing() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    bool _placed = true;  // the model stands as the time counted so far puts it
    Engine::Vec3 _restPosition{0.0f};
    Engine::Quat _restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    double _elapsed = 0.0;
};

}  // namespace Skirmora::World
