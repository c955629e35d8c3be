/*
 * Tests projectiles and the pool that hands them out: flight, hits, lifetime, reuse and the change
 * to another template. Shoot takes a projectile from a fighter's pool, turns it and gives it an
 * owner; Tick then moves it until it hits something or grows too old and goes back. Projectiles
 * pass between the pool's ready and spawned lists, while allBalls holds the full set, so several
 * tests compare the sizes of these lists. A fighter with a weapon has to exist before its pool can
 * be used.
 */
#include <algorithm>
#include <cmath>

#include "tests/support/CombatWorld.h"

namespace CombatTests {
namespace {

class ProjectileTest : public CombatWorld {
protected:
    /// The player's pool after the player has equipped its weapon.
    ProjectilePooler& Pool(Fighter& f) { return *f.handler->CurrentProjectilePooler(); }

    /// One projectile from `shooter`'s pool at `from`, flying along +z or -z.
    Projectile& Shoot(Fighter& shooter, Engine::Vec3 from, Engine::Vec3 direction) {
        Projectile* p = Pool(shooter).SpawnProjectile(from, Engine::QuatIdentity);
        EXPECT_NE(p, nullptr);
        // Projectiles fly along their own forward axis, so this rotation sets the course; it is
        // spawned unrotated and turned before time moves on.
        p->GetNode().SetRotation(Engine::LookRotation(direction));
        p->SetOwner(shooter.character, shooter.weapon);
        return *p;
    }
};

TEST_F(ProjectileTest, AFreshPoolHoldsFiveReadyProjectilesThatAreSwitchedOff) {
    MakePair(8.0f);
    ProjectilePooler& pool = Pool(player);
    ASSERT_EQ(pool.ReadyProjectiles().size(), 5u);
    EXPECT_EQ(pool.allBalls.size(), 5u);
    // Being in flight (IsActive) and being switched on (ActiveSelf) are separate states. A fresh
    // projectile is neither, while one that has flown and returned stays switched on.
    for (Projectile* p : pool.allBalls) {
        EXPECT_FALSE(p->Object().ActiveSelf());
        EXPECT_FALSE(p->IsActive());
        EXPECT_EQ(p->GetNode().Parent(), &pool.GetNode());
        EXPECT_EQ(p->CurrentPooler(), &pool);
    }
    EXPECT_EQ(pool.GetNode().Parent(), nullptr);  // a top-level object
}

TEST_F(ProjectileTest, HitsATargetBehindNothingAndStopsAtAWall) {
    struct Case {
        const char* name;
        bool wall;            // a wall between shooter and target
        bool playerShoots;
        int targetHealth;     // before the hit; 0: dead
        int expectedHealth;
        int expectedGems;
        int expectedKills;
    };
    // A hit takes 20 health, and a hit by the player adds 20 gems, even on a dead body. The kill
    // event comes only when this hit ends a life, as with 20 - 20 = 0. The opponent's hits earn no
    // gems, and a wall takes the whole shot.
    const Case cases[] = {
        {"player hits the living opponent", false, true, 100, 80, 20, 0},
        {"player's hit kills", false, true, 20, 0, 20, 1},
        {"player hits the dead body", false, true, 0, 0, 20, 0},
        {"opponent hits the player: no gems", false, false, 100, 80, 0, 0},
        {"a wall stops it: no damage, no gems", true, true, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Health, gems and pool lists start afresh for each case.
        NewWorld();
        MakePair(10.0f);
        auto& levelManager = MakeLevelManager();
        levelManager.player = player.character;
        levelManager.enemy = enemy.character;
        if (c.wall) MakeWall({0.0f, 1.0f, 5.0f}, {4.0f, 3.0f, 0.5f});
        Fighter& shooter = c.playerShoots ? player : enemy;
        Fighter& target = c.playerShoots ? enemy : player;
        if (c.targetHealth == 0) {
            target.character->SetHealth(1);
            // Dies by real damage, and before the kill counter is subscribed below, so this death
            // is not counted as the projectile's.
            target.character->Damage({1, &shooter.character->GetNode(), {}, {}, false});
            ASSERT_FALSE(target.character->IsAlive());
        } else {
            target.character->SetHealth(c.targetHealth);
        }
        int kills = 0;
        shooter.character->OnKilledEnemy.Subscribe([&kills] { ++kills; });

        const Engine::Vec3 from = shooter.character->MainPoint();
        const Engine::Vec3 dir = Engine::Normalize(target.character->MainPoint() - from);
        Projectile& p = Shoot(shooter, from, dir);
        // The 10 units between the fighters take about 0.4 s at 25 units per second, so after one
        // second the projectile is also back: none out, five ready.
        Tick(1.0);
        EXPECT_FALSE(p.IsActive());
        EXPECT_EQ(Pool(shooter).SpawnedProjectiles().size(), 0u);
        EXPECT_EQ(Pool(shooter).ReadyProjectiles().size(), 5u);
        EXPECT_EQ(target.character->CurrentHealth(), c.expectedHealth);
        EXPECT_EQ(levelManager.GemCount(), c.expectedGems);
        EXPECT_EQ(kills, c.expectedKills);
        // The wall is 0.5 thick around z = 5, so its far face is at 5.25, and a projectile that it
        // stopped lies short of 5.5.
        if (c.wall) {
            EXPECT_LT(p.GetNode().Position().z, 5.5f);
        }
    }
}

TEST_F(ProjectileTest, FliesThroughItsOwnShooter) {
    MakePair(10.0f);
    // Starts behind the player and flies through its capsule towards the opponent.
    Projectile& p = Shoot(player, {0.0f, 1.0f, -2.0f}, Engine::WorldForward);
    // 0.2 s at 25 units per second covers 5 units, from z = -2 to about 3: past the player and
    // well short of the enemy at 10.
    Tick(0.2);
    EXPECT_TRUE(p.IsActive());
    EXPECT_GT(p.GetNode().Position().z, 1.0f);
    EXPECT_EQ(player.character->CurrentHealth(), 100);
    // 0.7 s in total would cover 17.5 units, enough for the 12 units from the start to the enemy.
    Tick(0.5);
    EXPECT_EQ(enemy.character->CurrentHealth(), 80);
}

TEST_F(ProjectileTest, ReturnsSilentlyAfterMoreThanItsMaxDuration) {
    MakePair(10.0f);
    // Upwards: nothing to hit.
    Projectile& p = Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp);
    int returned = 0;
    Pool(player).OnDeSpawnProjectile.Subscribe([&returned](Projectile*) { ++returned; });
    // The limit lies between 4.9 and 5.1 s of flight. Here the projectile is still on its way at y
    // = 1 + 25 * 4.9 = 123.5, and 0.2 s later it is gone.
    Tick(4.9);
    EXPECT_TRUE(p.IsActive());
    EXPECT_NEAR(p.GetNode().Position().y, 1.0f + 25.0f * 4.9f, 0.1f);
    Tick(0.2);
    EXPECT_FALSE(p.IsActive());
    EXPECT_EQ(returned, 1);
    EXPECT_TRUE(p.Object().ActiveSelf());  // despawned projectiles stay on, hidden
    EXPECT_FALSE(p.body->ActiveSelf());
}

TEST_F(ProjectileTest, NeitherMovesNorAgesWhileTheClockIsFrozen) {
    MakePair(10.0f);
    Projectile& p = Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp);
    Tick(0.5);
    const Engine::Vec3 before = p.GetNode().Position();
    Engine::Time::SetTimeScale(0.0f);
    // Ten seconds are about twice the lifetime, so a projectile that aged on real time would be
    // gone. Its timer must still read the 0.5 s flown before the freeze.
    Tick(10.0);
    EXPECT_EQ(p.GetNode().Position(), before);
    EXPECT_NEAR(p.LifeTimer(), 0.5f, 1e-3f);
    EXPECT_TRUE(p.IsActive());
    Engine::Time::SetTimeScale(1.0f);
    Tick(0.5);
    EXPECT_GT(p.GetNode().Position().y, before.y);
}

TEST_F(ProjectileTest, PoolGrowsWhenAllAreOutAndReusesInOrder) {
    MakePair(10.0f);
    ProjectilePooler& pool = Pool(player);
    // A copy is needed, because spawning takes entries out of the ready list.
    std::vector<Projectile*> first(pool.ReadyProjectiles().begin(), pool.ReadyProjectiles().end());
    std::vector<Projectile*> out;
    int spawned = 0;
    pool.OnSpawnProjectile.Subscribe([&spawned](Projectile*) { ++spawned; });
    // Six shots from a pool of five: the sixth makes the pool create a projectile, which also
    // joins allBalls and comes out switched on.
    for (int i = 0; i < 6; ++i) out.push_back(&Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp));
    EXPECT_EQ(spawned, 6);
    // The first five leave in the order in which they stood in the ready list.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], first[static_cast<size_t>(i)]);
    EXPECT_EQ(pool.allBalls.size(), 6u);
    EXPECT_TRUE(pool.ReadyProjectiles().empty());
    EXPECT_TRUE(out[5]->IsActive());
    EXPECT_TRUE(out[5]->Object().ActiveSelf());

