#pragma once
// The autopilot of --autoplay: it plays the player's side with a person's inputs only. It
// presses menu buttons by clicking their screen rectangles (start, next arena after a win,
// restart after a loss, continue when paused) and fights with one finger on the on-screen
// joystick: press, drag, release, and the roll gesture (push to the rim, let go).
//
// The fight policy: walk the navigation mesh's shortest path towards the opponent until it
// is within the weapon's reach and in plain view; then keep the range (back off when too
// close, circle the opponent otherwise); when hit, roll away now and then; step over a
// pickup close by on the way (a heal only while hurt). How well it does each of these is its
// skill (AutopilotSkill). Its own random choices come from the run's seed, so a headless run
// is the same every time.
#include <array>
#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace Engine {
class NavigationSystem;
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

/// How well a person plays: only what people differ in. Every number is a person's, none
/// touches the game's rules.
struct AutopilotSkill {
    const char* name;
    /// Seconds from the opponent moving, or a hit landing, to the hands answering it: the
    /// opponent is steered against where it was this long ago.
    double reactionSeconds;
    /// The distance kept from the opponent, in weapon reaches, and how far a person's sense
    /// of it wanders from one circling to the next (± reaches).
    float keepReach;
    float keepWander;
    /// The chance that a hit is answered by a roll (away from the opponent), that a shot
    /// seen leaving the opponent's weapon is (to the side), and the least game seconds
    /// between two rolls.
    float rollChance;
    float dodgeChance;
    double rollPause;
    /// Walks (world units) that a coin, and a heal while hurt, are worth as a detour.
    float coinReach;
    float healReach;
    /// How often (per game second) a way is misjudged, and how long the wrong way is walked.
    float misjudgePerSecond;
    double misjudgeSeconds;
};

/// The skills of --autoplay-skill, by name: "novice", "median", "expert"; nullptr for
/// another name.
const AutopilotSkill* FindAutopilotSkill(std::string_view name);

/// Of `count` sightings, `timeAt(i)` the time of the i-th newest (1 the newest), which one
/// (counted as `timeAt` counts) is the newest at least `age` older than `time`, or the oldest
/// (`count`) when none is. Where `ordered` (no sighting's time is below an older one's) the
/// answer is searched by halves, else one by one from the newest.
template <class TimeAt>
size_t NewestAtLeastAged(size_t count, double time, double age, bool ordered, const TimeAt& timeAt) {
    if (!ordered) {
        for (size_t i = 1; i <= count; ++i)
            if (time - timeAt(i) >= age) return i;
        return count;
    }
    // Going back, time - timeAt(i) only grows: the ones old enough are the tail.
    size_t low = 1, high = count;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (time - timeAt(middle) >= age) high = middle;
        else low = middle + 1;
    }
    return low;
}
/// The skill names, in order from the weakest.
const std::array<const char*, 3>& AutopilotSkillNames();

class Autopilot : public Engine::WorldSystem {
public:
    Autopilot(Engine::World& world, Engine::UISystem& ui, uint32_t seed, const AutopilotSkill& skill);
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
    /// World direction that walks towards `target`, or zero when there is no path, and the
    /// path's length; with `lengthIfStraight`, the length only of a path that does not turn
    /// (a turning one's may come out short), which needs fewer of its corners worked out.
    Engine::Vec3 PathDirection(Engine::Vec3 from, Engine::Vec3 target, float& pathLength, bool lengthIfStraight);
    bool Walkable(Engine::Vec3 point) const;
    /// The nearest pickup worth taking within a short walk: any coin, a heal only while
    /// hurt. False when there is none.
    bool NearPickup(const Skirmora::GamePlay::Character& player, Engine::Vec3 me, Engine::Vec3& at) const;
    /// Where the opponent was `reactionSeconds` ago (its place now when not seen that long).
    Engine::Vec3 SeenOpponent(Engine::Vec3 now, double time);

    Engine::World& _world;
    Engine::UISystem& _ui;
    const AutopilotSkill& _skill;
    std::mt19937 _random;
    std::vector<Engine::Vec3> _corners;
    /// The world's navigation, looked up once a fight frame (Walkable and PathDirection ask it).
    const Engine::NavigationSystem* _navigation = nullptr;
    // Reused every frame, so playing allocates nothing once they have grown.
    mutable std::vector<Lanthorn::UI::NavigationsButton*> _buttons;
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
    /// The distance kept, in reaches, until the next circling flip.
    float _keepReach = 0.0f;
    /// A hit or a shot waiting for the hands: the roll it is answered with, at `_rollAt`,
    /// turned this many degrees from straight away from the opponent.
    bool _rollPending = false;
    double _rollAt = 0.0;
    float _rollTurn = 0.0f;
    /// The opponent's attack timer last frame: it drops when the opponent attacks.
    float _foeFireTimer = 0.0f;
    /// The opponent's recent places, newest at `_seenNext - 1` (a ring).
    struct Sighting {
        double time;
        Engine::Vec3 place;
    };
    std::array<Sighting, 128> _seen{};
    size_t _seenNext = 0;
    size_t _seenCount = 0;
    /// No kept sighting's time is below an older one's.
    bool _seenOrdered = true;
};
