#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationInternal.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

constexpr int kObstacleLayer = 8;

/// A 24 × 24 floor (top at y = 0) with a wall across the middle, x = 0, from z = -6 to 6,
/// and a closed pen of walls around (8, 0, 8).
class NavigationTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        physics = std::make_unique<PhysicsWorld>();
        navigation = std::make_unique<NavigationSystem>();
        world->AddSystem(physics.get());
        world->AddSystem(navigation.get());
        arena = &Make("Arena");
        Box("Floor", {0, -0.5f, 0}, {24, 1, 24}, 0);
        Box("Wall", {0, 1, 0}, {0.4f, 2, 12}, kObstacleLayer);
        Box("PenNorth", {8, 1, 10}, {4.4f, 2, 0.4f}, kObstacleLayer);
        Box("PenSouth", {8, 1, 6}, {4.4f, 2, 0.4f}, kObstacleLayer);
        Box("PenEast", {10, 1, 8}, {0.4f, 2, 4.4f}, kObstacleLayer);
        Box("PenWest", {6, 1, 8}, {0.4f, 2, 4.4f}, kObstacleLayer);
        data.settings = NavMeshBakeSettings{};
        mesh = navigation->AddData(data, *arena);
    }
    void TearDown() override {
        world.reset();
        navigation.reset();
        physics.reset();
        TestWorld::TearDown();
    }

    void Box(const std::string& name, Vec3 position, Vec3 scale, int layer) {
        SceneObject& o = Make(name, &arena->GetNode());
        o.SetLayer(layer);
        o.GetNode().SetPosition(position);
        o.GetNode().SetLocalScale(scale);
        o.AddComponent<Collider>();
    }

    NavigationAgent& Agent(Vec3 position, float stoppingDistance = 0.0f) {
        SceneObject& o = Make("Enemy");
        o.GetNode().SetPosition(position);
        NavigationAgent& agent = o.AddComponent<NavigationAgent>();
        agent.stoppingDistance = stoppingDistance;
        return agent;
    }

    static Vec3 At(const NavigationAgent& a) { return a.GetNode().Position(); }
    static float Flat(Vec3 a, Vec3 b) { return glm::distance(Vec2(a.x, a.z), Vec2(b.x, b.z)); }

    std::unique_ptr<PhysicsWorld> physics;
    std::unique_ptr<NavigationSystem> navigation;
    SceneObject* arena = nullptr;
    NavMeshData data;
    NavMeshHandle mesh = 0;
};

TEST_F(NavigationTest, BakesTheArenaFloorFromItsColliders) {
    ASSERT_NE(mesh, 0);
    EXPECT_GT(navigation->PolygonCount(mesh), 2);
    Vec3 found;
    ASSERT_TRUE(navigation->SamplePosition({-5, 0, 3}, 0.5f, &found));
    EXPECT_NEAR(found.y, 0.0f, 0.15f);
    EXPECT_LT(Flat(found, {-5, 0, 3}), 1e-3f);
}

TEST_F(NavigationTest, NearestPointIsFoundOnlyWithinItsDistance) {
    struct Case {
        const char* what;
        Vec3 point;
        float distance;
        bool found;
    } cases[] = {
        {"on the floor", {-5, 0, -5}, 0.5f, true},
        {"above the floor", {-5, 3, -5}, 3.5f, true},
        {"too high above it", {-5, 3, -5}, 2.0f, false},
        {"inside the wall, near its side", {0, 0, 0}, 1.0f, true},
        {"inside the wall, too near", {0, 0, 0}, 0.3f, false},
        {"far outside the arena", {40, 0, 0}, 10.0f, false},
        {"negative distance", {-5, 0, -5}, -1.0f, false},
    };
    for (const Case& c : cases) {
        Vec3 found{-1.0f};
        EXPECT_EQ(navigation->SamplePosition(c.point, c.distance, &found), c.found) << c.what;
        if (c.found) {
            EXPECT_LE(glm::distance(found, c.point), c.distance) << c.what;
        } else {
            EXPECT_EQ(found, c.point) << c.what;
        }
    }
    Vec3 found;
    EXPECT_TRUE(Navigation::SamplePosition(*world, {-5, 0, -5}, 0.5f, &found));
}

TEST_F(NavigationTest, AgentWalksAroundTheWallToItsDestination) {
    NavigationAgent& agent = Agent({-4, 0, 0}, 0.5f);
    ASSERT_TRUE(agent.SetDestination({4, 0, 0}));
    EXPECT_TRUE(std::isinf(agent.RemainingDistance()));  // planned at the next update
    Frame();
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Complete);
    const float first = agent.RemainingDistance();
    EXPECT_GT(first, 14.0f);  // around the wall's end, not the 8 units straight through
    EXPECT_LT(first, 17.0f);
    float last = first;
    bool rising = false;
    for (int i = 0; i < 60 * 10; ++i) {
        Frame();
        const Vec3 p = At(agent);
        ASSERT_FALSE(std::abs(p.x) < 0.2f + 0.3f && std::abs(p.z) < 6.0f) << "walked through the wall at " << p.z;
        rising = rising || agent.RemainingDistance() > last + 0.05f;
        last = agent.RemainingDistance();
    }
    EXPECT_FALSE(rising);
    EXPECT_LE(agent.RemainingDistance(), 0.5f);
    EXPECT_LT(Flat(At(agent), {4, 0, 0}), 0.9f);
    EXPECT_LT(glm::length(agent.Velocity()), 0.05f);
}

