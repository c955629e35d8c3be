#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneFile.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/core/Layers.h"
#include "game/core/LevelPath.h"
#include "game/core/LevelPoint.h"
#include "game/core/LevelSpawnPoint.h"
#include "game/core/LevelSpawnPointSystem.h"
#include "game/core/Map.h"
#include "support/TestWorld.h"

using namespace Engine;
using namespace Skirmora::Core;

namespace {

class LevelLayoutTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        physics = std::make_unique<PhysicsWorld>();
        navigation = std::make_unique<NavigationSystem>();
        world->AddSystem(physics.get());
        world->AddSystem(navigation.get());
    }
    void TearDown() override {
        world.reset();
        navigation.reset();
        physics.reset();
        TestWorld::TearDown();
    }

    template <class T>
    std::vector<T*> Points(const std::vector<Vec3>& positions) {
        std::vector<T*> out;
        for (size_t i = 0; i < positions.size(); ++i) {
            SceneObject& o = Make("P" + std::to_string(i));
            o.GetNode().SetPosition(positions[i]);
            out.push_back(&o.AddComponent<T>());
        }
        return out;
    }

    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<NavigationSystem> navigation;
};

TEST_F(LevelLayoutTest, ThePatrolPointNearestOutsideTheExceptListIsChosenTiesToTheEarlier) {
    LevelPath& path = Make("Path").AddComponent<LevelPath>();
    // P0 and P2 lie 2 units from the origin, P1 at 3, P3 at 5.
    path.levelPoints = Points<LevelPoint>({{2, 0, 0}, {0, 0, 3}, {-2, 0, 0}, {5, 0, 0}});
    const auto& p = path.levelPoints;
    struct Case {
        const char* what;
        Vec3 from;
        std::vector<LevelPoint*> except;
        bool noExcept;
        LevelPoint* expected;
    } cases[] = {
        {"no except list: the nearest", {0, 0, 2.9f}, {}, true, p[1]},
        {"tie: the earlier entry", {0, 0, 0}, {}, true, p[0]},
        {"empty except list", {0, 0, 0}, {}, false, p[0]},
        {"nearest excluded", {0, 0, 0}, {p[0]}, false, p[2]},
        {"all excluded: the first entry", {5, 0, 0}, {p[0], p[1], p[2], p[3]}, false, p[0]},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.GetNearestPointTo(c.from, c.noExcept ? nullptr : &c.except), c.expected) << c.what;
    EXPECT_EQ(path.LevelPointsCount(), 4);
    path.levelPoints.clear();
    EXPECT_EQ(path.GetNearestPointTo({0, 0, 0}), nullptr);
}

TEST_F(LevelLayoutTest, TheSpawnPointFarthestFromTheQueryIsChosenTiesToTheEarlier) {
    LevelSpawnPointSystem& spawns = Make("Spawns").AddComponent<LevelSpawnPointSystem>();
    spawns.spawnPoints = Points<LevelSpawnPoint>({{0, 0, 0}, {4, 0, 0}, {-4, 0, 0}, {0, 0, 1}});
    const auto& s = spawns.spawnPoints;
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({3, 0, 0}), s[2]);
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({0, 0, 0}), s[1]) << "tie: the earlier entry";
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({4, 0, 0}), s[2]);
    // A point at exactly the query position loses to any farther one...
    spawns.spawnPoints = {s[0], s[3]};
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({0, 0, 0}), s[3]);
    // ...and is returned when it is the only one, as is the first when all distances are 0.
    spawns.spawnPoints = {s[0]};
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({0, 0, 0}), s[0]);
    spawns.spawnPoints = {s[0], s[0]};
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({0, 0, 0}), s[0]);
    spawns.spawnPoints.clear();
    EXPECT_EQ(spawns.GetSpawnPointFarFrom({0, 0, 0}), nullptr);
}

TEST_F(LevelLayoutTest, MapWithoutDataOrNavigationSaysSo) {
    LogCapture log;
    Make("Arena").AddComponent<Map>();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Map Arena: navMeshData is not set"), std::string::npos) << log.Lines()[0];
    world->RemoveSystem(navigation.get());
    log.Clear();
    std::string error;
    SceneObject& other = Make("Other");
    other.SetActive(false);
    other.AddComponent<Map>().navMeshData = Assets::Load<NavMeshData>("navigation/Arena", error);
    other.SetActive(true);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("no NavigationSystem"), std::string::npos) << log.Lines()[0];
}

