/*
 * Checks how the player character turns touch-stick input into movement, facing, rolls and
 * animation values. Stick sends pointer events to the on-screen joystick, the player reads it
 * relative to the camera, and the physics step applies the resulting velocity; input read in one
 * frame can therefore still act in the next step. Most tests go through that whole path with Step
 * and Steps. The knock-back test calls UpdateVelocity itself to control the time step, and tests
 * with several cases rebuild the world between them.
 */
#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/platform/Input.h"
#include "engine/render/DebugDraw.h"
#include "game/core/LevelSpawnPoint.h"
#include "tests/game/gameplay/PlayerWorld.h"

namespace {

using Engine::Quat;
using Engine::Vec2;
using Engine::Vec3;
using GameplayTests::PlayerWorld;
using Skirmora::GamePlay::PlayerController;
using RotateType = Skirmora::GamePlay::Character::CharacterRotateType;

constexpr float kEps = 1e-4f;

// Drops the vertical part, so that gravity and contact with the floor do not disturb comparisons
// of walking speed.
Vec3 Horizontal(Vec3 v) { return {v.x, 0.0f, v.z}; }

void ExpectNear(Vec3 actual, Vec3 expected, float eps) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Compares only where the two rotations point their forward axis, in degrees; a twist around that
// axis would go unnoticed.
float AngleBetween(Quat a, Quat b) { return Engine::Angle(a * Engine::WorldForward, b * Engine::WorldForward); }

class PlayerControllerTest : public PlayerWorld {};

TEST_F(PlayerControllerTest, TheStickMovesRelativeToTheCameraAtTheCurrentSpeed) {
    struct Case {
        Vec3 cameraEuler;
        Vec2 stick;
        Vec3 direction;
    };
    // A camera pitched by 60 degrees has a forward axis whose level part is cos 60 = 0.5, and that
    // length is kept rather than scaled back to 1. A yaw of 90 turns stick up from +z to +x. The
    // last stick is 0.5 long and so moves at half speed.
    const std::vector<Case> cases = {
        {{0, 0, 0}, {1, 0}, {1, 0, 0}},
        {{0, 0, 0}, {0, 1}, {0, 0, 1}},
        {{60, 0, 0}, {0, 1}, {0, 0, 0.5f}},  // tilted down: half the vertical speed
        {{60, 0, 0}, {1, 0}, {1, 0, 0}},
        {{0, 90, 0}, {0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0.3f, -0.4f}, {0.3f, 0, -0.4f}},  // the stick's own length carries through
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera " << c.cameraEuler.x << "," << c.cameraEuler.y << " stick "
                                          << c.stick.x << "," << c.stick.y);
        TearDown();
        SetUp();
        Floor();
        camera->GetNode().SetRotation(Engine::Euler(c.cameraEuler));
        PlayerController& player = MakePlayer();
        Step();
        player.SetActive(true);
        Stick(c.stick);
        Steps(5);
        ExpectNear(player.MoveDirection(), c.direction, kEps);
        ExpectNear(Horizontal(player.CurrentVelocity()), c.direction * player.CurrentSpeed(), 1e-3f);
    }
}

TEST_F(PlayerControllerTest, ReleasingTheStickKeepsTheFacing) {
    Floor();
    PlayerController& player = MakePlayer();
    player.SetActive(true);
    Stick({1, 0});
    Steps(60);
    EXPECT_LT(AngleBetween(player.GetNode().Rotation(), Engine::LookRotation({1, 0, 0})), 1.0f);
    Stick({0, 0});
    // The first step after letting go may still use the stick read before it, so the facing is
    // recorded only after that step.
    Step();
    const Quat facing = player.GetNode().Rotation();
    Steps(30);
    EXPECT_EQ(player.MoveDirection(), Vec3(0.0f));
    EXPECT_LT(AngleBetween(player.GetNode().Rotation(), facing), 1e-3f);
    EXPECT_NEAR(glm::length(Horizontal(player.CurrentVelocity())), 0.0f, 1e-4f);
}

TEST_F(PlayerControllerTest, ARollCoversAboutTwoUnitsAndARollWithoutDirectionStandsStillInTheAir) {
    Floor();
    PlayerController& player = MakePlayer();
    player.SetActive(true);
    Stick({1, 0});
    Steps(3);
    const float start = player.GetNode().Position().x;
    Release();  // from a full push: the roll gesture
    EXPECT_TRUE(player.IsRolling());
    EXPECT_TRUE(player.Animator()->GetTrigger("Dash"));
    EXPECT_EQ(player.RollDirection(), Vec3(1, 0, 0));
    int steps = 0;
    // The limit of 20 steps turns a roll that never ends into a failed check instead of a test
    // that hangs.
    while (player.IsRolling() && steps < 20) {
        Step();
        ++steps;
    }
    EXPECT_FALSE(player.IsRolling());
    // rollSpeed 20 for rollDuration 0.1 s, give or take the step that ends it.
    const float rolled = player.GetNode().Position().x - start;
    EXPECT_GE(rolled, 2.0f - kEps);
    // Allows one extra step at roll speed 20 and one at 5. With a step of 0.02 seconds, for
    // example, the upper bound would be 2 + 0.4 + 0.1 = 2.5 units.
    EXPECT_LE(rolled, 2.0f + 20.0f * Engine::Time::FixedDeltaTime() + 5.0f * Engine::Time::FixedDeltaTime());

    // Up in the air with the stick let go: the roll neither moves it nor lets it fall.
    player.motor->SetPosition({0, 3, 0});
    Stick({0, 0});
    // Lets the player read the released stick, so that its move direction is zero when Roll takes
    // it as the roll direction.
    Step();
    const Vec3 before = player.GetNode().Position();
    player.Roll();
    EXPECT_EQ(player.RollDirection(), Vec3(0.0f));
    while (player.IsRolling()) Step();
    EXPECT_EQ(player.GetNode().Position(), before);
}

