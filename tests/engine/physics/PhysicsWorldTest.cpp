/*
 * Exercises a physics world from outside, through ray and segment queries and contact hooks, and
 * from inside, through its Bullet objects and packed lanes. Tests place colliders with the
 * fixture's helpers, change or switch them off, step, and compare what queries return or what
 * recorder components wrote. Contacts pass through two stages: a physics step leaves events
 * pending, and dispatching them calls the hooks on both objects. Tests that move a node run a step
 * or SyncTransforms before they query. Recorders that share one log also show the order of calls
 * between objects.
 */
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsInternal.h"
#include "tests/support/PhysicsFixture.h"

using namespace Engine;

namespace {

// Objects are given a layer number and queries a mask: layer 8 is bit 1 << 8 = 256. The walls made
// on layer 8 below rely on the two agreeing.
constexpr uint32_t kObstacle = 1u << 8;
constexpr uint32_t kBush = 1u << 10;

/// Writes every contact hook call as "enter Other" / "exit Other".
class ContactRecorder : public Component {
public:
    // Names are copied in as text, so a line stays readable after the other object is destroyed.
    // The list itself goes with this component, so read it while the recorder's own object still
    // exists.
    std::vector<std::string> calls;

protected:
    void OnContactEnter(const Contact& c) override { calls.push_back("enter " + c.otherObject->Name()); }
    void OnContactExit(const Contact& c) override { calls.push_back("exit " + c.otherObject->Name()); }
};

/// Writes every contact hook call into a log shared by several objects, as
/// "Bush: enter Walker", then runs `then` (a handler that acts on the contact).
class SharedRecorder : public Component {
public:
    // Borrowed, not owned. Record sets it right after adding the component, ahead of any contact,
    // as Write uses it unconditionally.
    std::vector<std::string>* log = nullptr;
    // Optional. It runs at the first contact written after it is set, enter or exit alike, and is
    // then dropped.
    std::function<void(const Contact&)> then;

protected:
    void OnContactEnter(const Contact& c) override { Write("enter", c); }
    void OnContactExit(const Contact& c) override { Write("exit", c); }

private:
    // The line is written before the action runs, so the log keeps the contact that caused the
    // action even if the action destroys this object.
    void Write(const char* what, const Contact& c) {
        log->push_back(Object().Name() + ": " + what + " " + c.otherObject->Name());
        if (then) {
            // Held in a local during the call: the action may destroy this recorder, or cause more
            // hooks on it, such as the exits sent when a collider is disabled. A nested Write then
            // finds `then` empty and only logs.
            const auto act = std::move(then);  // once
            // A moved-from std::function is left in an unspecified state, so it is emptied
            // explicitly.
            then = nullptr;
            act(c);
        }
    }
};

/// Whether each object heard its contacts in order, enter then exit: none twice, no exit
/// without its enter. `open` gets the contacts still entered.
bool Alternates(const std::vector<std::string>& log, std::vector<std::string>* open = nullptr) {
    // Last known state for each pair of hearer and other object. An unseen pair starts as false,
    // so a log whose first line for a pair is an exit fails, just as a second enter does.
    std::map<std::string, bool> in;
    for (const std::string& line : log) {
        // The search begins after ": ". In "Bush: enter Walker" the colon is at 4, the verb starts
        // at 6, and the space found is the one at 11, before the other's name.
        const size_t space = line.find(' ', line.find(": ") + 2);
        const bool enter = line.compare(line.find(": ") + 2, 5, "enter") == 0;
        // The second part keeps its leading space, so the key reads "Bush / Walker". "Walker /
        // Bush" is a separate key: each side of a contact is followed on its own.
        const std::string who = line.substr(0, line.find(": ")) + " /" + line.substr(space);
        if (in[who] == enter) return false;
        in[who] = enter;
    }
    // Reached only if the whole log alternates. Entries are appended, so a caller that reuses its
    // vector has to clear it first.
    if (open)
        for (const auto& [who, entered] : in)
            if (entered) open->push_back(who);
    return true;
}

// Adds capsule walkers and recorders that write to one common log, which lets tests compare the
// order of calls across objects and not just within one.
class PhysicsWorldTest : public TestSupport::PhysicsFixture {
protected:
    /// A character-sized kinematic capsule standing at `position`.
    Collider& Walker(Vec3 position) {
        Collider& c = Shape("Walker", ColliderShape::Capsule, ColliderType::Kinematic, position, Vec3(1.0f), 9);
        // The centre is raised by 1 so that the capsule, 2 high, spans y = 0 to 2 and the node's
        // position is at its feet. It is set after Shape has made the collider, hence the Rebuild.
        c.center = Vec3(0, 1, 0);
        c.Rebuild();
        return c;
    }
    /// Hooks of `c`'s object into `log` (kept by the fixture: the world's end still calls them).
    SharedRecorder& Record(Collider& c) {
        // Call this before the step whose contacts matter; the returned recorder lets a test also
        // set `then`.
        auto& r = c.Object().AddComponent<SharedRecorder>();
        r.log = &log;
        return r;
    }
    std::vector<std::string> log;
};

TEST_F(PhysicsWorldTest, RayStopsAtAWallAndReportsWhereItHit) {
    // The wall is 1 wide and centred at x = 5, so its near face is at 4.5. From x = 0 that is both
    // the hit's x and its distance, and the face's normal points back along -x.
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
    // Made first on purpose: a query that kept the first collider it met would return this one,
    // with its face at 7.5, and not Near's at 2.5.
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
    // The turn is set on the node after the body exists; SyncTransforms carries it over to physics
    // without running a step.
    turned.GetNode().SetRotation(AngleAxis(45, WorldUp));
    physics->SyncTransforms();
    // The expected points come from the shapes' sizes: the ball at z = 5 with radius 0.5 is met at
    // 4.5, and the capsule's top is at y = 2. A unit box turned 45 degrees reaches 0.7071 from its
    // centre, so the ray meets its edge at x = -4.2929, where two faces join; the normal expected
    // is that of the face looking towards +x and +z.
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
    // The wall's face is at x = 4.5, so a ray of length 4 ends before it. The ~kObstacle mask
    // still includes the bush and the box around the origin, which shows that triggers are passed
    // through and that a ray does not hit a shape it starts in. With kBush alone the trigger still
    // gives no hit.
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
    // As large as the wall and as far away, but on layer 0, so only the mask can explain the
    // different answers for the two directions.
    Box("Crate", {-5, 1, 0}, {1, 2, 4}, 0);
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {10, 1, 0}, kObstacle));
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {-10, 1, 0}, kObstacle));
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {-10, 1, 0}, AllLayers));
    // This segment ends at x = 4, half a unit before the wall's face; the next has equal ends and
    // thus no direction, and has to come back false.
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {4, 1, 0}, kObstacle));
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {0, 1, 0}, kObstacle));
}

