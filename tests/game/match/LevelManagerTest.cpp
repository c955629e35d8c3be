/*
 * Checks which weapon type a LevelManager chooses for a round, in order or at random, and the
 * match state it carries: the round's weapon object, the gem count and the static Instance.
 * MakeManager fills the public fields while the object is inactive and then activates it, an order
 * the tests rely on because the first choice is already made when it returns. Choices reads that
 * first type and draws more with GetNextWeaponType, and the random tests then look at what the
 * draws left in ToUseWeapons.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/Random.h"
#include "game/combat/Weapon.h"
#include "game/match/LevelManager.h"
#include "support/TestWorld.h"
#include "tests/support/RoundParts.h"

namespace {

using Skirmora::Combat::Weapon;
using Skirmora::Combat::WeaponType;
using Skirmora::Core::LevelManager;
using enum Skirmora::Combat::WeaponType;

// The order is part of the expected values. With the knife left out, AR and Bazooka are the first
// two entries, and in-order choice reaches them only after CrossBow.
const std::vector<WeaponType> kNineTypes = {Knife, AR, Bazooka, Shotgun, HandGun, Smg, Sniper, Axe, CrossBow};

class LevelManagerTest : public TestSupport::TestWorld {
protected:
    LevelManager& MakeManager(std::vector<WeaponType> allWeapons, bool inOrder,
                              std::vector<Weapon*> weapons = {}) {
        Engine::SceneObject& object = Make("LevelManager");
        object.SetActive(false);
        LevelManager& manager = TestSupport::WithRoundParts(object.AddComponent<LevelManager>());
        manager.allWeapons = std::move(allWeapons);
        manager.inOrder = inOrder;
        manager.weapons = std::move(weapons);
        object.SetActive(true);
        return manager;
    }

    // The choice made at creation, then `more` further ones.
    static std::vector<WeaponType> Choices(LevelManager& manager, int more) {
        // The result has `more` + 1 entries, since the choice made at creation costs no draw:
        // Choices(manager, 8) returns nine types.
        std::vector<WeaponType> out = {manager.CurrentRoundWeaponType()};
        for (int i = 0; i < more; ++i) out.push_back(manager.GetNextWeaponType());
        return out;
    }
};

TEST_F(LevelManagerTest, InOrderChoicesSkipTheFirstTwoPoolEntriesAndWrapRoundAShortPool) {
    struct Case {
        const char* name;
        std::vector<WeaponType> allWeapons;
        std::vector<WeaponType> expected;
    };
    // The start is entry 2 of the pool without the knife, wrapped by the pool's size. Eight types
    // start at Shotgun; AR and Bazooka give 2 mod 2 = 0, so AR; Sniper alone gives 2 mod 1 = 0. An
    // empty pool falls back to the knife.
    const std::vector<Case> cases = {
        {"nine types", kNineTypes, {Knife, Shotgun, HandGun, Smg}},
        {"nine types, a long match", kNineTypes, {Knife, Shotgun, HandGun, Smg, Sniper, Axe, CrossBow, AR, Bazooka}},
        {"two types", {AR, Bazooka}, {Knife, AR, Bazooka, AR, Bazooka}},
        {"one type besides the knife", {Knife, Sniper}, {Knife, Sniper, Sniper}},
        {"only the knife", {Knife}, {Knife, Knife, Knife}},
        {"nothing", {}, {Knife, Knife}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelManager& manager = MakeManager(c.allWeapons, true);
        EXPECT_EQ(Choices(manager, static_cast<int>(c.expected.size()) - 1), c.expected);
        // Drawing types does not move this value: it is still the first weapon, after eight draws
        // as after one.
        EXPECT_EQ(manager.GetNextWeapon(), c.expected.front());
    }
}

TEST_F(LevelManagerTest, RandomChoicesNeverRepeatUntilThePoolIsUsedUp) {
    for (uint32_t seed : {1u, 2u, 3u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        Engine::Random::Seed(seed);
        LevelManager& manager = MakeManager(kNineTypes, false);
        // Eight draws are exactly the nine types less the knife, so the pool is empty afterwards.
        const std::vector<WeaponType> choices = Choices(manager, 8);
        EXPECT_EQ(choices.front(), Knife);
        std::vector<WeaponType> rest(choices.begin() + 1, choices.end());
        // The draw order depends on the seed, so the types are compared in enum order. A repeated
        // type would push another one out and fail the comparison.
        std::sort(rest.begin(), rest.end());
        EXPECT_EQ(rest, (std::vector<WeaponType>{AR, Bazooka, Shotgun, HandGun, Smg, Sniper, Axe, CrossBow}));
        EXPECT_TRUE(manager.ToUseWeapons().empty());

        // A pool used up is filled again from allWeapons, still without the knife.
        const WeaponType refill = manager.GetNextWeaponType();
        EXPECT_NE(refill, Knife);
        // The refill puts eight types back and this draw takes one of them, which leaves seven.
        EXPECT_EQ(manager.ToUseWeapons().size(), 7u);
    }
}

TEST_F(LevelManagerTest, RandomChoicesFromAShortPoolStayInsideIt) {
    LevelManager& manager = MakeManager({AR, Knife, Bazooka}, false);
    const std::vector<WeaponType> choices = Choices(manager, 6);
    EXPECT_EQ(choices[0], Knife);
    // The first two draws empty the two-type pool, so both types must appear, in either order. The
    // four later draws come from refills.
    EXPECT_EQ(std::set<WeaponType>(choices.begin() + 1, choices.begin() + 3), (std::set<WeaponType>{AR, Bazooka}));
    for (size_t i = 1; i < choices.size(); ++i) EXPECT_TRUE(choices[i] == AR || choices[i] == Bazooka);

    LevelManager& onlyKnife = MakeManager({Knife}, false);
    EXPECT_EQ(Choices(onlyKnife, 2), (std::vector<WeaponType>{Knife, Knife, Knife}));
}

TEST_F(LevelManagerTest, ARandomFirstWeaponOtherThanTheKnifeLeavesThePool) {
    Engine::SceneObject& object = Make("LevelManager");
    object.SetActive(false);
    LevelManager& manager = TestSupport::WithRoundParts(object.AddComponent<LevelManager>());
    manager.allWeapons = kNineTypes;
    manager.inOrder = false;
    manager.firstWeapon = Sniper;
    object.SetActive(true);
    EXPECT_EQ(manager.CurrentRoundWeaponType(), Sniper);
    const auto& pool = manager.ToUseWeapons();
    // Nine types, less the knife and less the Sniper already used as first weapon.
    EXPECT_EQ(pool.size(), 7u);
    EXPECT_EQ(std::count(pool.begin(), pool.end(), Sniper), 0);
}

TEST_F(LevelManagerTest, RoundWeaponIsTheWeaponObjectOfTheRoundsType) {
    auto weaponOf = [this](WeaponType type) {
        Weapon& weapon = Make("CardWeapon").AddComponent<Weapon>();
        weapon.weaponType = type;
        return &weapon;
    };
    Weapon* knife = weaponOf(Knife);
    Weapon* shotgun = weaponOf(Shotgun);
    Weapon* rifle = weaponOf(AR);
    // The weapons are listed in another order than the types, so a lookup by position instead of
    // by weaponType would return the wrong object.
    LevelManager& manager = MakeManager(kNineTypes, true, {rifle, knife, shotgun});
    EXPECT_EQ(LevelManager::Instance(), &manager);
    EXPECT_EQ(manager.GetRoundWeapon(), knife);
    EXPECT_EQ(manager.LastWeapon(), rifle) << "no round has ended: the default last type, AR";

    Engine::LogCapture log;
    // Without weapon objects the type is still chosen, but the lookup gives null and logs a
    // warning, so a caller has to expect null.
    LevelManager& bare = MakeManager(kNineTypes, true);
    EXPECT_EQ(bare.GetRoundWeapon(), nullptr);
    EXPECT_TRUE(log.Contains("warning: LevelManager of LevelManager has no weapon of type Knife"));
}

TEST_F(LevelManagerTest, EachMatchGathersItsOwnGemsFromNone) {
    LevelManager& manager = MakeManager(kNineTypes, true);
    EXPECT_EQ(manager.GemCount(), 0);
    manager.AddGem(20);
    manager.AddGem(20);
    EXPECT_EQ(manager.GemCount(), 40);
    // The next match's manager starts again from none.
    world->Destroy(manager.Object());
    Frame();
    // The count lives in the manager and is not carried over: 40 in the first match, 0 at the
    // start of this one.
    LevelManager& next = MakeManager(kNineTypes, true);
    EXPECT_EQ(next.GemCount(), 0);
    next.AddGem(5);
    EXPECT_EQ(next.GemCount(), 5);
}

// Instance hands out a plain pointer, so it must turn null together with its manager or callers
// would reach a destroyed component.
TEST_F(LevelManagerTest, InstanceIsClearedWhenItsManagerGoes) {
    LevelManager& manager = MakeManager(kNineTypes, true);
    ASSERT_EQ(LevelManager::Instance(), &manager);
    world->Destroy(manager.Object());
    Frame();
    EXPECT_EQ(LevelManager::Instance(), nullptr);
}

}  // namespace