// The crowd starts with room for a few agents and grows as more come, up to its most: a
// dozen agents, some added while the first ones walk, all reach their places.
TEST_F(NavigationTest, ACrowdGrowsForMoreAgentsAndAllOfThemWalk) {
    const NavMesh& m = *navigation->Internal().Active();
    EXPECT_LT(m.crowd->getAgentCount(), 12);
    std::vector<NavigationAgent*> agents;
    std::vector<Vec3> goals;
    for (int i = 0; i < 12; ++i) {
        if (i == 6)
            for (int f = 0; f < 30; ++f) Frame();
        const float z = -9.0f + 1.5f * static_cast<float>(i);
        agents.push_back(&Agent({-8, 0, z}, 0.2f));
        goals.push_back({-2, 0, z});
        ASSERT_TRUE(agents.back()->SetDestination(goals.back())) << i;
    }
    EXPECT_GE(m.crowd->getAgentCount(), 12);
    for (int f = 0; f < 60 * 6; ++f) Frame();
    for (size_t i = 0; i < agents.size(); ++i) {
        EXPECT_TRUE(agents[i]->IsOnNavMesh()) << i;
        EXPECT_LT(Flat(At(*agents[i]), goals[i]), 0.6f) << i;
    }
}

TEST_F(NavigationTest, UnreachableDestinationGivesAPartialPath) {
    NavigationAgent& agent = Agent({-4, 0, 0});
    ASSERT_TRUE(agent.SetDestination({8, 0, 8}));  // inside the closed pen
    Tick(0.5);
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Partial);
    Tick(8.0);
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Partial);
    EXPECT_GT(Flat(At(agent), {8, 0, 8}), 2.0f);
}

TEST_F(NavigationTest, DestinationOffTheMeshGivesAnInvalidPath) {
    NavigationAgent& agent = Agent({-4, 0, 0});
    EXPECT_FALSE(agent.SetDestination({60, 0, 60}));
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Invalid);
    Tick(0.5);
    EXPECT_EQ(agent.PathStatus(), NavMeshPathStatus::Invalid);
    EXPECT_LT(Flat(At(agent), {-4, 0, 0}), 1e-3f);
}

