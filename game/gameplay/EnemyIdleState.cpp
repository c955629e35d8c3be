/*
 * Keeps an opponent walking between patrol points until it sees its target or survives a hit,
 * either of which hands over to the chase. Entering the state picks the first point; each frame
 * then measures the distance to it and picks the next one on arrival. A point joins the visited
 * list when it is chosen, not when it is reached, and that list is passed along with each new
 * choice.
 */
#include "game/gameplay/EnemyIdleState.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"
#include "game/combat/FOVIndicator.h"
#include "game/core/LevelPath.h"
#include "game/core/LevelPoint.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/EnemyMover.h"

namespace Skirmora::GamePlay::Enemies {

using StateMachine::EnemyStateType;

void EnemyIdleState::Register(Engine::TypeRegistry& registry) {
    registry.Record<EnemyIdleState>("EnemyIdleState").Field("levelPath", &EnemyIdleState::levelPath);
}

void EnemyIdleState::OnEnter() {
    EnemyState::OnEnter();
    Enemy* owner = Owner();
    // Sight is checked before anything else, and the return keeps a patrol walk from being ordered
    // once the chase has been requested.
    if (owner->FOVIndicator() && owner->FOVIndicator()->CanSeeTarget()) {
        owner->ChangeState(EnemyStateType::ChasePlayer);
        return;
    }
    _levelPointsVisited.clear();
    owner->SetRotateType(Character::CharacterRotateType::FaceVelocity);
    Engine::Random::Seed(static_cast<uint32_t>(Engine::Random::CurrentMillisecond()));
    PickPatrolPoint();
}

void EnemyIdleState::OnUpdate(float /*dt*/) {
    if (!_toLevelPoint) return;
    if (glm::distance(transform().Position(), _toLevelPoint->GetNode().Position()) > ReachDistance) return;
    // With 4 points the list holds 4 on arrival at the last, so it is emptied and a new round
    // begins. levelPath was set when this target was chosen, since FindLevelPath must succeed
    // first.
    if (static_cast<int>(_levelPointsVisited.size()) >= levelPath->LevelPointsCount()) _levelPointsVisited.clear();
    PickPatrolPoint();
}

void EnemyIdleState::OnCanSeeEnemy(bool canSee) {
    if (canSee) Owner()->ChangeState(EnemyStateType::ChasePlayer);
}

void EnemyIdleState::OnDamage(Core::DamageData /*data*/) {
    // A killing hit must not start a chase.
    if (Owner()->IsAlive()) Owner()->ChangeState(EnemyStateType::ChasePlayer);
}

void EnemyIdleState::PickPatrolPoint() {
    if (!FindLevelPath()) return;
    // Room for every point of the path (the list is emptied once all are visited).
    if (const auto all = static_cast<size_t>(levelPath->LevelPointsCount()); _levelPointsVisited.capacity() < all)
        _levelPointsVisited.reserve(all);
    // From (5, 0, 5), offsets of -10 and 9 give the spot (-5, 0, 14).
    const int i = Engine::Random::Range(SpotRangeMin, SpotRangeMax);
    const int j = Engine::Random::Range(SpotRangeMin, SpotRangeMax);
    const Engine::Vec3 spot = transform().Position() + Engine::Vec3(static_cast<float>(i), 0.0f, static_cast<float>(j));
    _toLevelPoint = levelPath->GetNearestPointTo(spot, &_levelPointsVisited);
    if (!_toLevelPoint) return;
    _levelPointsVisited.push_back(_toLevelPoint);
    if (EnemyMover* mover = Owner()->Mover()) mover->MoveTo(_toLevelPoint->GetNode().Position(), PointStopDistance, nullptr);
}

bool EnemyIdleState::FindLevelPath() {
    if (levelPath && levelPath->LevelPointsCount() > 0) return true;
    // One report per state object: the flag is not cleared on re-entry.
    if (!_reportedMissingPath) {
        Engine::Log::Error("EnemyIdleState of " + Owner()->Object().Path() + ": no patrol path with points; it stands still");
        _reportedMissingPath = true;
    }
    return false;
}

}  // namespace Skirmora::GamePlay::Enemies
