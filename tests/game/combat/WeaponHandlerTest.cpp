#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/platform/Haptics.h"
#include "game/combat/WeaponFireAnimation.h"
#include "tests/support/CombatWorld.h"

namespace CombatTests {
namespace {

class WeaponHandlerTest : public CombatWorld {
protected:
    /// Collects the game times of the attacks of `f` from now on in attackTimes.
    void RecordAttacks(Fighter& f) {
        f.handler->OnFire.Subscribe([this] { attackTimes.push_back(Engine::Time::GameTime()); });
    }

    /// A melee knife striking `damage` between `minReach` and `reach`, `interval` seconds apart.
    static WeaponSetup Knife(float reach, float minReach, int damage, float interval) {
        WeaponSetup knife;
        knife.fireType = WeaponFireType::Melee;
        knife.attackRadius = reach;
        knife.minAttackRadius = minReach;
        knife.damageAmount = damage;
        knife.attackRate = interval;
        return knife;
    }

    std::vector<double> attackTimes;
};

TEST_F(WeaponHandlerTest, AttacksAtOnceAfterAWeaponChangeThenEveryAttackInterval) {
    WeaponSetup setup;
    setup.damageAmount = 1;
    MakePair(5.0f, setup);
    RecordAttacks(player);
    const double start = Engine::Time::GameTime();
    player.fov->OnGameOn(true);
    Tick(1.0);
    ASSERT_EQ(attackTimes.size(), 4u);
    EXPECT_LE(attackTimes[0] - start, 1.5 * TestSupport::kFrame);
    for (size_t i = 1; i < attackTimes.size(); ++i) {
        const double gap = attackTimes[i] - attackTimes[i - 1];
        EXPECT_GE(gap, 0.3 - 1e-4);
        EXPECT_LE(gap, 0.3 + 1.5 * TestSupport::kFrame);
    }
    EXPECT_EQ(player.handler->FiredBullets(), 4);  // counted also without a magazine
    EXPECT_EQ(enemy.character->CurrentHealth(), 97);  // the fourth shot is still in flight

    // A weapon change makes it ready at once.
    attackTimes.clear();
    Tick(0.1);
    player.handler->ChangeWeapon(player.weapon);
    EXPECT_FLOAT_EQ(player.handler->FireTimer(), WeaponHandler::ReadyFireTimer);
    Frame();
    EXPECT_EQ(attackTimes.size(), 1u);
}

TEST_F(WeaponHandlerTest, AttacksOnlyStrictlyBetweenTheWeaponsDistances) {
    struct Case {
        float distance;
        bool inRadius;
    };
    for (const Case& c : {Case{2.0f, false}, Case{10.0f, false}, Case{1.0f, false}, Case{2.01f, true},
                          Case{9.99f, true}, Case{11.0f, false}}) {
        SCOPED_TRACE(c.distance);
        NewWorld();
        MakePair(c.distance);
        EXPECT_EQ(player.handler->IsInAttackRadius(), c.inRadius);
        EXPECT_EQ(player.handler->CanFire(), c.inRadius);
    }
    // Either fighter dead: no attack.
    NewWorld();
    MakePair(5.0f);
    enemy.character->SetHealth(1);
    enemy.character->Damage({5, &player.character->GetNode(), {}, {}, false});
    EXPECT_FALSE(player.handler->CanFire());
    EXPECT_FALSE(enemy.handler->CanFire());
}

TEST_F(WeaponHandlerTest, AMagazineEmptiesAndBulletsComeBackOneAtATime) {
    WeaponSetup setup;
    setup.useBullets = true;
    setup.damageAmount = 1;
    MakePair(5.0f, setup);
    RecordAttacks(player);
    int emptyCalls = 0;
    std::vector<bool> hasBullets;
    player.handler->OnHasBulletsChanged.Subscribe([&](bool has) {
        hasBullets.push_back(has);
        if (!has) ++emptyCalls;
    });
    player.fov->OnGameOn(true);
    Tick(1.5);
    ASSERT_EQ(attackTimes.size(), 5u);
    EXPECT_NEAR(attackTimes[4] - attackTimes[0], 1.2, 0.1);
    EXPECT_FALSE(player.handler->HasBullets());
    EXPECT_EQ(player.handler->RemainingBullets(), 0);
    EXPECT_FALSE(player.handler->CanFire());
    // Raised in every frame while none is left.
    const int framesEmpty = static_cast<int>(std::lround((Engine::Time::GameTime() - attackTimes[4]) * 60.0));
    EXPECT_NEAR(emptyCalls, framesEmpty, 1);

    // The reload timer runs from the first attack: a bullet is back 2 s later and is
    // used at once.
    Tick(0.6);
    ASSERT_EQ(attackTimes.size(), 6u);
    EXPECT_NEAR(attackTimes[5] - attackTimes[0], 2.0, 2.5 * TestSupport::kFrame);
    // The returned bullet went at once: the magazine never counted as refilled.
    EXPECT_TRUE(std::find(hasBullets.begin(), hasBullets.end(), true) == hasBullets.end());

    // A full reload of an empty magazine: bullets again from the next frame.
    Tick(0.1);
    ASSERT_EQ(player.handler->RemainingBullets(), 0);
    hasBullets.clear();
    player.weapon->attackRate = 100.0f;
    player.handler->ReloadAllBullets();
    EXPECT_EQ(player.handler->FiredBullets(), 0);
    EXPECT_TRUE(hasBullets.empty());
    Frame();
    EXPECT_EQ(hasBullets, std::vector<bool>{true});
    EXPECT_TRUE(player.handler->HasBullets());
}

TEST_F(WeaponHandlerTest, TheLastReturnedBulletFillsTheMagazineInOrder) {
    WeaponSetup setup;
    setup.useBullets = true;
    setup.attackRate = 100.0f;  // one attack only
    MakePair(5.0f, setup);
    std::vector<std::string> events;
    WeaponHandler& h = *player.handler;
    h.OnFire.Subscribe([&] { events.push_back("fire"); });
    h.OnBulletsChanged.Subscribe([&] { events.push_back("bullets"); });
    h.OnHasFullBullets.Subscribe([&] { events.push_back("full"); });
    h.OnReloadTimerChanged.Subscribe([&](float t) { events.push_back(t == 0.0f ? "timer 0" : "timer"); });
    player.fov->OnGameOn(true);
    Tick(2.5);
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0], "fire");
    EXPECT_EQ(events[1], "bullets");
    // Timer events every frame until the bullet is back, then none.
    const std::vector<std::string> tail(events.end() - 3, events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"bullets", "full", "timer 0"}));
    EXPECT_EQ(h.FiredBullets(), 0);
    EXPECT_NEAR(static_cast<double>(std::count(events.begin(), events.end(), "timer")), 120.0, 2.0);

    // A full reload with bullets missing: no "full".
    events.clear();
    h.ChangeWeapon(player.weapon);
    Frame();
    ASSERT_EQ(h.FiredBullets(), 1);
    events.clear();
    h.ReloadAllBullets();
    EXPECT_EQ(events, std::vector<std::string>{"bullets"});
    EXPECT_EQ(h.FiredBullets(), 0);
}