TEST_F(NavigationTest, PathQueryGoesAroundWallsAndStopsShortOfClosedPlaces) {
    struct Case {
        const char* what;
        Vec3 from, to;
        NavMeshPathStatus status;
        float minLength, maxLength;  // over the corners, from the start's mesh point
        Vec3 end;                    // where the last corner lies (within 0.6)
    };
    const Case cases[] = {
        {"open floor: straight", {-8, 0, -8}, {-8, 0, 4}, NavMeshPathStatus::Complete, 11.5f, 12.5f, {-8, 0, 4}},
        {"round the wall's end", {-4, 0, 0}, {4, 0, 0}, NavMeshPathStatus::Complete, 14.0f, 17.0f, {4, 0, 0}},
        {"into the closed pen: ends outside it", {-4, 0, 0}, {8, 0, 8}, NavMeshPathStatus::Partial, 8.0f, 30.0f,
         {8, 0, 8}},
        {"off the mesh", {-4, 0, 0}, {60, 0, 60}, NavMeshPathStatus::Invalid, 0.0f, 0.0f, {0, 0, 0}},
        {"not a number", {-4, 0, 0}, {NAN, 0, 0}, NavMeshPathStatus::Invalid, 0.0f, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<Vec3> corners{Vec3(1.0f)};
        ASSERT_EQ(navigation->FindPath(c.from, c.to, corners), c.status) << c.what;
        if (c.status == NavMeshPathStatus::Invalid) {
            EXPECT_TRUE(corners.empty()) << c.what;
            continue;
        }
        ASSERT_GE(corners.size(), 2u) << c.what;
        float length = 0.0f;
        for (size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
        EXPECT_GE(length, c.minLength) << c.what;
        EXPECT_LE(length, c.maxLength) << c.what;
        EXPECT_LT(Flat(corners.front(), c.from), 0.6f) << c.what;
        if (std::string(c.what).find("pen") != std::string::npos) {
            const Vec3 last = corners.back();
            EXPECT_FALSE(std::abs(last.x - 8.0f) < 1.8f && std::abs(last.z - 8.0f) < 1.8f) << "ends inside the pen";
        } else {
            EXPECT_LT(Flat(corners.back(), c.end), 0.6f) << c.what;
        }
        for (const Vec3& p : corners)
            EXPECT_FALSE(std::abs(p.x) < 0.2f && std::abs(p.z) < 5.9f) << c.what << ": a corner in the wall";
    }
}

TEST_F(NavigationTest, WrittenVelocityTakesEffect) {
    NavigationAgent& agent = Agent({-4, 0, -4});
    Frame();
    agent.SetVelocity({6, 0, 0});
    EXPECT_NEAR(agent.Velocity().x, 6.0f, 1e-4f);
    Frame();
    EXPECT_GT(At(agent).x, -4.0f + 0.08f);
    Tick(2.0);  // eases back to standing still at its acceleration
    EXPECT_LT(glm::length(agent.Velocity()), 0.01f);
    EXPECT_GT(At(agent).x, -2.0f);
}

TEST_F(NavigationTest, StoppedAgentKeepsItsPathAndStandsStill) {
    NavigationAgent& agent = Agent({-4, 0, -8});
    agent.isStopped = true;
    agent.SetDestination({-4, 0, 8});
    Tick(1.0);
    EXPECT_LT(Flat(At(agent), {-4, 0, -8}), 1e-3f);
    EXPECT_NEAR(agent.RemainingDistance(), 16.0f, 0.3f);
    agent.isStopped = false;
    Tick(1.0);
    EXPECT_GT(At(agent).z, -6.5f);
}

TEST_F(NavigationTest, PlacingTheObjectWarpsTheAgent) {
    NavigationAgent& agent = Agent({-4, 0, -4});
    agent.SetDestination({-4, 0, 4});
    Tick(0.5);
    agent.GetNode().SetPosition({-8, 0, -4});
    Frame();
    EXPECT_LT(Flat(At(agent), {-8, 0, -4}), 0.1f);
    Tick(0.2);
    EXPECT_GT(agent.RemainingDistance(), 8.0f);
    EXPECT_TRUE(agent.Warp({-9, 0, 0}));
    EXPECT_LT(Flat(At(agent), {-9, 0, 0}), 1e-3f);
    EXPECT_FALSE(agent.Warp({60, 0, 60}));
}

TEST_F(NavigationTest, TurnsItsObjectOnlyWithUpdateRotation) {
    for (const bool turn : {true, false}) {
        SCOPED_TRACE(turn);
        NavigationAgent& agent = Agent({-8, 0, -8});
        agent.updateRotation = turn;
        agent.angularSpeed = 720.0f;
        agent.SetDestination({-2, 0, -8});  // along +x
        Tick(1.0);
        const float facing = glm::dot(agent.GetNode().Forward(), WorldRight);
        if (turn) {
            EXPECT_GT(facing, 0.99f);
        } else {
            EXPECT_NEAR(facing, 0.0f, 1e-5f);
        }
        world->Destroy(agent.Object());
        Frame();
    }
}

TEST_F(NavigationTest, NothingMovesWhileTheTimeScaleIsZero) {
    NavigationAgent& agent = Agent({-4, 0, -4});
    agent.SetDestination({-4, 0, 4});
    Time::SetTimeScale(0.0f);
    Tick(1.0);
    EXPECT_LT(Flat(At(agent), {-4, 0, -4}), 1e-3f);
}

TEST_F(NavigationTest, AgentsMoveToANewerMeshAndBackWhenItGoes) {
    NavigationAgent& agent = Agent({-4, 0, -4});
    const NavMeshHandle second = navigation->AddData(data, *arena);
    ASSERT_NE(second, 0);
    EXPECT_TRUE(agent.IsOnNavMesh());
    navigation->RemoveData(second);
    EXPECT_TRUE(agent.IsOnNavMesh());
    navigation->RemoveData(mesh);
    EXPECT_FALSE(agent.IsOnNavMesh());
    EXPECT_FALSE(navigation->HasData());
    EXPECT_FALSE(agent.SetDestination({-4, 0, 4}));
    Vec3 found;
    EXPECT_FALSE(navigation->SamplePosition({-4, 0, -4}, 1.0f, &found));
}

// The bake of a geometry already seen is a copy of the first one, byte for byte what a fresh
// bake gives; a geometry that differs in one box is baked anew.
TEST_F(NavigationTest, ReloadedArenaReusesItsBakeAndChangedGeometryIsBakedAgain) {
    const auto bake = [&](bool cached, std::vector<unsigned char>& out) {
        const NavMeshGeometry geometry = NavMeshGeometry::FromColliders(*arena, data.settings);
        std::string error;
        ASSERT_TRUE(BakeNavMeshTile(data.settings, geometry, cached, out, error)) << error;
    };
    std::vector<unsigned char> fresh, cached, movedFresh, movedCached;
    bake(false, fresh);
    const uint64_t runs = NavMeshBakesRun();
    bake(true, cached);
    EXPECT_EQ(NavMeshBakesRun(), runs) << "the set-up's bake of this arena was kept";
    EXPECT_EQ(cached, fresh);
    // A second mesh from the kept bake answers as the first.
    const NavMeshHandle again = navigation->AddData(data, *arena);
    ASSERT_NE(again, 0);
    EXPECT_EQ(navigation->PolygonCount(again), navigation->PolygonCount(mesh));
    EXPECT_EQ(NavMeshBakesRun(), runs);

    Box("Crate", {-6, 0.5f, -6}, {1, 1, 1}, kObstacleLayer);
    bake(true, movedCached);
    EXPECT_EQ(NavMeshBakesRun(), runs + 1);
    bake(false, movedFresh);
    EXPECT_EQ(movedCached, movedFresh);
    EXPECT_NE(movedCached, fresh);
    // The settings are part of the key too.
    data.settings.agentRadius = 0.6f;
    bake(true, cached);
    EXPECT_EQ(NavMeshBakesRun(), runs + 2);
    EXPECT_NE(cached, movedCached);
}

// The place lookup (a small box first) answers as Detour's query over the whole place box:
// points on the floor, beside walls and pens, off the mesh, above and below it.
TEST_F(NavigationTest, PlaceLookupEqualsTheFullBoxQuery) {
    const NavMesh& m = *navigation->Internal().Active();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-14.0f, 14.0f), up(-4.5f, 5.0f);
    int small = 0;
    for (int i = 0; i < 4000; ++i) {
        const float point[3] = {across(random), i % 4 == 0 ? up(random) : 0.1f * up(random), across(random)};
        dtPolyRef expected = 0, got = 0;
        float expectedAt[3] = {0, 0, 0}, gotAt[3] = {0, 0, 0};
        const dtStatus a = m.query->findNearestPoly(point, kPlaceExtents, &m.filter, &expected, expectedAt);
        const dtStatus b = m.NearestPlace(point, &got, gotAt);
        ASSERT_EQ(a, b);
        ASSERT_EQ(expected, got) << point[0] << " " << point[1] << " " << point[2];
        if (!expected) continue;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(expectedAt[k], gotAt[k]);
        small += std::abs(point[1]) < 0.5f && std::abs(point[0]) < 11.0f && std::abs(point[2]) < 11.0f;
    }
    EXPECT_GT(small, 1000);
}

// The nearest polygon, measuring only those that may be nearest, is Detour's over boxes of
// several sizes: on the floor, beside walls and pens, off the mesh, above and below it.
TEST_F(NavigationTest, NearestPolygonEqualsDetoursSearch) {
    const NavMesh& m = *navigation->Internal().Active();
    std::mt19937 random(19);
    std::uniform_real_distribution<float> across(-14.0f, 14.0f), up(-4.5f, 5.0f);
    const float boxes[][3] = {{0.05f, 0.05f, 0.05f}, {0.5f, 1.0f, 0.5f}, {0.6f, 0.6f, 0.6f}, {2.0f, 4.0f, 2.0f}, {9, 9, 9}};
    int found = 0;
    for (int i = 0; i < 6000; ++i) {
        const float point[3] = {across(random), i % 4 == 0 ? up(random) : 0.1f * up(random), across(random)};
        const float* box = boxes[i % std::size(boxes)];
        dtPolyRef expected = 0, got = 0;
        float expectedAt[3] = {7, 7, 7}, gotAt[3] = {7, 7, 7};
        bool expectedOver = false, gotOver = false;
        const dtStatus a = m.query->findNearestPoly(point, box, &m.filter, &expected, expectedAt, &expectedOver);
        const dtStatus b = m.Nearest(point, box, &got, gotAt, &gotOver);
        ASSERT_EQ(a, b);
        ASSERT_EQ(expected, got) << point[0] << " " << point[1] << " " << point[2];
        for (int k = 0; k < 3; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(expectedAt[k]), std::bit_cast<uint32_t>(gotAt[k]));
        ASSERT_EQ(expectedOver, gotOver);
        found += expected != 0;
    }
    EXPECT_GT(found, 3000);
}

// Places asked again (a standing fighter, a chased one) come from the kept answers: drawn
// from a small set of points, on and off the mesh, 0 and -0, the answers stay Detour's over
// the whole place box, the point left as it was where none is found.
TEST_F(NavigationTest, PlacesAskedAgainAnswerAsDetour) {
    const NavMesh& m = *navigation->Internal().Active();
    const float points[][3] = {{-5, 0, -5}, {0.0f, 0, 3}, {-0.0f, 0, 3}, {0, 0, 0},    {40, 0, 0},
                               {8, 0, 8},   {-5, 3, -5}, {5.5f, 0.2f, -7}, {-11.9f, 0, 11.9f}};
    std::mt19937 random(11);
    int found = 0;
    for (int i = 0; i < 3000; ++i) {
        const float* point = points[random() % std::size(points)];
        dtPolyRef expected = 0, got = 0;
        float expectedAt[3] = {7, 7, 7}, gotAt[3] = {7, 7, 7};
        const dtStatus a = m.query->findNearestPoly(point, kPlaceExtents, &m.filter, &expected, expectedAt);
        const dtStatus b = m.NearestPlace(point, &got, gotAt);
        ASSERT_EQ(a, b) << i;
        ASSERT_EQ(expected, got) << point[0] << " " << point[1] << " " << point[2];
        for (int k = 0; k < 3; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(expectedAt[k]), std::bit_cast<uint32_t>(gotAt[k]));
        found += expected != 0;
    }
    EXPECT_GT(found, 1000);
    EXPECT_LT(found, 3000);
}

// The polygon a point stands on, found by walking over from earlier answers, is Detour's
// answer over the search box: points as a fighter walks them and a step or two ahead, high
// and low, and on, beside and just inside the mesh's own vertices and edges.
TEST_F(NavigationTest, StandingOnAPolygonAnswersAsDetour) {
    const NavMesh& m = *navigation->Internal().Active();
    const dtMeshTile& tile = *static_cast<const dtNavMesh*>(m.mesh)->getTile(0);
    std::vector<Vec3> points;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    Vec3 walker(-9, 0, -9);
    for (int i = 0; i < 3000; ++i) {
        walker += Vec3(unit(random), 0, unit(random)) * 0.3f;
        walker = glm::clamp(walker, Vec3(-12.5f, 0, -12.5f), Vec3(12.5f, 0, 12.5f));
        const float height = i % 5 == 0 ? 2.0f * unit(random) : 0.2f * unit(random);
        points.push_back(walker + Vec3(0, height, 0));
        points.push_back(walker + Vec3(unit(random), 0, unit(random)) * 2.0f);
    }
    for (int p = 0; p < tile.header->polyCount; ++p) {
        const dtPoly& poly = tile.polys[p];
        for (int j = 0; j < poly.vertCount; ++j) {
            const Vec3 a = FromDt(&tile.verts[poly.verts[j] * 3]);
            const Vec3 b = FromDt(&tile.verts[poly.verts[(j + 1) % poly.vertCount] * 3]);
            const Vec3 c = FromDt(&tile.verts[poly.verts[(j + 2) % poly.vertCount] * 3]);
            for (const float t : {0.0f, 0.25f, 0.5f})
                for (const float in : {0.0f, 1e-5f, 1e-3f, 2e-3f, 0.05f}) points.push_back(glm::mix(a, b, t) + (c - b) * in);
        }
    }
    int standing = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const float* point = &points[i].x;
        for (const float reach : {0.05f, 0.6f, kPlaceExtents[1]}) {
            const float box[3] = {reach, reach, reach};
            const float* extents = reach == kPlaceExtents[1] ? kPlaceExtents : box;
            dtPolyRef expected = 0, got = 0;
            float expectedAt[3] = {7, 7, 7}, gotAt[3] = {7, 7, 7};
            m.query->findNearestPoly(point, extents, &m.filter, &expected, expectedAt);
            if (!m.StandingOn(point, reach, &got, gotAt)) {
                m.NearestPlace(point, &got, gotAt);  // an answer to walk on from
                continue;
            }
            ++standing;
            ASSERT_EQ(got, expected) << i << ": " << point[0] << " " << point[1] << " " << point[2];
            for (int k = 0; k < 3; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(gotAt[k]), std::bit_cast<uint32_t>(expectedAt[k]));
        }
    }
    EXPECT_GT(standing, 5000);
}

