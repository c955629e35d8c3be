#pragma once
// Search: walk to where the player was heading when it went out of sight, look around for
// rotateDuration seconds, then patrol again. Seeing or being hit starts a chase.
#include "engine/core/Math.h"
#include "game/gameplay/EnemyState.h"

namespace Engine {
class TypeRegistry;
}

namespace Skirmora::GamePlay::Enemies {

class LastSeenState : public EnemyState {
public:
    static void Register(Engine::TypeRegistry& registry);

    /// How far ahead of the player's position its heading is taken, world units.
    static constexpr float LeadDistance = 2.0f;
    /// Search distance for the nearest navigation-mesh point, world units.
    static constexpr float SampleDistance = 10.0f;
    static constexpr float PointStopDistance = 0.5f;

    /// Seconds of looking around (scene data).
    float rotateDuration = 2.0f;
    /// Degrees per second of looking around (scene data).
    float rotateSpeed = 25.0f;

    StateMachine::EnemyStateType StateType() const override { return StateMachine::EnemyStateType::LastSeen; }
    std::string_view Name() const override { return "Skirmora::GamePlay::Enemies::LastSeenState"; }
    void OnEnter() override;
    void OnUpdate(float dt) override;
    void OnCanSeeEnemy(bool canSee) override;
    void OnDamage(Core::DamageData data) override;

    Engine::Vec3 Point() const { return _point; }
    bool StartLookingAround() const { return _startLookingAround; }
    float Timer() const { return _timer; }

private:
    Engine::Vec3 _point{0.0f};
    bool _startLookingAround = false;
    float _timer = 0.0f;
};

}  // namespace Skirmora::GamePlay::Enemies