// Two worlds side by side: a query asks the world it is given, not the newest one.
TEST_F(PhysicsWorldTest, QueriesAskTheGivenWorldsPhysics) {
    Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    // Declared before `other` and so destroyed after it: the pointer handed to AddSystem stays
    // good for as long as that world exists.
    PhysicsWorld otherPhysics;
    World other;
    other.AddSystem(&otherPhysics);
    SceneObject& far = other.CreateObject("OtherWall");
    // Kept inactive until layer, placement and shape are set, so the collider first becomes active
    // with its final values.
    far.SetActive(false);
    far.SetLayer(8);
    far.GetNode().SetPosition({-5, 1, 0});
    far.GetNode().SetLocalScale({1, 2, 4});
    auto& farBox = far.AddComponent<Collider>();
    farBox.shape = ColliderShape::Box;
    farBox.kind = ColliderType::Static;
    far.SetActive(true);
    World bare;

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(*world, {0, 1, 0}, {1, 0, 0}, 10.0f, kObstacle, &hit));
    EXPECT_EQ(hit.object->Name(), "Wall");
    // The wall on this side belongs to the other world, so a hit here would mean that the query
    // had asked the wrong one.
    EXPECT_FALSE(Physics::Raycast(*world, {0, 1, 0}, {-1, 0, 0}, 10.0f, kObstacle));
    EXPECT_TRUE(Physics::Linecast(*world, {0, 1, 0}, {10, 1, 0}, kObstacle));

    ASSERT_TRUE(Physics::Raycast(other, {0, 1, 0}, {-1, 0, 0}, 10.0f, kObstacle, &hit));
    EXPECT_EQ(hit.object->Name(), "OtherWall");
    EXPECT_FALSE(Physics::Linecast(other, {0, 1, 0}, {10, 1, 0}, kObstacle));
    EXPECT_EQ(Physics::Of(other), &otherPhysics);
    EXPECT_EQ(Physics::Of(*world), physics.get());

    // A world without physics finds nothing.
    EXPECT_EQ(Physics::Of(bare), nullptr);
    EXPECT_FALSE(Physics::Linecast(bare, {0, 1, 0}, {10, 1, 0}));
}

