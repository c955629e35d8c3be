#include "app/Autopilot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/platform/InputEvents.h"
#include "engine/ui/UISystem.h"
#include "game/combat/Weapon.h"
#include "game/combat/WeaponHandler.h"
#include "game/gameplay/Character.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "game/world/HealPickup.h"
#include "game/world/Pickup.h"
#include "kit/core/GameManager.h"
#include "kit/core/GameState.h"
#include "kit/ui/NavigationsButton.h"

using Engine::Vec2;
using Engine::Vec3;
using Lanthorn::Core::GameManager;
using Lanthorn::Core::GameState;
using Lanthorn::UI::NavigationsButtonAction;
using Skirmora::GamePlay::Character;

namespace {

// The finger on the stick (menu taps use the input layer's click pointer).
constexpr int kFinger = 1;
// The autopilot's hands reach the game through the input layer, as a script before the frame.
constexpr auto kScript = Engine::InputEvent::Source::Script;
// How far the stick is pushed to walk: well short of the roll threshold.
constexpr float kWalkPush = 0.85f;
// Beyond the rim: the stick reads full deflection, past the roll threshold.
constexpr float kRollPush = 1.1f;
// Seconds between two checks that the player is getting anywhere, and the least distance.
constexpr double kStuckCheck = 0.75;
constexpr float kStuckDistance = 0.3f;
// A stuck player's detour: this long, turned from the opponent by kDetourTurn plus up to
// kDetourTurnSpread more degrees.
constexpr double kDetourSeconds = 0.6;
constexpr float kDetourTurn = 90.0f;
constexpr float kDetourTurnSpread = 180.0f;
// A misjudged way turns kMisjudgeTurn plus up to kMisjudgeTurnSpread degrees to either side.
constexpr float kMisjudgeTurn = 60.0f;
constexpr float kMisjudgeTurnSpread = 120.0f;
// Degrees a roll turns from straight away from the opponent: after a hit, after a shot seen
// coming (across its line).
constexpr float kRollTurnHit = 60.0f;
constexpr float kRollTurnShot = 90.0f;
// How far ahead the floor must be walkable for a roll, and for a step to the side.
constexpr float kRollFloorAhead = 2.0f;
constexpr float kStepFloorAhead = 1.5f;
// Reach and closest distance assumed while no weapon is held.
constexpr float kUnarmedReach = 8.0f;
constexpr float kUnarmedClosest = 1.5f;
// Circling keeps one side for kCircleSeconds plus up to kCircleSecondsSpread more.
constexpr double kCircleSeconds = 1.5;
constexpr double kCircleSecondsSpread = 2.0;
// The distance kept stays kKeepMargin clear of the closest distance and of the reach.
constexpr float kKeepMargin = 1.0f;
// The path is followed while it is kPathSlack longer than the distance to keep. Nearer than
// the closest distance plus kTooCloseMargin, or than the distance to keep less
// kTooCloseSlack, the player backs off, half a step sideways (kBackOffSideways).
constexpr float kPathSlack = 0.75f;
constexpr float kTooCloseMargin = 0.75f;
constexpr float kTooCloseSlack = 1.5f;
constexpr float kBackOffSideways = 0.5f;

// The skills, weakest first. A novice reacts late, drifts out of range or too close, rolls
// seldom, chases coins and misses heals, and misjudges the way now and then; an expert
// reacts fast, keeps well inside the weapon's reach, rolls out of most hits and takes heals.
constexpr std::array<AutopilotSkill, 3> kSkills{{
    {"novice", 0.55, 0.80f, 0.30f, 0.15f, 0.0f, 3.0, 9.0f, 4.0f, 0.35f, 0.8},
    {"median", 0.25, 0.65f, 0.12f, 0.60f, 0.10f, 1.5, 6.0f, 10.0f, 0.08f, 0.5},
    {"expert", 0.10, 0.65f, 0.04f, 0.60f, 0.50f, 1.0, 3.0f, 14.0f, 0.0f, 0.0},
}};
// Frames the handle may stay still under a pushing finger before the finger is lifted.
constexpr int kStillFrames = 3;

Vec3 Flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

Vec3 FlatDirection(Vec3 v) {
    const Vec3 f = Flat(v);
    const float length = glm::length(f);
    return length > 1e-4f ? f / length : Vec3(0.0f);
}

// `d` turned by `degrees` about the vertical axis.
Vec3 Turned(Vec3 d, float degrees) {
    const float a = glm::radians(degrees);
    return {d.x * std::cos(a) + d.z * std::sin(a), 0.0f, -d.x * std::sin(a) + d.z * std::cos(a)};
}

bool IsUnder(const Engine::SceneObject& object, const Engine::SceneObject& root) {
    return &object == &root || object.GetNode().IsChildOf(root.GetNode());
}

}  // namespace

