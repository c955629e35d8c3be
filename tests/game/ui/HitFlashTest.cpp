// The fighter's own feedback: a hit flashes the body and fades back over game time, a death
// darkens it until revival, and a new base colour (a skin) survives a flash.
#include "engine/core/Node.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Health.h"
#include "game/ui/HitFlash.h"
#include "support/TestWorld.h"

namespace {

using Engine::Color;
using Skirmora::UI::HitFlash;

class HitFlashTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        Engine::SceneObject& fighter = Make("Fighter");
        fighter.SetActive(false);
        health = &fighter.AddComponent<Skirmora::Core::Health>();
        body = &Make("Body", &fighter.GetNode()).AddComponent<Engine::MeshRenderer>();
        body->color = kBlue;
        flash = &fighter.AddComponent<HitFlash>();
        flash->renderers = {body};
        fighter.SetActive(true);
        Frame();
    }
    void Hit(int amount) { health->Damage({amount, nullptr, Engine::Vec3(0.0f), Skirmora::Core::DamageRate::None, false}); }

    static constexpr Color kBlue{0.2f, 0.5f, 0.9f, 1.0f};
    Skirmora::Core::Health* health = nullptr;
    Engine::MeshRenderer* body = nullptr;
    HitFlash* flash = nullptr;
};

TEST_F(HitFlashTest, AHitFlashesAndFadesBackADeathDarkensARevivalRestores) {
    Hit(10);
    EXPECT_TRUE(flash->IsFlashing());
    EXPECT_GT(body->color.r, 0.8f) << "towards white";
    Tick(0.1);
    EXPECT_TRUE(flash->IsFlashing());
    Tick(0.1);
    EXPECT_FALSE(flash->IsFlashing());
    EXPECT_EQ(body->color, kBlue);

    // Frozen game time holds the flash.
    Engine::Time::SetTimeScale(0.0f);
    Hit(10);
    Tick(1.0);
    EXPECT_TRUE(flash->IsFlashing());
    Engine::Time::SetTimeScale(1.0f);
    Tick(0.5);

    Hit(1000);
    Tick(0.5);
    EXPECT_FALSE(health->IsAlive());
    EXPECT_NEAR(body->color.b, kBlue.b * flash->deadShade, 1e-4f);
    health->Revive(true);
    EXPECT_EQ(body->color, kBlue);

    // A skin chosen meanwhile is what the flash returns to.
    const Color red{0.9f, 0.1f, 0.1f, 1.0f};
    Hit(5);
    flash->SetBaseColor(0, red);
    Tick(0.5);
    EXPECT_EQ(body->color, red);
}

}  // namespace