TEST_F(PhysicsWorldTest, CollidersFollowTheirObjects) {
    Collider& wall = Box("Wall", {5, 1, 0}, {1, 2, 4}, 8);
    // Puts the near face at x = 19.5, beyond the ray's 10 units, once a step has taken up the new
    // position.
    wall.GetNode().SetPosition({20, 1, 0});
    Step();
    EXPECT_FALSE(physics->Raycast({0, 1, 0}, {1, 0, 0}, 10.0f));
    wall.Object().SetLayer(3);
    wall.GetNode().SetPosition({5, 1, 0});
    Step();
    EXPECT_FALSE(physics->Linecast({0, 1, 0}, {10, 1, 0}, kObstacle));
    EXPECT_TRUE(physics->Linecast({0, 1, 0}, {10, 1, 0}, 1u << 3));
    // No step follows: disabling has to take the collider out of queries and out of the count at
    // once.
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
        // 120 frames of 4/60 carry the walker 8 units, from x = -4 to 4. With the bush's sides at
        // -1 and 1 and a capsule radius of 0.5, they touch between about -1.5 and 1.5, some 45
        // frames, yet each object may hear only one enter.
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
    // The capsule's side is now at 1.6 - 0.5 = 1.1, a gap of just 0.1. The exit has to come in
    // this one step, so an end that waited for a wider margin would fail here.
    Step();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"enter Walker", "exit Walker"}));
}

TEST_F(PhysicsWorldTest, LeavingTheWorldWhileOverlappingGivesTheExit) {
    // Both ways of leaving run in the same world, so each round has to remove its own objects
    // before the next one makes a bush and a walker again.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
        auto& log = bush.Object().AddComponent<ContactRecorder>();
        Collider& walker = Walker({0, 0, 0});
        Step();
        ASSERT_EQ(log.calls.size(), 1u);
        if (destroy) world->Destroy(walker.Object());
        else walker.Object().SetActive(false);
        // The second step shows that the exit is not sent again once the contact is over.
        Step();
        Step();
        EXPECT_EQ(log.calls, (std::vector<std::string>{"enter Walker", "exit Walker"}));
        // The recorder lives on the bush, so the bush goes only after the log has been compared.
        // The walker is destroyed here only if the round had merely deactivated it.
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
    // The walker has not moved. A new enter is due all the same, because switching the bush off
    // ended the earlier contact.
    bush.SetEnabled(true);
    Step();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"enter Walker", "exit Walker", "enter Walker"}));
}