TEST_F(PlayerControllerTest, KnockBackDecaysInHalfASecondButWaitsOutARollAndAPause) {
    // Without a floor and 5 units up, the player is in the air, so gravity shows in the velocity:
    // -30 * 0.05 = -1.5 after one update.
    PlayerController& player = MakePlayer({0, 5, 0});
    player.SetActive(true);
    Vec3 velocity{0.0f};
    const float dt = 0.05f;

    player.NockBack({5, 0, 0});
    player.UpdateVelocity(velocity, dt);
    EXPECT_FLOAT_EQ(velocity.x, 5.0f);
    EXPECT_NEAR(velocity.y, -30.0f * dt, kEps);  // one step of gravity
    // The push is applied first and then shrinks by 10 units a second, 0.5 per update. The first
    // call and these eight leave 0.5 of the 5; the tenth update brings it to zero.
    for (int i = 1; i < 9; ++i) player.UpdateVelocity(velocity, dt);
    EXPECT_GT(player.NockBackVelocity().x, 0.0f);
    player.UpdateVelocity(velocity, dt);
    EXPECT_NEAR(player.NockBackVelocity().x, 0.0f, kEps);

    // During a roll the push is kept as it is, then applies.
    player.Roll();
    player.AddNockBackVelocity({0, 0, 4});
    player.UpdateVelocity(velocity, dt);
    EXPECT_EQ(velocity, Vec3(0.0f));
    EXPECT_EQ(player.NockBackVelocity(), Vec3(0, 0, 4));
    // Ended by hand, because no world step runs in this test that could end the roll.
    player.EndRoll();
    player.UpdateVelocity(velocity, dt);
    EXPECT_FLOAT_EQ(velocity.z, 4.0f);

    // Out of the round: no velocity, the push waits; a revival clears it.
    player.SetActive(false);
    // Starting from a velocity that is not zero proves that the inactive player overwrites it
    // rather than leaving it alone.
    velocity = Vec3(1.0f);
    player.UpdateVelocity(velocity, dt);
    EXPECT_EQ(velocity, Vec3(0.0f));
    // The single update after the roll took 4 down to 3.5; the update while inactive took nothing
    // more.
    EXPECT_NEAR(player.NockBackVelocity().z, 3.5f, kEps);
    player.Revive(true);
    EXPECT_EQ(player.NockBackVelocity(), Vec3(0.0f));
    EXPECT_TRUE(player.Animator()->GetTrigger("Revive"));
}

TEST_F(PlayerControllerTest, AnInactivePlayerNeitherMovesNorTurns) {
    Floor();
    PlayerController& player = MakePlayer();
    // Lets the player settle on the floor first, so that the resting position compared at the end
    // is stable.
    Steps(5);
    const Vec3 at = player.GetNode().Position();
    const Quat facing = player.GetNode().Rotation();
    player.Animator()->SetFloat("Speed", 3.0f);
    player.Animator()->SetFloat("X", 0.5f);
    player.Animator()->SetFloat("Z", 0.5f);
    player.SetActive(false);
    // The floats were set to other values just before, so zeros here show that deactivation clears
    // them. Otherwise the animation would go on walking on the spot.
    for (const char* name : {"Speed", "X", "Z"}) EXPECT_EQ(player.Animator()->GetFloat(name), 0.0f) << name;
    Stick({1, 0});
    Steps(30);
    EXPECT_EQ(player.CurrentVelocity(), Vec3(0.0f));
    ExpectNear(player.GetNode().Position(), at, kEps);
    EXPECT_EQ(player.GetNode().Rotation(), facing);
    EXPECT_EQ(player.MoveDirection(), Vec3(0.0f));
}

