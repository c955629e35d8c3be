// Keyboard and gamepad steer and roll the player through the touch joystick: the same
// stick values and the same roll gesture as a finger, event for event.
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/DeviceControls.h"
#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "tests/game/gameplay/PlayerWorld.h"

namespace {

using Engine::GamepadAxis;
using Engine::GamepadButton;
using Engine::Key;
using Engine::Vec2;
using Engine::Vec3;
using GameplayTests::PlayerWorld;
using Skirmora::GamePlay::PlayerController;

// A key or button going down, or the stick moved off centre, is activity in its frame only;
// held keys, releases and a centred stick are not.
TEST(InputActivityTest, OnlyWhatWentDownOrMovedThisFrameCounts) {
    using Engine::Input;
    // Input is static and shared by the tests in this program, so it is cleared before the steps
    // and again afterwards, when A and DPadRight are still held.
    Input::Reset();
    struct Step {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*queue)();
        bool activity;
    };
    // Each step is one frame and builds on the ones before it, so the order matters: A is still
    // down when it is pressed again, and DPadRight stays held through the stick steps without
    // counting as activity.
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"last key down", [] { Input::QueueKey(Key::Period, true); }, true},
        {"held", [] {}, false},
        {"released", [] { Input::QueueKey(Key::Period, false); }, false},
        {"first key down", [] { Input::QueueKey(Key::A, true); }, true},
        {"pressed again while held", [] { Input::QueueKey(Key::A, true); }, false},
        {"button down", [] { Input::QueueGamepadButton(GamepadButton::DPadRight, true); }, true},
        {"button held", [] {}, false},
        {"stick off centre", [] { Input::QueueGamepadAxis(GamepadAxis::LeftX, 0.8f); }, true},
        {"stick left there", [] {}, false},
        {"stick centred", [] { Input::QueueGamepadAxis(GamepadAxis::LeftX, 0.0f); }, false},
        {"unknown key", [] { Input::QueueKey(Key::Unknown, true); }, false},
    };
    for (const Step& step : steps) {
        step.queue();
        // Events are queued first and taken in here; the activity flag then speaks for this frame
        // alone.
        Input::BeginFrame();
        EXPECT_EQ(Input::AnyDeviceActivity(), step.activity) << step.name;
    }
    Input::Reset();
    EXPECT_FALSE(Input::AnyDeviceActivity());
}

// Adds a headless window and the device controls to the player world as systems, so that queued
// keys and pad values reach the same joystick that the touch helpers push.
class DeviceControlsTest : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        Engine::Input::Reset();
        Engine::WindowDesc desc;
        desc.headless = true;
        desc.width = static_cast<int>(kScreen.x);
        desc.height = static_cast<int>(kScreen.y);
        std::string error;
        window = Engine::Window::Create(desc, *world, error);
        ASSERT_NE(window, nullptr) << error;
        world->AddSystem(window.get());
        controls = std::make_unique<Engine::DeviceControls>(Engine::UISystem::Of(*world));
        world->AddSystem(controls.get());
    }
    // The world holds plain pointers to the two systems while this fixture owns them. They are
    // taken out before being destroyed, and both are gone before the base class takes down the
    // world they refer to.
    void TearDown() override {
        world->RemoveSystem(controls.get());
        world->RemoveSystem(window.get());
        controls.reset();
        window.reset();
        Engine::Input::Reset();
        PlayerWorld::TearDown();
    }

    // Only queues the events; they take effect with the next step. A key stays down until it is
    // queued again with false.
    void Keys(const std::vector<Key>& keys, bool down) {
        for (Key k : keys) Engine::Input::QueueKey(k, down);
    }
    // Takes the stick with y up, like the touch directions, so Pad({0, 1}) queues -1 for LeftY.
    void Pad(Vec2 stick) {
        Engine::Input::QueueGamepadAxis(GamepadAxis::LeftX, stick.x);
        Engine::Input::QueueGamepadAxis(GamepadAxis::LeftY, -stick.y);  // devices report y down
    }

    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<Engine::DeviceControls> controls;
};

// What one run of a case leaves behind, kept so that the device run can be compared with the touch
// run.
struct Path {
    Vec3 moveDirection;
    Vec3 position;
    Vec2 stick;
};