TEST_F(PhysicsWorldTest, NoStepsAndNoContactsWhileTheTimeScaleIsZero) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    auto& log = bush.Object().AddComponent<ContactRecorder>();
    Walker({0, 0, 0});
    // Set on Time and not on this test's world, so it has to be put back to 1. The check in
    // between is an EXPECT, which does not leave the test early.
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
    // The walker is on layer 9, bit 512, and this mask is 32, so they share no bit. The mask
    // changes after the collider was made, hence the Rebuild.
    bush.collisionMask = 1u << 5;
    bush.Rebuild();
    auto& log = bush.Object().AddComponent<ContactRecorder>();
    Walker({0, 0, 0});  // layer 9
    Tick(0.2);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(PhysicsWorldTest, AStepListsItsContactsAndCallsNoHookUntilTheyAreDispatched) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    Collider& walker = Walker({0, 0, 0});
    Record(bush);
    Record(walker);
    // Calls the physics world directly: unlike the fixture's Step, after which tests find the
    // hooks already called, this leaves the events pending.
    physics->Step();
    // One event stands for the pair, not one for each object; dispatching it makes the two calls,
    // with the trigger's object first.
    ASSERT_EQ(physics->PendingEvents().size(), 1u);
    const ContactEvent e = physics->PendingEvents()[0];
    EXPECT_TRUE(e.begins);
    EXPECT_EQ(e.trigger, &bush);
    EXPECT_EQ(e.other, &walker);
    EXPECT_TRUE(log.empty());
    physics->DispatchEvents();
    EXPECT_TRUE(physics->PendingEvents().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"Bush: enter Walker", "Walker: enter Bush"}));
    physics->DispatchEvents();  // nothing twice
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(PhysicsWorldTest, AStepsEventsGoOutEndsFirstThenBeginningsEachInPairOrder) {
    // Enabled in this order: the pairs' order is (trigger, other) by it, not by name or place.
    Collider& late = Walker({20, 0, 0});
    Collider& bushA = Box("BushA", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    Collider& bushB = Box("BushB", {10, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    Collider& early = Walker({0, 0, 0});
    late.Object().SetName("Late");
    early.Object().SetName("Early");
    for (Collider* c : {&late, &bushA, &bushB, &early}) Record(*c);
    // Until now Late stood at x = 20, clear of both bushes, so it could be enabled first without
    // touching anything.
    late.GetNode().SetPosition({10, 0, 0});  // Late in BushB, Early in BushA
    Step();
    log.clear();
    // Both swap bushes in one step: two contacts end, two begin.
    late.GetNode().SetPosition({0, 0, 0});
    early.GetNode().SetPosition({10, 0, 0});
    physics->Step();
    // A copy, so the expected events can be checked one by one whatever later happens to the
    // pending list.
    const auto events = physics->PendingEvents();
    ASSERT_EQ(events.size(), 4u);
    // BushA was enabled before BushB and leads within the ends and again within the beginnings.
    // The trigger sorts first: Late was enabled before Early, yet its exit from BushB comes after
    // Early's exit from BushA.
    const struct {
        bool begins;
        Collider* trigger;
        Collider* other;
    } expected[] = {{false, &bushA, &early}, {false, &bushB, &late}, {true, &bushA, &late}, {true, &bushB, &early}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].begins, expected[i].begins);
        EXPECT_EQ(events[i].trigger, expected[i].trigger);
        EXPECT_EQ(events[i].other, expected[i].other);
    }
    physics->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"BushA: exit Early", "Early: exit BushA", "BushB: exit Late",
                                             "Late: exit BushB", "BushA: enter Late", "Late: enter BushA",
                                             "BushB: enter Early", "Early: enter BushB"}));
}

