#pragma once
// The tests' one stand-in fighter: a concrete Character with a settable side and velocity,
// its protected data opened up. Given a journal it writes "<name> <call>" for every round
// call it gets; with scriptedRounds it also plays its part in the round flow on its own.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/core/DamageData.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/gameplay/Character.h"
#include "game/match/LevelManager.h"

namespace TestSupport {

/// The fighters' body: a kinematic capsule 2 high and 0.4 round, standing on the object's origin.
inline Engine::Collider& AddFighterCapsule(Engine::SceneObject& object) {
    auto& capsule = object.AddComponent<Engine::Collider>();
    capsule.shape = Engine::ColliderShape::Capsule;
    capsule.kind = Engine::ColliderType::Kinematic;
    capsule.center = {0.0f, 1.0f, 0.0f};
    capsule.radius = 0.4f;
    capsule.height = 2.0f;
    return capsule;
}

/// A hit of `amount` from the character's opponent (from itself when it has none) at its aim point.
inline void Kill(Skirmora::GamePlay::Character& character, int amount) {
    Skirmora::Core::DamageData hit;
    hit.DamageAmount = amount;
    hit.DamagedFrom = character.MainEnemy() ? &character.MainEnemy()->GetNode() : &character.GetNode();
    hit.DamagePoint = character.MainPoint();
    character.Damage(hit);
}

class TestFighter : public Skirmora::GamePlay::Character {
public:
    static void Register(Engine::TypeRegistry& registry) {
        registry.Component<TestFighter>("TestFighter").Base<Skirmora::GamePlay::Character>().Field("isPlayer",
                                                                                                   &TestFighter::isPlayer);
    }

    bool IsPlayer() const override { return isPlayer; }
    Engine::Vec3 CurrentVelocity() const override { return velocity; }

    void StartNextRound() override {
        Note("StartNextRound");
        Character::StartNextRound();
        if (scriptedRounds && !IsAlive()) Revive(true);
    }
    void SetActive(bool value) override {
        // Deactivation also comes from the characters' own round hooks; only the flow's
        // activation is logged.
        if (value) Note("SetActive");
        Character::SetActive(value);
    }
    void RoundEnd() override {
        Note("RoundEnd");
        Character::RoundEnd();
    }
    void WinRound() override {
        Note("WinRound");
        Character::WinRound();
    }
    void ReSpawn(Skirmora::Core::LevelSpawnPoint* point) override {
        Note("ReSpawn " + (point ? point->Object().Name() : std::string("none")));
        Character::ReSpawn(point);
        if (scriptedRounds && point) GetNode().SetPosition(point->GetNode().Position());
    }
    void ActivateProfileCamera(bool value) override {
        Note(value ? "ProfileCamera on" : "ProfileCamera off");
        Character::ActivateProfileCamera(value);
    }
    void WinGame() override {
        Note("WinGame");
        Character::WinGame();
    }
    void LoseGame() override {
        Note("LoseGame");
        Character::LoseGame();
    }
    void EndGame() override {
        Note("EndGame");
        Character::EndGame();
    }

    /// A hit from the opponent that takes every hit point.
    void Kill() { TestSupport::Kill(*this, 10000); }

    using Character::ChangeWeapon;
    using Character::aimOffset;
    using Character::maxHealth;
    using Character::moveSpeed;
    using Character::regeneratingHealthPerSec;

    bool isPlayer = true;
    Engine::Vec3 velocity{0.0f};
    /// Where the round calls are written; none by default.
    std::vector<std::string>* calls = nullptr;
    /// Revives at the next round, moves to its spawn point, and reports its death to the
    /// level manager once.
    bool scriptedRounds = false;

protected:
    void Die() override {
        if (!scriptedRounds) {
            Character::Die();
            return;
        }
        // The character's own death may already tell the level manager; tell it here only
        // when it did not, so that every death is reported once.
        Skirmora::Core::LevelManager* manager = Skirmora::Core::LevelManager::Instance();
        const int before = manager ? manager->PlayerWinCount() + manager->EnemyWinCount() : 0;
        Character::Die();
        if (manager && manager->PlayerWinCount() + manager->EnemyWinCount() == before) manager->OnCharacterDie(*this);
    }

private:
    void Note(const std::string& call) {
        if (calls) calls->push_back(Object().Name() + " " + call);
    }
};

}  // namespace TestSupport