TEST_F(WeaponHandlerTest, WithoutAMagazineNoReloadEvents) {
    WeaponSetup setup;
    setup.attackRate = 0.0f;  // every frame
    setup.damageAmount = 0;
    MakePair(5.0f, setup);
    int reloadEvents = 0;
    player.handler->OnReloadTimerChanged.Subscribe([&](float) { ++reloadEvents; });
    player.handler->OnHasBulletsChanged.Subscribe([&](bool) { ++reloadEvents; });
    player.fov->OnGameOn(true);
    Tick(0.5);
    EXPECT_GT(player.handler->FiredBullets(), 20);
    EXPECT_EQ(reloadEvents, 0);
}

TEST_F(WeaponHandlerTest, MeleeStrikesWithinReachThePlayerHarder) {
    const WeaponSetup knife = Knife(1.5f, 0.5f, 15, 100.0f);
    MakePair(1.2f, knife, knife);
    Engine::Haptics::ResetCounts();
    GameOn();
    Tick(0.2);
    EXPECT_EQ(enemy.character->CurrentHealth(), 100 - 22);
    EXPECT_EQ(player.character->CurrentHealth(), 100 - 15);
    EXPECT_EQ(player.character->LastDamageData().DamagedFrom, &enemy.handler->GetNode());
    EXPECT_EQ(player.character->LastDamageData().DamagePoint, player.character->MainPoint());
    EXPECT_EQ(Engine::Haptics::GetCounts().light, 4u);  // each strike, and each fighter hit and alive
    EXPECT_EQ(player.handler->CurrentProjectilePooler(), nullptr);  // no pool for melee
}

// A strike needs a clear line at the moment it lands, not only at the indicator's last check:
// cover that comes between the two in the meantime stops it.
TEST_F(WeaponHandlerTest, MeleeDoesNotStrikeThroughCover) {
    const WeaponSetup knife = Knife(2.5f, 0.0f, 10, 0.02f);
    MakePair(2.0f, knife, knife);
    GameOn();
    Frame();
    ASSERT_TRUE(player.fov->IsInFireArea());
    const int enemyBefore = enemy.character->CurrentHealth();
    const int playerBefore = player.character->CurrentHealth();
    // A crate as high as the aim points, between them, just after the indicators checked.
    MakeWall({0.0f, 0.75f, 1.0f}, {1.2f, 1.5f, 0.5f});
    Tick(0.1);
    EXPECT_EQ(enemy.character->CurrentHealth(), enemyBefore);
    EXPECT_EQ(player.character->CurrentHealth(), playerBefore);
}