TEST_F(PhysicsWorldTest, AHandlerMayDisableOrDestroyEitherColliderWhileContactsAreSent) {
    enum class Act { DisableCollider, DestroyCollider, DeactivateObject, DestroyObject };
    const struct Case {
        const char* what;
        bool triggerActs;  // the bush's handler acts, or the first walker's
        bool ownCollider;  // on its own collider, or the one it touches
        Act act;
    } cases[] = {
        {"bush disables itself", true, true, Act::DisableCollider},
        {"bush disables the walker", true, false, Act::DisableCollider},
        {"walker disables the bush (a pickup)", false, false, Act::DisableCollider},
        {"walker disables itself", false, true, Act::DisableCollider},
        {"bush destroys its collider", true, true, Act::DestroyCollider},
        {"walker destroys the bush's collider", false, false, Act::DestroyCollider},
        {"bush deactivates the walker", true, false, Act::DeactivateObject},
        {"walker deactivates itself", false, true, Act::DeactivateObject},
        {"bush destroys itself", true, true, Act::DestroyObject},
        {"walker destroys the bush", false, false, Act::DestroyObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
        Collider& first = Walker({0, 0, 0});
        // Also inside the bush, so the step has two contacts to send, and the action taken at the
        // first one happens while the second is still waiting.
        Collider& second = Walker({0.2f, 0, 0});
        first.Object().SetName("First");
        second.Object().SetName("Second");
        SharedRecorder& bushLog = Record(bush);
        SharedRecorder& firstLog = Record(first);
        Record(second);
        // Addresses for the clean-up below. One of these objects may be destroyed by then; its
        // address is only compared, never followed.
        SceneObject* const objects[] = {&bush.Object(), &first.Object(), &second.Object()};
        SharedRecorder& actor = c.triggerActs ? bushLog : firstLog;
        Collider& own = c.triggerActs ? bush : first;
        // Runs in the middle of a dispatch, at the first contact the actor hears. `own` is the
        // actor's collider, and contact.other is the one it touches.
        actor.then = [&, act = c.act, ownCollider = c.ownCollider](const Contact& contact) {
            Collider& target = ownCollider ? own : *contact.other;
            switch (act) {
                case Act::DisableCollider: target.SetEnabled(false); break;
                // Only the collider goes. Its object keeps its recorder and can still hear the
                // exit, which is why this act does not count as deaf below.
                case Act::DestroyCollider: world->Destroy(target); break;
                case Act::DeactivateObject: target.Object().SetActive(false); break;
                case Act::DestroyObject: world->Destroy(target.Object()); break;
            }
        };
        // The target: the own collider, or the one the first enter is with.
        const SceneObject& left = c.ownCollider ? own.Object() : (c.triggerActs ? first.Object() : bush.Object());
        // Copied now, since the object may no longer exist when the log is read.
        const std::string leftName = left.Name();
        // Its object stops hearing when deactivated or destroyed (its components are disabled).
        const bool deaf = c.act == Act::DeactivateObject || c.act == Act::DestroyObject;
        // These two take apart a key built by Alternates: from "Bush / First", `hearer` gives
        // "Bush" and `with` gives "First".
        const auto hearer = [](const std::string& contact) { return contact.substr(0, contact.find(" /")); };
        const auto with = [](const std::string& contact) { return contact.substr(contact.find(" / ") + 3); };
        // The first step sends the enters and triggers the action; the others would bring out a
        // contact that is repeated or ends late.
        Step();
        Step();
        Step();
        // Example: if the bush disables First, "Bush / Second" and "Second / Bush" may stay open,
        // but no pair naming First may. If First disables the bush, nothing may stay open, as each
        // contact here involves the bush. A deaf object may keep its own enters, since its exit
        // can no longer reach it.
        std::vector<std::string> open;
        EXPECT_TRUE(Alternates(log, &open)) << ::testing::PrintToString(log);
        // The contacts still entered are the ones still touching, and those the deaf object
        // heard begin.
        for (const std::string& contact : open)
            EXPECT_TRUE((deaf && hearer(contact) == leftName) || (hearer(contact) != leftName && with(contact) != leftName))
                << contact;
        // The action came at the first enter the actor heard: the first walker's with the
        // bush, heard by both (the bush's object first).
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "Bush: enter First");
        // When First is the one deactivated, the bush's handler may have silenced it before its
        // own half of the event went out, so the second line cannot be relied on.
        if (!(deaf && leftName == "First")) {
            EXPECT_EQ(log[1], "First: enter Bush");
        }
        // Skips the object that the action has already destroyed. A merely deactivated one still
        // has to be destroyed here, or it would remain for the next case.
        for (SceneObject* o : objects)
            if (o != &left || c.act != Act::DestroyObject) world->Destroy(*o);
        Step();
        EXPECT_EQ(physics->ColliderCount(), 0u);
        // Once all are gone, every enter got its exit but on the deaf object.
        open.clear();
        // Reads the log again from the start of the round, because an exit written during the
        // clean-up only makes sense together with its earlier enter.
        EXPECT_TRUE(Alternates(log, &open)) << ::testing::PrintToString(log);
        for (const std::string& contact : open) EXPECT_TRUE(deaf && hearer(contact) == leftName) << contact;
    }
}

TEST_F(PhysicsWorldTest, AContactYetToBeginWhenItsColliderLeavesNeverBegins) {
    Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
    Collider& walker = Walker({0, 0, 0});
    Collider& other = Walker({0.2f, 0, 0});
    other.Object().SetName("Other");
    Record(bush);
    Record(walker);
    Record(other);
    physics->Step();
    ASSERT_EQ(physics->PendingEvents().size(), 2u);
    // Takes its own waiting event off the list straight away, leaving just Other's. Since the
    // enter was never sent, no exit may follow either.
    walker.SetEnabled(false);  // between the step and its dispatch
    ASSERT_EQ(physics->PendingEvents().size(), 1u);
    EXPECT_EQ(physics->PendingEvents()[0].other, &other);
    physics->DispatchEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"Bush: enter Other", "Other: enter Bush"}));
    // Back in: a new contact, begun and then ended by the trigger's leaving, mid-contact.
    walker.SetEnabled(true);
    // Only Walker's contact is new; Other's has gone on unbroken and adds no line.
    Step();
    // The exits go out during this call, without a step or a dispatch. Other comes before Walker
    // this time, because Walker was enabled again later and now stands behind it in the order.
    bush.SetEnabled(false);
    EXPECT_EQ(log, (std::vector<std::string>{"Bush: enter Other", "Other: enter Bush", "Bush: enter Walker",
                                             "Walker: enter Bush", "Bush: exit Other", "Other: exit Bush",
                                             "Bush: exit Walker", "Walker: exit Bush"}));
    Step();
    // Every contact has had its exit already, so the step has nothing to add.
    EXPECT_EQ(log.size(), 8u);
}

}  // namespace