    // Returned in another order; reused first in, first out. A second return is ignored.
    for (int i : {3, 0, 5, 1, 2, 4}) out[static_cast<size_t>(i)]->Die(false);
    // This one is already back. Were it queued twice, the ready list would hold seven entries and
    // two shots could share one projectile.
    out[3]->Die(false);
    ASSERT_EQ(pool.ReadyProjectiles().size(), 6u);
    EXPECT_EQ(pool.ReadyProjectiles().front(), out[3]);
    EXPECT_EQ(pool.allBalls.size(), 6u);
    EXPECT_EQ(&Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp), out[3]);
    // They were returned as 3, 0, 5, 1, 2, 4, so once out[3] has left again, out[0] is next.
    EXPECT_EQ(pool.ReadyProjectiles().front(), out[0]);
}

TEST_F(ProjectileTest, SettingUpAgainReplacesEveryProjectileAlsoThoseInFlight) {
    MakePair(10.0f);
    ProjectilePooler& pool = Pool(player);
    // A copy of the pointers, compared further down to recognise the same objects. They stay valid
    // because the replaced projectiles are handed back and not destroyed.
    const std::vector<Projectile*> bullets = pool.allBalls;
    // One projectile is out when the template changes, so the replacement has to deal with the
    // spawned list as well as the ready one.
    Projectile& flying = Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp);
    Engine::SceneObject* flyingObject = &flying.Object();
    // Kept for the second Setup, which turns the pool back to this template.
    Engine::Template* bullet = pool.projectilePrefab;
    pool.Setup(axe.get());
    // Handed back to the world's pool: stopped, switched off, no longer the pool's.
    EXPECT_FALSE(flyingObject->IsDestroyed());
    EXPECT_FALSE(flyingObject->ActiveSelf());
    EXPECT_FALSE(flying.IsActive());
    EXPECT_EQ(flying.CurrentPooler(), nullptr);
    ASSERT_EQ(pool.ReadyProjectiles().size(), 5u);
    EXPECT_TRUE(pool.SpawnedProjectiles().empty());
    // dynamic_cast gives null for anything that is not an Axe, so no bullet may remain in
    // allBalls.
    for (Projectile* p : pool.allBalls) EXPECT_NE(dynamic_cast<Skirmora::Combat::Axe*>(p), nullptr);
    Frame();
    // Five children and not ten: the old bullets no longer hang under the pool.
    EXPECT_EQ(pool.GetNode().ChildCount(), 5u);

    // The first template's turn again: its projectiles come back, placed at the pool, ready
    // and switched off, and fly as new ones.
    pool.Setup(bullet);
    ASSERT_EQ(pool.allBalls.size(), 5u);
    for (Projectile* p : pool.allBalls) {
        // Each pointer must come from the first set, so the bullets are reused and not created
        // again.
        EXPECT_NE(std::find(bullets.begin(), bullets.end(), p), bullets.end());
        EXPECT_FALSE(p->Object().ActiveSelf());
        EXPECT_FALSE(p->IsActive());
        EXPECT_EQ(p->CurrentPooler(), &pool);
        EXPECT_EQ(p->LifeTimer(), 0.0f);
        EXPECT_EQ(&p->GetNode().Parent()->Object(), &pool.Object());
    }
    Frame();
    EXPECT_EQ(pool.GetNode().ChildCount(), 5u);
    Projectile& again = Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp);
    EXPECT_TRUE(again.IsActive());
    EXPECT_EQ(again.Owner(), player.character);
}

