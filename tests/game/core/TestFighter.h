#pragma once
// A stand-in fighter for the tests: a concrete Character with a settable velocity, its
// protected data opened up.
#include "engine/core/TypeRegistry.h"
#include "game/gameplay/Character.h"

namespace GameTests {

class TestFighter : public Skirmora::GamePlay::Character {
public:
    static void Register(Engine::TypeRegistry& registry) {
        registry.Component<TestFighter>("TestFighter").Base<Skirmora::GamePlay::Character>().Field("isPlayer",
                                                                                                   &TestFighter::isPlayer);
    }

    bool IsPlayer() const override { return isPlayer; }
    Engine::Vec3 CurrentVelocity() const override { return velocity; }

    using Character::ChangeWeapon;
    using Character::aimOffset;
    using Character::maxHealth;
    using Character::moveSpeed;
    using Character::regeneratingHealthPerSec;

    bool isPlayer = true;
    Engine::Vec3 velocity{0.0f};
};

}  // namespace GameTests
