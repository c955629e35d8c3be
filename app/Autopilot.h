#pragma once
// The autopilot of --autoplay: it plays the player's side with a person's inputs only. It
// presses menu buttons by clicking their screen rectangles (start, next arena after a win,
// restart after a loss, continue when paused) and fights with one finger on the on-screen
// joystick: press, drag, release, and the roll gesture (push to the rim, let go).
//
// The fight policy: walk the navigation mesh's shortest path towards the opponent until it
// is within the weapon's reach and in plain view; then keep the range (back off when too
// close, circle the opponent otherwise); when hit, roll away now and then; step over a
// pickup close by on the way (a heal only while hurt). Its own random choices come from the
// run's seed, so a headless run is the same every time.
#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace Engine {
class OnScreenJoystick;
class SceneObject;
class UISystem;
}  // namespace Engine
namespace Lanthorn::UI {
enum class NavigationsButtonAction : int32_t;
class NavigationsButton;
}
namespace Skirmora::GamePlay {
class Character;
}  // namespace Skirmora::GamePlay
namespace Skirmora::World {
class HealPickup;
class Pickup;
}

class Autopilot : public Engine::WorldSystem {
public:
    Autopilot(Engine::World& world, Engine::UISystem& ui, uint32_t seed);
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    /// One frame of the player's hands, before the frame runs (where input arrives).
    void BeforeFrame();
    void ObjectDestroyed(Engine::SceneObject& object) override;

    /// Seconds a person takes to react to a menu before pressing one of its buttons.
    static constexpr double MenuReactionSeconds = 1.0;

private:
    void PlayMenus();
    /// Clicks the centre of the first visible, pressable button with `action`; false when
    /// there is none on screen.
    bool Press(Lanthorn::UI::NavigationsButtonAction action);
    void Fight(Skirmora::GamePlay::Character& player, Skirmora::GamePlay::Character& opponent,
               Engine::OnScreenJoystick& stick);
    /// The stick deflection (length 0..1) that moves the player along world direction `d`.
    Engine::Vec2 StickFor(Engine::Vec3 d) const;
    /// Holds the finger on the stick at `deflection` (pressing first when it is up).
    void Hold(Engine::OnScreenJoystick& stick, Engine::Vec2 deflection);
    void Release();
    /// 0..1 from the autopilot's own generator.
    float Chance();
    /// World direction that walks towards `target`, or zero when there is no path.
    Engine::Vec3 PathDirection(Engine::Vec3 from, Engine::Vec3 target, float& pathLength);
    bool Walkable(Engine::Vec3 point) const;
    /// The nearest pickup worth taking within a short walk: any coin, a heal only while
    /// hurt. False when there is none.
    bool NearPickup(const Skirmora::GamePlay::Character& player, Engine::Vec3 me, Engine::Vec3& at) const;

    Engine::World& _world;
    Engine::UISystem& _ui;
    std::mt19937 _random;
    std::vector<Engine::Vec3> _corners;
    // Reused every frame, so playing allocates nothing once they have grown.
    mutable std::vector<Lanthorn::UI::NavigationsButton*> _buttons;
    mutable std::vector<Skirmora::World::Pickup*> _pickups;
    mutable std::vector<Skirmora::World::HealPickup*> _heals;

    // The menus: when the current screen was first seen and when the last press was.
    /// The button about to be pressed and since when it has been on screen.
    const Engine::SceneObject* _seenButton = nullptr;
    double _menuSince = 0.0;
    double _lastPress = -1e9;

    // The finger on the stick.
    bool _fingerDown = false;
    Engine::Vec2 _fingerAt{0.0f};
    Engine::OnScreenJoystick* _stick = nullptr;
    /// Frames the handle has not followed the finger.
    int _stillFrames = 0;

    // The fight.
    const Skirmora::GamePlay::Character* _lastPlayer = nullptr;
    int _lastHealth = 0;
    /// The roll gesture: 1 = at the rim this frame, let go next frame.
    int _rollStep = 0;
    Engine::Vec3 _rollDirection{0.0f};
    double _nextRollAt = 0.0;
    /// Circling direction (+1 / -1) and when it flips.
    float _circle = 1.0f;
    double _circleUntil = 0.0;
    /// Unsticking: where the player was a moment ago, and a detour while stuck.
    Engine::Vec3 _lastPlace{0.0f};
    double _placeCheckAt = 0.0;
    Engine::Vec3 _detour{0.0f};
    double _detourUntil = 0.0;
};
