#pragma once
// A fixed on-screen joystick: the base stays where the scene puts it; pressing and dragging
// inside it deflects the handle. Put it on the base element, with the handle as a child.
// Other components on the same object get the same drag events (after the joystick).
#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {

class TypeRegistry;
class RectTransform;

enum class AxisOptions { Both = 0, Horizontal = 1, Vertical = 2 };

class OnScreenJoystick : public Component,
                         public IPointerDownHandler,
                         public IDragHandler,
                         public IPointerUpHandler {
public:
    static void Register(TypeRegistry& registry);

    /// The moving knob (a child of the base); optional.
    RectTransform* handle = nullptr;
    /// How far the handle travels, in base radii.
    float handleRange = 1.0f;
    /// Deflections shorter than this (0..1) read as zero.
    float deadZone = 0.0f;
    AxisOptions axisOptions = AxisOptions::Both;
    /// Snap each axis to -1, 0 or 1.
    bool snapX = false;
    bool snapY = false;

    /// -1..1, zero when not touched.
    float Horizontal() const;
    float Vertical() const;
    /// (Horizontal, Vertical); length at most 1.
    Vec2 Direction() const { return {Horizontal(), Vertical()}; }

    /// Whether events of `pointerId` steer it: the finger that holds it, or, once it is let
    /// go, the finger that held it last (its drag ends after the lift). A second finger
    /// on the stick never takes it from the first.
    bool FollowsPointer(int pointerId) const { return pointerId == _pointer; }
    bool IsHeld() const { return _held; }

    int HandlerPriority() const override { return -1; }
    void OnPointerDown(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnPointerUp(const PointerEventData& event) override;

private:
    float Snap(float value, bool otherAxisLarger) const;
    Vec2 _input{0.0f};
    int _pointer = -1;  // the finger (or mouse) holding it, or that held it last
    bool _held = false;
};

}  // namespace Engine
