#pragma once
// A flat ring sector on the node's ground plane (x-z): from radius − thickness out to
// radius, between two angles measured from the node's forward (+z) towards its right
// (+x). The inner edge takes color, the outer edge outerColor.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class TypeRegistry;

class Disc : public Component {
public:
    static void Register(TypeRegistry& registry);

    float radius = 1.0f;
    /// Ring width; radius or more gives a filled disc.
    float thickness = 1.0f;
    /// Radians; a full disc runs from -pi to pi.
    float startAngle = -3.14159265f;
    float endAngle = 3.14159265f;
    Color color{1.0f, 1.0f, 1.0f, 0.5f};
    Color outerColor{1.0f, 1.0f, 1.0f, 0.5f};

    void SetAngles(float startRadians, float endRadians) {
        startAngle = startRadians;
        endAngle = endRadians;
    }
};

}  // namespace Engine