TEST_F(ProjectileTest, AnAxeSpinsAboutItsLineOfFlight) {
    WeaponSetup axeSetup;
    axeSetup.projectile = axe.get();
    axeSetup.projectileSpeed = 2.0f;
    MakePair(10.0f, axeSetup);
    // The cast to a reference throws if the pool hands out something other than an Axe, which
    // fails the test here.
    auto& thrown = dynamic_cast<Skirmora::Combat::Axe&>(Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp));
    // The speed counts degrees per second, so 0.9 s turns the axe by 100 * 0.9 = 90 degrees.
    EXPECT_FLOAT_EQ(thrown.rotateSpeed, 100.0f);
    // The right axis lies across the flight and shows the spin. The forward axis lies along it and
    // must not turn.
    const Engine::Vec3 right0 = thrown.GetNode().Right();
    Tick(0.9);  // 90 degrees
    EXPECT_NEAR(Engine::Angle(thrown.GetNode().Right(), right0), 90.0f, 1.0f);
    EXPECT_NEAR(Engine::Angle(thrown.GetNode().Forward(), Engine::WorldUp), 0.0f, 0.01f);
    EXPECT_NEAR(thrown.GetNode().Position().x, 0.0f, 1e-4f);
    // 1 + 2 * 0.9 = 2.8: the speed comes from the weapon setup, and spinning does not bend the
    // path.
    EXPECT_NEAR(thrown.GetNode().Position().y, 1.0f + 2.0f * 0.9f, 0.01f);
}

