#pragma once
// Pointer event data and the handler interfaces a component implements to receive them.
// The event system delivers each event to every handler of that kind on the first object,
// from the element under the pointer up through its ancestors, that has one.
#include "engine/core/Math.h"

namespace Engine {

class SceneObject;

struct PointerEventData {
    /// Touch finger or mouse (-1).
    int pointerId = -1;
    /// Screen pixels, origin at the lower left, y up.
    Vec2 position{0.0f};
    /// Movement since the previous event of this pointer, pixels.
    Vec2 delta{0.0f};
    Vec2 pressPosition{0.0f};
    bool dragging = false;
    /// The object under the pointer when it went down (the element hit), or nullptr.
    SceneObject* pointerPressRaycast = nullptr;
};

/// Base of the handler interfaces. Lower priorities run first among handlers on one object
/// (controls such as the joystick update their state before their neighbours read it).
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual int HandlerPriority() const { return 0; }
};

class IPointerDownHandler : public virtual IEventHandler {
public:
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};

class IPointerUpHandler : public virtual IEventHandler {
public:
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};

/// Press and release over the same element without dragging.
class IPointerClickHandler : public virtual IEventHandler {
public:
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

class IBeginDragHandler : public virtual IEventHandler {
public:
    virtual void OnBeginDrag(const PointerEventData& event) = 0;
};

class IDragHandler : public virtual IEventHandler {
public:
    virtual void OnDrag(const PointerEventData& event) = 0;
};

class IEndDragHandler : public virtual IEventHandler {
public:
    virtual void OnEndDrag(const PointerEventData& event) = 0;
};

}  // namespace Engine
