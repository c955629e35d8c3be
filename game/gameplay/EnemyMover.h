#pragma once
// Walks the opponent over the arena's navigation mesh through the navigation agent on its
// object: either to a point (reporting arrival once) or after a moving target, stopping at
// the weapon's preferred distance when within its attack radius. It also slides the agent
// by the opponent's knock-back and recoil, which fade to zero.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/core/IDamageable.h"

namespace Engine {
class NavigationAgent;
class Node;
class TypeRegistry;
}  // namespace Engine

namespace Skirmora::GamePlay {

class Character;

class EnemyMover : public Engine::Component, public Core::IObjectDieReceiver {
public:
    static void Register(Engine::TypeRegistry& registry);

    enum class EnemyMoveType : int32_t {
        MoveToPoint = 0,   // go to a point and report arrival
        FollowTarget = 1,  // keep going after a moving target
    };

    /// Fall-off of the knock-back velocity, units per second per second.
    static constexpr float NockBackDecay = 100.0f;
    /// Knock-back slower than this is no longer added to the agent, units per second.
    static constexpr float MinNockBack = 0.01f;

    /// Stop distance used whenever a caller passes a negative one, world units (scene data).
    float defaultStopDistance = 0.5f;

    Engine::NavigationAgent* Agent() const { return _agent; }
    /// The agent's current velocity; zero without an agent.
    Engine::Vec3 CurrentVelocity() const;
    /// A move to a point is under way (also set by a successful Follow).
    bool IsMoving() const { return _isMoving; }
    EnemyMoveType MoveType() const { return _enemyMoveType; }
    float StopDistance() const { return _stopDistance; }
    Engine::Vec3 PointToMoveTo() const { return _pointToMoveTo; }
    Engine::Vec3 NockBackVelocity() const { return _nockBackVelocity; }
    Engine::Node* Target() const { return _target; }

    /// Goes to `point`; a negative stopDistance means defaultStopDistance. `callback` (may
    /// be empty) runs once when the agent arrives on a complete path.
    void MoveTo(Engine::Vec3 point, float stopDistance, std::function<void()> callback);
    /// Keeps going after `target`; does nothing at all when it is no farther than the stop
    /// distance (negative: defaultStopDistance).
    void Follow(Engine::Node* target, float stopDistance);
    /// Clears IsMoving; the follow mode stays until the next MoveTo.
    void StopFollow() { _isMoving = false; }
    void SetNockBackVelocity(Engine::Vec3 velocity) { _nockBackVelocity = velocity; }
    void AddNockBackVelocity(Engine::Vec3 velocity) { _nockBackVelocity += velocity; }
    /// The straight-line distance to `point` is greater than `dst`.
    bool CanMoveTo(Engine::Vec3 point, float dst) const;
    /// The agent's top speed, units per second.
    void SetSpeed(float speed);
    /// Releases (true) or stops (false) the agent.
    void SetMoving(bool value);
    void StopMove();

    /// Sends the agent to where it stands and ends the follow mode.
    void OnObjectDie(Core::DamageData data) override;

protected:
    /// Takes the character and agent of this object and switches off the agent's turning.
    void OnCreate() override;
    /// Follows the target or watches for arrival, then applies the knock-back.
    void OnUpdate() override;

private:
    float ResolveStopDistance(float stopDistance) const { return stopDistance >= 0.0f ? stopDistance : defaultStopDistance; }
    void SetDestination(Engine::Vec3 point);
    /// No obstacle between the two aim points of this character and the followed opponent.
    bool HasLineOfFire() const;

    Engine::NavigationAgent* _agent = nullptr;
    Character* _character = nullptr;
    std::function<void()> _onReachGoal;
    Engine::Vec3 _pointToMoveTo{0.0f};
    Engine::Vec3 _nockBackVelocity{0.0f};
    Engine::Node* _target = nullptr;
    float _stopDistance = 0.0f;
    EnemyMoveType _enemyMoveType = EnemyMoveType::MoveToPoint;
    bool _isMoving = false;
};

}  // namespace Skirmora::GamePlay
