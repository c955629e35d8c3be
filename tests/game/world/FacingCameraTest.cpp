// A bar that faces the camera comes out with the same bits as the plain form it replaced:
// look from the two positions, up from world up, the node's own rotation read only where
// the look needs it, and nothing set again while nothing changed.
#include <cstring>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/world/RotateToFaceCamera.h"

namespace WorldTests {
namespace {

using Engine::Quat;
using Engine::Vec3;

// Stricter than ==: it tells 0.0 from -0.0 and accepts a NaN with the same bits. It compares raw
// memory, so it suits types made of plain floats without padding.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The look and the facing as they were first written.
Quat PlainLookRotation(Vec3 forward, Vec3 up, Quat current) {
    const Vec3 z = Engine::Normalize(forward);
    // A forward that normalizes to zero gives no direction, so the node keeps the rotation it has.
    if (z == Vec3{0.0f}) return current;
    Vec3 x = glm::cross(Engine::Normalize(up), z);
    // The cross product vanishes when forward runs along up, or when up is zero. The right axis
    // then has to come from somewhere else.
    if (glm::length(x) < 1e-6f) {
        x = current * Engine::WorldRight;
        // Takes the node's own right axis and removes the part along z. With z = (0, 1, 0) and a
        // right axis of (0.6, 0.8, 0), (0.6, 0, 0) is left, which becomes (1, 0, 0).
        x = Engine::Normalize(x - z * glm::dot(x, z));
        // Nothing is left when the node's right axis itself runs along z. World forward then steps
        // in, and world right if z runs along world forward too.
        if (x == Vec3{0.0f}) x = Engine::Normalize(glm::cross(Engine::WorldForward, z));
        if (x == Vec3{0.0f}) x = Engine::WorldRight;
    } else {
        x = Engine::Normalize(x);
    }
    // x and z are at right angles and of unit length, so y needs no normalizing. The three become
    // the columns of the rotation matrix.
    const Vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

// The reference component. It computes and sets its rotation every frame, with no check for
// change, so the other bar has to match it even in frames where it could skip the work. It needs a
// main camera in the world.
class PlainFacing : public Engine::Component {
public:
    Vec3 axis{1.0f};
    bool reverse = false;

protected:
    void OnLateUpdate() override {
        Engine::Camera* camera = Engine::Camera::Main(GetWorld());
        Engine::Node& node = GetNode();
        const Vec3 d = Engine::Normalize(camera->GetNode().Position() - node.Position());
        const float s = reverse ? -1.0f : 1.0f;
        // The axis scales each part of the look, and reverse turns it round. With axis (0, 1, 1)
        // and reverse, a direction of (0.6, 0.48, -0.64) becomes (0, -0.48, 0.64), so the bar no
        // longer turns sideways towards the camera.
        const Vec3 forward(d.x * axis.x * s, d.y * axis.y * s, d.z * axis.z * s);
        // The present rotation goes in as the fallback, so when the look runs along up the result
        // depends on the frames before it.
        node.SetRotation(PlainLookRotation(forward, Engine::WorldUp, node.Rotation()));
    }
};

Quat RandomRotation(std::mt19937& rng) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Not evenly spread over all rotations, which these tests don't need.
    return glm::normalize(Quat(u(rng), u(rng), u(rng), u(rng)));
}

TEST(FacingCameraTest, LookRotationEqualsThePlainFormOnEdgeCasesAndRandomOnes) {
    // The fixed seed makes a failing index come back on the next run with the same standard
    // library.
    std::mt19937 rng(22);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    std::uniform_int_distribution<int> kind(0, 5);
    // Besides world up: no up at all, an up that isn't of unit length, and a slanted one. They
    // take turns by index, whatever kind of forward is drawn.
    const Vec3 ups[] = {Engine::WorldUp, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {1.0f, 1.0f, 0.0f}};
    int checked = 0;
    for (int i = 0; i < 40000; ++i) {
        Vec3 forward;
        // Kinds 4 and 5 both fall to the default, so about a third of the forwards are ordinary
        // ones. In kind 3 the sideways part reaches 3e-6, which with a vertical up falls on both
        // sides of the 1e-6 limit in the plain form.
        switch (kind(rng)) {
            case 0: forward = Vec3{0.0f}; break;                    // no direction
            case 1: forward = Vec3{0.0f, u(rng), 0.0f}; break;      // along up
            case 2: forward = Vec3{u(rng), u(rng), u(rng)} * 1e-7f; break;  // near zero
            case 3: forward = Vec3{u(rng) * 1e-6f, 1.0f, 0.0f}; break;     // nearly along up
            default: forward = Vec3{u(rng), u(rng), u(rng)}; break;
        }
        const Vec3 up = ups[i % 4];
        const Quat current = RandomRotation(rng);
        const Quat expected = PlainLookRotation(forward, up, current);
        ASSERT_TRUE(SameBits(Engine::LookRotation(forward, up, current), expected)) << i;
        Quat q;
        // This form returns false when it can't answer without the present rotation. Where it does
        // answer, the result must have the same bits.
        if (Engine::LookRotationWithoutCurrent(forward, up, q)) {
            ASSERT_TRUE(SameBits(q, expected)) << i;
            ++checked;
        }
    }
    // Without this the test would also pass if the form without the present rotation refused every
    // input.
    EXPECT_GT(checked, 10000);
}

// Two bars side by side under one moving, turning fighter, one facing the new way and one
// the plain way, with a child each; the camera moves too, now and then straight above, and
// now and then nothing moves (and someone else turns both bars).
struct FacingCase {
    const char* name;
    Vec3 axis;
    bool reverse;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FacingCase.
void PrintTo(const FacingCase& c, std::ostream* out) { *out << c.name; }

class FacingBars : public ::testing::TestWithParam<FacingCase> {};

TEST_P(FacingBars, GiveThePlainFormsBitsFrameByFrame) {
    const FacingCase& c = GetParam();
    Engine::World world;
    Engine::SceneObject& camera = world.CreateObject("Camera");
    camera.AddComponent<Engine::Camera>();
    camera.SetTag("MainCamera");
    Engine::SceneObject& fighter = world.CreateObject("Fighter");
    Engine::SceneObject& holder = world.CreateObject("WorldUI", &fighter.GetNode());
    holder.GetNode().SetLocalPosition({0.0f, 0.5f, 0.0f});
    // Index 0 is the component under test, index 1 the plain form. Both have the same parent,
    // offset, scale and starting rotation, so only the way they face can make them differ.
    Engine::Node* bars[2];
    for (int i = 0; i < 2; ++i) {
        Engine::SceneObject& bar = world.CreateObject(i == 0 ? "Bar" : "PlainBar", &holder.GetNode());
        bar.GetNode().SetLocalPosition({0.0f, 2.95f, 0.0f});
        bar.GetNode().SetLocalRotation(Engine::Euler({90.0f, 0.0f, 0.0f}));
        bar.GetNode().SetLocalScale(Vec3{0.01f});
        // The child shows whether a bar's new rotation reaches the matrices below it.
        world.CreateObject("Slider", &bar.GetNode()).GetNode().SetLocalPosition({0.3f, 0.0f, 0.0f});
        if (i == 0) {
            auto& facing = bar.AddComponent<Skirmora::Core::RotateToFaceCamera>();
            facing.axis = c.axis;
            facing.reverse = c.reverse;
        } else {
            auto& facing = bar.AddComponent<PlainFacing>();
            facing.axis = c.axis;
            facing.reverse = c.reverse;
        }
        bars[i] = &bar.GetNode();
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-10.0f, 10.0f);
    // Of the ten steps, five move the fighter, one shifts the camera, one puts it overhead, one
    // turns the bars and two leave everything alone.
    std::uniform_int_distribution<int> step(0, 9);
    camera.GetNode().SetPosition({0.0f, 14.0f, -9.0f});
    int stills = 0;
    for (int frame = 0; frame < 3000; ++frame) {
        const int what = step(rng);
        if (what <= 4) {
            fighter.GetNode().SetPositionAndRotation({u(rng), 0.0f, u(rng)},
                                                     Engine::AngleAxis(u(rng) * 36.0f, Engine::WorldUp));
        } else if (what == 5) {
            camera.GetNode().SetPosition(camera.GetNode().Position() + Vec3{u(rng), u(rng), u(rng)} * 0.05f);
        } else if (what == 6) {
            // Straight above the bars: the look runs along up.
            camera.GetNode().SetPosition(bars[0]->Position() + Vec3{0.0f, 9.0f, 0.0f});
        } else if (what == 7) {
            // Someone else turns both bars while nothing else moves.
            const Quat turn = RandomRotation(rng);
            // The positions stay as they were, so a bar that skips its work by comparing positions
            // alone would keep this foreign rotation, while the plain one turns back. Both get the
            // same turn to stay comparable.
            for (Engine::Node* bar : bars) bar->SetLocalRotation(turn);
            ++stills;
        } else {
            ++stills;
        }
        world.Frame(1.0f / 60.0f);
        // Checked every frame, because the fallback carries the last rotation forward and a
        // difference could otherwise spread far from where it began.
        ASSERT_TRUE(SameBits(bars[0]->LocalRotation(), bars[1]->LocalRotation())) << c.name << " frame " << frame;
        ASSERT_TRUE(SameBits(bars[0]->Rotation(), bars[1]->Rotation())) << c.name << " frame " << frame;
        ASSERT_TRUE(SameBits(bars[0]->LocalToWorld(), bars[1]->LocalToWorld())) << c.name << " frame " << frame;
        const Engine::Node& slider = *bars[0]->Child(0);
        const Engine::Node& plainSlider = *bars[1]->Child(0);
        ASSERT_TRUE(SameBits(slider.LocalToWorld(), plainSlider.LocalToWorld())) << c.name << " frame " << frame;
    }
    // Three steps in ten count as still, about 900 of 3000 frames, so the bound leaves ample room
    // and yet proves that such frames occurred.
    EXPECT_GT(stills, 300);
}

// The last argument names each run after its case, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Axes, FacingBars,
                         ::testing::Values(FacingCase{"bars", {0.0f, 1.0f, 1.0f}, true},
                                           FacingCase{"sprites", {1.0f, 1.0f, 1.0f}, false},
                                           FacingCase{"upright", {1.0f, 0.0f, 1.0f}, false}),
                         [](const ::testing::TestParamInfo<FacingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace WorldTests
