#pragma once
// State that only the drawing reads: a pickup's spin and bob, the developer overlay's
// markers. A component that keeps such state also derives from DrawnState and works it out
// in PrepareDrawing, which the renderer calls on every active one before it draws a frame
// (a window's every frame, a headless screenshot's one). Play never reads it, so a run that
// draws nothing never works it out, and what is drawn is what the frame's hooks would have
// set.
#include "engine/core/World.h"

namespace Engine {

class DrawnState {
public:
    virtual ~DrawnState() = default;
    /// Brings the drawn state up to date for the frame about to be drawn.
    virtual void PrepareDrawing() = 0;
};

/// Calls PrepareDrawing on every active DrawnState of `world`, in creation order.
inline void PrepareDrawing(World& world) {
    world.VisitComponents<DrawnState>([](DrawnState& s) {
        s.PrepareDrawing();
        return false;
    });
}

}  // namespace Engine
