// A pickup's spin and bob is placed only for drawing: placed then, the model comes out with
// the bits the plain form gave it in every frame's update, and a run that draws nothing
// leaves it where it stands.
#include <cmath>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/DrawnState.h"
#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/world/SpinAndBob.h"

namespace WorldTests {
namespace {

using Engine::Quat;
using Engine::Vec3;

template <class T>
bool SamePlaceBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The spin and bob as it was first written: placed in every update.
class PlainSpinAndBob : public Engine::Component {
public:
    float degreesPerSecond = 90.0f, bobHeight = 0.15f, bobSeconds = 1.6f;

protected:
    void OnCreate() override {
        _restPosition = GetNode().LocalPosition();
        _restRotation = GetNode().LocalRotation();
    }
    void OnUpdate() override {
        _elapsed += Engine::Time::DeltaTime();
        const float periodSeconds = bobSeconds > 0.0f ? bobSeconds : 1.0f;
        const double period = periodSeconds;
        const double phase = Engine::FmodByFloat(_elapsed, periodSeconds) / period * 6.283185307179586;
        const double turn = Engine::FmodByFloat(_elapsed * degreesPerSecond, 360.0f);
        Engine::Node& node = GetNode();
        node.SetLocalPosition(_restPosition + Vec3(0.0f, bobHeight * static_cast<float>(std::sin(phase)), 0.0f));
        node.SetLocalRotation(glm::angleAxis(glm::radians(static_cast<float>(turn)), Engine::WorldUp) * _restRotation);
    }

private:
    Vec3 _restPosition{0.0f};
    Quat _restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    double _elapsed = 0.0;
};

struct SpinTuning {
    float degreesPerSecond, bobHeight, bobSeconds;
};

TEST(SpinAndBobTest, PlacedForDrawingItGivesThePlainFormsBitsAndUndrawnItStaysPut) {
    // The shipped coin and heal, a fast one and one without a valid period.
    const SpinTuning tunings[] = {{140.0f, 0.15f, 1.4f}, {45.0f, 0.12f, 1.8f}, {725.5f, 0.3f, 0.05f}, {90.0f, 0.15f, 0.0f}};
    for (const SpinTuning& t : tunings) {
        Engine::World world;
        Engine::SceneObject& pickup = world.CreateObject("Pickup");
        pickup.GetNode().SetPosition({3.0f, 0.0f, -2.0f});
        Engine::SceneObject& model = world.CreateObject("Model", &pickup.GetNode());
        Engine::SceneObject& plainModel = world.CreateObject("PlainModel", &pickup.GetNode());
        for (Engine::SceneObject* m : {&model, &plainModel}) {
            m->GetNode().SetLocalPosition({0.0f, 0.75f, 0.0f});
            m->GetNode().SetLocalRotation(Engine::Euler({10.0f, 20.0f, 0.0f}));
        }
        auto& spin = model.AddComponent<Skirmora::World::SpinAndBob>();
        auto& plain = plainModel.AddComponent<PlainSpinAndBob>();
        spin.degreesPerSecond = plain.degreesPerSecond = t.degreesPerSecond;
        spin.bobHeight = plain.bobHeight = t.bobHeight;
        spin.bobSeconds = plain.bobSeconds = t.bobSeconds;
        const Vec3 rest = model.GetNode().LocalPosition();
        const Quat restRotation = model.GetNode().LocalRotation();

        std::mt19937 rng(22);
        std::uniform_real_distribution<float> seconds(0.001f, 0.05f);
        std::uniform_int_distribution<int> draw(0, 3);
        int drawn = 0;
        for (int frame = 0; frame < 4000; ++frame) {
            // Frames of a headless run first (nothing drawn), then drawn now and then.
            world.Frame(frame % 500 == 0 ? 0.1f : seconds(rng));
            if (frame < 300) {
                ASSERT_TRUE(SamePlaceBits(model.GetNode().LocalPosition(), rest)) << frame;
                ASSERT_TRUE(SamePlaceBits(model.GetNode().LocalRotation(), restRotation)) << frame;
                continue;
            }
            if (draw(rng) != 0) continue;
            Engine::PrepareDrawing(world);
            ++drawn;
            ASSERT_TRUE(SamePlaceBits(model.GetNode().LocalPosition(), plainModel.GetNode().LocalPosition())) << frame;
            ASSERT_TRUE(SamePlaceBits(model.GetNode().LocalRotation(), plainModel.GetNode().LocalRotation())) << frame;
            ASSERT_TRUE(SamePlaceBits(model.GetNode().LocalToWorld(), plainModel.GetNode().LocalToWorld())) << frame;
        }
        EXPECT_GT(drawn, 500);
        // Drawn while its pickup is put away and again after it is back: as the plain form left it.
        pickup.SetActive(false);
        world.Frame(0.02f);
        Engine::PrepareDrawing(world);
        pickup.SetActive(true);
        Engine::PrepareDrawing(world);
        EXPECT_TRUE(SamePlaceBits(model.GetNode().LocalPosition(), plainModel.GetNode().LocalPosition()));
        EXPECT_TRUE(SamePlaceBits(model.GetNode().LocalRotation(), plainModel.GetNode().LocalRotation()));
    }
}

}  // namespace
}  // namespace WorldTests
