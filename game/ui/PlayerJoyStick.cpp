/*
 * Adds visual hints and a roll signal to the on-screen joystick on the same object. A drag's start
 * clears the corner markers, each move updates the roll picture, the armed flag and the marker,
 * and the release raises OnRollButtonPressed if the last move left the flag set. _currentCorner
 * remembers the marker handled last, so that a new one can replace it.
 */
#include "game/ui/PlayerJoyStick.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/OnScreenJoystick.h"

namespace Skirmora::UI {

void PlayerJoyStick::Register(Engine::TypeRegistry& registry) {
    registry.Component<PlayerJoyStick>("PlayerJoyStick")
        .Field("useCorner", &PlayerJoyStick::useCorner)
        .Field("dashButtonColor", &PlayerJoyStick::dashButtonColor)
        .Field("rightTopCorner", &PlayerJoyStick::rightTopCorner)
        .Field("leftTopCorner", &PlayerJoyStick::leftTopCorner)
        .Field("rightBottomCorner", &PlayerJoyStick::rightBottomCorner)
        .Field("leftBottomCorner", &PlayerJoyStick::leftBottomCorner)
        .Field("rollObject", &PlayerJoyStick::rollObject)
        .Field("rollObjectImage", &PlayerJoyStick::rollObjectImage);
}

void PlayerJoyStick::OnCreate() { _joystick = GetComponent<Engine::OnScreenJoystick>(); }

// Another finger than the one steering the stick changes nothing here either.
void PlayerJoyStick::OnBeginDrag(const Engine::PointerEventData& event) {
    if (_joystick && !_joystick->FollowsPointer(event.pointerId)) return;
    // All four are switched off, not just the current one, because a marker may be on without
    // having gone through SetCorner.
    SetCorner(rightBottomCorner, false);
    SetCorner(rightTopCorner, false);
    SetCorner(leftBottomCorner, false);
    SetCorner(leftTopCorner, false);
}

void PlayerJoyStick::OnDrag(const Engine::PointerEventData& event) {
    // Stricter than the other two handlers: without a joystick there is no direction to read.
    if (!_joystick || !_joystick->FollowsPointer(event.pointerId)) return;
    const Engine::Vec2 direction = _joystick->Direction();
    const float length = glm::length(direction);

    if (rollObject) {
        rollObject->SetActive(length >= IndicatorThreshold);
        // The angle is measured from straight up, so a stick pushed up leaves the picture
        // unrotated.
        const float angle = Engine::SignedAngle({0.0f, 1.0f}, direction);
        rollObject->GetNode().SetLocalRotation(Engine::AngleAxis(angle, {0.0f, 0.0f, 1.0f}));
    }

    // Worked out anew on each move, so pulling the stick back to the threshold or below before
    // letting go cancels the roll.
    _isRollButtonPressed = length > RollThreshold;
    const Engine::Color color = _isRollButtonPressed ? dashButtonColor : IdleColor;
    if (rollObjectImage && rollObjectImage->GetColor() != color) rollObjectImage->SetColor(color);

    if (!useCorner) return;
    if (glm::length(Engine::Normalize(direction)) < CornerThreshold) {
        SetCorner(_currentCorner, false);
        return;
    }
    const float h = _joystick->Horizontal();
    const float v = _joystick->Vertical();
    // An axis at exactly zero falls to the left or the bottom: straight up (0, 1) picks the left
    // top corner, straight right (1, 0) the right bottom one.
    Engine::SceneObject* corner = h > 0.0f ? (v > 0.0f ? rightTopCorner : rightBottomCorner)
                                           : (v > 0.0f ? leftTopCorner : leftBottomCorner);
    SetCorner(corner, true);
}

void PlayerJoyStick::OnEndDrag(const Engine::PointerEventData& event) {
    if (_joystick && !_joystick->FollowsPointer(event.pointerId)) return;
    if (!_isRollButtonPressed) return;
    // Cleared before the event, so a roll is raised once per armed drag.
    _isRollButtonPressed = false;
    OnRollButtonPressed.Raise();
}

void PlayerJoyStick::SetCorner(Engine::SceneObject* corner, bool value) {
    // A missing corner counts as off, so switching it off changes nothing.
    if (!corner) {
        if (!value) return;
    } else if (corner->ActiveSelf() == value) {
        return;
    }
    // The old marker goes off before the new one comes on, so moving from one corner to another
    // leaves just the new one lit. A missing corner that is switched on still clears the old
    // marker.
    if (_currentCorner) _currentCorner->SetActive(false);
    if (corner) corner->SetActive(value);
    _currentCorner = corner;
}

}  // namespace Skirmora::UI
