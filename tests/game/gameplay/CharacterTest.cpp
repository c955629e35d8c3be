/*
 * Exercises the behaviour a fighter shares with others of its kind: gathering weapons and
 * animator, measuring the way to an opponent, regenerating, rolling, standing still and raising
 * footfall dust. Fighters come from a template or are assembled by hand on an inactive object,
 * because switching the object on is what makes the fighter collect its weapons and animator.
 * Tests then advance the world by frames or seconds and read the fighter, its animator or the
 * captured log. The last test needs no world: it hands broken component text to the template
 * parser and checks the error.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/SceneFile.h"
#include "game/combat/Weapon.h"
#include "game/match/LevelManager.h"
#include "support/TestWorld.h"
#include "tests/support/TestFighter.h"
#include "tests/support/RoundParts.h"

namespace {

using TestSupport::TestFighter;
using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponType;
using Skirmora::Core::DamageData;
using Skirmora::Core::DamageRate;
using RotateType = Skirmora::GamePlay::Character::CharacterRotateType;

class CharacterTest : public TestSupport::TestWorld {
protected:
    // The fighter and its weapons are test data (tests/support/assets), not the game's.
    void SetUp() override {
        TestWorld::SetUp();
        // Has to be set before a test loads anything, since the template and animator paths below
        // are relative to this root.
        Engine::Assets::SetRoot(SKIRMORA_TEST_DATA);
    }

    // Builds a fighter without weapons. The animator and its controller are put on while the
    // object is inactive, so they are there when SetActive(true) wakes the fighter and it looks
    // for an animator beside it. The load is checked with EXPECT because ASSERT cannot be used in
    // a function that returns a value.
    TestFighter& MakeFighter(const std::string& name, Engine::Vec3 position) {
        std::string error;
        auto* controller = Engine::Assets::Load<Engine::AnimatorController>("animators/Fighter", error);
        EXPECT_NE(controller, nullptr) << error;
        Engine::SceneObject& object = Make(name);
        object.GetNode().SetPosition(position);
        object.SetActive(false);
        object.AddComponent<Engine::Animator>().controller = controller;
        TestFighter& fighter = object.AddComponent<TestFighter>();
        object.SetActive(true);
        return fighter;
    }

    // Returns null when the template does not load or the new object carries no TestFighter, so
    // callers assert on the result before using it.
    TestFighter* InstantiateFighter() {
        std::string error;
        auto* source = Engine::Assets::Load<Engine::Template>("templates/Fighter", error);
        EXPECT_NE(source, nullptr) << error;
        if (!source) return nullptr;
        Engine::SceneObject* object = world->Instantiate(*source);
        return object ? object->GetComponent<TestFighter>() : nullptr;
    }
};

TEST_F(CharacterTest, BuiltFromATemplateWithOneWeaponPerType) {
    TestFighter* fighter = InstantiateFighter();
    ASSERT_NE(fighter, nullptr);
    Engine::Node& hand = *fighter->GetNode().Find("Hand");

    struct Expected {
        WeaponType type;
        const char* child;
    };
    const auto& weapons = fighter->Weapons();
    // Together with the three lookups below, the size rules out an entry of some other type.
    EXPECT_EQ(weapons.size(), 3u);
    for (const Expected& e : {Expected{WeaponType::AR, "Rifle"}, Expected{WeaponType::Knife, "Knife"},
                              Expected{WeaponType::Axe, "Axe"}}) {
        auto it = weapons.find(e.type);
        ASSERT_NE(it, weapons.end()) << e.child;
        // Comparing object addresses shows that the map points at the weapon under this instance's
        // own Hand.
        EXPECT_EQ(&it->second->Object(), &hand.Find(e.child)->Object());
    }
    EXPECT_EQ(weapons.at(WeaponType::AR)->DamageAmount(), 15);
    EXPECT_EQ(weapons.at(WeaponType::Knife)->WeaponFireType(), Skirmora::Combat::WeaponFireType::Melee);
    Weapon* axe = weapons.at(WeaponType::Axe);
    EXPECT_EQ(axe->body, &hand.Find("Axe/Body")->Object());
    EXPECT_NE(axe->muzzleEffect, nullptr);
    EXPECT_NE(axe->weaponAnimator, nullptr);

    // Health data from the template, the animator taken from the same object.
    EXPECT_EQ(fighter->CurrentHealth(), 90);
    // Health 90 against a maximum of 120 shows that waking does not fill the fighter up.
    EXPECT_EQ(fighter->maxHealth, 120);
    EXPECT_TRUE(fighter->regenerateHealthOverTime);
    ASSERT_EQ(fighter->Animator(), fighter->GetComponent<Engine::Animator>());
    // Read before the first Frame(), so the flag does not depend on the start hook.
    EXPECT_TRUE(fighter->Animator()->GetBool("IsAlive"));
    EXPECT_FLOAT_EQ(fighter->aimOffset, 12.0f);

    // The start hook takes the move speed.
    EXPECT_FLOAT_EQ(fighter->CurrentSpeed(), 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(fighter->CurrentSpeed(), 7.5f);
    // The detour over 2 makes the reset visible: it has to bring back 7.5, not keep the last speed
    // set.
    fighter->SetNewSpeed(2.0f);
    fighter->ResetSpeed();
    EXPECT_FLOAT_EQ(fighter->CurrentSpeed(), 7.5f);

    // Both directions are tried, so the camera's state in the template cannot satisfy the test by
    // itself.
    fighter->ActivateProfileCamera(true);
    EXPECT_TRUE(fighter->GetNode().Find("ProfileCamera")->Object().ActiveSelf());
    fighter->ActivateProfileCamera(false);
    EXPECT_FALSE(fighter->GetNode().Find("ProfileCamera")->Object().ActiveSelf());
}

TEST_F(CharacterTest, ASecondWeaponOfOneTypeIsIgnoredWithAWarning) {
    // Has to exist before the object is switched on, because the warnings are written during
    // SetActive(true).
    Engine::LogCapture log;
    Engine::SceneObject& object = Make("Fighter");
    // Inactive until allWeapons is filled: the list is read when the fighter wakes, and entries
    // added later would miss that.
    object.SetActive(false);
    auto weaponOf = [&](const char* name, WeaponType type) {
        Weapon& weapon = Make(name, &object.GetNode()).AddComponent<Weapon>();
        weapon.weaponType = type;
        return &weapon;
    };
    TestFighter& fighter = object.AddComponent<TestFighter>();
    Weapon* first = weaponOf("First", WeaponType::Smg);
    // List order decides which duplicate wins. The first Smg stays, the second and the null entry
    // each give a warning, and the fighter still wakes with one weapon.
    fighter.allWeapons = {first, weaponOf("Second", WeaponType::Smg), nullptr};
    object.SetActive(true);
    EXPECT_EQ(fighter.Weapons().size(), 1u);
    EXPECT_EQ(fighter.Weapons().at(WeaponType::Smg), first);
    EXPECT_TRUE(log.Contains("warning: Character Fighter: a second weapon of type Smg is ignored"));
    EXPECT_TRUE(log.Contains("warning: Character Fighter: an empty entry of allWeapons is skipped"));
}

TEST_F(CharacterTest, TheRoundsWeaponTypeIsLookedUpAtStart) {
    Engine::SceneObject& managerObject = Make("LevelManager");
    auto& manager = TestSupport::WithRoundParts(managerObject.AddComponent<Skirmora::Core::LevelManager>());  // first weapon: Knife
    Engine::LogCapture log;
    TestFighter* fighter = InstantiateFighter();
    ASSERT_NE(fighter, nullptr);
    TestFighter& unarmed = MakeFighter("Unarmed", {0, 0, 0});
    // Both fighters are named before the first Frame(), whose start hooks look up the round's
    // weapon type.
    manager.player = fighter;
    manager.enemy = &unarmed;
    Frame();
    // The template fighter carries a Knife, so silence is right for it. The warning about the
    // unarmed one shows that the lookup ran at all.
    EXPECT_FALSE(log.Contains("warning: Character Fighter has no weapon of type Knife"));
    EXPECT_TRUE(log.Contains("warning: Character Unarmed has no weapon of type Knife"));
    (void)unarmed;
}

TEST_F(CharacterTest, DirectionsToTheOpponentAreUnitOrZeroNeverNaNFlattenedWhenAsked) {
    struct Case {
        const char* name;
        Engine::Vec3 enemyOffset;
        bool withY;
        Engine::Vec3 expected;
    };
    // Flattening comes after normalising. (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0);
    // dropping y leaves (0.6, 0, 0), which is not stretched back to length 1. Straight above
    // therefore flattens to zero.
    const std::vector<Case> cases = {
        {"east and higher, flattened", {3, 4, 0}, false, {0.6f, 0, 0}},
        {"east and higher", {3, 4, 0}, true, {0.6f, 0.8f, 0}},
        {"north", {0, 0, 2}, false, {0, 0, 1}},
        {"straight above, flattened", {0, 5, 0}, false, {0, 0, 0}},
        {"straight above", {0, 5, 0}, true, {0, 1, 0}},
        {"on the same spot", {0, 0, 0}, true, {0, 0, 0}},
    };
    // Self stands away from the origin, so a direction that forgot to subtract its position would
    // come out differently.
    TestFighter& self = MakeFighter("Self", {1, 0, 1});
    TestFighter& enemy = MakeFighter("Enemy", {0, 0, 0});
    self.SetMainEnemy(&enemy);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enemy.GetNode().SetPosition(Engine::Vec3(1, 0, 1) + c.enemyOffset);
        const Engine::Vec3 d = self.GetDirectionToMainEnemy(c.withY);
        // EXPECT_NEAR fails on NaN too, but this check says plainly what went wrong when the two
        // share a spot.
        EXPECT_FALSE(std::isnan(d.x) || std::isnan(d.y) || std::isnan(d.z));
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(d.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f);
    }

    // Towards the opponent's aim point (one unit up) plus an offset.
    enemy.GetNode().SetPosition({4, 0, 1});
    // The aim point is (4, 1, 1) and the offset lifts it to (4, 5, 1). Seen from (1, 1, 1) that is
    // (3, 4, 0), hence 0.6 and 0.8.
    const Engine::Vec3 aim = self.GetDirectionToEnemyMainPointFrom({1, 1, 1}, true, {0, 4, 0});
    EXPECT_NEAR(aim.x, 0.6f, 1e-5f);
    EXPECT_NEAR(aim.y, 0.8f, 1e-5f);
    // From (4, 1, 1) to (4, 3, 1) is straight up, so nothing is left after flattening.
    const Engine::Vec3 above = self.GetDirectionToEnemyMainPointFrom({4, 1, 1}, false, {0, 2, 0});
    EXPECT_EQ(above, Engine::Vec3(0.0f));
    EXPECT_EQ(self.MainPoint(), Engine::Vec3(1, 1, 1));

    // Without a main enemy the answer is the zero vector, so callers need no check of their own.
    TestFighter& alone = MakeFighter("Alone", {0, 0, 0});
    EXPECT_EQ(alone.GetDirectionToMainEnemy(true), Engine::Vec3(0.0f));
}

TEST_F(CharacterTest, RotateTypeIsShownToTheAnimation) {
    TestFighter& fighter = MakeFighter("Fighter", {0, 0, 0});
    EXPECT_EQ(fighter.CurrentCharacterRotateType(), RotateType::FaceVelocity);
    // FaceEnemy comes before None and again before FaceVelocity, so each of those two has to clear
    // a flag that was set.
    for (const auto& [type, facing] : {std::pair{RotateType::FaceEnemy, true}, std::pair{RotateType::None, false},
                                       std::pair{RotateType::FaceEnemy, true},
                                       std::pair{RotateType::FaceVelocity, false}}) {
        fighter.SetRotateType(type);
        EXPECT_EQ(fighter.CurrentCharacterRotateType(), type);
        EXPECT_EQ(fighter.Animator()->GetBool("IsFacingEnemy"), facing);
    }
}

TEST_F(CharacterTest, FrameHookRegeneratesAndMeasuresOnlyWhileAlive) {
    TestFighter& self = MakeFighter("Self", {0, 0, 0});
    TestFighter& enemy = MakeFighter("Enemy", {0, 0, 5});
    self.SetMainEnemy(&enemy);
    self.regenerateHealthOverTime = true;
    self.regeneratingHealthPerSec = 1.0f;
    self.SetHealth(50);
    Frame();
    EXPECT_FLOAT_EQ(self.GetDistanceToMainEnemy(), 5.0f);
    // At 1 health per second this earns one whole point, 50 to 51. The extra 0.05 s keeps the
    // result off the edge of the second.
    Tick(1.05);
    EXPECT_EQ(self.CurrentHealth(), 51);

    // 100 damage against 51 health kills.
    self.Damage(DamageData(100, &enemy.GetNode(), {0, 1, 0}, DamageRate::None, false));
    ASSERT_FALSE(self.IsAlive());
    // Giving health back does not bring the fighter back to life; that takes Revive. At 50 there
    // is also room to regenerate, so a standstill is not due to a full bar.
    self.SetHealth(50);
    // Height counts in the distance: (0, 3, 4) is 5 units away, where a flat measure would give 4.
    enemy.GetNode().SetPosition({0, 3, 4});
    Tick(3.0);
    EXPECT_EQ(self.CurrentHealth(), 50);
    EXPECT_FLOAT_EQ(self.GetDistanceToMainEnemy(), 5.0f);

    self.Revive(false);
    Frame();
    EXPECT_FLOAT_EQ(self.GetDistanceToMainEnemy(), 5.0f);
    // A distance other than 5 shows that measuring runs again after the revival.
    enemy.GetNode().SetPosition({0, 0, 2});
    Frame();
    EXPECT_FLOAT_EQ(self.GetDistanceToMainEnemy(), 2.0f);
}

TEST_F(CharacterTest, AKillIsAnnouncedOnceToEachListener) {
    TestFighter& fighter = MakeFighter("Fighter", {0, 0, 0});
    fighter.OnKillEnemy();  // nobody listens: nothing happens
    int first = 0, second = 0;
    fighter.OnKilledEnemy.Subscribe([&first] { ++first; });
    fighter.OnKilledEnemy.Subscribe([&second] { ++second; });
    // The call made before anyone subscribed is not delivered later, so these two bring each
    // counter to 2 and not 3.
    fighter.OnKillEnemy();
    fighter.OnKillEnemy();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
}

TEST_F(CharacterTest, ARollTriggersTheDashAndItsEndWithdrawsIt) {
    TestFighter& fighter = MakeFighter("Fighter", {0, 0, 0});
    Engine::Animator& animator = *fighter.Animator();
    fighter.Roll();
    EXPECT_TRUE(animator.GetTrigger("Dash"));
    // No frame runs between Roll and EndRoll, so it is EndRoll itself that takes the pending
    // trigger back.
    fighter.EndRoll();
    EXPECT_FALSE(animator.GetTrigger("Dash"));
    fighter.EndRoll();  // an end without a roll changes nothing
    EXPECT_FALSE(animator.GetTrigger("Dash"));
}

TEST_F(CharacterTest, ASentAwayFighterStandsStillAndOneCalledBackRevivesItsAnimation) {
    TestFighter& fighter = MakeFighter("Fighter", {0, 0, 0});
    Engine::Animator& animator = *fighter.Animator();
    // MakeFighter has already switched the scene object on. IsActive is a separate flag of the
    // fighter, changed by the fighter's own SetActive.
    EXPECT_FALSE(fighter.IsActive());  // until the round calls it in
    fighter.SetActive(true);
    EXPECT_TRUE(fighter.IsActive());
    EXPECT_TRUE(animator.GetTrigger("Revive"));
    // Sent away mid-run: the motion parameters drop to rest so the body stops walking.
    for (const char* p : {"Speed", "X", "Z"}) animator.SetFloat(p, 0.7f);
    // Makes sure a written value sticks; otherwise the zeros below could be parameters that were
    // never raised.
    ASSERT_EQ(animator.GetFloat("Speed"), 0.7f);
    fighter.SetActive(false);
    EXPECT_FALSE(fighter.IsActive());
    for (const char* p : {"Speed", "X", "Z"}) EXPECT_EQ(animator.GetFloat(p), 0.0f) << p;
    fighter.PlaySound(nullptr);  // no game manager: plays nothing
}

TEST_F(CharacterTest, FootfallDustOnlyAboveWalkingPace) {
    TestFighter& fighter = MakeFighter("Fighter", {0, 0, 0});
    auto& right = Make("RightDust", &fighter.GetNode()).AddComponent<Engine::ParticleSystem>();
    auto& left = Make("LeftDust", &fighter.GetNode()).AddComponent<Engine::ParticleSystem>();
    fighter.rightFootParticle = &right;
    fighter.leftFootParticle = &left;
    struct Case {
        Engine::Vec3 velocity;
        bool dust;
    };
    // The whole vector decides, not one axis: (0.2, 0, 0.3) has no part above 0.3, yet its length
    // is about 0.36 and it raises dust, while 0.3 along x alone does not.
    for (const Case& c : {Case{{0.3f, 0, 0}, false}, Case{{0, 0, 0}, false}, Case{{0.2f, 0, 0.3f}, true}}) {
        // Both emitters are stopped and given a second, so dust from the previous case is not
        // counted in this one.
        right.Stop();
        left.Stop();
        Tick(1.0);
        fighter.velocity = c.velocity;
        fighter.RightFoot();
        EXPECT_EQ(right.IsEmitting(), c.dust);
        // Checked before LeftFoot runs: each foot drives only its own emitter.
        EXPECT_FALSE(left.IsEmitting());
        fighter.LeftFoot();
        EXPECT_EQ(left.IsEmitting(), c.dust);
    }
    fighter.rightFootParticle = nullptr;
    fighter.RightFoot();  // optional effect
}

}  // namespace

namespace {

TEST(CharacterSceneData, BrokenFighterDataIsAOneLineErrorNamingTheSpot) {
    struct Case {
        const char* component;
        const char* expected;
    };
    // An unknown enum name, a fraction for a whole number, text for a number, a reference to an
    // object that is not there, and a type that cannot be built from data. The second field is a
    // piece of text the error must contain.
    const std::vector<Case> cases = {
        {R"({"type": "Weapon", "weaponType": "Laser"})", "Laser"},
        {R"({"type": "Weapon", "damageAmount": 2.5})", "expected a whole number"},
        {R"({"type": "TestFighter", "moveSpeed": "fast"})", "expected a number"},
        {R"({"type": "TestFighter", "allWeapons": [{"ref": "Nowhere"}]})", "Nowhere"},
        {R"({"type": "Character"})", "Character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // The line breaks are placed so that the component sits on the third line of the text,
        // which is where the expected Broken.json:3 comes from.
        const std::string text = std::string("{\"name\": \"Fighter\",\n \"components\": [\n") + c.component + "]}";
        std::string error;
        EXPECT_EQ(Engine::Template::FromText(text, "Broken.json", error), nullptr);
        EXPECT_NE(error.find("Broken.json:3"), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // The message stays on a single line even though the text it complains about has several.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