// The player's harder strike with the largest damage still kills: the amount does not wrap
// round to a negative number (which would heal).
TEST_F(WeaponHandlerTest, TheLargestMeleeDamageStillKills) {
    MakePair(1.2f, Knife(1.5f, 0.0f, std::numeric_limits<int>::max(), 100.0f), WeaponSetup());
    GameOn();
    Tick(0.2);
    EXPECT_FALSE(enemy.character->IsAlive());
    EXPECT_EQ(enemy.character->LastDamageData().DamageAmount, std::numeric_limits<int>::max());
}

TEST_F(WeaponHandlerTest, ShotsSpreadWithinTheirAngleAndLandTogether) {
    WeaponSetup setup;
    setup.attackRate = 0.0f;
    setup.damageAmount = 0;
    setup.bulletSpread = 0.1f;
    setup.bulletsAmount = 3;
    MakePair(8.0f, setup);
    double largest = 0.0;
    int attacks = 0;
    player.handler->OnFire.Subscribe([&] {
        ++attacks;
        const auto& out = player.handler->CurrentProjectilePooler()->SpawnedProjectiles();
        ASSERT_GE(out.size(), 3u);
        const Engine::Vec3 aim =
            Engine::Normalize(enemy.character->MainPoint() - player.weapon->FirePoint()->Position());
        const Engine::Vec3 first = out[out.size() - 1]->GetNode().Forward();
        for (size_t i = out.size() - 3; i < out.size(); ++i) {
            EXPECT_NEAR(Engine::Angle(out[i]->GetNode().Forward(), first), 0.0f, 0.05f);
            EXPECT_EQ(out[i]->GetNode().Position(), player.weapon->FirePoint()->Position());
            EXPECT_EQ(out[i]->Owner(), player.character);
            EXPECT_FLOAT_EQ(out[i]->Speed(), 25.0f);
        }
        const double angle = Engine::Angle(first, aim);
        EXPECT_LE(angle, std::asin(0.1) * 180.0 / 3.14159265358979 + 0.01);
        largest = std::max(largest, angle);
    });
    player.fov->OnGameOn(true);
    Tick(0.5);
    EXPECT_GT(attacks, 20);
    EXPECT_GT(largest, 1.0);
}