TEST_F(PlayerControllerTest, RespawnPlacesExactlyOnTheSpawnPoint) {
    Floor();
    PlayerController& player = MakePlayer();
    player.SetActive(true);
    Stick({1, 0});
    Steps(10);
    Stick({0, 0});
    Step();  // this step still moves by the stick read last frame
    Engine::SceneObject& point = Make("Spawn");
    point.GetNode().SetPositionAndRotation({3.0f, 0.0f, -4.0f}, Engine::Euler({0.0f, 135.0f, 0.0f}));
    auto& spawn = point.AddComponent<Skirmora::Core::LevelSpawnPoint>();
    player.ReSpawn(&spawn);
    EXPECT_EQ(player.GetNode().Position(), point.GetNode().Position());
    EXPECT_LT(AngleBetween(player.GetNode().Rotation(), point.GetNode().Rotation()), 1e-3f);
    // More steps after the respawn would reveal a motor that still held the old position or
    // rotation and pulled the player back to it.
    Steps(3);
    ExpectNear(Horizontal(player.GetNode().Position()), Vec3(3.0f, 0.0f, -4.0f), 1e-3f);
    EXPECT_LT(AngleBetween(player.GetNode().Rotation(), point.GetNode().Rotation()), 1e-3f);
}

TEST_F(PlayerControllerTest, TheRollGestureCountsOnlyWhileAliveAndActive) {
    struct Case {
        bool active;
        bool alive;
        bool rolls;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(::testing::Message() << "active " << c.active << " alive " << c.alive);
        TearDown();
        SetUp();
        PlayerController& player = MakePlayer();
        Step();
        player.SetActive(c.active);
        if (!c.alive) player.Damage({1000, &enemy->GetNode(), Vec3(0.0f), Skirmora::Core::DamageRate::None, false});
        // Raising the event directly leaves the stick out of it, so only the player's own
        // conditions decide whether it rolls.
        touchStick->OnRollButtonPressed.Raise();
        EXPECT_EQ(player.IsRolling(), c.rolls);
    }
}

TEST_F(PlayerControllerTest, FacingTheOpponentTurnsWithTheAimOffsetAndDrivesTheStrafeFloats) {
    Floor();
    PlayerController& player = MakePlayer();
    enemy->GetNode().SetPosition({10.0f, 0.0f, 0.0f});
    player.SetActive(true);
    player.SetRotateType(RotateType::FaceEnemy);
    Steps(120);
    // Facing +x is a yaw of 90, and the aim offset adds 10 degrees, so the player settles at a yaw
    // of 100.
    const Quat expected = Engine::LookRotation({1, 0, 0}) * Engine::AngleAxis(10.0f, Engine::WorldUp);
    EXPECT_LT(AngleBetween(player.GetNode().Rotation(), expected), 0.5f);

    Stick({0, 0.5f});  // world +z: to the player's left while it faces +x
    Steps(30);
    // The player's floats are relative to its body. At a yaw of 100, a move of 0.5 along world +z
    // comes out near X -0.49 and Z -0.09; walking then shifts the angle to the opponent a little,
    // so the expected values are computed from the actual rotation.
    const Vec3 local = player.GetNode().InverseTransformDirection(player.MoveDirection());
    EXPECT_NEAR(player.Animator()->GetFloat("X"), local.x, 0.05f);
    EXPECT_NEAR(player.Animator()->GetFloat("Z"), local.z, 0.05f);
    EXPECT_LT(player.Animator()->GetFloat("X"), -0.4f);
    EXPECT_EQ(player.Animator()->GetFloat("Speed"), 0.0f);  // the walking float stays out of it

    // The opponent on the same spot gives no direction: the facing stays.
    Stick({0, 0});
    Step();
    enemy->GetNode().SetPosition(player.GetNode().Position());
    const Quat facing = player.GetNode().Rotation();
    Steps(10);
    EXPECT_EQ(player.GetNode().Rotation(), facing);
}

// The development shortcut R revives the fighters only while the developer overlay is on.
TEST_F(PlayerControllerTest, KeyRRevivesOnlyWithTheDeveloperOverlayOn) {
    PlayerController& player = MakePlayer();
    Step();
    player.Damage({1000, &enemy->GetNode(), Vec3(0.0f), Skirmora::Core::DamageRate::None, false});
    ASSERT_FALSE(player.IsAlive());
    // The overlay-off pass has to come first: it must leave the player dead, so that the second
    // pass has someone to revive.
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay on" : "overlay off");
        Engine::DebugDraw::SetOverlay(overlay);
        Engine::Input::Reset();
        Engine::Input::SetKey(Engine::Key::R, true);
        Step();
        // Key and overlay states are static and outlive this test, so both are put back before
        // anything is checked.
        Engine::Input::Reset();
        Engine::DebugDraw::SetOverlay(false);
        EXPECT_EQ(player.IsAlive(), overlay);
    }
    EXPECT_EQ(player.CurrentHealth(), 100);
    EXPECT_TRUE(enemy->IsAlive());
}

TEST_F(PlayerControllerTest, IgnoredCollidersAreNotCollidedWith) {
    PlayerController& player = MakePlayer();
    Engine::Collider& floor = Floor();
    // Shows that the floor is accepted at first, so the refusal below can only come from the
    // ignore list.
    EXPECT_TRUE(player.IsColliderValidForCollisions(&floor));
    player.ignoredColliders = {&floor};
    EXPECT_FALSE(player.IsColliderValidForCollisions(&floor));
    player.SetActive(true);
    Steps(30);
    EXPECT_LT(player.GetNode().Position().y, -0.5f);  // fell through the floor
}

}  // namespace
