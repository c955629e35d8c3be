#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "tests/support/PhysicsFixture.h"

using namespace Engine;

namespace {

constexpr uint32_t kObstacle = 1u << 8;
constexpr uint32_t kBush = 1u << 10;

/// Writes every contact hook call as "enter Other" / "exit Other".
class ContactRecorder : public Component {
public:
    std::vector<std::string> calls;

protected:
    void OnContactEnter(const Contact& c) override { calls.push_back("enter " + c.otherObject->Name()); }
    void OnContactExit(const Contact& c) override { calls.push_back("exit " + c.otherObject->Name()); }
};

class PhysicsWorldTest : public TestSupport::PhysicsFixture {
protected:
    /// A character-sized kinematic capsule standing at `position`.
    Collider& Walker(Vec3 position) {
        Collider& c = Shape("Walker", ColliderShape::Capsule, ColliderType::Kinematic, position, Vec3(1.0f), 9);
        c.center = Vec3(0, 1, 0);
        c.Rebuild();
        return c;
    }
};

TEST_F(PhysicsWorldTest, RayStopsAtAWallAndReportsWhereItHit) {
    Collider& wall = Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({0, 1, 0}, {1, 0, 0}, 10.0f, AllLayers, &hit));
    EXPECT_NEAR(hit.point.x, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(hit.collider, &wall);
    EXPECT_EQ(hit.object, &wall.Object());
}

TEST_F(PhysicsWorldTest, RayFindsTheNearestOfSeveralColliders) {
    Box("Far", {8, 1, 0}, {1, 2, 4});
    Collider& nearWall = Box("Near", {3, 1, 0}, {1, 2, 4});
    RaycastHit hit;
    ASSERT_TRUE(physics->Raycast({0, 1, 0}, {1, 0, 0}, 20.0f, AllLayers, &hit));
    EXPECT_EQ(hit.collider, &nearWall);
}

TEST_F(PhysicsWorldTest, RayHitsEachShapeOnItsSurface) {
    Shape("Ball", ColliderShape::Sphere, ColliderType::Static, {0, 1, 5});                 // radius 0.5
    Collider& pillar = Shape("Pillar", ColliderShape::Capsule, ColliderType::Kinematic, {5, 0, 0});
    pillar.center = Vec3(0, 1, 0);  // radius 0.5, height 2: from y = 0 to 2
    pillar.Rebuild();
    Collider& turned = Box("Turned", {-5, 1, 0}, {1, 2, 1});
    turned.GetNode().SetRotation(AngleAxis(45, WorldUp));
    physics->SyncTransforms();
    struct Case {
        const char* what;
        Vec3 origin, direction;
        Vec3 point, normal;
    } cases[] = {
        {"sphere", {0, 1, 0}, {0, 0, 1}, {0, 1, 4.5f}, {0, 0, -1}},
        {"capsule side", {0, 1, 0}, {1, 0, 0}, {4.5f, 1, 0}, {-1, 0, 0}},
        {"capsule cap", {5, 5, 0}, {0, -1, 0}, {5, 2, 0}, {0, 1, 0}},
        {"turned box edge", {0, 1, 0}, {-1, 0, 0}, {-5 + 0.7071f, 1, 0}, {0.7071f, 0, 0.7071f}},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        ASSERT_TRUE(physics->Raycast(c.origin, c.direction, 20.0f, AllLayers, &hit)) << c.what;
        EXPECT_NEAR(glm::distance(hit.point, c.point), 0.0f, 1e-3f) << c.what;
        EXPECT_NEAR(hit.distance, glm::distance(c.origin, c.point), 1e-3f) << c.what;
        EXPECT_NEAR(glm::distance(hit.normal, c.normal), 0.0f, 1e-3f) << c.what;
    }
}

TEST_F(PhysicsWorldTest, RaysThatFindNothing) {
    Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    Box("Bush", {2, 1, 0}, {1, 2, 1}, 10, ColliderType::Trigger);
    Box("Around", {0, 1, 0}, {1, 1, 1}, 0);  // the rays start inside it
    struct Case {
        const char* what;
        Vec3 direction;
        float distance;
        uint32_t mask;
    } cases[] = {
        {"short of the wall", {1, 0, 0}, 4.0f, AllLayers},
        {"wall's layer masked out", {1, 0, 0}, 10.0f, ~kObstacle},
        {"only the trigger's layer", {1, 0, 0}, 10.0f, kBush},
        {"zero direction", {0, 0, 0}, 10.0f, AllLayers},
        {"zero distance", {1, 0, 0}, 0.0f, AllLayers},
        {"away from the wall", {-1, 0, 0}, 10.0f, AllLayers},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        EXPECT_FALSE(physics->Raycast({0, 1, 0}, c.direction, c.distance, c.mask, &hit)) << c.what;
    }
}

TEST_F(PhysicsWorldTest, SegmentIsBlockedByTheObstacleLayerOnly) {
    Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    Box("Crate", {-5, 1, 0}, {1, 2, 4}, 0);
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {10, 1, 0}, kObstacle));
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {-10, 1, 0}, kObstacle));
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {-10, 1, 0}, AllLayers));
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {4, 1, 0}, kObstacle));
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {0, 1, 0}, kObstacle));
}