class ArenaLayoutTest : public LevelLayoutTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ArenaLayoutTest, LoadsWithItsNavigationMeshAndPlaces) {
    std::string error;
    const Template* layout = Assets::Load<Template>(std::string("templates/arenas/") + GetParam(), error);
    ASSERT_NE(layout, nullptr) << error;
    LogCapture log;
    SceneObject* root = world->Instantiate(*layout);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];

    Map* map = root->GetComponent<Map>();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->MeshHandle(), 0);
    EXPECT_GT(navigation->PolygonCount(map->MeshHandle()), 4);

    auto* path = root->GetComponentInChildren<LevelPath>();
    auto* spawns = root->GetComponentInChildren<LevelSpawnPointSystem>();
    ASSERT_NE(path, nullptr);
    ASSERT_NE(spawns, nullptr);
    ASSERT_GE(path->LevelPointsCount(), 3);
    ASSERT_GE(spawns->spawnPoints.size(), 2u);

    // Every patrol point is on the mesh and reachable from the first spawn point.
    SceneObject& walker = Make("Walker");
    walker.GetNode().SetPosition(spawns->spawnPoints[0]->GetNode().Position());
    NavigationAgent& agent = walker.AddComponent<NavigationAgent>();
    for (LevelPoint* p : path->levelPoints) {
        ASSERT_NE(p, nullptr);
        const Vec3 at = p->GetNode().Position();
        Vec3 found;
        EXPECT_TRUE(navigation->SamplePosition(at, 0.5f, &found)) << p->Object().Name();
        agent.SetDestination(at);
        Frame();
        EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Complete) << p->Object().Name();
    }
    for (LevelSpawnPoint* s : spawns->spawnPoints) {
        ASSERT_NE(s, nullptr);
        Vec3 found;
        EXPECT_TRUE(navigation->SamplePosition(s->GetNode().Position(), 0.5f, &found)) << s->Object().Name();
    }

    // The outer walls block sight on the obstacle layer; the floor is not an obstacle.
    Frame();
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {0, 1, 14}, Layers::ObstacleMask));
    EXPECT_FALSE(physics->Linecast({-10, 1, -11}, {-10, 0.5f, -11.5f}, Layers::ObstacleMask));

    // Destroying the layout takes its mesh away again.
    world->Destroy(*root);
    Frame();
    EXPECT_FALSE(navigation->HasData());
}

// Cover stops sight and shots: for every wall and crate, two fighters standing on the mesh on
// opposite sides of it cannot see each other between their aim points (position + (0, 1, 0)),
// nor shoot from the hand's fire point (1.1 up) at the other's aim point. Agents ride the
// mesh's detail surface, up to a few tenths above the floor: the shooter is lifted by that.
TEST_P(ArenaLayoutTest, CoverIsAsHighAsTheFightersAimPoints) {
    std::string error;
    const Template* layout = Assets::Load<Template>(std::string("templates/arenas/") + GetParam(), error);
    ASSERT_NE(layout, nullptr) << error;
    SceneObject* root = world->Instantiate(*layout);
    ASSERT_NE(root, nullptr);
    Frame();
    int pairs = 0;
    std::vector<SceneObject*> pending{root};
    while (!pending.empty()) {
        SceneObject* object = pending.back();
        pending.pop_back();
        for (Node* child : object->GetNode().Children()) pending.push_back(&child->Object());
        if (object->Layer() != Layers::Obstacle) continue;
        const Vec3 centre = object->GetNode().Position();
        const Vec3 half = object->GetNode().LocalScale() * 0.5f;
        for (const Vec3 axis : {Vec3(1, 0, 0), Vec3(0, 0, 1)}) {
            const float reach = glm::dot(half, axis) + 0.7f;
            Vec3 a, b;
            // Sides against an outer wall have no room to stand.
            if (!navigation->SamplePosition(centre - axis * reach - Vec3(0, centre.y, 0), 0.2f, &a) ||
                !navigation->SamplePosition(centre + axis * reach - Vec3(0, centre.y, 0), 0.2f, &b))
                continue;
            ++pairs;
            SCOPED_TRACE(object->Name() + " across " + (axis.x > 0 ? "x" : "z"));
            EXPECT_TRUE(physics->Linecast(a + Vec3(0, 1, 0), b + Vec3(0, 1, 0), Layers::ObstacleMask));
            constexpr float kFirePoint = 1.1f, kStandingError = 0.25f;
            const Vec3 fire(0, kFirePoint + kStandingError, 0);
            EXPECT_TRUE(physics->Linecast(a + fire, b + Vec3(0, 1, 0), Layers::ObstacleMask));
            EXPECT_TRUE(physics->Linecast(b + fire, a + Vec3(0, 1, 0), Layers::ObstacleMask));
        }
    }
    EXPECT_GE(pairs, 8) << "pieces of cover tested";
}