// A ramp beside the floor: the floor's polygons are flat, and standing on one is answered
// without asking Detour for its height; the ramp's are not, and Detour is asked. Both answer
// as Detour's search does, bit for bit, and a point deep inside a polygon is its own nearest
// boundary point, as Detour finds it.
TEST_F(NavigationTest, FlatAndSlopedPolygonsAnswerAsDetour) {
    SceneObject& ramp = Make("Ramp", &arena->GetNode());
    ramp.GetNode().SetPosition({-6, 0.2f, 6});
    ramp.GetNode().SetRotation(glm::angleAxis(glm::radians(12.0f), Vec3(1, 0, 0)));
    ramp.GetNode().SetLocalScale({4, 1, 6});
    ramp.AddComponent<Collider>();
    ASSERT_NE(navigation->AddData(data, *arena), 0);
    const NavMesh& m = *navigation->Internal().Active();
    const dtMeshTile& tile = *static_cast<const dtNavMesh*>(m.mesh)->getTile(0);
    const dtPolyRef base = m.mesh->getPolyRefBase(&tile);
    std::mt19937 random(17);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int flat = 0, sloped = 0, deep = 0;
    for (int p = 0; p < tile.header->polyCount; ++p) {
        const dtPoly& poly = tile.polys[p];
        const dtPolyRef ref = base | static_cast<dtPolyRef>(p);
        float low = 1e9f, high = -1e9f;
        for (int j = 0; j < poly.vertCount; ++j) {
            low = std::min(low, tile.verts[poly.verts[j] * 3 + 1]);
            high = std::max(high, tile.verts[poly.verts[j] * 3 + 1]);
        }
        const bool level = high - low < 1e-6f;
        for (int i = 0; i < 60; ++i) {
            // A point of the polygon's plan: a mix of its vertices, pushed towards an edge now and then.
            Vec3 point(0.0f);
            float total = 0.0f;
            for (int j = 0; j < poly.vertCount; ++j) {
                const float w = i % 3 == 0 && j > 1 ? 0.0f : unit(random);
                point += FromDt(&tile.verts[poly.verts[j] * 3]) * w;
                total += w;
            }
            point /= total;
            point.y += 0.3f * (unit(random) - 0.5f);
            float expectedAt[3] = {7, 7, 7}, gotAt[3] = {7, 7, 7};
            dtPolyRef expected = 0, got = 0;
            m.query->findNearestPoly(&point.x, kPlaceExtents, &m.filter, &expected, expectedAt);
            m.NearestPlace(&point.x, &got, gotAt);  // an answer to walk on from
            if (m.StandingOn(&point.x, kPlaceExtents[1], &got, gotAt)) {
                ASSERT_EQ(got, expected) << p << " " << i;
                for (int k = 0; k < 3; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(gotAt[k]), std::bit_cast<uint32_t>(expectedAt[k]));
                (level ? flat : sloped) += 1;
            }
            if (m.DeepInside(ref, &point.x)) {
                float closest[3];
                ASSERT_TRUE(dtStatusSucceed(m.query->closestPointOnPolyBoundary(ref, &point.x, closest)));
                for (int k = 0; k < 3; ++k) ASSERT_EQ(std::bit_cast<uint32_t>(closest[k]), std::bit_cast<uint32_t>((&point.x)[k]));
                ++deep;
            }
        }
    }
    EXPECT_GT(flat, 200);
    EXPECT_GT(sloped, 20);
    EXPECT_GT(deep, 500);
}