const AutopilotSkill* FindAutopilotSkill(std::string_view name) {
    for (const AutopilotSkill& skill : kSkills)
        if (name == skill.name) return &skill;
    return nullptr;
}

const std::array<const char*, 3>& AutopilotSkillNames() {
    static const std::array<const char*, 3> names{kSkills[0].name, kSkills[1].name, kSkills[2].name};
    return names;
}

Autopilot::Autopilot(Engine::World& world, Engine::UISystem& ui, uint32_t seed, const AutopilotSkill& skill)
    : _world(world), _ui(ui), _skill(skill), _random(seed), _keepReach(skill.keepReach) {}

void Autopilot::ObjectDestroyed(Engine::SceneObject& object) {
    if (_seenButton == &object) _seenButton = nullptr;
    if (_stick && &_stick->Object() == &object) {
        _stick = nullptr;
        _fingerDown = false;
    }
    if (_lastPlayer && &_lastPlayer->Object() == &object) _lastPlayer = nullptr;
}

float Autopilot::Chance() { return static_cast<float>(_random() >> 8) / static_cast<float>(1u << 24); }

void Autopilot::BeforeFrame() {
    GameManager* manager = _world.Service<GameManager>();
    if (!manager) return;
    Skirmora::Core::LevelManager* level = Skirmora::Core::LevelManager::In(_world);
    Character* fighter = level ? level->Player() : nullptr;
    // The exact class is told by its type alone; only another one needs the full cast.
    auto* player = !fighter ? nullptr
                   : typeid(*fighter) == typeid(Skirmora::GamePlay::PlayerController)
                       ? static_cast<Skirmora::GamePlay::PlayerController*>(fighter)
                       : dynamic_cast<Skirmora::GamePlay::PlayerController*>(fighter);
    Character* opponent = level ? level->Enemy() : nullptr;
    if (manager->CurrentGameState() == GameState::InGame && player && opponent && player->joystick) {
        _seenButton = nullptr;
        Fight(*player, *opponent, *player->joystick);
        return;
    }
    Release();
    PlayMenus();
}

// [SECTION] Menus

void Autopilot::PlayMenus() {
    // What to look for on each screen; the start button also after a new arena has opened
    // under the win screen's state.
    std::array<NavigationsButtonAction, 2> wanted{};
    size_t count = 1;
    switch (_world.Service<GameManager>()->CurrentGameState()) {
        case GameState::Win: wanted = {NavigationsButtonAction::OpenNextLevel, NavigationsButtonAction::StartGame}; count = 2; break;
        case GameState::Lose: wanted = {NavigationsButtonAction::RestartGame, NavigationsButtonAction::StartGame}; count = 2; break;
        case GameState::Pause: wanted = {NavigationsButtonAction::ContinuePause}; break;
        default: wanted = {NavigationsButtonAction::StartGame}; break;
    }
    const double now = Engine::Time::UnscaledTime();
    if (now - _lastPress < MenuReactionSeconds) return;
    _world.FindComponents(_buttons);
    // Between screens (a panel easing in, a new arena loading) no wanted button is up:
    // nothing to place. Otherwise a fresh layout, forced: elements can change without the
    // UI being told.
    const auto up = [&](const Lanthorn::UI::NavigationsButton* button) {
        for (size_t i = 0; i < count; ++i)
            if (button->action == wanted[i]) return button->IsActiveAndEnabled();
        return false;
    };
    if (std::none_of(_buttons.begin(), _buttons.end(), up)) return;
    _ui.Layout();
    for (size_t i = 0; i < count; ++i)
        if (Press(wanted[i])) return;
}

