/*
 * Drives a CharacterMotor through simulated time against floors, walls and crates, then checks
 * where its node ends up, its reported velocity and which callbacks ran. The fixture supplies the
 * world, the shapes and the clock, and a scripted controller supplies the wanted velocity and
 * counts what the motor reports back. Tests build the scene, set the walk, tick, then compare
 * positions worked out from box faces and the capsule's radius of 0.5. One controller serves a
 * whole test, so its counters and fall speed carry over between motors made in it.
 */
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/CharacterMotor.h"
#include "tests/support/PhysicsFixture.h"

using namespace Engine;

namespace {

/// Walks at a set velocity under gravity, as the player's controller does.
class WalkingController : public ICharacterController {
public:
    Vec3 walk{0.0f};
    float gravity = -30.0f;
    // Compared by identity; while null, no real collider is refused.
    Collider* ignored = nullptr;
    int groundHits = 0;
    int movementHits = 0;
    std::vector<std::string> calls;
    bool record = false;

    void UpdateRotation(Quat&, float) override { Note("UpdateRotation"); }
    void UpdateVelocity(Vec3& velocity, float dt) override {
        Note("UpdateVelocity");
        _fall += gravity * dt;
        // Overwrites what the motor passed in, so speed lost against a wall is asked for again at
        // the next update.
        velocity = walk + Vec3(0, _fall, 0);
    }
    void BeforeCharacterUpdate(float) override { Note("BeforeCharacterUpdate"); }
    void PostGroundingUpdate(float) override { Note("PostGroundingUpdate"); }
    void AfterCharacterUpdate(float) override { Note("AfterCharacterUpdate"); }
    bool IsColliderValidForCollisions(Collider* c) override { return c != ignored; }
    void OnGroundHit(Collider*, Vec3, Vec3, HitStabilityReport&) override {
        Note("OnGroundHit");
        ++groundHits;
        // Without this reset the fall speed would keep growing while standing, and the motor would
        // be driven ever harder into the floor.
        _fall = 0.0f;
    }
    // Counted but not noted, so wall contacts never appear in the recorded call order.
    void OnMovementHit(Collider*, Vec3, Vec3, HitStabilityReport&) override { ++movementHits; }

private:
    void Note(const char* call) {
        if (record) calls.emplace_back(call);
    }
    // Vertical speed gathered from gravity since the last ground hit; negative is downwards.
    float _fall = 0.0f;
};

class CharacterMotorTest : public TestSupport::PhysicsFixture {
protected:
    // The motor gets a pointer to the fixture's controller, so a test can change the walk after
    // this returns.
    CharacterMotor& Character(Vec3 position) {
        SceneObject& o = Make("Player");
        o.SetLayer(9);
        o.GetNode().SetPosition(position);
        CharacterMotor& motor = o.AddComponent<CharacterMotor>();
        motor.SetCharacterController(&controller);
        return motor;
    }
    Vec3 At(const CharacterMotor& motor) const { return motor.GetNode().Position(); }