namespace {
// What changes on a collider while it is switched off.
enum class WhileOff { Nothing, Moved, Resized, Reshaped, Rescaled, Kinematic };
}  // namespace

TEST_F(PhysicsWorldTest, AColliderBackInTheWorldActsAsANewOneWithItsFieldsWould) {
    // A walker crosses the bush. Run 1: a crossing, the bush off, changed, on again, a second
    // crossing. Run 2: a bush made with the changed fields, one crossing. The second crossing
    // of run 1 gives run 2's events.
    const auto cross = [&](Collider& walker) {
        // 40 steps of 0.2 cover 8 units, from x = -4 to 4, right through the bush as it was made.
        for (int i = 0; i < 40; ++i) {
            walker.GetNode().SetPosition(walker.GetNode().Position() + Vec3(0.2f, 0, 0));
            Step();
        }
        // Back to the start, so that each crossing begins alike. At z = 0.9 with radius 0.5 the
        // walker's near side is at z = 0.4: the original bush reaches z = 1 and is touched, while
        // a shrunken one ends short of it.
        walker.GetNode().SetPosition({-4, 0, 0.9f});
        Step();
    };
    // Changes only the fields or the node. Making physics take them up is left to the caller,
    // which either enables the collider again or calls Rebuild.
    const auto change = [](Collider& c, WhileOff what) {
        switch (what) {
            case WhileOff::Nothing: break;
            case WhileOff::Moved: c.GetNode().SetPosition({1.5f, 1, 3.0f}); break;
            case WhileOff::Resized: c.size = Vec3(0.25f); break;
            case WhileOff::Reshaped:
                c.shape = ColliderShape::Sphere;
                c.radius = 0.1f;
                break;
            case WhileOff::Rescaled: c.GetNode().SetLocalScale(Vec3(0.2f)); break;
            case WhileOff::Kinematic: c.kind = ColliderType::Kinematic; break;
        }
    };
    for (const WhileOff what : {WhileOff::Nothing, WhileOff::Moved, WhileOff::Resized, WhileOff::Reshaped,
                                WhileOff::Rescaled, WhileOff::Kinematic}) {
        SCOPED_TRACE(static_cast<int>(what));
        std::vector<std::string> runs[2];
        for (const bool reused : {true, false}) {
            log.clear();
            Collider& bush = Box("Bush", {0, 1, 0}, {2, 2, 2}, 10, ColliderType::Trigger);
            // Off the middle: a smaller bush is out of its reach.
            Collider& walker = Walker({-4, 0, 0.9f});
            Record(bush);
            Record(walker);
            if (reused) {
                cross(walker);
                ASSERT_EQ(log.size(), 4u);  // both hear enter and exit
                // Drops the first crossing, which only serves to leave the bush with a past; the
                // second one is what gets compared.
                log.clear();
                bush.SetEnabled(false);
                change(bush, what);
                // No Rebuild on this path: enabling has to pick up by itself whatever changed
                // while the collider was off.
                bush.SetEnabled(true);
            } else {
                change(bush, what);
                // This bush was never switched off, so the changed fields need an explicit
                // Rebuild.
                bush.Rebuild();  // a body made anew
            }
            cross(walker);
            runs[reused ? 0 : 1] = log;
            world->Destroy(bush.Object());
            world->Destroy(walker.Object());
            Step();
        }
        // Compared with a run on a fresh bush and not with a fixed list, as some changes move the
        // bush out of reach and leave both logs empty.
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_TRUE(Alternates(runs[0]));
    }
}