// Where polygons overlap seen from above, standing inside one proves nothing: Detour keeps
// the first it meets. Two overlapping squares, made by hand, each asked for from the other.
TEST_F(NavigationTest, OverlappingPolygonsAreSearched) {
    const unsigned short verts[] = {0, 0, 0, 8, 0, 0, 8, 0, 8, 0, 0, 8, 4, 0, 4, 12, 0, 4, 12, 0, 12, 4, 0, 12};
    constexpr unsigned short kNone = 0xffff;
    const unsigned short polys[] = {0, 3, 2, 1, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
                                    4, 7, 6, 5, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    const unsigned short flags[] = {kWalkFlag, kWalkFlag};
    const unsigned char areas[] = {0, 0};
    dtNavMeshCreateParams params{};
    params.verts = verts;
    params.vertCount = 8;
    params.polys = polys;
    params.polyFlags = flags;
    params.polyAreas = areas;
    params.polyCount = 2;
    params.nvp = 6;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.4f;
    params.walkableClimb = 3.0f;
    params.bmin[0] = params.bmin[1] = params.bmin[2] = 0.0f;
    params.bmax[0] = params.bmax[2] = 6.0f;
    params.bmax[1] = 1.0f;
    params.cs = 0.5f;
    params.ch = 0.2f;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    ASSERT_TRUE(dtCreateNavMeshData(&params, &data, &size));
    NavMesh m;
    m.mesh = dtAllocNavMesh();
    ASSERT_TRUE(dtStatusSucceed(m.mesh->init(data, size, DT_TILE_FREE_DATA)));
    m.query = dtAllocNavMeshQuery();
    ASSERT_TRUE(dtStatusSucceed(m.query->init(m.mesh, 64)));
    // First a place in one square alone, then one in both.
    const float onlyFirst[3] = {1, 0, 1}, onlySecond[3] = {5, 0, 5}, nearFirst[3] = {2.1f, 0, 2.1f},
                nearSecond[3] = {3.9f, 0, 3.9f};
    for (const auto& [alone, both] : {std::pair{onlyFirst, nearFirst}, std::pair{onlySecond, nearSecond}}) {
        dtPolyRef ref = 0;
        float at[3];
        ASSERT_TRUE(dtStatusSucceed(m.NearestPlace(alone, &ref, at)));
        ASSERT_NE(ref, 0u);
        dtPolyRef expected = 0, got = 0;
        float expectedAt[3], gotAt[3];
        m.query->findNearestPoly(both, kPlaceExtents, &m.filter, &expected, expectedAt);
        m.NearestPlace(both, &got, gotAt);
        EXPECT_EQ(got, expected) << both[0];
        // Over both squares at once, the two are as near: the first in Detour's order is kept.
        dtPolyRef nearest = 0;
        m.Nearest(both, kPlaceExtents, &nearest, gotAt);
        EXPECT_EQ(nearest, expected) << both[0];
    }
    // Within the climb, but higher than a small search box reaches: nothing is found.
    const float high[3] = {1, 2, 1}, small[3] = {0.05f, 0.05f, 0.05f};
    dtPolyRef expected = 1, got = 0;
    float at[3];
    m.query->findNearestPoly(high, small, &m.filter, &expected, at);
    if (!m.StandingOn(high, small[1], &got, at)) m.query->findNearestPoly(high, small, &m.filter, &got, at);
    EXPECT_EQ(expected, 0u);
    EXPECT_EQ(got, expected);
}

// The way left is measured only when asked for, and whether it is within a distance is
// mostly told from the straight line between its ends: both answer as measuring the crowd's
// corridor with Detour each frame, bit for bit, for distances at and about the way left.
TEST_F(NavigationTest, TheWayLeftAnswersAsMeasuredEveryFrame) {
    const NavigationSystem::Impl& impl = navigation->Internal();
    const NavMesh& m = *impl.Active();
    NavigationAgent& agent = Agent({-9, 0, -9}, 1.0f);
    const std::vector<Vec3> tour = {{4, 0, 0}, {-9, 0, 9}, {9, 0, -9}, {-4, 0, -3}, {8, 0, 3}, {-0.5f, 0, 7}};
    std::mt19937 random(13);
    int told = 0, within = 0;
    for (int frame = 0; frame < 6 * 150; ++frame) {
        if (frame % 150 == 0) agent.SetDestination(tour[static_cast<size_t>(frame / 150)]);
        Frame();
        if (agent.PathPending() || agent.PathStatus() == NavMeshPathStatus::Invalid) continue;
        const dtCrowdAgent* a = nullptr;
        for (int i = 0; i < m.crowd->getAgentCount(); ++i)
            if (m.crowd->getAgent(i)->active && m.crowd->getAgent(i)->params.userData == &agent) a = m.crowd->getAgent(i);
        ASSERT_NE(a, nullptr);
        float points[64 * 3];
        unsigned char flags[64];
        dtPolyRef refs[64];
        int n = 0;
        m.query->findStraightPath(a->npos, a->corridor.getTarget(), a->corridor.getPath(), a->corridor.getPathCount(),
                                  points, flags, refs, &n, 64, 0);
        float length = 0.0f;
        for (int i = 1; i < n; ++i) length += glm::distance(FromDt(&points[3 * (i - 1)]), FromDt(&points[3 * i]));
        const float expected = length < 0.05f ? 0.0f : length;
        const float distances[] = {0.0f, 0.04f, 1.0f, expected, std::nextafter(expected, 0.0f),
                                   std::nextafter(expected, 100.0f), expected - 0.01f, expected + 0.01f,
                                   glm::distance(FromDt(a->npos), FromDt(a->corridor.getTarget()))};
        const float d = distances[random() % std::size(distances)];
        const bool at = frame % 2 ? impl.RemainingAtMost(agent, d) : agent.RemainingAtMost(d);
        ASSERT_EQ(at, expected <= d) << frame << ": " << expected << " against " << d;
        ASSERT_EQ(std::bit_cast<uint32_t>(agent.RemainingDistance()), std::bit_cast<uint32_t>(expected)) << frame;
        told += n > 2;
        within += at;
    }
    EXPECT_GT(told, 100);
    EXPECT_GT(within, 100);
}

// Steps two crowds of the real mesh side by side, their agents' parameters the same but for
// the collision range, each agent walking its round of goals; true when every position and
// velocity stays equal bit for bit.
bool CrowdsMoveAlike(const NavMesh& m, const std::vector<dtCrowdAgentParams>& first,
                     const std::vector<dtCrowdAgentParams>& second, const std::vector<Vec3>& starts,
                     const std::vector<std::vector<Vec3>>& goals) {
    dtCrowd* crowds[2] = {dtAllocCrowd(), dtAllocCrowd()};
    const std::vector<dtCrowdAgentParams>* params[2] = {&first, &second};
    bool alike = true;
    for (int c = 0; c < 2; ++c) {
        crowds[c]->init(32, 2.0f, m.mesh);
        for (size_t i = 0; i < starts.size(); ++i) {
            dtPolyRef ref = 0;
            float at[3];
            m.NearestPlace(&starts[i].x, &ref, at);
            crowds[c]->addAgent(at, &(*params[c])[i]);
        }
    }
    for (int step = 0; step < 900 && alike; ++step) {
        for (int c = 0; c < 2; ++c) {
            if (step % 180 == 0)
                for (size_t i = 0; i < starts.size(); ++i) {
                    const Vec3 goal = goals[i][(step / 180) % goals[i].size()];
                    dtPolyRef ref = 0;
                    float at[3];
                    m.NearestPlace(&goal.x, &ref, at);
                    crowds[c]->requestMoveTarget(static_cast<int>(i), ref, at);
                }
            crowds[c]->update(1.0f / 60.0f, nullptr);
        }
        for (size_t i = 0; i < starts.size(); ++i) {
            const dtCrowdAgent* a = crowds[0]->getAgent(static_cast<int>(i));
            const dtCrowdAgent* b = crowds[1]->getAgent(static_cast<int>(i));
            for (int k = 0; k < 3; ++k) alike = alike && a->npos[k] == b->npos[k] && a->vel[k] == b->vel[k];
        }
    }
    dtFreeCrowd(crowds[0]);
    dtFreeCrowd(crowds[1]);
    return alike;
}

// An agent alone in its crowd gets a tiny collision range, which moves it exactly as the full
// range does (it has no one to keep clear of, and its walls feed only obstacle avoidance).
// With company the range matters, and agents keep the full one.
TEST_F(NavigationTest, AnAgentAloneMovesAsWithTheFullCollisionRange) {
    const NavigationSystem::Impl& impl = navigation->Internal();
    const NavMesh& m = *impl.Active();
    NavigationAgent& one = Agent({-9, 0, -9});
    const dtCrowdAgentParams alone = impl.Params(one, false, true), full = impl.Params(one, false, false);
    ASSERT_LT(alone.collisionQueryRange, full.collisionQueryRange);
    const std::vector<Vec3> tour = {{4, 0, 0}, {-9, 0, 9}, {9, 0, -9}, {-4, 0, -3}, {8, 0, 3}};
    EXPECT_TRUE(CrowdsMoveAlike(m, {alone}, {full}, {{-9, 0, -9}}, {tour}));
    EXPECT_TRUE(CrowdsMoveAlike(m, {alone}, {full}, {{4, 0, 4}}, {{tour.rbegin(), tour.rend()}}));
    // Two agents walking head on into each other: the range changes their moves.
    const Vec3 west{-9, 0, -9}, east{-3, 0, -9};
    EXPECT_FALSE(CrowdsMoveAlike(m, {alone, alone}, {full, full}, {west, east}, {{east, west}, {west, east}}));

    const auto range = [&](const NavigationAgent& a) {
        for (int i = 0; i < m.crowd->getAgentCount(); ++i)
            if (const dtCrowdAgent* c = m.crowd->getAgent(i); c->active && c->params.userData == &a)
                return c->params.collisionQueryRange;
        return -1.0f;
    };
    one.SetDestination({4, 0, 0});
    Frame();
    EXPECT_EQ(range(one), alone.collisionQueryRange);
    NavigationAgent& two = Agent({-9, 0, 9});
    Frame();
    EXPECT_EQ(range(one), full.collisionQueryRange);
    EXPECT_EQ(range(two), full.collisionQueryRange);
}

TEST_F(NavigationTest, NothingWalkableIsAClearError) {
    LogCapture log;
    SceneObject& empty = Make("Empty");
    EXPECT_EQ(navigation->AddData(data, empty), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("Empty"), std::string::npos) << log.Lines()[0];
}

TEST_F(NavigationTest, BrokenNavigationDataNamesFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\n \"cellSize\": 0.2,\n \"agentRadus\": 0.4\n}", "Arena.json:3: unknown key 'agentRadus'"},
        {"{\n \"cellSize\": \"big\"\n}", "Arena.json:2: 'cellSize' must be a number"},
        {"{\n \"walkableLayers\": [40]\n}", "Arena.json:2: 'walkableLayers' must be a list of layer numbers 0..31"},
        {"{\n \"cellSize\": 0\n}", "Arena.json:2: 'cellSize' is out of range"},
        {"[1, 2]", "Arena.json:1: navigation data must be an object"},
        // Valid numbers that no bake can use: a tiny cell would grow the bake to gigabytes.
        {"{\n \"cellSize\": 0.0005\n}", "Arena.json:2: 'cellSize' is out of range (0.05..2)"},
        {"{\n \"cellHeight\": 1e6\n}", "Arena.json:2: 'cellHeight' is out of range (0.02..2)"},
        {"{\n \"agentHeight\": 1e39\n}", "Arena.json:2: 'agentHeight' is out of range (0.1..20)"},
        {"{\n \"agentRadius\": -1\n}", "Arena.json:2: 'agentRadius' is out of range (0..10)"},
        {"{\n \"agentMaxSlope\": 0\n}", "Arena.json:2: 'agentMaxSlope' is out of range (above 0, up to 90)"},
        {"{\n \"walkableLayers\": [4294967296]\n}", "Arena.json:2: 'walkableLayers' must be a list of layer numbers 0..31"},
        {"{\"cellSize\":\n 1e309}", "Arena.json:2: not valid JSON: number overflow parsing '1e309'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(NavMeshData::FromText(c.text, "Arena.json", error), nullptr) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    auto good = NavMeshData::FromText("{\"agentRadius\": 0.3, \"obstacleLayers\": [8, 9]}", "Arena.json", error);
    ASSERT_NE(good, nullptr) << error;
    EXPECT_FLOAT_EQ(good->settings.agentRadius, 0.3f);
    EXPECT_EQ(good->settings.obstacleLayers, (1u << 8) | (1u << 9));
}

}  // namespace
