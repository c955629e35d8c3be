#pragma once
// Keyboard and gamepad play through the touch controls: the movement keys and the left
// stick hold a stand-in pointer on the on-screen joystick at the asked deflection, and the
// roll action performs the touch roll gesture on it (push to the rim, let go), so the game
// reads one joystick whatever the device. In menus the focus keys move a focus frame over
// the pressable elements and the submit action presses the focused one.
//
// Add it after the window: it reads the input the window's stage has just applied.
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace Engine {

class OnScreenJoystick;
class UISystem;

class DeviceControls : public WorldSystem {
public:
    /// The stand-in pointer's id (fingers are 0 and up, the mouse -1).
    static constexpr int PointerId = -2;

    explicit DeviceControls(UISystem& ui) : _ui(ui) {}

    void Input() override;
    void ObjectDestroyed(SceneObject& object) override;

    /// The joystick the devices drive now: the first active one laid out on screen with
    /// nothing over its centre, while game time runs; or nullptr (the arrow keys and the
    /// gamepad's A then work the menus).
    OnScreenJoystick* DrivenJoystick() const;

private:
    void DriveStick(OnScreenJoystick* stick);
    void Release();
    Vec2 StickPoint(Vec2 deflection) const;

    UISystem& _ui;
    SceneObject* _stickObject = nullptr;
    bool _pressed = false;
    Vec2 _position{0.0f};
    /// Where a roll goes while no direction is held: the last one held.
    Vec2 _lastDirection{0.0f, 1.0f};
};

}  // namespace Engine