// Decompose's reading of an object's matrix (PhysicsWorld.cpp): position, turn, scale.
std::pair<Vec3, Quat> PlacementOf(const glm::mat4& m) {
    // The lengths of the first three columns are the scale, and the columns divided by them are
    // the turn: (0, 0, -2) has length 2 and gives the axis (0, 0, -1). Results are compared bit
    // for bit, so even a reordering of this arithmetic can fail the test.
    const Vec3 scale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
    const auto axis = [&](int i) { return scale[i] > 1e-6f ? Vec3(m[i]) / scale[i] : Vec3(0.0f); };
    glm::mat3 basis(axis(0), axis(1), axis(2));
    // One flattened axis is enough to give up the whole turn, since the remaining columns no
    // longer form a rotation that quat_cast could read.
    if (scale.x <= 1e-6f || scale.y <= 1e-6f || scale.z <= 1e-6f) basis = glm::mat3(1.0f);
    return {Vec3(m[3]), glm::normalize(glm::quat_cast(basis))};
}

// A placement that only moves a collider reuses the turn worked out when it was last placed:
// after moves, turns, a new centre and a new scale (in any mix), its Bullet transform is to the
// bit the one worked out from its object's matrix.
TEST_F(PhysicsWorldTest, PlacementsGiveTheTransformWorkedOutFromTheObjectsMatrix) {
    Collider& walker = Walker({0, 0, 0});
    PhysicsWorld::Impl& impl = physics->Internal();
    // Looked up once, and followed through all the placements below: they have to update this same
    // Bullet object.
    const btCollisionObject* object = nullptr;
    const btCollisionObjectArray& objects = impl.world.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        if (ColliderOf(objects[i]) == &walker) object = objects[i];
    ASSERT_NE(object, nullptr);
    // A fixed seed, so the case number in a failure message leads to the same sequence when the
    // test is run again.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> at(-10.0f, 10.0f), angle(-3.2f, 3.2f), scale(0.5f, 2.0f);
    // 7 turns, 8 moves the centre, 9 rescales, and 0 to 6 only move. That makes about 280 pure
    // moves in 400 rounds, and the final check for more than 200 makes sure the reused turn was
    // really put to work.
    std::uniform_int_distribution<int> change(0, 9);
    // Kept across rounds, so that pure moves mostly happen with a turn that is not the identity.
    Quat turn = QuatIdentity;
    int moves = 0;
    for (int i = 0; i < 400; ++i) {
        const int what = change(random);
        if (what == 7) turn = glm::angleAxis(angle(random), glm::normalize(Vec3(0.1f * angle(random), 1, 0)));
        // Set without a Rebuild: SyncTransforms has to notice a changed centre on its own.
        if (what == 8) walker.center = Vec3(0, scale(random), 0.1f * angle(random));
        if (what == 9) walker.GetNode().SetLocalScale(Vec3(scale(random)));
        moves += what < 7;
        // Every fifth z is -0.0f, which equals 0.0f under == but differs in its sign bit; memcmp
        // would show a placement that lost it.
        const Vec3 p(at(random), 0.1f * at(random), i % 5 == 0 ? -0.0f : at(random));
        walker.GetNode().SetPositionAndRotation(p, turn);
        physics->SyncTransforms();
        const auto [position, rotation] = PlacementOf(walker.GetNode().LocalToWorld());
        // Uses the world's own ShapeTransform, so what is tested is the position and turn fed into
        // it, not that function's own arithmetic.
        const btTransform want = impl.ShapeTransform(walker, position, rotation);
        const btTransform& got = object->getWorldTransform();
        // Compares three floats, because a btVector3 carries a fourth that is no part of the
        // position. Reading them as float requires a Bullet build in single precision.
        ASSERT_EQ(std::memcmp(&got.getOrigin()[0], &want.getOrigin()[0], 3 * sizeof(float)), 0) << "case " << i;
        for (int r = 0; r < 3; ++r)
            ASSERT_EQ(std::memcmp(&got.getBasis()[r][0], &want.getBasis()[r][0], 3 * sizeof(float)), 0) << "case " << i;
    }
    EXPECT_GT(moves, 200);
}

