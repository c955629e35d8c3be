#pragma once
// A slow breathing scale on a user-interface element (a title that is alive, not a still
// picture): the node's scale swings between 1 - amount and 1 + amount, on real time, so a
// paused game keeps its menus alive.
#include "engine/core/Component.h"

namespace Engine {

class TypeRegistry;

class Pulse : public Component {
public:
    static void Register(TypeRegistry& registry);

    /// Largest change of the scale (0.04: ±4 %).
    float amount = 0.04f;
    /// Seconds of one breath.
    float period = 2.4f;

protected:
    void OnUpdate() override;
    void OnDisable() override;
};

}  // namespace Engine
