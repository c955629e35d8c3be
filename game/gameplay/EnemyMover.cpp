#include "game/gameplay/EnemyMover.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/navigation/NavigationAgent.h"
#include "game/combat/FOVIndicator.h"
#include "game/combat/Weapon.h"
#include "game/gameplay/Character.h"

namespace Skirmora::GamePlay {

void EnemyMover::Register(Engine::TypeRegistry& registry) {
    registry.Enum<EnemyMoveType>("EnemyMoveType",
                                 {{"MoveToPoint", EnemyMoveType::MoveToPoint}, {"FollowTarget", EnemyMoveType::FollowTarget}});
    registry.Component<EnemyMover>("EnemyMover").Field("defaultStopDistance", &EnemyMover::defaultStopDistance);
}

Engine::Vec3 EnemyMover::CurrentVelocity() const { return _agent ? _agent->Velocity() : Engine::Vec3(0.0f); }

void EnemyMover::OnCreate() {
    _character = GetComponent<Character>();
    _agent = GetComponent<Engine::NavigationAgent>();
    if (_agent) _agent->updateRotation = false;
    else Engine::Log::Error("EnemyMover " + Object().Path() + ": no NavigationAgent on the object; it cannot move");
    _stopDistance = defaultStopDistance;
}

void EnemyMover::MoveTo(Engine::Vec3 point, float stopDistance, std::function<void()> callback) {
    if (_enemyMoveType == EnemyMoveType::FollowTarget) _isMoving = false;
    _enemyMoveType = EnemyMoveType::MoveToPoint;
    _stopDistance = ResolveStopDistance(stopDistance);
    if (_agent) _agent->stoppingDistance = _stopDistance;
    _onReachGoal = std::move(callback);
    _pointToMoveTo = point;
    SetDestination(point);
    _isMoving = true;
}

void EnemyMover::Follow(Engine::Node* target, float stopDistance) {
    if (!target) return;
    const float s = ResolveStopDistance(stopDistance);
    if (!CanMoveTo(target->Position(), s)) return;
    _enemyMoveType = EnemyMoveType::FollowTarget;
    _stopDistance = s;
    if (_agent) _agent->stoppingDistance = s;
    _target = target;
    SetDestination(target->Position());
    _isMoving = true;
}

bool EnemyMover::CanMoveTo(Engine::Vec3 point, float dst) const {
    return glm::distance(GetNode().Position(), point) > dst;
}

void EnemyMover::SetSpeed(float speed) {
    if (_agent) _agent->speed = speed;
}

void EnemyMover::SetMoving(bool value) {
    if (_agent) _agent->isStopped = !value;
}

void EnemyMover::StopMove() {
    if (_agent) _agent->isStopped = true;
}

void EnemyMover::OnObjectDie(Core::DamageData /*data*/) {
    MoveTo(GetNode().Position(), -1.0f, nullptr);
    _isMoving = false;
}

void EnemyMover::OnUpdate() {
    const float dt = Engine::Time::DeltaTime();
    if (_enemyMoveType == EnemyMoveType::FollowTarget && _target) {
        const Engine::Vec3 own = GetNode().Position();
        const Engine::Vec3 target = _target->Position();
        Engine::Vec3 destination = target;
        const Combat::Weapon* weapon = _character ? _character->CurrentWeapon() : nullptr;
        if (weapon && glm::distance(own, target) <= weapon->AttackRadius() && HasLineOfFire()) {
            // A point on the near side of the target at the weapon's preferred distance.
            const Engine::Vec3 u = Engine::Normalize(target - own);
            destination = target - Engine::Vec3(u.x, 0.0f, u.z) * weapon->DefaultAttackDistance();
        }
        SetDestination(destination);
    } else if (_enemyMoveType == EnemyMoveType::MoveToPoint && _isMoving && _agent) {
        if (!_agent->PathPending() && _agent->RemainingAtMost(_stopDistance) &&
            _agent->PathStatus() == Engine::NavMeshPathStatus::Complete) {
            _isMoving = false;
            // The callback may start another move, which replaces _onReachGoal.
            if (_onReachGoal) {
                std::function<void()> callback = _onReachGoal;
                callback();
            }
        }
    }
    // Added only in frames where game time passes: while the game stands still the agent does
    // not move, so a push added every frame would pile up and fire all at once on resuming.
    if (dt > 0.0f && glm::length(_nockBackVelocity) >= MinNockBack && _agent)
        _agent->SetVelocity(_agent->Velocity() + _nockBackVelocity);
    _nockBackVelocity = Engine::MoveTowards(_nockBackVelocity, Engine::Vec3(0.0f), NockBackDecay * dt);
}

bool EnemyMover::HasLineOfFire() const {
    // Stopping at the weapon's distance with cover in between would leave both fighters
    // waiting for ever: while the line is blocked the target itself is walked to.
    const Character* enemy = _character ? _character->MainEnemy() : nullptr;
    const Core::FOVIndicator* indicator = _character ? _character->FOVIndicator() : nullptr;
    if (!enemy || !indicator || &enemy->GetNode() != _target) return true;
    return indicator->IsInSight(*enemy);
}

void EnemyMover::SetDestination(Engine::Vec3 point) {
    if (_agent) _agent->SetDestination(point);
}

}  // namespace Skirmora::GamePlay