// Paths on the arena's own mesh answer as Detour alone does, bit for bit, kept answers and
// all: ends drawn from small sets, so that both ends, or one, are asked again (0 and -0 as
// different ends; on the floor, beside cover, off the mesh), whole or their first corners.
TEST_P(ArenaLayoutTest, PathsEqualDetoursPlainAnswer) {
    std::string error;
    const Template* layout = Assets::Load<Template>(std::string("templates/arenas/") + GetParam(), error);
    ASSERT_NE(layout, nullptr) << error;
    ASSERT_NE(world->Instantiate(*layout), nullptr);
    Frame();
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-13.0f, 13.0f), up(-0.3f, 0.6f);
    std::vector<Vec3> ends;
    for (int i = 0; i < 40; ++i) ends.push_back({across(random), i % 10 == 0 ? 3.0f : up(random), across(random)});
    ends.push_back({0.0f, 0.0f, 2.0f});
    ends.push_back({-0.0f, 0.0f, 2.0f});
    std::vector<Vec3> got, expected;
    int found = 0, turns = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3 from = ends[random() % ends.size()], to = ends[random() % 12];
        // The whole path, or its first corners only.
        const size_t limit = std::array<size_t, 4>{2, 3, 5, NavigationSystem::AllCorners}[random() % 4];
        const NavMeshPathStatus status = navigation->FindPath(from, to, got, limit);
        ASSERT_EQ(status, Navigation::PlainFindPath(*navigation, from, to, expected)) << i;
        if (expected.size() > limit) expected.resize(limit);
        ASSERT_EQ(got.size(), expected.size()) << i;
        for (size_t k = 0; k < got.size(); ++k)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(std::bit_cast<uint32_t>(got[k][c]), std::bit_cast<uint32_t>(expected[k][c])) << i << " " << k;
        found += status != NavMeshPathStatus::Invalid;
        turns += got.size() > 2;
    }
    EXPECT_GT(found, 1500);
    EXPECT_GT(turns, 300);
}

// Places on the arena's own mesh answer as Detour alone does: a fighter's walk, the floor a
// step or a roll ahead of it, high and low.
TEST_P(ArenaLayoutTest, PlacesEqualDetoursPlainAnswer) {
    std::string error;
    const Template* layout = Assets::Load<Template>(std::string("templates/arenas/") + GetParam(), error);
    ASSERT_NE(layout, nullptr) << error;
    ASSERT_NE(world->Instantiate(*layout), nullptr);
    Frame();
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Vec3 walker(0, 0, -9);
    int found = 0;
    for (int i = 0; i < 4000; ++i) {
        walker = glm::clamp(walker + Vec3(unit(random), 0, unit(random)) * 0.25f, Vec3(-13, 0, -13), Vec3(13, 0, 13));
        const Vec3 point = walker + (i % 2 ? Vec3(unit(random), 0, unit(random)) * 2.0f : Vec3(0, 0.3f * unit(random), 0));
        const float reach = i % 7 == 0 ? 2.0f : 0.6f;
        Vec3 got, expected;
        const bool ok = navigation->SamplePosition(point, reach, &got);
        ASSERT_EQ(ok, Navigation::PlainSamplePosition(*navigation, point, reach, &expected)) << i;
        for (int c = 0; c < 3; ++c) ASSERT_EQ(std::bit_cast<uint32_t>(got[c]), std::bit_cast<uint32_t>(expected[c])) << i;
        found += ok;
    }
    EXPECT_GT(found, 2000);
}

INSTANTIATE_TEST_SUITE_P(Arenas, ArenaLayoutTest, ::testing::Values("Arena1Layout", "Arena2Layout", "Arena3Layout"));

}  // namespace