// Touch is the reference. Each case runs once by finger and once by device in a fresh world, and
// the two results must agree, so the test does not depend on the player's exact speed.
TEST_F(DeviceControlsTest, KeysAndTheLeftStickMoveThePlayerAsTheTouchStickDoes) {
    struct Case {
        const char* what;
        std::vector<Key> keys;
        bool pad;
        Vec2 padStick;
        Vec2 touch;  // the same push with a finger
    };
    // About 0.707. W and A together would be (-1, 1), of length 1.41, and are cut back to length 1
    // as (-d, d); a pad pushed to (1, 1) is held to the rim in the same way.
    const float d = 1.0f / std::sqrt(2.0f);
    const std::vector<Case> cases = {
        {"D", {Key::D}, false, {}, {1, 0}},
        {"Right arrow", {Key::Right}, false, {}, {1, 0}},
        {"W and A", {Key::W, Key::A}, false, {}, {-d, d}},
        {"Down arrow", {Key::Down}, false, {}, {0, -1}},
        {"S and D and the opposite A: down only", {Key::S, Key::D, Key::A}, false, {}, {0, -1}},
        {"left stick part way", {}, true, {0.6f, -0.3f}, {0.6f, -0.3f}},
        {"left stick pushed past its rim", {}, true, {1.0f, 1.0f}, {d, d}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Path paths[2];
        for (int device = 0; device < 2; ++device) {
            // The test framework has already set up once, so each pass takes the current world
            // down and builds a new one. The last is left for the framework's own TearDown.
            TearDown();
            SetUp();
            Floor();
            SetCameraPitch(50.0f);
            PlayerController& player = MakePlayer();
            Step();
            player.SetActive(true);
            if (device == 0) Stick(c.touch);
            else if (c.pad) Pad(c.padStick);
            else Keys(c.keys, true);
            Steps(20);
            // Read while the push is still held, because both directions fall to zero on letting
            // go.
            paths[device] = {player.MoveDirection(), player.GetNode().Position(), joystick->Direction()};
            // Letting go stops the player and does not roll, from a full push too.
            if (device == 0) Stick({0, 0});
            else if (c.pad) Pad({0, 0});
            else Keys(c.keys, false);
            Steps(2);
            EXPECT_FALSE(player.IsRolling());
            EXPECT_EQ(player.MoveDirection(), Vec3(0.0f));
            EXPECT_EQ(joystick->Direction(), Vec2(0.0f));
        }
        EXPECT_NEAR(paths[1].stick.x, paths[0].stick.x, 1e-3f);
        EXPECT_NEAR(paths[1].stick.y, paths[0].stick.y, 1e-3f);
        EXPECT_NEAR(glm::length(paths[1].moveDirection - paths[0].moveDirection), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::length(paths[1].position - paths[0].position), 0.0f, 1e-3f);
        EXPECT_GT(glm::length(paths[0].position), 0.5f) << "the player moved";
    }
}

// Rolls once with each device and compares how far the player gets with the touch roll.
TEST_F(DeviceControlsTest, SpaceAndGamepadARollAsTheTouchGestureDoes) {
    struct Case {
        const char* what;
        int device;  // 0 touch, 1 keyboard, 2 gamepad
    };
    Vec3 rolled[3];
    int rolls = 0;  // outlives every subscription below
    for (const Case c : {Case{"touch", 0}, Case{"Space", 1}, Case{"gamepad A", 2}}) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Floor();
        PlayerController& player = MakePlayer();
        Step();
        player.SetActive(true);
        // The counter outlives the worlds, so it is cleared for each pass; the subscription is
        // made anew because SetUp has built a new stick.
        rolls = 0;
        touchStick->OnRollButtonPressed.Subscribe([&] { ++rolls; });
        if (c.device == 0) Stick({0, 1});
        else if (c.device == 1) Keys({Key::W}, true);
        else Pad({0, 1});
        Steps(5);
        // Taken just before the gesture, so the walk that leads up to it is not counted as part of
        // the roll.
        const float start = player.GetNode().Position().z;
        // By touch, lifting the finger from a pushed stick is the roll itself. Moving it back to
        // the centre only stops the player, as the test above shows.
        if (c.device == 0) {
            Release();
        } else if (c.device == 1) {
            // Let go of the direction in the same frame, as the finger lets go.
            Keys({Key::W}, false);
            Keys({Key::Space}, true);
        } else {
            Pad({0, 0});
            Engine::Input::QueueGamepadButton(GamepadButton::A, true);
        }
        Step();
        EXPECT_EQ(rolls, 1);
        EXPECT_TRUE(player.IsRolling());
        EXPECT_EQ(player.RollDirection(), Vec3(0, 0, 1));
        // Held or let go, the button rolls once.
        Engine::Input::QueueKey(Key::Space, false);
        // Both buttons are let go whichever was used; a release without a press does nothing here.
        Engine::Input::QueueGamepadButton(GamepadButton::A, false);
        Steps(30);
        EXPECT_EQ(rolls, 1);
        rolled[c.device] = player.GetNode().Position() - Vec3(0, 0, start);
        EXPECT_FALSE(player.IsRolling());
    }
    // Makes sure there was a roll worth comparing, since three players standing still would agree
    // as well.
    EXPECT_GT(rolled[0].z, 2.0f);
    for (int device : {1, 2}) EXPECT_NEAR(glm::length(rolled[device] - rolled[0]), 0.0f, 1e-3f) << device;
    // A press without a direction held rolls the way the player last went.
    Keys({Key::A}, true);
    Steps(5);
    Keys({Key::A}, false);
    // Gives the stick time to return to the centre, so the roll below starts with no direction
    // held.
    Steps(2);
    // The world of the last pass is still running, and its subscription goes on counting.
    rolls = 0;
    Keys({Key::Space}, true);
    Step();
    EXPECT_EQ(rolls, 1);
}

TEST_F(DeviceControlsTest, AStoppedGameClockLeavesTheStickAlone) {
    Floor();
    PlayerController& player = MakePlayer();
    Step();
    player.SetActive(true);
    // The key goes down while game time stands still, and the controls must not take hold of the
    // joystick.
    Engine::Time::SetTimeScale(0.0f);
    Keys({Key::D}, true);
    Steps(3);
    EXPECT_EQ(controls->DrivenJoystick(), nullptr);
    EXPECT_EQ(joystick->Direction(), Vec2(0.0f));
    Engine::Time::SetTimeScale(1.0f);
    // No new key event is queued: D has been down all along, and the controls pick up the held key
    // once the clock runs.
    Steps(3);
    EXPECT_EQ(controls->DrivenJoystick(), joystick);
    EXPECT_EQ(joystick->Direction(), Vec2(1, 0));
}

}  // namespace
