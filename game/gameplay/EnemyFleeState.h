#pragma once
// Flight while reloading: run at fleeSpeed, facing the player, to points on the far side of
// the arena's centre from the player, until the magazine is full again.
#include "engine/core/Math.h"
#include "game/gameplay/EnemyState.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::GamePlay::Enemies {

class EnemyFleeState : public EnemyState {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// Distance at which a flee point counts as reached, world units (straight line).
    static constexpr float ReachDistance = 1.0f;
    /// Search distance for the nearest navigation-mesh point, world units.
    static constexpr float SampleDistance = 10.0f;

    /// Distance of a flee point from the world origin, world units (scene data).
    float distance = 12.0f;
    /// The opponent's speed while fleeing, units per second (scene data).
    float fleeSpeed = 8.0f;
    /// Largest random turn of the flee direction, degrees (scene data).
    float randomAngle = 12.0f;

    StateMachine::EnemyStateType StateType() const override { return StateMachine::EnemyStateType::Flee; }
    std::string_view Name() const override { return "Skirmora::GamePlay::Enemies::EnemyFleeState"; }
    void OnEnter() override;
    void OnExit() override;
    void OnUpdate(float dt) override;
    void OnFullBullets() override;

    Engine::Vec3 NewPoint() const { return _newPoint; }

private:
    void FindFleePoint();

    Engine::Vec3 _newPoint{0.0f};
};

}  // namespace Skirmora::GamePlay::Enemies
