#include "engine/platform/DeviceControls.h"

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/UISystem.h"

namespace Engine {

OnScreenJoystick* DeviceControls::DrivenJoystick() const {
    if (Time::TimeScale() <= 0.0f) return nullptr;
    for (const UIElement& e : _ui.Elements()) {
        auto* stick = e.rect->Object().GetComponent<OnScreenJoystick>();
        if (!stick || !stick->IsActiveAndEnabled() || e.alpha <= 0.01f) continue;
        // A joystick under a menu is not in play.
        const UIElement* top = _ui.Raycast(e.toCanvas.Apply(e.size * 0.5f));
        for (const Node* n = top ? &top->rect->GetNode() : nullptr; n; n = n->Parent())
            if (&n->Object() == &stick->Object()) return stick;
    }
    return nullptr;
}

void DeviceControls::ObjectDestroyed(SceneObject& object) {
    if (_stickObject != &object) return;
    _stickObject = nullptr;
    _pressed = false;
}

Vec2 DeviceControls::StickPoint(Vec2 deflection) const {
    Vec2 p{0.0f};
    // The joystick reads a pointer at this point of its rectangle as exactly `deflection`.
    if (_stickObject) _ui.ScreenPoint(*_stickObject, Vec2(0.5f) + deflection * 0.5f, p);
    return p;
}

void DeviceControls::Release() {
    if (!_pressed) return;
    _pressed = false;
    // Back to the centre first, so that letting go at the rim is not taken for a roll.
    const Vec2 centre = StickPoint(Vec2(0.0f));
    _ui.PointerMove(PointerId, centre);
    _ui.PointerUp(PointerId, centre);
}

void DeviceControls::DriveStick(OnScreenJoystick* stick) {
    SceneObject* object = stick ? &stick->Object() : nullptr;
    if (object != _stickObject) {
        Release();
        _stickObject = object;
    }
    if (!_stickObject) return;

    const Vec2 direction = Input::MoveAxis();
    if (glm::length(direction) > 1e-3f) _lastDirection = Normalize(direction);
    if (Input::ActionDown(Action::Roll)) {
        // The touch gesture: press, push to the rim, let go there.
        Release();
        const Vec2 rim = StickPoint(_lastDirection);
        _ui.PointerDownOn(PointerId, *_stickObject, StickPoint(Vec2(0.0f)));
        _ui.PointerMove(PointerId, rim);
        _ui.PointerUp(PointerId, rim);
        return;
    }
    if (glm::length(direction) <= 1e-3f) {
        Release();
        return;
    }
    const Vec2 target = StickPoint(direction);
    if (_pressed && target == _position) return;
    // Before a drag has begun, small moves would not reach the joystick: press again there.
    if (!_pressed || !_ui.IsDragging(PointerId)) {
        Vec2 press = _position;
        if (!_pressed || glm::length(target - press) < _ui.dragThreshold) {
            _ui.PointerDownOn(PointerId, *_stickObject, target);
            _pressed = true;
            _position = target;
            return;
        }
    }
    _ui.PointerMove(PointerId, target);
    _position = target;
}

void DeviceControls::Input() {
    const bool activity = Input::AnyDeviceActivity();
    if (activity) _ui.SetFocusVisible(true);
    // Looking for the joystick lays the interface out: only when a device can move it or
    // must let it go (an idle frame, the usual one headless, does without).
    const bool wanted = activity || _pressed || glm::length(Input::MoveAxis()) > 1e-3f;
    OnScreenJoystick* stick = wanted ? DrivenJoystick() : nullptr;
    DriveStick(stick);

    // While a joystick is driven the arrows and the gamepad's A steer and roll; Tab and
    // Enter still reach the focus.
    const bool shift = Input::GetKey(Key::LeftShift) || Input::GetKey(Key::RightShift);
    const bool tab = Input::GetKeyDown(Key::Tab);
    if (stick ? tab && !shift : Input::ActionDown(Action::FocusNext)) _ui.MoveFocus(1);
    if (stick ? tab && shift : Input::ActionDown(Action::FocusPrevious)) _ui.MoveFocus(-1);
    if (stick ? Input::GetKeyDown(Key::Enter) : Input::ActionDown(Action::Submit)) _ui.PressFocused();
    // The frame follows the focus to where it now is (a menu may have closed under it).
    if (_ui.FocusVisible()) _ui.Focused();
}

}  // namespace Engine