    WalkingController controller;
};

TEST_F(CharacterMotorTest, StandsOnTheFloor) {
    Floor();
    CharacterMotor& motor = Character({0, 0, 0});
    ASSERT_NE(motor.Capsule(), nullptr);
    EXPECT_EQ(motor.Capsule()->kind, ColliderType::Kinematic);
    Tick(2.0);
    EXPECT_NEAR(At(motor).y, 0.0f, 0.05f);
    EXPECT_TRUE(motor.IsGrounded());
    EXPECT_GT(controller.groundHits, 90);
    EXPECT_NEAR(motor.Velocity().y, 0.0f, 1e-3f);
}

TEST_F(CharacterMotorTest, FallsOntoTheFloorAndWalksOnIt) {
    Floor();
    CharacterMotor& motor = Character({0, 3, 0});
    // A 3 unit drop at gravity 30 takes about sqrt(2 * 3 / 30) = 0.45 s, so the motor has landed
    // before the walk begins.
    Tick(1.0);
    EXPECT_NEAR(At(motor).y, 0.0f, 0.05f);
    controller.walk = {4, 0, 0};
    Tick(1.0);
    EXPECT_NEAR(At(motor).x, 4.0f, 0.15f);
    EXPECT_NEAR(At(motor).y, 0.0f, 0.05f);
    EXPECT_NEAR(motor.Velocity().x, 4.0f, 1e-3f);
}

TEST_F(CharacterMotorTest, CannotPassAThinWallAtAnySpeed) {
    for (const float speed : {5.0f, 20.0f, 60.0f}) {
        SCOPED_TRACE(speed);
        Floor();
        Collider& wall = Box("Wall", {3, 1, 0}, {0.2f, 2, 10}, 8);
        CharacterMotor& motor = Character({0, 0, 0});
        controller.walk = {speed, 0, 0};
        Tick(1.0);
        // The wall's near face is at 3 - 0.1 = 2.9, so the capsule's centre should stop near 2.4.
        // The lower bound shows that it reached the wall rather than stopping early.
        EXPECT_LT(At(motor).x, 2.9f - 0.5f + 0.01f);
        EXPECT_GT(At(motor).x, 2.9f - 0.5f - 0.1f);
        EXPECT_GT(controller.movementHits, 0);
        world->Destroy(motor.Object());
        world->Destroy(wall.Object());
        // Looked up by type alone, so this relies on the floor being the collider found, not the
        // motor's or the wall's.
        world->Destroy(world->FindComponent<Collider>()->Object());  // the floor
        Frame();
        // Cleared so that the next speed has to record hits of its own.
        controller.movementHits = 0;
    }
}

TEST_F(CharacterMotorTest, SlidesAlongAWall) {
    Floor();
    Box("Wall", {0, 1, 2}, {20, 2, 0.2f}, 8);
    CharacterMotor& motor = Character({0, 0, 0});
    controller.walk = {3, 0, 3};
    Tick(1.0);
    EXPECT_LT(At(motor).z, 1.9f - 0.5f + 0.01f);
    EXPECT_GT(At(motor).x, 2.5f);  // kept most of its sideways speed
    EXPECT_NEAR(motor.Velocity().z, 0.0f, 1e-3f);
    EXPECT_NEAR(At(motor).y, 0.0f, 0.05f);
}

TEST_F(CharacterMotorTest, StopsInACorner) {
    Floor();
    Box("WallNorth", {0, 1, 2}, {20, 2, 0.2f}, 8);
    Box("WallEast", {2, 1, 0}, {0.2f, 2, 20}, 8);
    CharacterMotor& motor = Character({0, 0, 0});
    controller.walk = {3, 0, 3};
    Tick(1.5);
    // Both inner faces are at 2 - 0.1 = 1.9, less the radius gives 1.4. Unblocked, 1.5 s at 3
    // would reach 4.5 on each axis.
    EXPECT_NEAR(At(motor).x, 1.4f, 0.05f);
    EXPECT_NEAR(At(motor).z, 1.4f, 0.05f);
}

TEST_F(CharacterMotorTest, IgnoredCollidersDoNotBlock) {
    Floor();
    controller.ignored = &Box("Wall", {3, 1, 0}, {0.2f, 2, 10}, 8);
    CharacterMotor& motor = Character({0, 0, 0});
    controller.walk = {5, 0, 0};
    Tick(1.0);
    // Had the wall blocked it, x would have stayed near 2.4; 1 s at speed 5 carries it to about 5.
    EXPECT_GT(At(motor).x, 4.5f);
}

TEST_F(CharacterMotorTest, PlacesAtOnceAndQueriesSeeItThere) {
    Floor();
    CharacterMotor& motor = Character({0, 0, 0});
    Frame();
    motor.SetPositionAndRotation({5, 0, 5}, AngleAxis(90, WorldUp));
    EXPECT_EQ(At(motor), Vec3(5, 0, 5));
    EXPECT_NEAR(glm::dot(motor.GetNode().Forward(), WorldRight), 1.0f, 1e-5f);
    RaycastHit hit;
    // No frame runs between the placement and this ray, so the query itself must see the new pose.
    // The ray meets the capsule at 5 - 0.5 = 4.5.
    ASSERT_TRUE(physics->Raycast({5, 1, 0}, {0, 0, 1}, 10.0f, AllLayers, &hit));
    EXPECT_EQ(hit.object, &motor.Object());
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-2f);
}