TEST_F(WeaponHandlerTest, TheOpponentLeadsAMovingPlayerAndThePlayerDoesNot) {
    WeaponSetup setup;
    setup.attackRate = 100.0f;
    setup.damageAmount = 0;
    // Where each first shot crosses the other fighter's plane, sideways.
    auto crossing = [](Projectile& p, float z) {
        const Engine::Vec3 o = p.GetNode().Position();
        const Engine::Vec3 f = p.GetNode().Forward();
        return o.x + f.x * (z - o.z) / f.z;
    };
    std::vector<float> enemyShots, playerShots;
    for (int i = 0; i < 20; ++i) {
        NewWorld();
        MakePair(9.0f, setup, setup);
        player.character->velocity = {5.0f, 0.0f, 0.0f};
        enemy.character->velocity = {5.0f, 0.0f, 0.0f};
        enemy.fov->OnGameOn(true);
        player.fov->OnGameOn(true);
        Frame();
        Frame();
        enemyShots.push_back(crossing(*enemy.handler->CurrentProjectilePooler()->SpawnedProjectiles().at(0), 0.0f));
        playerShots.push_back(crossing(*player.handler->CurrentProjectilePooler()->SpawnedProjectiles().at(0), 9.0f));
    }
    // The opponent leads by 9 / 25 s ± 0.06 s at 5 units per second.
    float low = 100.0f, high = -100.0f;
    for (float x : enemyShots) {
        EXPECT_GE(x, 5.0f * (0.36f - 0.06f) - 1e-3f);
        EXPECT_LE(x, 5.0f * (0.36f + 0.06f) + 1e-3f);
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_GT(high - low, 0.1f);
    for (float x : playerShots) EXPECT_NEAR(x, 0.0f, 1e-3f);
}

TEST_F(WeaponHandlerTest, DiscsTakeTheConeAndEaseTowardsWhatIsSeen) {
    MakePair(6.0f);
    Engine::Disc& range = *player.handler->disc;
    Engine::Disc& cone = *player.handler->attackDisc;
    const float half = 45.0f * 3.14159265f / 180.0f * 0.5f;
    for (Engine::Disc* d : {&range, &cone}) {
        EXPECT_FLOAT_EQ(d->endAngle, half);
        EXPECT_FLOAT_EQ(d->startAngle, -half);
        EXPECT_FLOAT_EQ(d->radius, 10.0f);
    }
    // Not seen: white, radius towards the minimum distance.
    Tick(1.0);
    EXPECT_NEAR(range.radius, 2.0f, 0.11f);
    EXPECT_NEAR(glm::distance(range.color, player.handler->mainDiscColor), 0.0f, 1e-3f);
    EXPECT_NEAR(range.thickness, 0.25f, 0.011f);

    // Seen and in the fire area: red, radius towards the distance, the cone's outer edge clear.
    player.weapon->attackRate = 100.0f;
    player.fov->OnGameOn(true);
    Tick(1.0);
    EXPECT_NEAR(range.radius, 6.0f, 0.11f);
    EXPECT_NEAR(glm::distance(range.color, player.handler->inAttackRangeColor), 0.0f, 1e-3f);
    EXPECT_NEAR(cone.outerColor.a, 0.0f, 1e-3f);
    // The attack's thickness pulse has eased back.
    EXPECT_NEAR(range.thickness, 0.25f, 0.011f);

    // Seen but out of the cone: yellow, the cone's outer edge red.
    player.character->GetNode().SetRotation(Engine::Euler({0.0f, 90.0f, 0.0f}));
    Tick(1.0);
    EXPECT_NEAR(glm::distance(range.color, player.handler->canSeeTargetColor), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(cone.outerColor, player.handler->inAttackRangeColorAttackDisc), 0.0f, 1e-3f);
}

TEST_F(WeaponHandlerTest, AChangeToAnotherShooterRebuildsThePoolAndMeleeKeepsIt) {
    MakePair(5.0f);
    ProjectilePooler* pool = player.handler->CurrentProjectilePooler();
    ASSERT_NE(pool, nullptr);
    std::vector<Weapon*> changes;
    player.handler->OnWeaponChanged.Subscribe([&](Weapon* w) { changes.push_back(w); });

    Engine::SceneObject& knifeObject = Make("Knife", &player.character->GetNode());
    Weapon& knife = knifeObject.AddComponent<Weapon>();
    knife.weaponFireType = WeaponFireType::Melee;
    knife.attackRadius = 1.5f;
    player.handler->ChangeWeapon(&knife);
    EXPECT_FALSE(player.weapon->Object().ActiveSelf());
    EXPECT_TRUE(knifeObject.ActiveSelf());
    EXPECT_EQ(player.handler->CurrentProjectilePooler(), pool);
    EXPECT_EQ(pool->allBalls.size(), 5u);
    EXPECT_FLOAT_EQ(player.handler->disc->radius, 1.5f);

    player.weapon->projectile = axe.get();
    player.handler->ChangeWeapon(player.weapon);
    EXPECT_EQ(player.handler->CurrentProjectilePooler(), pool);
    ASSERT_EQ(pool->allBalls.size(), 5u);
    EXPECT_NE(dynamic_cast<Skirmora::Combat::Axe*>(pool->allBalls[0]), nullptr);
    EXPECT_EQ(changes, (std::vector<Weapon*>{&knife, player.weapon}));

    // The pool goes with its handler.
    enemy.character->SetMainEnemy(nullptr);
    world->Destroy(player.character->Object());
    Frame();
    EXPECT_TRUE(world->FindComponents<ProjectilePooler>(true).size() == 1u);  // the opponent's
}

TEST_F(WeaponHandlerTest, MeleeFireAnimationPlaysAtDoubleSpeed) {
    std::string error;
    auto controller = Engine::AnimatorController::FromText(R"({
      "parameters": [{"name": "Fire", "type": "trigger"}, {"name": "FireSpeed", "type": "float"}],
      "defaultState": "Idle",
      "states": [
        {"name": "Idle", "duration": 1.0, "loop": true,
         "transitions": [{"to": "Fire", "conditions": [{"parameter": "Fire", "mode": "if"}]}]},
        {"name": "Fire", "duration": 0.2, "behaviours": ["WeaponFireAnimation"],
         "transitions": [{"to": "Idle", "exitTime": 1.0}]}
      ]
    })",
                                                           "Fire.json", error);
    ASSERT_NE(controller, nullptr) << error;
    for (WeaponFireType type : {WeaponFireType::Melee, WeaponFireType::Shooter}) {
        NewWorld();
        WeaponSetup setup;
        setup.fireType = type;
        setup.attackRadius = 3.0f;
        setup.minAttackRadius = 0.5f;
        setup.attackRate = 100.0f;
        setup.controller = controller.get();
        MakePair(1.2f, setup);
        Engine::Animator& animator = *player.character->Animator();
        player.fov->OnGameOn(true);
        Tick(0.1);
        EXPECT_FLOAT_EQ(animator.GetFloat("FireSpeed"), type == WeaponFireType::Melee ? 2.0f : 1.0f);
    }
}

}  // namespace
}  // namespace CombatTests
