/*
 * Checks how a weapon keeps its level and experience and what firing and equipping do to its scene
 * objects. Progress is not held per instance: it sits in the preference store under keys built
 * from the type's name, so weapons of one type see the same numbers and a test that reuses a type
 * must reset its keys. MakeWeapon supplies a bare weapon for such tests, while the animator test
 * and the axe fixture assemble their own objects. Effects that take time are checked by advancing
 * the world with Tick.
 */
#include <string>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/ParticleSystem.h"
#include "engine/core/PreferenceStore.h"
#include "engine/core/TypeRegistry.h"
#include "game/combat/Weapon.h"
#include "support/TestWorld.h"

namespace {

using Skirmora::Combat::AllWeaponTypes;
using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponType;
using Skirmora::Combat::WeaponTypeCount;
using Skirmora::Combat::WeaponTypeName;
using Skirmora::Combat::WeaponTypeNames;

class WeaponTest : public TestSupport::TestWorld {
protected:
    // The weapon's animator is test data (tests/support/assets), not the game's.
    void SetUp() override {
        TestWorld::SetUp();
        Engine::Assets::SetRoot(SKIRMORA_TEST_DATA);
    }

    Weapon& MakeWeapon(WeaponType type, const std::string& name = "Weapon") {
        Engine::SceneObject& object = Make(name);
        Weapon& weapon = object.AddComponent<Weapon>();
        // The type is assigned after the component exists, so the keys must follow the current
        // value of weaponType and not one captured at creation.
        weapon.weaponType = type;
        return weapon;
    }
};

TEST_F(WeaponTest, EveryTypeStartsAtLevelOneWithNoExperienceUnderItsOwnKeys) {
    for (const auto& [type, name] : WeaponTypeNames) {
        Weapon& weapon = MakeWeapon(type);
        EXPECT_EQ(weapon.LevelKey(), std::string(name) + "Level");
        EXPECT_EQ(weapon.ExperienceKey(), std::string(name) + "Experience");
        EXPECT_EQ(weapon.WeaponLevel(), 1);
        EXPECT_EQ(weapon.WeaponExperience(), 0);
    }
}

TEST(WeaponTypeTest, NamesAreThoseOfStoredKeysAndTheRegistryReadsThem) {
    // Stored progress is keyed by these names: renaming one loses a player's levels.
    const std::vector<std::string> stored = {"AR", "Bazooka", "Shotgun", "HandGun", "Smg",
                                             "Sniper", "Knife", "Axe", "CrossBow"};
    ASSERT_EQ(WeaponTypeNames.size(), stored.size());
    Engine::TypeRegistry& registry = Engine::TypeRegistry::Global();
    for (size_t i = 0; i < stored.size(); ++i) {
        // The position in the list is also the enum value, so inserting or reordering a type
        // breaks this even when all names stay the same.
        EXPECT_EQ(AllWeaponTypes[i], static_cast<WeaponType>(i));
        EXPECT_EQ(WeaponTypeName(AllWeaponTypes[i]), stored[i]);
        // For the first name this start value is already the expected one, so there only the
        // returned true shows that the lookup succeeded.
        WeaponType read = WeaponType::AR;
        EXPECT_TRUE(registry.EnumByName(stored[i], read)) << stored[i];
        EXPECT_EQ(read, AllWeaponTypes[i]);
    }
    // The count is one past the last type, and a value without a name gives an empty string.
    EXPECT_EQ(WeaponTypeName(static_cast<WeaponType>(WeaponTypeCount)), "");
}

TEST_F(WeaponTest, ExperienceRaisesAtMostOneLevelPerCall) {
    struct Step {
        int add, level, experience;
    };
    struct Case {
        const char* name;
        int startExperience;
        std::vector<Step> steps;
    };
    // A level costs 100 points here and the rest carries over. 250 from 0 gives level 2 with 150
    // left; adding 0 then spends another 100 for level 3 with 50, and a further 0 changes nothing
    // because 50 is too little.
    const std::vector<Case> cases = {
        {"30 at 80", 80, {{30, 2, 10}}},
        {"20 at 80", 80, {{20, 2, 0}}},
        {"19 at 80", 80, {{19, 1, 99}}},
        {"250 at 0, then 0", 0, {{250, 2, 150}, {0, 3, 50}, {0, 3, 50}}},
        {"a round's 80 three times", 0, {{80, 1, 80}, {80, 2, 60}, {80, 3, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives each case, so the level left by the previous one is removed and the
        // experience overwritten before the next weapon is used.
        prefs->DeleteKey("SmgLevel");
        prefs->SetInt("SmgExperience", c.startExperience);
        Weapon& weapon = MakeWeapon(WeaponType::Smg);
        for (const Step& step : c.steps) {
            weapon.AddExperience(step.add);
            EXPECT_EQ(weapon.WeaponLevel(), step.level);
            EXPECT_EQ(weapon.WeaponExperience(), step.experience);
            // The default of 1 covers a level that was never written, as in the case that stops at
            // 99 points.
            EXPECT_EQ(prefs->GetInt("SmgLevel", 1), step.level);
            EXPECT_EQ(prefs->GetInt("SmgExperience"), step.experience);
        }
    }
}

TEST_F(WeaponTest, InstancesOfOneTypeShareLevelAndExperience) {
    Weapon& playerSniper = MakeWeapon(WeaponType::Sniper, "PlayerSniper");
    Weapon& cardSniper = MakeWeapon(WeaponType::Sniper, "CardSniper");
    Weapon& rifle = MakeWeapon(WeaponType::AR);
    // 130 points pay 100 for level 2 and leave 30, which the other sniper must report although it
    // was never called.
    cardSniper.AddExperience(130);
    EXPECT_EQ(playerSniper.WeaponLevel(), 2);
    EXPECT_EQ(playerSniper.WeaponExperience(), 30);
    EXPECT_EQ(rifle.WeaponLevel(), 1);
    EXPECT_EQ(rifle.WeaponExperience(), 0);
}

TEST_F(WeaponTest, FirePlaysTheMuzzleEffectAndTheWeaponAnimatorsTrigger) {
    std::string error;
    auto* controller = Engine::Assets::Load<Engine::AnimatorController>("animators/Weapon", error);
    ASSERT_NE(controller, nullptr) << error;

    Engine::SceneObject& object = Make("Rifle");
    // The object stays inactive until the animator, its controller and the muzzle effect are in
    // place, because the weapon picks up its animator once it is activated.
    object.SetActive(false);
    auto& animator = object.AddComponent<Engine::Animator>();
    animator.controller = controller;
    Weapon& weapon = object.AddComponent<Weapon>();
    weapon.muzzleEffect = &Make("Muzzle", &object.GetNode()).AddComponent<Engine::ParticleSystem>();
    object.SetActive(true);
    ASSERT_EQ(weapon.weaponAnimator, &animator) << "taken from the weapon's own object";

    weapon.Fire();
    EXPECT_TRUE(weapon.muzzleEffect->IsPlaying());
    // Read before another frame runs, since an animator may use up a trigger when it takes a
    // transition.
    EXPECT_TRUE(animator.GetTrigger("Fire"));

    // Neither is required.
    Weapon& bare = MakeWeapon(WeaponType::Axe, "BareAxe");
    EXPECT_EQ(bare.weaponAnimator, nullptr);
    bare.Fire();
    // Lets half a second pass so that anything an axe does later in a throw also runs with no body
    // assigned.
    Tick(0.5);
}

TEST_F(WeaponTest, EquippingShowsAndHidesTheWeaponsObject) {
    Weapon& weapon = MakeWeapon(WeaponType::HandGun);
    weapon.OnUnEquip();
    EXPECT_FALSE(weapon.Object().ActiveSelf());
    weapon.OnEquip(nullptr);
    EXPECT_TRUE(weapon.Object().ActiveSelf());
}

class AxeBodyTest : public WeaponTest {
protected:
    void SetUp() override {
        WeaponTest::SetUp();
        Engine::SceneObject& object = Make("Axe");
        body = &Make("Body", &object.GetNode());
        axe = &object.AddComponent<Weapon>();
        axe->weaponType = WeaponType::Axe;
        axe->body = body;
    }
    Weapon* axe = nullptr;
    Engine::SceneObject* body = nullptr;
};

TEST_F(AxeBodyTest, OneThrowHidesTheBodyForAQuarterSecond) {
    axe->Fire();
    EXPECT_FALSE(body->ActiveSelf());
    // The checks at 0.2 s and 0.3 s bracket the quarter second without depending on the exact
    // frame in which the body returns.
    Tick(0.2);
    EXPECT_FALSE(body->ActiveSelf());
    Tick(0.1);
    EXPECT_TRUE(body->ActiveSelf());
}

TEST_F(AxeBodyTest, OverlappingThrowsEachEndWithTheBodyShown) {
    struct Probe {
        double at;  // seconds after the first throw
        bool shown;
    };
    axe->Fire();
    Tick(0.1);
    axe->Fire();
    EXPECT_FALSE(body->ActiveSelf());
    // The first throw's sequence shows the body at 0.25 s, the second's again at 0.35 s.
    double now = 0.1;
    for (const Probe& p : {Probe{0.2, false}, Probe{0.3, true}, Probe{0.5, true}}) {
        // Probe times count from the first throw, while Tick takes a duration, so only the
        // difference is advanced: 0.1 s, 0.1 s and 0.2 s.
        Tick(p.at - now);
        now = p.at;
        EXPECT_EQ(body->ActiveSelf(), p.shown) << "at " << p.at << " s";
    }
    // Hidden by hand between the two ends: the second sequence still shows it.
    axe->Fire();
    Tick(0.1);
    axe->Fire();
    Tick(0.2);
    // This is 0.3 s after the first of these two throws: its sequence ended at 0.25 s and the
    // second ends at 0.35 s, so only the second can show the body by 0.4 s.
    body->SetActive(false);
    Tick(0.1);
    EXPECT_TRUE(body->ActiveSelf());
}

TEST_F(AxeBodyTest, OtherWeaponsKeepTheirBody) {
    // The body stays assigned, which shows that hiding depends on the weapon type and not on
    // having a body.
    axe->weaponType = WeaponType::CrossBow;
    axe->Fire();
    EXPECT_TRUE(body->ActiveSelf());
}

}  // namespace