bool Autopilot::Press(NavigationsButtonAction action) {
    for (Lanthorn::UI::NavigationsButton* button : _buttons) {
        if (button->action != action || !button->IsActiveAndEnabled()) continue;
        Engine::SceneObject& object = button->Object();
        Vec2 centre;
        if (!_ui.ScreenCenter(object, centre)) continue;
        // Only what a person can see and touch: nothing drawn over the button's centre.
        const Engine::UIElement* hit = _ui.Raycast(centre);
        if (!hit || !IsUnder(hit->rect->Object(), object)) continue;
        const double now = Engine::Time::UnscaledTime();
        if (_seenButton != &object) {
            _seenButton = &object;
            _menuSince = now;
        }
        if (now - _menuSince < MenuReactionSeconds) return true;
        Engine::InputEvents::Click(centre, kScript);
        _lastPress = now;
        _seenButton = nullptr;
        return true;
    }
    return false;
}

// [SECTION] The stick

Vec2 Autopilot::StickFor(Vec3 d) const {
    d = FlatDirection(d);
    if (d == Vec3(0.0f)) return Vec2(0.0f);
    // The player walks along forward.xz × vertical + right.xz × horizontal of the camera.
    Vec2 stick(d.x, d.z);
    if (const Engine::Camera* camera = Engine::Camera::Main(_world)) {
        const Vec3 f = camera->GetNode().Forward(), r = camera->GetNode().Right();
        const float det = r.x * f.z - f.x * r.z;
        if (std::abs(det) > 1e-4f) stick = Vec2((d.x * f.z - f.x * d.z) / det, (r.x * d.z - d.x * r.z) / det);
    }
    const float length = glm::length(stick);
    return length > 1e-4f ? stick / length : Vec2(0.0f);
}

void Autopilot::Hold(Engine::OnScreenJoystick& stick, Vec2 deflection) {
    Vec2 point;
    if (!_ui.ScreenPoint(stick.Object(), Vec2(0.5f) + deflection * 0.5f, point)) {
        Release();
        return;
    }
    // A finger that went down on something else (a panel still closing over the stick)
    // moves nothing: the handle stays put. Lift it and touch the stick again.
    const bool handleStill = glm::length(stick.Direction()) < 0.05f && glm::length(deflection) > 0.1f;
    _stillFrames = _fingerDown && handleStill ? _stillFrames + 1 : 0;
    if (_stillFrames > kStillFrames) Release();
    if (!_fingerDown || _stick != &stick) {
        Release();
        Vec2 centre;
        _ui.ScreenCenter(stick.Object(), centre);
        // Only a stick a person can see and touch: nothing drawn over its centre.
        const Engine::UIElement* hit = _ui.Raycast(centre);
        if (!hit || !IsUnder(hit->rect->Object(), stick.Object())) return;
        Engine::InputEvents::PointerDown(kFinger, centre, kScript);
        _fingerDown = true;
        _stick = &stick;
        _fingerAt = centre;
    }
    if (point != _fingerAt) {
        Engine::InputEvents::PointerMove(kFinger, point, kScript);
        _fingerAt = point;
    }
}

void Autopilot::Release() {
    _stillFrames = 0;
    if (!_fingerDown) return;
    Engine::InputEvents::PointerUp(kFinger, _fingerAt, kScript);
    _fingerDown = false;
    _stick = nullptr;
}

// [SECTION] The fight

bool Autopilot::NearPickup(const Character& player, Vec3 me, Vec3& at) const {
    const bool hurt = player.GetHealthPercentage() < 1.0f;
    float best = std::max(_skill.coinReach, _skill.healReach);
    bool found = false, healsListed = false;
    _world.VisitComponents<Skirmora::World::Pickup>([&](const Skirmora::World::Pickup& p) {
        if (!p.IsAvailable()) return false;
        const Vec3 place = p.GetNode().Position();
        const float d = glm::length(Flat(place - me));
        if (!(d < best)) return false;
        // Whether it is a heal is asked only of one near enough to be taken.
        if (!healsListed) {
            _world.FindComponents(_heals);
            healsListed = true;
        }
        const bool heal = std::find(_heals.begin(), _heals.end(), &p) != _heals.end();
        if ((heal && !hurt) || !(d <= (heal ? _skill.healReach : _skill.coinReach))) return false;
        best = d;
        at = place;
        found = true;
        return false;
    });
    return found;
}

