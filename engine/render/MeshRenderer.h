#pragma once
// Draws one built-in shape at its node, lit by the scene light. Shapes, before the node's
// scale: "box" 1 × 1 × 1, "sphere" 1 across, "cylinder" and "capsule" 1 across and 2 high,
// "plane" 1 × 1 facing up, "cone" 1 across its base and 1 high (tip up); all centred on
// the node.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

class MeshRenderer : public Component {
public:
    static void Register(TypeRegistry& registry);

    std::string mesh = "box";
    Color color{0.8f, 0.8f, 0.8f, 1.0f};
    /// Floor that markings lie on: discs (fire cones, ranges) are drawn only over ground.
    bool ground = false;
};

/// The one directional light and the ambient term (scene data, optional: defaults light
/// from above and a little behind).
class DirectionalLight : public Component {
public:
    static void Register(TypeRegistry& registry);

    Color color{1.0f, 0.97f, 0.9f, 1.0f};
    Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
    float intensity = 1.0f;
};

}  // namespace Engine