TEST_F(ProjectileTest, TheGamesProjectileTemplatesMakePoolsOfHiddenProjectiles) {
    std::string error;
    // Loaded once and used in each round's new world, so the template has to outlive NewWorld.
    auto* poolTemplate = Engine::Assets::Load<Engine::Template>("templates/projectiles/ProjectilePooler", error);
    ASSERT_NE(poolTemplate, nullptr) << error;
    for (const char* name : {"Bullet", "Rocket", "Arrow", "Axe"}) {
        SCOPED_TRACE(name);
        NewWorld();
        auto* t = Engine::Assets::Load<Engine::Template>(std::string("templates/projectiles/") + name, error);
        ASSERT_NE(t, nullptr) << error;
        WeaponSetup setup;
        setup.projectile = t;
        player = MakeFighter("Player", {0.0f, 0.0f, 0.0f}, true, setup);
        player.handler->projectilePoolerPrefab = poolTemplate;
        // Comes after the prefab is assigned, so that the pool is made from it; the pool's object
        // name below confirms this.
        player.handler->ChangeWeapon(player.weapon);
        ProjectilePooler& pool = Pool(player);
        EXPECT_EQ(pool.Object().Name(), "ProjectilePooler");
        ASSERT_EQ(pool.allBalls.size(), 5u);
        Projectile& p = Shoot(player, {0.0f, 1.0f, 0.0f}, Engine::WorldUp);
        ASSERT_NE(p.body, nullptr);
        EXPECT_TRUE(p.body->ActiveSelf());
        EXPECT_EQ(p.Object().Layer(), Layers::Projectile);
        // Returning hides the body that was shown in flight. The loop runs this for each template,
        // so each one must have its body set.
        p.Die(false);
        EXPECT_FALSE(p.body->ActiveSelf());
    }
}

TEST_F(ProjectileTest, ATemplateWithoutAProjectileIsReportedOnce) {
    MakePair(10.0f);
    // A readable template with no components, so the pool finds nothing in it to shoot.
    auto empty = LoadTemplate(R"({"name": "Empty"})", "Empty.json");
    // Capturing starts before Setup, so a report from Setup or from either spawn attempt is
    // counted.
    Engine::LogCapture log;
    Pool(player).Setup(empty.get());
    EXPECT_EQ(Pool(player).SpawnProjectile({}, Engine::QuatIdentity), nullptr);
    EXPECT_TRUE(Pool(player).allBalls.empty());
    // A second attempt with the same template: it must add no further report.
    Pool(player).SpawnProjectile({}, Engine::QuatIdentity);
    int reports = 0;
    // The comparison adds 1 for a line that contains the message and 0 for others.
    for (const std::string& line : log.Lines()) reports += line.find("has no Projectile component") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace CombatTests
