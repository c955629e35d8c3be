/*
 * Loads each arena scene and checks that it can be played: pickups, traps, bushes and cover are
 * present and set up, the bars keep facing the camera, the spikes move, and a collected coin comes
 * back. The checks share one running world, so their order matters: the layout is read first, then
 * the player is turned, and a coin is moved onto the player last. A second test goes through the
 * list of maps by winning round after round.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"
#include "game/gameplay/PlayerController.h"
#include "game/match/LevelManager.h"
#include "game/ui/HealthBar.h"
#include "game/ui/WeaponBulletsBar.h"
#include "game/world/BushesField.h"
#include "game/world/Coin.h"
#include "game/world/HealPickup.h"
#include "game/world/RotateToFaceCamera.h"
#include "game/world/TimerTrap.h"
#include "kit/core/GameManager.h"
#include "tests/game/world/WorldFixture.h"
#include "tests/support/KitWorld.h"

namespace WorldTests {
namespace {

using Skirmora::World::BushesField;
using Skirmora::World::Coin;
using Skirmora::World::HealPickup;
using Skirmora::World::Pickup;
using Skirmora::World::TimerTrap;

// The parameter interface is mixed in here, but GetParam may be called only from a TEST_P. The
// plain TEST_F below uses the same fixture without it.
class ArenaWorldTest : public KitWorld, public ::testing::WithParamInterface<const char*> {
protected:
    // The qualified name is needed, since this member hides the free function of the same name.
    bool OnMesh(Engine::Vec3 p) const { return WorldTests::OnMesh(*navigation, p); }
};

// Gives the parameterised test a suite of its own, apart from the plain test on the base fixture.
class RealArena : public ArenaWorldTest {};

TEST_P(RealArena, HasPickupsTrapsBushesAndCoverAndACollectedCoinComesBackOnTheMesh) {
    // Capturing starts before the load, so messages logged while the scene is built are checked
    // too.
    Engine::LogCapture log;
    ASSERT_TRUE(LoadScene(GetParam()));
    Tick(0.1);
    // Leaving out the first letter matches both "Error" and "error".
    for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    ASSERT_TRUE(navigation->HasData());

    const auto coins = world->FindComponents<Coin>();
    const auto heals = world->FindComponents<HealPickup>();
    const auto traps = world->FindComponents<TimerTrap>();
    const auto bushes = world->FindComponents<BushesField>();
    EXPECT_GE(coins.size(), 3u);
    EXPECT_GE(heals.size(), 2u);
    EXPECT_GE(traps.size(), 2u);
    EXPECT_GE(bushes.size(), 2u);
    for (Pickup* p : world->FindComponents<Pickup>()) {
        EXPECT_TRUE(p->Object().CompareTag("Pickup")) << p->Object().Path();
        ASSERT_NE(p->col, nullptr);
        EXPECT_TRUE(p->col->IsTrigger());
        ASSERT_NE(p->body, nullptr);
        EXPECT_NE(p->activateEffect, nullptr);
        EXPECT_NE(p->pickSound, nullptr);
        EXPECT_TRUE(OnMesh(p->GetNode().Position())) << p->Object().Path() << " starts at a random walkable place";
    }
    for (BushesField* b : bushes) {
        auto* volume = b->GetComponent<Engine::Collider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->IsTrigger()) << "bushes stay see-through";
    }

    // Cover blocks what is aimed at a fighter: every obstacle reaches over the aim point
    // (position + (0, 1, 0)) and the muzzles a little above it.
    for (Engine::Collider* c : world->FindComponents<Engine::Collider>()) {
        // Triggers don't block, so they need no height.
        if (c->Object().Layer() != Skirmora::Core::Layers::Obstacle || c->IsTrigger()) continue;
        // Half the scaled height above the centre, which holds for a collider standing upright.
        // With its centre at 0.6 and a height of 1.2 the top is at 1.2, just over the limit.
        const float top = c->WorldCenter().y + 0.5f * c->size.y * c->GetNode().LossyScale().y;
        EXPECT_GE(top, 1.19f) << c->Object().Path();
    }

    // The bars over the fighters face the camera whichever way their fighter turns.
    auto* player = world->FindComponent<Skirmora::GamePlay::PlayerController>();
    ASSERT_NE(player, nullptr);
    std::vector<Engine::Node*> bars;
    for (auto* b : world->FindComponents<Skirmora::UI::HealthBar>()) bars.push_back(&b->GetNode());
    for (auto* b : world->FindComponents<Skirmora::UI::WeaponBulletsBar>()) bars.push_back(&b->GetNode());
    EXPECT_EQ(bars.size(), 4u) << "health and ammunition over both fighters";
    for (Engine::Node* bar : bars) EXPECT_NE(bar->Object().GetComponent<Skirmora::Core::RotateToFaceCamera>(), nullptr);
    std::vector<Engine::Quat> facing;
    for (Engine::Node* bar : bars) facing.push_back(bar->Rotation());
    // Only the fighter turns. A bar that merely followed its parent would turn by 90 degrees as
    // well, and its dot product with the old rotation would be about 0.71. The absolute value is
    // taken because q and -q are the same rotation.
    player->GetNode().SetRotation(player->GetNode().Rotation() * Engine::AngleAxis(90.0f, Engine::WorldUp));
    Frame();
    for (size_t i = 0; i < bars.size(); ++i)
        EXPECT_NEAR(std::fabs(glm::dot(bars[i]->Rotation(), facing[i])), 1.0f, 1e-4f) << bars[i]->Object().Path();

    // The spikes move.
    float highest = 0.0f;
    // Keeps the highest point over all traps and frames, so one spike that rises above 0.9 is
    // enough.
    for (int i = 0; i < 150; ++i) {
        Frame();
        for (TimerTrap* t : traps) {
            ASSERT_NE(t->spike, nullptr) << t->Object().Path();
            highest = std::max(highest, t->spike->LocalPosition().y);
        }
    }
    EXPECT_GT(highest, 0.9f);

    // A coin moved onto the player is collected through the contact hook; it comes back
    // after resetAfter somewhere else on the mesh.
    auto* levelManager = Skirmora::Core::LevelManager::Instance();
    ASSERT_NE(levelManager, nullptr);
    Coin* coin = coins.front();
    // Gems are compared as a difference, so the check doesn't rely on the count being zero at the
    // start.
    const int gems = levelManager->GemCount();
    coin->GetNode().SetPosition(player->GetNode().Position());
    Tick(0.05);
    ASSERT_FALSE(coin->IsAvailable());
    EXPECT_FALSE(coin->body->ActiveSelf());
    EXPECT_GE(levelManager->GemCount() - gems, 2);
    EXPECT_LE(levelManager->GemCount() - gems, 5);
    for (auto* mesh : coin->Object().GetComponentsInChildren<Engine::MeshRenderer>()) {
        // ActiveInHierarchy takes the parents into account, so a mesh left outside the
        // switched-off body would be caught.
        EXPECT_FALSE(mesh->Object().ActiveInHierarchy()) << mesh->Object().Path() << " is drawn while collected";
    }
    const Engine::Vec3 takenAt = coin->GetNode().Position();
    // The coin was taken somewhere within the 0.05 s tick above. After this wait at most
    // resetAfter - 0.05 has passed, and after the next 0.15 s at least resetAfter + 0.05, so the
    // two checks enclose the moment of return.
    Tick(coin->resetAfter - 0.1);
    EXPECT_FALSE(coin->IsAvailable());
    Tick(0.15);
    ASSERT_TRUE(coin->IsAvailable());
    EXPECT_TRUE(coin->body->ActiveSelf());
    EXPECT_TRUE(OnMesh(coin->GetNode().Position()));
    EXPECT_GT(glm::distance(coin->GetNode().Position(), takenAt), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Arenas, RealArena, ::testing::Values("Arena1", "Arena2", "Arena3"));

TEST_F(ArenaWorldTest, TheThreeArenasAreListedAndLoopInOrder) {
    Lanthorn::Core::GameManager& gm = MakeGameManager(0);
    EXPECT_EQ(gm.mapsName, (std::vector<std::string>{"Arena1", "Arena2", "Arena3"}));
    const auto& build = world->Scenes().BuildList();
    // A map has to be in the build list as well as in the game manager's own list.
    for (const std::string& name : gm.mapsName)
        EXPECT_NE(std::find(build.begin(), build.end(), name), build.end()) << name;
    std::vector<std::string> played;
    // Four rounds over three maps show the wrap back to the first. The name is read before the
    // round, because winning moves on to the next map.
    for (int i = 0; i < 4; ++i) {
        played.push_back(gm.CurrentMap());
        gm.StartGame();
        gm.WinGame();
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Arena1", "Arena2", "Arena3", "Arena1"}));
}

}  // namespace
}  // namespace WorldTests