bool Autopilot::Walkable(Vec3 point) const {
    const Engine::NavigationSystem* navigation = _navigation;
    Vec3 onMesh;
    return navigation && navigation->SamplePosition(point, 0.6f, &onMesh) &&
           glm::length(Flat(onMesh - point)) < 0.3f;
}

Vec3 Autopilot::PathDirection(Vec3 from, Vec3 target, float& pathLength, bool lengthIfStraight) {
    const Engine::NavigationSystem* navigation = _navigation;
    pathLength = glm::length(Flat(target - from));
    // Whether a path turns, and mostly its way, are in its first three corners.
    size_t limit = lengthIfStraight ? 3 : Engine::NavigationSystem::AllCorners;
    if (!navigation || navigation->FindPath(from, target, _corners, limit) == Engine::NavMeshPathStatus::Invalid) {
        _corners.clear();
        return FlatDirection(target - from);
    }
    for (;;) {
        pathLength = 0.0f;
        for (size_t i = 1; i < _corners.size(); ++i) pathLength += glm::length(Flat(_corners[i] - _corners[i - 1]));
        for (size_t i = 1; i < _corners.size(); ++i)
            if (glm::length(Flat(_corners[i] - from)) > 0.3f) return FlatDirection(_corners[i] - from);
        if (_corners.size() < limit) return FlatDirection(target - from);
        // The first corners all lie close by: the whole path.
        limit = Engine::NavigationSystem::AllCorners;
        navigation->FindPath(from, target, _corners, limit);
    }
}

Vec3 Autopilot::SeenOpponent(Vec3 now, double time) {
    if (_seenCount == 0) _seenOrdered = true;
    else if (!(time >= _seen[(_seenNext + _seen.size() - 1) % _seen.size()].time)) _seenOrdered = false;
    _seen[_seenNext] = {time, now};
    _seenNext = (_seenNext + 1) % _seen.size();
    _seenCount = std::min(_seenCount + 1, _seen.size());
    // The newest sighting at least the reaction time old; the oldest kept when none is.
    const auto back = [&](size_t i) -> const Sighting& { return _seen[(_seenNext + _seen.size() - i) % _seen.size()]; };
    return back(NewestAtLeastAged(_seenCount, time, _skill.reactionSeconds, _seenOrdered,
                                  [&](size_t i) { return back(i).time; }))
        .place;
}