TEST_F(PhysicsWorldTest, StaticQueriesUseTheCurrentWorld) {
    Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({0, 1, 0}, {1, 0, 0}, 10.0f, kObstacle, &hit));
    EXPECT_EQ(hit.object->Name(), "Wall");
    EXPECT_TRUE(Physics::Linecast({0, 1, 0}, {10, 1, 0}, kObstacle));
}

TEST_F(PhysicsWorldTest, CollidersFollowTheirObjects) {
    Collider& wall = Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    wall.GetNode().SetPosition({20, 1, 0});
    Step();
    EXPECT_FALSE(physics->Raycast({0, 1, 0}, {1, 0, 0}, 10.0f));
    wall.Object().SetLayer(3);
    wall.GetNode().SetPosition({5, 1, 0});
    Step();
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {10, 1, 0}, kObstacle));
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {10, 1, 0}, 1u << 3));
    wall.SetEnabled(false);
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {10, 1, 0}));
    EXPECT_EQ(physics->ColliderCount(), 0u);
}

TEST_F(PhysicsWorldTest, TriggerReportsEnterAndExitOnceEachToBothObjects) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    Box("Wall", {0, 1, 0}, {0.5f, 2, 0.5f}, 8);  // static: overlaps the bush but makes no events
    auto& bushLog = bush.Object().AddComponent<ContactRecorder>();
    Collider& walker = Walker({-4, 0, 0});
    auto& walkerLog = walker.Object().AddComponent<ContactRecorder>();
    // Walk through the bush at 4 units/s.
    for (int i = 0; i < 120; ++i) {
        walker.GetNode().SetPosition(walker.GetNode().Position() + Vec3(4.0f / 60.0f, 0, 0));
        Frame();  // 1/60 s frames: some run no physics step
    }
    EXPECT_EQ(bushLog.calls, (std::vector<std::string>{"enter Walker", "exit Walker"}));
    EXPECT_EQ(walkerLog.calls, (std::vector<std::string>{"enter Bush", "exit Bush"}));
}

TEST_F(PhysicsWorldTest, ExitCountsFromTheMomentTheShapesPart) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    auto& log = bush.Object().AddComponent<ContactRecorder>();
    Collider& walker = Walker({0, 0, 0});
    Step();
    ASSERT_EQ(log.calls.size(), 1u);
    // A teleport just out of reach (capsule radius 0.5 from the bush's side at 1).
    walker.GetNode().SetPosition({1.6f, 0, 0});
    Step();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"enter Walker", "exit Walker"}));
}

TEST_F(PhysicsWorldTest, LeavingTheWorldWhileOverlappingGivesTheExit) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
        auto& log = bush.Object().AddComponent<ContactRecorder>();
        Collider& walker = Walker({0, 0, 0});
        Step();
        ASSERT_EQ(log.calls.size(), 1u);
        if (destroy) world->Destroy(walker.Object());
        else walker.Object().SetActive(false);
        Step();
        Step();
        EXPECT_EQ(log.calls, (std::vector<std::string>{"enter Walker", "exit Walker"}));
        world->Destroy(bush.Object());
        if (!destroy) world->Destroy(walker.Object());
        Step();
    }
}

TEST_F(PhysicsWorldTest, DisabledTriggerStaysQuietAndReentersWhenEnabled) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    auto& log = bush.Object().AddComponent<ContactRecorder>();
    Walker({0, 0, 0});
    Step();
    bush.SetEnabled(false);
    Tick(0.5);
    bush.SetEnabled(true);
    Step();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"enter Walker", "exit Walker", "enter Walker"}));
}

TEST_F(PhysicsWorldTest, NoStepsAndNoContactsWhileTheTimeScaleIsZero) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    auto& log = bush.Object().AddComponent<ContactRecorder>();
    Walker({0, 0, 0});
    Time::SetTimeScale(0.0f);
    Tick(1.0);
    EXPECT_TRUE(log.calls.empty());
    Time::SetTimeScale(1.0f);
    Step();
    Step();
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(PhysicsWorldTest, TriggerMaskChoosesTheLayersItReports) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    bush.collisionMask = 1u << 5;
    bush.Rebuild();
    auto& log = bush.Object().AddComponent<ContactRecorder>();
    Walker({0, 0, 0});  // layer 9
    Tick(0.2);
    EXPECT_TRUE(log.calls.empty());
}

}  // namespace
