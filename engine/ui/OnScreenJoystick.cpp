/*
 * Turns the pointer events of one finger into a stick deflection. A press claims the stick for its
 * pointer id and is handled at once as a drag; drags store the deflection in _input and move the
 * handle, and the release zeroes both. Horizontal and Vertical read _input and snap it on the way
 * out, so the handle still moves smoothly.
 */
#include "engine/ui/OnScreenJoystick.h"

#include <cmath>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void OnScreenJoystick::Register(TypeRegistry& registry) {
    registry.Enum<AxisOptions>("AxisOptions",
                               {{"Both", AxisOptions::Both}, {"Horizontal", AxisOptions::Horizontal}, {"Vertical", AxisOptions::Vertical}});
    registry.Component<OnScreenJoystick>("OnScreenJoystick")
        .Field("handle", &OnScreenJoystick::handle)
        .Field("handleRange", &OnScreenJoystick::handleRange)
        .Field("deadZone", &OnScreenJoystick::deadZone)
        .Field("axisOptions", &OnScreenJoystick::axisOptions)
        .Field("snapX", &OnScreenJoystick::snapX)
        .Field("snapY", &OnScreenJoystick::snapY);
}

float OnScreenJoystick::Snap(float value, bool otherAxisLarger) const {
    if (value == 0.0f) return 0.0f;
    // Snapping picks the dominant axis when both move, as the eight-way pads do.
    if (axisOptions == AxisOptions::Both && otherAxisLarger) return 0.0f;
    return value > 0.0f ? 1.0f : -1.0f;
}

float OnScreenJoystick::Horizontal() const {
    // The comparison is strict, so an exact diagonal keeps both axes: (0.5, 0.5) reads as (1, 1),
    // while (0.5, 0.4) reads as (1, 0) with both snaps on.
    if (snapX) return Snap(_input.x, std::abs(_input.y) > std::abs(_input.x));
    return _input.x;
}

float OnScreenJoystick::Vertical() const {
    if (snapY) return Snap(_input.y, std::abs(_input.x) > std::abs(_input.y));
    return _input.y;
}

void OnScreenJoystick::OnPointerDown(const PointerEventData& event) {
    if (_held && event.pointerId != _pointer) return;
    _held = true;
    _pointer = event.pointerId;
    // OnDrag ignores pointers that do not hold the stick, so _held and _pointer must be set before
    // this call.
    OnDrag(event);
}

void OnScreenJoystick::OnDrag(const PointerEventData& event) {
    if (!_held || event.pointerId != _pointer) return;
    const RectTransform* base = GetComponent<RectTransform>();
    if (!base) return;
    Affine2 toCanvas;
    Vec2 size;
    base->Place(toCanvas, size);
    // The pointer in the base's own rectangle, relative to its centre, in base radii.
    const Vec2 local = toCanvas.Inverse().Apply(event.position) - size * 0.5f;
    // The floor keeps the division below finite for a base of zero size.
    const Vec2 radius = glm::max(size * 0.5f, Vec2(1e-3f));
    Vec2 input = local / radius;
    // The locked axis is dropped before the length is taken, so sideways movement counts neither
    // towards the dead zone nor the clamp.
    if (axisOptions == AxisOptions::Horizontal) input.y = 0.0f;
    if (axisOptions == AxisOptions::Vertical) input.x = 0.0f;
    const float length = glm::length(input);
    // Past the rim only the direction is kept: (3, 4) has length 5 and becomes (0.6, 0.8).
    if (length <= deadZone) input = Vec2(0.0f);
    else if (length > 1.0f) input /= length;
    _input = input;
    if (handle) handle->anchoredPosition = _input * radius * handleRange;
}

void OnScreenJoystick::OnPointerUp(const PointerEventData& event) {
    if (!_held || event.pointerId != _pointer) return;
    // _pointer keeps its value, because FollowsPointer must still answer for this finger after the
    // lift.
    _held = false;
    _input = Vec2(0.0f);
    if (handle) handle->anchoredPosition = Vec2(0.0f);
}

}  // namespace Engine
