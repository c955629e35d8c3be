#pragma once
// Development views: lines and wire spheres for one frame, drawn only while the developer
// overlay is on (F1 toggles it in a window). With the overlay off the calls do nothing.
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class DebugDraw {
public:
    static void Line(Vec3 from, Vec3 to, Color color = {0.0f, 1.0f, 0.0f, 1.0f});
    static void Sphere(Vec3 centre, float radius, Color color = {1.0f, 1.0f, 0.0f, 1.0f});

    static void SetOverlay(bool on);
    static bool IsOverlayOn();

    struct Segment {
        Vec3 from, to;
        Color color;
    };
    /// The queued lines (spheres are made of lines); the renderer clears them each frame.
    static const std::vector<Segment>& Segments();
    static void Clear();
};

}  // namespace Engine
