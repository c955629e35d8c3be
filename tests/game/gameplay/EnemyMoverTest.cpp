#include <algorithm>
#include <vector>

#include "engine/core/Time.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/core/LevelSpawnPointSystem.h"
#include "tests/game/gameplay/EnemyArena.h"

namespace EnemyTests {
namespace {

// The mover on its own: the opponent is never activated, so no state steers it.
class EnemyMoverTest : public EnemyArena {};

TEST_F(EnemyMoverTest, MoveToResolvesItsStopDistanceAndReportsArrivalOnce) {
    Build({-9, 0, -9}, {0, 0, 40});
    int arrivals = 0;
    struct Case {
        float given;
        float used;
    };
    for (const Case c : {Case{-1.0f, 0.5f}, Case{0.0f, 0.0f}, Case{1.5f, 1.5f}}) {
        mover->MoveTo({-9, 0, -9}, c.given, nullptr);
        EXPECT_FLOAT_EQ(mover->StopDistance(), c.used) << c.given;
        EXPECT_FLOAT_EQ(agent->stoppingDistance, c.used) << c.given;
    }
    mover->MoveTo({-4, 0, -9}, -1.0f, [&] { ++arrivals; });
    EXPECT_TRUE(mover->IsMoving());
    EXPECT_EQ(mover->MoveType(), MoveType::MoveToPoint);
    ASSERT_TRUE(RunUntil([&] { return !mover->IsMoving(); }, 5.0));
    EXPECT_EQ(arrivals, 1);
    EXPECT_LE(Flat(EnemyAt(), {-4, 0, -9}), 0.5f + 0.2f);
    Tick(1.0);
    EXPECT_EQ(arrivals, 1) << "no second report";

    // A point off the mesh is never reached completely: no report.
    mover->MoveTo({0, 0, 30}, -1.0f, [&] { ++arrivals; });
    Tick(3.0);
    EXPECT_EQ(arrivals, 1);
    EXPECT_TRUE(mover->IsMoving());
}

TEST_F(EnemyMoverTest, FollowKeepsTheWeaponsPreferredDistanceWithinItsAttackRadius) {
    Build({-9, 0, 0}, {3, 0, 0}, WeaponType::AR);
    auto* weapon = enemy->CurrentWeapon();
    weapon->attackRadius = 8.0f;
    weapon->defaultAttackDistance = 5.0f;
    agent->isStopped = true;  // the mover still sets destinations; the agent stays put
    Engine::Node& target = player->GetNode();

    // Within the stop distance Follow does nothing at all.
    mover->MoveTo({-9, 0, -5}, -1.0f, nullptr);
    target.SetPosition(EnemyAt() + Engine::Vec3(0.4f, 0, 0));
    mover->Follow(&target, -1.0f);
    EXPECT_EQ(mover->MoveType(), MoveType::MoveToPoint);
    EXPECT_EQ(mover->Target(), nullptr);

    struct Case {
        float distance;
        float expectedShort;  // how far short of the target the destination lies
    };
    for (const Case c : {Case{10.0f, 0.0f}, Case{7.0f, 5.0f}}) {
        target.SetPosition(EnemyAt() + Engine::Vec3(c.distance, 0, 0));
        mover->Follow(&target, -1.0f);
        EXPECT_EQ(mover->MoveType(), MoveType::FollowTarget);
        Frame();
        const Engine::Vec3 d = agent->Destination();
        EXPECT_NEAR(glm::distance(d, target.Position()), c.expectedShort, 1e-3f) << c.distance;
        EXPECT_LT(d.x, target.Position().x + 1e-3f) << "on the near side";
    }

    // StopFollow clears IsMoving but the destination keeps tracking the target.
    mover->StopFollow();
    EXPECT_FALSE(mover->IsMoving());
    target.SetPosition(EnemyAt() + Engine::Vec3(9.5f, 0, 2.0f));
    Frame();
    EXPECT_LT(glm::distance(agent->Destination(), target.Position()), 1e-3f);
    EXPECT_EQ(mover->MoveType(), MoveType::FollowTarget);
    mover->MoveTo({-9, 0, -5}, -1.0f, nullptr);
    EXPECT_EQ(mover->MoveType(), MoveType::MoveToPoint);
}

TEST_F(EnemyMoverTest, KnockBackPushesTheAgentAndFadesOut) {
    Build({0, 0, -5}, {0, 0, 40});
    mover->MoveTo(EnemyAt(), 0.0f, nullptr);
    Tick(0.2);
    const Engine::Vec3 at = EnemyAt();
    mover->SetNockBackVelocity({5, 0, 0});
    Frame();
    EXPECT_GT(agent->Velocity().x, 1.0f) << "pushed along +x";
    Frame();
    Frame();  // 0.05 s at 100 units per second per second
    EXPECT_LT(glm::length(mover->NockBackVelocity()), 1e-4f);
    Tick(0.5);
    EXPECT_GT(EnemyAt().x, at.x + 0.05f);

    // Below 0.01 the remainder is no longer added.
    mover->SetNockBackVelocity({0.009f, 0, 0});
    const Engine::Vec3 before = agent->Velocity();
    mover->AddNockBackVelocity({0.0f, 0, 0});
    Frame();
    EXPECT_LT(glm::length(agent->Velocity() - before), 0.5f);

    // The opponent's own shot recoils it backwards through the mover.
    enemy->ChangeState(EnemyStateType::Die);  // no state moves it meanwhile
    mover->SetNockBackVelocity({0, 0, 0});
    enemy->WeaponHandler()->OnFire.Raise();
    const Engine::Vec3 back = -enemy->GetNode().Forward() * enemy->CurrentWeapon()->NockBackWeaponVelocity();
    EXPECT_NEAR(mover->NockBackVelocity().x, back.x, 1e-4f);
    EXPECT_NEAR(mover->NockBackVelocity().z, back.z, 1e-4f);
}

// A push pending when the game pauses neither grows nor fires on resuming: it lasts its
// 0.05 s of game time and no more.
TEST_F(EnemyMoverTest, KnockBackPendingDuringAPauseDoesNotPileUp) {
    Build({0, 0, -5}, {0, 0, 40});
    mover->MoveTo(EnemyAt(), 0.0f, nullptr);
    Tick(0.2);
    mover->SetNockBackVelocity({5, 0, 0});
    Engine::Time::SetTimeScale(0.0f);
    Tick(2.0);
    EXPECT_LT(glm::length(agent->Velocity()), 5.5f) << "no pile-up while paused";
    EXPECT_NEAR(mover->NockBackVelocity().x, 5.0f, 1e-4f) << "no game time passed";
    Engine::Time::SetTimeScale(1.0f);
    float fastest = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Frame();
        fastest = std::max(fastest, glm::length(agent->Velocity()));
    }
    EXPECT_LT(fastest, 12.0f);
    EXPECT_LT(glm::length(mover->NockBackVelocity()), 1e-4f);
}

TEST_F(EnemyMoverTest, ReSpawnPlacesTheOpponentAndWinningStopsIt) {
    Build({-9, 0, 0}, {0, 0, 40});
    auto* spawns = arena->GetComponentInChildren<Skirmora::Core::LevelSpawnPointSystem>();
    ASSERT_NE(spawns, nullptr);
    auto* spawn = spawns->spawnPoints.at(1);
    enemy->ReSpawn(spawn);
    EXPECT_LT(glm::distance(EnemyAt(), spawn->GetNode().Position()), 1e-4f);
    EXPECT_LT(Engine::Angle(enemy->GetNode().Forward(), spawn->GetNode().Forward()), 0.01f);
    Frame();
    EXPECT_LT(Flat(EnemyAt(), spawn->GetNode().Position()), 0.1f) << "the agent moved with it";
    enemy->SetActive(true);
    EXPECT_FALSE(agent->isStopped);
    enemy->WinGame();
    EXPECT_TRUE(agent->isStopped);
}

}  // namespace
}  // namespace EnemyTests
