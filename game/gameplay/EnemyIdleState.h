#pragma once
// Patrol: walk from one patrol point of the arena to another, each time the nearest not
// yet visited to a random spot around the opponent; seeing or being hit starts a chase.
#include <vector>

#include "game/gameplay/EnemyState.h"

namespace Engine {
class TypeRegistry;
}
namespace Skirmora::Core {
class LevelPath;
class LevelPoint;
}  // namespace Skirmora::Core

namespace Skirmora::GamePlay::Enemies {

class EnemyIdleState : public EnemyState {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Distance at which a patrol point counts as reached, world units (straight line).
    static constexpr float ReachDistance = 1.0f;
    /// Stop distance of the walk to a patrol point, world units.
    static constexpr float PointStopDistance = 0.5f;
    /// Random offsets of the spot around the opponent, whole units in [-10, 10).
    static constexpr int SpotRangeMin = -10;
    static constexpr int SpotRangeMax = 10;

    /// The arena's patrol points (scene data).
    Core::LevelPath* levelPath = nullptr;

    StateMachine::EnemyStateType StateType() const override { return StateMachine::EnemyStateType::Idle; }
    std::string_view Name() const override { return "Skirmora::GamePlay::Enemies::EnemyIdleState"; }
    void OnEnter() override;
    void OnUpdate(float dt) override;
    void OnCanSeeEnemy(bool canSee) override;
    void OnDamage(Core::DamageData data) override;

    Core::LevelPoint* ToLevelPoint() const { return _toLevelPoint; }
    const std::vector<Core::LevelPoint*>& LevelPointsVisited() const { return _levelPointsVisited; }

private:
    void PickPatrolPoint();
    bool FindLevelPath();

    Core::LevelPoint* _toLevelPoint = nullptr;
    std::vector<Core::LevelPoint*> _levelPointsVisited;
    bool _reportedMissingPath = false;
};

}  // namespace Skirmora::GamePlay::Enemies