TEST_F(CharacterMotorTest, CallsItsControllerInStepOrder) {
    Floor();
    Character({0, 0, 0});
    // Lets the motor settle before recording starts; the single fixed step that follows then gives
    // one round of calls.
    Tick(0.1);
    controller.record = true;
    world->Frame(Time::FixedDeltaTime());
    EXPECT_EQ(controller.calls,
              (std::vector<std::string>{"BeforeCharacterUpdate", "UpdateRotation", "UpdateVelocity", "OnGroundHit",
                                        "PostGroundingUpdate", "AfterCharacterUpdate"}));
}

TEST_F(CharacterMotorTest, ZeroedBaseVelocityStopsAControllerlessMotor) {
    Floor();
    CharacterMotor& motor = Character({0, 0, 0});
    motor.SetCharacterController(nullptr);
    motor.BaseVelocity = {2, 0, 0};
    Tick(0.5);
    EXPECT_NEAR(At(motor).x, 1.0f, 0.05f);
    // The motor does not clear BaseVelocity by itself here: 0.5 s at 2 moves it 1 unit, and the
    // zero must then hold it there.
    motor.BaseVelocity = Vec3(0.0f);
    Tick(0.5);
    EXPECT_NEAR(At(motor).x, 1.0f, 0.05f);
}

TEST_F(CharacterMotorTest, PushesOutOfAnOverlappingObstacle) {
    Floor();
    CharacterMotor& motor = Character({0, 0, 0});
    Box("Crate", {0.6f, 1, 0}, {1, 2, 1}, 8);
    Tick(0.2);
    // The crate's near face is at 0.6 - 0.5 = 0.1, so the centre must end below about -0.4. No
    // walk is set, so only the push can move it sideways.
    EXPECT_LT(At(motor).x, 0.1f - 0.5f + 0.01f);
}

}  // namespace

// A character keeps the static boxes near it between steps: a box that moves onto it, or comes
// into the world there, after it has stood a while still pushes it out, as one that was there
// from the start does.
TEST_F(CharacterMotorTest, PushesOutOfAStaticBoxThatMovesOrComesOntoIt) {
    Floor();
    CharacterMotor& motor = Character({0, 0, 0});
    Collider& crate = Box("Crate", {6, 1, 0}, {1, 2, 1}, 8);
    Tick(0.2);
    ASSERT_NEAR(At(motor).x, 0.0f, 1e-4f);
    // The near face jumps from x = 5.5, well clear of the motor, to 0.1, inside its capsule.
    crate.GetNode().SetPosition({0.6f, 1, 0});
    Tick(0.2);
    EXPECT_LT(At(motor).x, 0.1f - 0.5f + 0.01f);
    // A second crate over it (x -1.1 to -0.1, z -0.3 to 0.7): pushed clear of it too.
    Box("Other crate", {-0.6f, 1, 0.2f}, {1, 2, 1}, 8);
    Tick(0.2);
    const Vec3 at = At(motor);
    // Either way out passes: z below -0.69 or x above 0.29.
    EXPECT_TRUE(at.z < -0.3f - 0.4f + 0.01f || at.x > -0.1f + 0.4f - 0.01f) << at.x << ", " << at.z;
}