void Autopilot::Fight(Character& player, Character& opponent, Engine::OnScreenJoystick& stick) {
    if (&player != _lastPlayer) {
        _lastPlayer = &player;
        _lastHealth = player.CurrentHealth();
    }
    const bool hit = player.CurrentHealth() < _lastHealth;
    _lastHealth = player.CurrentHealth();
    // Between rounds and while dead the hands rest, and what was seen is forgotten.
    if (!player.IsActive() || !player.IsAlive()) {
        _rollStep = 0;
        _rollPending = false;
        _seenCount = 0;
        Release();
        return;
    }
    const double now = Engine::Time::GameTime();
    _navigation = Engine::NavigationSystem::In(_world);  // for this fight frame's questions
    const Vec3 me = player.GetNode().Position();
    const Vec3 foe = SeenOpponent(opponent.GetNode().Position(), now);
    const Vec3 toFoe = FlatDirection(foe - me);
    const float distance = glm::length(Flat(foe - me));

    // The roll gesture's second half: let go at the rim.
    if (_rollStep == 1) {
        _rollStep = 0;
        Release();
        return;
    }
    // A hit, or a shot seen coming, is answered, if at all, once the hands have caught up.
    const Skirmora::Combat::WeaponHandler* foeHands = opponent.WeaponHandler();
    const float foeFireTimer = foeHands ? foeHands->FireTimer() : 0.0f;
    const bool foeFired = foeFireTimer < _foeFireTimer && opponent.IsAlive();
    _foeFireTimer = foeFireTimer;
    if (!_rollPending && now >= _nextRollAt) {
        if (hit && Chance() < _skill.rollChance) {
            _rollPending = true;
            _rollTurn = kRollTurnHit;
        } else if (foeFired && Chance() < _skill.dodgeChance) {
            _rollPending = true;
            _rollTurn = kRollTurnShot;
        }
        _rollAt = now + _skill.reactionSeconds;
    }
    if (_rollPending && now >= _rollAt) {
        _rollPending = false;
        // Away from the opponent or across its line, to one side where there is floor.
        const float side = Chance() < 0.5f ? 1.0f : -1.0f;
        _rollDirection = Turned(-toFoe, _rollTurn * side);
        if (!Walkable(me + _rollDirection * kRollFloorAhead)) _rollDirection = Turned(-toFoe, -_rollTurn * side);
        if (Walkable(me + _rollDirection * kRollFloorAhead)) {
            Hold(stick, StickFor(_rollDirection) * kRollPush);
            _rollStep = 1;
            _nextRollAt = now + _skill.rollPause;
            return;
        }
    }

    // Getting nowhere (a wall, a corner): a short detour in a random direction.
    if (now >= _placeCheckAt) {
        if (_fingerDown && glm::length(Flat(me - _lastPlace)) < kStuckDistance && now >= _detourUntil) {
            _detour = Turned(toFoe, kDetourTurn + kDetourTurnSpread * Chance());
            _detourUntil = now + kDetourSeconds;
        }
        _lastPlace = me;
        _placeCheckAt = now + kStuckCheck;
    }
    // A misjudged way: off at an angle for a moment.
    if (now >= _detourUntil && _skill.misjudgePerSecond > 0.0f &&
        Chance() < _skill.misjudgePerSecond * Engine::Time::DeltaTime()) {
        _detour = Turned(toFoe, (Chance() < 0.5f ? 1.0f : -1.0f) * (kMisjudgeTurn + kMisjudgeTurnSpread * Chance()));
        _detourUntil = now + _skill.misjudgeSeconds;
    }

    const Skirmora::Combat::Weapon* weapon = player.CurrentWeapon();
    const float reach = weapon ? weapon->AttackRadius() : kUnarmedReach;
    const float closest = weapon ? weapon->MINAttackRadius() : kUnarmedClosest;

    if (now >= _circleUntil) {
        _circle = Chance() < 0.5f ? 1.0f : -1.0f;
        _circleUntil = now + kCircleSeconds + kCircleSecondsSpread * Chance();
        _keepReach = _skill.keepReach + _skill.keepWander * (2.0f * Chance() - 1.0f);
    }
    const float keep = std::clamp(reach * _keepReach, closest + kKeepMargin, std::max(closest + kKeepMargin, reach - kKeepMargin));
    Vec3 around = Turned(toFoe, 90.0f * _circle);
    if (!Walkable(me + around * kStepFloorAhead)) {
        _circle = -_circle;
        around = -around;
    }

    Vec3 direction(0.0f);
    bool decided = false;
    if (now < _detourUntil) {
        direction = _detour;
        decided = true;
    } else if (Vec3 pickupAt; NearPickup(player, me, pickupAt)) {
        // A pickup close by on the way: a coin always, a heal while hurt. Taken, it decides
        // the way, and the way to the opponent is not needed.
        float pickupPath = 0.0f;
        const Vec3 toPickup = PathDirection(me, pickupAt, pickupPath, false);
        if (toPickup != Vec3(0.0f) && pickupPath <= std::max(_skill.coinReach, _skill.healReach)) {
            direction = toPickup;
            decided = true;
        }
    }
    if (!decided) {
        float pathLength = 0.0f;
        const Vec3 along = PathDirection(me, foe, pathLength, true);
        // No corner between start and end (or no path at all): nothing to walk round.
        const bool pathIsStraight = _corners.size() <= 2;
        if (!pathIsStraight || pathLength > keep + kPathSlack) direction = along;
        else if (distance < std::max(closest + kTooCloseMargin, keep - kTooCloseSlack)) {
            direction = FlatDirection(-toFoe + around * kBackOffSideways);
            if (!Walkable(me + direction * kStepFloorAhead)) direction = around;
        } else direction = around;
    }
    const Vec2 push = StickFor(direction) * kWalkPush;
    if (push == Vec2(0.0f)) Release();
    else Hold(stick, push);
}
