#pragma once
// A spike that pops up out of the floor and sinks back, over and over: every `duration`
// seconds of game time one movement starts (up one unit in 0.2 s, back in 0.2 s), unless
// the last one still runs. The movement is the whole trap: it hurts nobody.
#include "engine/core/Component.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::World {

class TimerTrap : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Seconds each way of one movement.
    static constexpr float MoveSeconds = 0.2f;

    // Scene data.
    /// Seconds of game time before each movement; read anew for every wait.
    float duration = 1.0f;
    /// The moving spike, a child of the trap: its local position goes (0, 0, 0) → (0, 1, 0) → back.
    Engine::Node* spike = nullptr;

    /// Starts one spike movement unless one is running (or there is no spike).
    void UseTrap();
    bool IsPlaying() const { return _isPlaying; }

protected:
    /// Starts the timer sequence; warns once when the spike is missing.
    void OnStart() override;

private:
    Engine::Sequence TrapCoroutine();
    Engine::Sequence MoveSpike();

    bool _isPlaying = false;
};

}  // namespace Skirmora::World
