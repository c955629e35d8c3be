#pragma once
// What a character knows of its opponent, re-checked every CheckInterval seconds of game
// time while a game is on: whether it sees it (alive and within seeRadius) and whether it
// may fire at it (alive, within the weapon's attack radius and cone, nothing on
// obstacleLayer between the two aim points). Each answer is announced when it changes.
// AreaDisc keeps a flat marker under a character without turning or rising with it.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/core/Layers.h"

namespace Engine {
class Node;
class TypeRegistry;
}  // namespace Engine

namespace Lanthorn::Core {
class GameManager;
}
namespace Skirmora::Combat {
class Fighter;
}

namespace Skirmora::Core {

class FOVIndicator : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Seconds of game time between two checks.
    static constexpr float CheckInterval = 0.15f;

    // Scene data.
    /// World units.
    float seeRadius = 10.0f;
    /// Layers whose colliders block the line of fire.
    uint32_t obstacleLayer = Layers::ObstacleMask;
    /// The owner; taken from the same object when unset.
    Combat::Fighter* character = nullptr;

    /// Raised with the new see answer when it changes.
    Engine::Event<bool> OnCanSeeTarget;
    /// Raised with the new fire answer when it changes.
    Engine::Event<bool> OnIsInFireArea;

    float SeeRadius() const { return seeRadius; }
    bool IsSeeingTarget() const { return _isSeeingTarget; }
    bool IsInFireArea() const { return _isInFireArea; }

    /// The opponent is alive and within seeRadius.
    bool CanSeeTarget() const;
    /// The opponent is alive, within the weapon's radius and cone, and in sight.
    bool CanShootTarget() const;
    /// Straight-line distance from this indicator to target < range.
    bool IsInRange(const Engine::Node& target, float range) const;
    /// The enemy lies within fieldOfView / 2 degrees of this indicator's forward, horizontally.
    bool IsInAngle(const Combat::Fighter& enemy, float fieldOfView) const;
    /// No collider on obstacleLayer crosses the segment between the two aim points.
    bool IsInSight(const Combat::Fighter& enemy) const;

    /// Follows the game manager: true restarts the checks; false leaves them running.
    void OnGameOn(bool on);

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDisable() override;

private:
    void SetIsSeeingTarget(bool value);
    void SetIsInFireArea(bool value);
    Engine::Sequence Checking();

    bool _isSeeingTarget = false;
    bool _isInFireArea = false;
    Lanthorn::Core::GameManager* _gameManager = nullptr;
    Engine::Subscription _gameOnSubscription;
};

class AreaDiscAnchor;

/// A disc object under a character; at creation it leaves its parent and then follows the
/// character across the ground at its own height. A small anchor object left under the
/// character tells the disc when the character goes away.
class AreaDisc : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// nullptr once the character is destroyed.
    Combat::Fighter* Character() const { return _character; }

protected:
    void OnCreate() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    friend class AreaDiscAnchor;
    Combat::Fighter* _character = nullptr;
    AreaDiscAnchor* _anchor = nullptr;
};

/// Made by AreaDisc under its character; not for scene files.
class AreaDiscAnchor : public Engine::Component {
protected:
    void OnDestroy() override;

private:
    friend class AreaDisc;
    AreaDisc* _disc = nullptr;
};

}  // namespace Skirmora::Core