// The motor's packed capsule lanes and the queries' flat bounds come from those the world
// keeps as it places colliders: after capsules walk, turn (about y and off it), grow, come and
// go, the kept lanes of every collider are those worked out from its object as placed, and its
// bounds the broadphase's.
TEST_F(PhysicsWorldTest, KeptCapsuleLanesFollowEveryPlacement) {
    std::vector<Collider*> walkers;
    for (int i = 0; i < 6; ++i) walkers.push_back(&Walker({float(i), 0, 0}));
    // The ball and the bush put entries that are not capsules among the walkers, so the lanes have
    // to tell them apart.
    Collider& ball = Shape("Ball", ColliderShape::Sphere, ColliderType::Kinematic, {0, 1, 3});
    Collider& bush = Box("Bush", {2, 0.5f, 2}, {2, 1, 2}, 10, ColliderType::Trigger);
    (void)ball;
    (void)bush;
    const auto expectKept = [&](const char* when) {
        PhysicsWorld::Impl& impl = physics->Internal();
        const btCollisionObjectArray& objects = impl.world.getCollisionObjectArray();
        // `kept` is filled from what the world stored while placing colliders, `fresh` from the
        // Bullet objects as they are now. Both list every index in the same order, so slot j means
        // the same collider in each.
        NearList kept, fresh;
        for (int i = 0; i < objects.size(); ++i) kept.items.push_back(i);
        fresh.items = kept.items;
        impl.bounds.PackCapsules(kept);
        PackCapsules(fresh, objects);
        // The bounds too are the broadphase's own.
        impl.bounds.Pack(kept);
        for (size_t j = 0; j < kept.items.size(); ++j) {
            const btBroadphaseProxy* proxy = objects[kept.items[j]]->getBroadphaseHandle();
            const float flat[6] = {kept.loX[j], kept.loY[j], kept.loZ[j], kept.hiX[j], kept.hiY[j], kept.hiZ[j]};
            const float own[6] = {proxy->m_aabbMin.x(), proxy->m_aabbMin.y(), proxy->m_aabbMin.z(),
                                  proxy->m_aabbMax.x(), proxy->m_aabbMax.y(), proxy->m_aabbMax.z()};
            EXPECT_EQ(std::memcmp(flat, own, sizeof flat), 0) << when << ", bounds of collider " << j;
        }
        // An ASSERT, because the loop below indexes both lists; inside this lambda it leaves only
        // the lambda, and the test goes on.
        ASSERT_EQ(kept.capsule.size(), fresh.capsule.size()) << when;
        for (size_t j = 0; j < kept.items.size(); ++j) {
            SCOPED_TRACE(std::string(when) + ", collider " + std::to_string(j));
            EXPECT_EQ(kept.capsule[j], fresh.capsule[j]);
            // Pointers to members let one loop cover the five lanes. Slots of colliders that are
            // not capsules are compared as well, so their values have to agree too.
            for (std::vector<float> NearList::*lanes :
                 {&NearList::atX, &NearList::atY, &NearList::atZ, &NearList::halfHeight, &NearList::radius})
                EXPECT_EQ(std::memcmp(&(kept.*lanes)[j], &(fresh.*lanes)[j], sizeof(float)), 0);
        }
    };
    Step();
    expectKept("at the start");
    int upright = 0;
    // The lambda returns the flags by value, and the range-for keeps that vector alive for the
    // whole loop although `n` is gone.
    for (const uint32_t c : [&] {
             NearList n;
             for (int i = 0; i < physics->Internal().world.getCollisionObjectArray().size(); ++i) n.items.push_back(i);
             physics->Internal().bounds.PackCapsules(n);
             return n.capsule;
         }())
        upright += c != 0u;
    // The six walkers and neither the ball nor the bush. Without this count, expectKept would also
    // pass if both packings flagged nothing.
    EXPECT_EQ(upright, 6);
    for (int frame = 0; frame < 5; ++frame) {
        for (size_t i = 0; i < walkers.size(); ++i) {
            Node& node = walkers[i]->GetNode();
            node.SetPosition(node.Position() + Vec3(0.1f * float(i), 0.0f, 0.05f));
            // Turning about y keeps the capsules upright, so they stay in the lanes while their
            // transforms change in every frame.
            node.SetRotation(glm::angleAxis(0.3f * float(frame + 1), Vec3(0, 1, 0)));
        }
        Step();
        expectKept("walking and turning");
    }
    walkers[0]->GetNode().SetRotation(glm::angleAxis(0.4f, Vec3(1, 0, 0)));  // off upright
    walkers[1]->GetNode().SetLocalScale(Vec3(2.0f));
    // Taking a collider out may change which index the others have, so the kept values have to
    // stay with their colliders.
    walkers[2]->Object().SetActive(false);
    Step();
    expectKept("tipped, grown and gone");
    walkers[2]->Object().SetActive(true);
    // A capsule that was never placed before joins one that returns, so both ways into the kept
    // lanes are checked together.
    Walker({-3, 0, -3});
    Step();
    expectKept("back and new");
}
