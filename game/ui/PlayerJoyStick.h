#pragma once
// The player's touch stick: sits beside the on-screen joystick on the same interface object
// and adds the roll gesture. Pushing the stick past 0.975 of its range and letting go raises
// OnRollButtonPressed. While dragging, a roll indicator points along the drag (shown from
// half the range, cyan when a release would roll) and, optionally, the corner of the
// quadrant the stick points into is highlighted.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvents.h"

namespace Engine {
class Image;
class OnScreenJoystick;
class SceneObject;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::UI {

class PlayerJoyStick : public Engine::Component,
                       public Engine::IBeginDragHandler,
                       public Engine::IDragHandler,
                       public Engine::IEndDragHandler {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Stick deflection (0..1) from which the roll indicator shows.
    static constexpr float IndicatorThreshold = 0.5f;
    /// A release after a drag event beyond this deflection rolls (strictly greater).
    static constexpr float RollThreshold = 0.975f;
    /// Shorter normalised directions highlight no corner (only zero is that short).
    static constexpr float CornerThreshold = 0.2f;
    /// The roll indicator's colour while a release would not roll.
    static constexpr Engine::Color IdleColor{0.5f, 0.5f, 0.5f, 1.0f};

    // Scene data.
    bool useCorner = false;
    /// The roll indicator's colour while a release would roll.
    Engine::Color dashButtonColor{0.0f, 1.0f, 1.0f, 1.0f};
    Engine::SceneObject* rightTopCorner = nullptr;
    Engine::SceneObject* leftTopCorner = nullptr;
    Engine::SceneObject* rightBottomCorner = nullptr;
    Engine::SceneObject* leftBottomCorner = nullptr;
    /// The roll indicator, drawn pointing up when not rotated.
    Engine::SceneObject* rollObject = nullptr;
    Engine::Image* rollObjectImage = nullptr;

    /// Raised when a drag ends beyond the roll threshold.
    Engine::Event<> OnRollButtonPressed;

    /// Switches `corner` to `value` unless it already is; the corner switched before is
    /// switched off first, so at most one corner shows.
    void SetCorner(Engine::SceneObject* corner, bool value);

    Engine::OnScreenJoystick* Joystick() const { return _joystick; }
    Engine::SceneObject* CurrentCorner() const { return _currentCorner; }
    bool IsRollButtonPressed() const { return _isRollButtonPressed; }

    // Runs after the joystick's own handlers (its priority is lower), so it reads this event's deflection.
    void OnBeginDrag(const Engine::PointerEventData& event) override;
    void OnDrag(const Engine::PointerEventData& event) override;
    void OnEndDrag(const Engine::PointerEventData& event) override;

protected:
    void OnCreate() override;

private:
    Engine::OnScreenJoystick* _joystick = nullptr;
    Engine::SceneObject* _currentCorner = nullptr;
    bool _isRollButtonPressed = false;
};

}  // namespace Skirmora::UI
