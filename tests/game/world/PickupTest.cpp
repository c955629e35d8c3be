/*
 * Checks how coins and heal pickups are taken, hidden and brought back, using the real templates
 * in the fixture's arena. A typical case makes a pickup, runs a Frame for its start hooks, moves a
 * fighter onto it with Touch and steps game time past the wait with Tick. Results come from the
 * pickup, the gem count, fighter health and the PickupCounter event, which is reached statically,
 * so cases unsubscribe their lambdas before the captured locals go.
 */
#include <set>
#include <string>
#include <vector>

#include "engine/core/ParticleSystem.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "game/core/PickupCounter.h"
#include "game/world/Coin.h"
#include "game/world/HealPickup.h"
#include "tests/game/world/WorldFixture.h"

namespace WorldTests {
namespace {

using Skirmora::Core::PickupCounter;
using Skirmora::Core::PickupKind;
using Skirmora::World::Coin;
using Skirmora::World::HealPickup;
using Skirmora::World::Pickup;

class PickupTest : public WorldFixture {
protected:
    // The flag, the body and the collider must agree. A pickup left half way, say hidden but still
    // touchable, is neither Available nor Collected, so one is not simply the negation of the
    // other.
    static bool Available(const Pickup& p) { return p.IsAvailable() && p.body->ActiveSelf() && p.col->Enabled(); }
    static bool Collected(const Pickup& p) { return !p.IsAvailable() && !p.body->ActiveSelf() && !p.col->Enabled(); }
};

TEST_F(PickupTest, ThePlayerGetsTwoToFiveGemsPerCoinWhichComesBackOnTheMeshOutsideWalls) {
    Coin& coin = MakePickup<Coin>("templates/world/Coin", {-5, 0, -5});
    // The fixture leaves the opponent at (8, 8), where a returning coin could land on it and be
    // used up for no gems, upsetting the next pick.
    enemy->GetNode().SetPosition({11, 0, -11});  // outside the spawn square
    Frame();
    std::set<int> gems;
    std::set<std::pair<int, int>> places;
    for (int i = 0; i < 40; ++i) {
        const Engine::Vec3 at = coin.GetNode().Position();
        const int before = levelManager->GemCount();
        Touch(*player, at);
        ASSERT_TRUE(Collected(coin)) << "pick " << i;
        gems.insert(levelManager->GemCount() - before);

        // Touch has already spent up to 0.05 s of the wait, so this reaches about 1.95 s at most,
        // and the 0.15 s below carries it just past two seconds.
        Tick(1.9);
        EXPECT_TRUE(Collected(coin)) << "still waiting before resetAfter";
        player->GetNode().SetPosition({-11, 0, 11});  // out of the way of the new place
        Tick(0.15);
        ASSERT_TRUE(Available(coin)) << "back after 2 s, pick " << i;
        const Engine::Vec3 now = coin.GetNode().Position();
        EXPECT_TRUE(OnMesh(now)) << now.x << ", " << now.z;
        EXPECT_FALSE(InsideWall(now)) << now.x << ", " << now.z;
        EXPECT_LE(std::fabs(now.x), 10.5f);
        EXPECT_LE(std::fabs(now.z), 10.5f);
        // Rounding to whole units keeps small shifts from passing as new places: 2.9 and 3.2 both
        // count as 3.
        places.insert({static_cast<int>(std::lround(now.x)), static_cast<int>(std::lround(now.z))});
    }
    // Comparing the whole set also fails when a value never came up. If the four are equally
    // likely, 40 picks miss one about 4 times in 100,000.
    EXPECT_EQ(gems, (std::set<int>{2, 3, 4, 5})) << "2 inclusive to 6 exclusive";
    EXPECT_GT(places.size(), 20u) << "new random places";
}

TEST_F(PickupTest, TheOpponentUsesUpACoinWithoutGems) {
    Coin& coin = MakePickup<Coin>("templates/world/Coin", {5, 0, 5});
    Frame();
    Touch(*enemy, coin.GetNode().Position());
    EXPECT_TRUE(Collected(coin));
    EXPECT_EQ(levelManager->GemCount(), 0);
    enemy->GetNode().SetPosition({11, 0, -11});
    Tick(2.1);
    EXPECT_TRUE(Available(coin));
}

// `raised` tells whether the health event must fire. At full health it still fires, with the
// unchanged value 100; for a dead fighter it stays silent.
struct HealCase {
    const char* name;
    int startHealth;
    bool dead;
    int expected;
    bool raised;
};

TEST_F(PickupTest, HealsWhoeverTakesItUpToTheMaximumAndIsUsedUpEvenWhenNothingIsGained) {
    const HealCase cases[] = {
        {"hurt opponent", 60, false, 70, true},
        {"full health", 100, false, 100, true},
        {"dead, no revival", 0, true, 0, false},
    };
    for (const HealCase& c : cases) {
        SCOPED_TRACE(c.name);
        HealPickup& heal = MakePickup<HealPickup>("templates/world/HealPickup", {4, 0, -6});
        heal.amount = 10;
        Frame();
        if (c.dead) {
            Skirmora::Core::DamageData kill(1000, &player->GetNode(), enemy->MainPoint(), Skirmora::Core::DamageRate::None, false);
            enemy->Damage(kill);
            ASSERT_FALSE(enemy->IsAlive());
        } else {
            enemy->SetHealth(c.startHealth);
        }
        // Subscribed only after the starting health is set, so the list holds just what the heal
        // reports: 60 + 10 gives the single entry 70.
        std::vector<int> changes;
        const auto id = enemy->ONHealthChanged.Subscribe([&](int v) { changes.push_back(v); });
        Touch(*enemy, heal.GetNode().Position());
        enemy->ONHealthChanged.Unsubscribe(id);
        EXPECT_TRUE(Collected(heal)) << "used up";
        EXPECT_EQ(enemy->CurrentHealth(), c.expected);
        if (c.raised) {
            EXPECT_EQ(changes, std::vector<int>{c.expected});
        } else {
            EXPECT_TRUE(changes.empty());
        }
        // The cases share one opponent and one spot, so it must be alive and away, and the old
        // pickup gone, before the next is made there.
        enemy->Revive(true);
        enemy->GetNode().SetPosition({8, 0, 8});
        Engine::WorldTestAccess::DestroyNow(*world, heal.Object());
        Frame();
    }
}

TEST_F(PickupTest, BothFightersOnOnePickupInOneStepGiveItToOneOnly) {
    HealPickup& heal = MakePickup<HealPickup>("templates/world/HealPickup", {-6, 0, 6});
    heal.amount = 10;
    Frame();
    player->SetHealth(50);
    enemy->SetHealth(50);
    int picks = 0;
    const auto id = PickupCounter::OnPickedUp().Subscribe([&](PickupKind) { ++picks; });
    player->GetNode().SetPosition(heal.GetNode().Position());
    enemy->GetNode().SetPosition(heal.GetNode().Position());
    Tick(0.05);
    // Which fighter wins is left open, so the sum is checked: 50 + 50 + 10 = 110, where a double
    // pick would give 120.
    EXPECT_EQ(player->CurrentHealth() + enemy->CurrentHealth(), 110) << "one heal of 10 in all";
    EXPECT_EQ(picks, player->CurrentHealth() == 60 ? 1 : 0) << "counted when the player took it";
    const int counted = picks;
    // Touching it again during the wait, by contact or by a direct call, does nothing.
    player->GetNode().SetPosition({-11, 0, -11});
    Tick(0.1);
    player->GetNode().SetPosition(heal.GetNode().Position());
    Tick(0.1);
    // The direct call needs no contact, so here the pickup itself has to refuse while it is
    // unavailable.
    heal.Pick(*player);
    EXPECT_EQ(picks, counted);
    EXPECT_EQ(player->CurrentHealth() + enemy->CurrentHealth(), 110);
    PickupCounter::OnPickedUp().Unsubscribe(id);
}

TEST_F(PickupTest, OnlyVolumesTaggedPickupAreCollected) {
    // A pickup component on an object without the tag, and a tagged object without one.
    Coin& untagged = MakePickup<Coin>("templates/world/Coin", {-4, 0, 8});
    untagged.Object().SetTag("Untagged");
    Engine::SceneObject& bare = Make("BareTagged");
    bare.SetTag("Pickup");
    bare.GetNode().SetPosition({4, 0, 8});
    auto& volume = bare.AddComponent<Engine::Collider>();
    volume.kind = Engine::ColliderType::Trigger;
    Frame();
    Touch(*player, untagged.GetNode().Position());
    Touch(*player, bare.GetNode().Position());
    EXPECT_TRUE(untagged.IsAvailable());
    // A coin gives the player at least two gems, so zero shows that neither touch collected
    // anything; the bare object has no pickup state to ask.
    EXPECT_EQ(levelManager->GemCount(), 0);
}

TEST_F(PickupTest, ThePauseHoldsTheRespawnWait) {
    Coin& coin = MakePickup<Coin>("templates/world/Coin", {6, 0, -6});
    Frame();
    Touch(*player, coin.GetNode().Position());
    ASSERT_TRUE(Collected(coin));
    player->GetNode().SetPosition({-11, 0, 11});
    Tick(1.0);
    // At scale 0 the five seconds of frames add nothing to the wait: about 1.0 s before and 0.9 s
    // after, plus the Touch, stay below two seconds.
    Engine::Time::SetTimeScale(0.0f);
    Tick(5.0);
    EXPECT_TRUE(Collected(coin)) << "paused: the wait stands still";
    Engine::Time::SetTimeScale(1.0f);
    Tick(0.9);
    EXPECT_TRUE(Collected(coin)) << "1.9 s of running game time";
    Tick(0.15);
    EXPECT_TRUE(Available(coin));
}

TEST_F(PickupTest, AFailedMeshSearchKeepsThePlaceAndTheNextRespawnTriesAgain) {
    Coin& coin = MakePickup<Coin>("templates/world/Coin", {-6, 0, 6});
    Frame();
    const Engine::Vec3 start = coin.GetNode().Position();
    navigation->RemoveData(mesh);
    mesh = 0;
    Engine::LogCapture log;
    Touch(*player, start);
    ASSERT_TRUE(Collected(coin));
    player->GetNode().SetPosition({11, 0, -11});
    Tick(2.1);
    EXPECT_TRUE(Available(coin)) << "it comes back all the same";
    EXPECT_EQ(coin.GetNode().Position(), start) << "where it was: never an infinite or NaN place";
    bool warned = false;
    for (const std::string& line : log.Lines()) warned = warned || line.find("no walkable place") != std::string::npos;
    EXPECT_TRUE(warned);

    // With the mesh back, the next respawn finds a place.
    mesh = navigation->AddData(navData, *groundObject);
    ASSERT_NE(mesh, 0);
    Touch(*player, start);
    ASSERT_TRUE(Collected(coin));
    player->GetNode().SetPosition({11, 0, -11});
    Tick(2.1);
    EXPECT_TRUE(Available(coin));
    EXPECT_TRUE(OnMesh(coin.GetNode().Position()));
    EXPECT_NE(coin.GetNode().Position(), start);
}

TEST_F(PickupTest, StartsAtARandomPlaceOnTheMeshWhenAsked) {
    // MakePickup would switch the random start off, so the template is copied by hand and keeps
    // its own setting.
    std::string error;
    const Engine::Template* source = Engine::Assets::Load<Engine::Template>("templates/world/HealPickup", error);
    ASSERT_NE(source, nullptr) << error;
    Engine::SceneObject* object = world->Instantiate(*source);
    object->GetNode().SetPosition({0, 5, 0});  // on top of the wall: not walkable
    Frame();
    const Engine::Vec3 at = object->GetNode().Position();
    EXPECT_TRUE(OnMesh(at));
    EXPECT_FALSE(InsideWall(at));
}

TEST_F(PickupTest, ACollectionPlaysItsEffectAndThePlayersAreCountedByKind) {
    Coin& coin = MakePickup<Coin>("templates/world/Coin", {-3, 0, -9});
    HealPickup& heal = MakePickup<HealPickup>("templates/world/HealPickup", {3, 0, -9});
    Coin& other = MakePickup<Coin>("templates/world/Coin", {9, 0, -3});
    Frame();
    ASSERT_NE(coin.activateEffect, nullptr);
    ASSERT_NE(coin.pickSound, nullptr);
    std::vector<PickupKind> counted;
    const auto id = PickupCounter::OnPickedUp().Subscribe([&](PickupKind k) { counted.push_back(k); });
    Touch(*player, coin.GetNode().Position());
    EXPECT_TRUE(coin.activateEffect->IsPlaying()) << "the effect stays outside the hidden body";
    Touch(*player, heal.GetNode().Position());
    Touch(*enemy, other.GetNode().Position());
    PickupCounter::OnPickedUp().Unsubscribe(id);
    // Shows that the opponent did take this coin, so its absence from the list below is not just a
    // missed touch.
    EXPECT_FALSE(other.IsAvailable());
    EXPECT_EQ(counted, (std::vector<PickupKind>{PickupKind::Coin, PickupKind::Heal})) << "the opponent's are not counted";
}

}  // namespace
}  // namespace WorldTests
