// The health and ammunition bars from their templates, over fighters with a real weapon
// handler and field-of-view indicator.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/ui/HealthBar.h"
#include "game/ui/WeaponBulletsBar.h"
#include "tests/support/CombatWorld.h"

namespace {

using CombatTests::Fighter;
using CombatTests::WeaponSetup;
using Skirmora::UI::HealthBar;
using Skirmora::UI::WeaponBulletsBar;

// The bars are copied as children of the player, and the tests drive the fighters and read the
// bars. No test sets a bar's value directly, so what is checked is how the bars follow the
// character and its weapon handler.
class BarTest : public CombatTests::CombatWorld {
protected:
    /// The player with both bars and `bullets` in its magazine; the opponent 5 units ahead,
    /// unable to reach it. Both equipped.
    void MakeFighters(const WeaponSetup& setup, int bullets = 5) {
        player = MakeFighter("Player", {0.0f, 0.0f, 0.0f}, true, setup);
        // The magazine is set before the weapon is equipped, because the bar takes its maximum and
        // its markers from the weapon at the change.
        player.weapon->maxBullets = bullets;
        player.weapon->reloadBulletsDuration = 1.0f;
        // The reload timer gains 0.5 a second and a bullet is back at 1.0, so one bullet takes 1.0
        // / 0.5 = 2 seconds.
        player.weapon->reloadAmountPerSec = 0.5f;
        WeaponSetup harmless;
        // The two stand 5 units apart and the enemy's radius is 1, so no attack of its own
        // disturbs the health or the fades being measured.
        harmless.attackRadius = 1.0f;
        harmless.minAttackRadius = 0.5f;
        enemy = MakeFighter("Enemy", {0.0f, 0.0f, 5.0f}, false, harmless);
        enemy.character->GetNode().SetRotation(Engine::Euler({0.0f, 180.0f, 0.0f}));
        healthBar = Copy("templates/ui/game/HealthBar")->GetComponent<HealthBar>();
        ammoBar = Copy("templates/ui/game/WeaponBulletsBar")->GetComponent<WeaponBulletsBar>();
        // An ASSERT can only be used in a function returning void, and it leaves this helper, not
        // the test that called it.
        ASSERT_TRUE(healthBar && ammoBar);
        Frame();
        player.character->SetMainEnemy(enemy.character);
        enemy.character->SetMainEnemy(player.character);
        player.handler->ChangeWeapon(player.weapon);
        enemy.handler->ChangeWeapon(enemy.weapon);
        // Passes the new positions and the enemy's turn to the physics world before anything looks
        // for a target.
        physics->SyncTransforms();
    }

    Engine::SceneObject* Copy(const std::string& name) {
        std::string error;
        const auto* source = Engine::Assets::Load<Engine::Template>(name, error);
        EXPECT_NE(source, nullptr) << error;
        return source ? world->Instantiate(*source, &player.character->GetNode()) : nullptr;
    }

    float HealthAlpha() const { return healthBar->canvasGroup->alpha; }
    float AmmoAlpha() const { return ammoBar->canvasGroup->alpha; }
    float AmmoValue() const { return ammoBar->slider->Value(); }

    /// Markers under the container that are live and shown (the template is hidden).
    int ShownMarkers() const {
        int n = 0;
        for (Engine::Node* child : ammoBar->linesContainer->GetNode().Children())
            n += child->Object().ActiveSelf() && !child->Object().IsDestroyed();
        return n;
    }

    HealthBar* healthBar = nullptr;
    WeaponBulletsBar* ammoBar = nullptr;
};

TEST_F(BarTest, OneMarkerPerBulletAcrossTheBarRebuiltOnEveryWeaponChange) {
    WeaponSetup setup;
    setup.useBullets = true;
    MakeFighters(setup, 5);
    ASSERT_EQ(ammoBar->sliderRectTransform->Size().x, 200.0f);
    EXPECT_EQ(ammoBar->CurrentWeapon(), player.weapon);
    EXPECT_EQ(ammoBar->slider->MaxValue(), 5.0f);
    EXPECT_EQ(AmmoValue(), 5.0f);
    ASSERT_EQ(ammoBar->Lines().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The bar is 200 wide, so five bullets give segments of 200 / 5 = 40 and markers at 0, 40,
        // 80, 120 and 160.
        EXPECT_EQ(ammoBar->Lines()[i]->anchoredPosition, Engine::Vec2(40.0f * static_cast<float>(i), 0.0f)) << i;
        EXPECT_TRUE(ammoBar->Lines()[i]->Object().ActiveSelf());
    }
    EXPECT_FALSE(ammoBar->line->Object().ActiveSelf());

    Engine::SceneObject& holder = Make("Pistol", &player.character->GetNode());
    auto& pistol = holder.AddComponent<Skirmora::Combat::Weapon>();
    pistol.maxBullets = 3;
    // Taken before the change to three bullets: the five markers in use plus the hidden template
    // make at least 6 children. An equal count afterwards means the two surplus markers were only
    // hidden.
    const size_t children = ammoBar->linesContainer->GetNode().ChildCount();
    player.handler->ChangeWeapon(&pistol);
    EXPECT_EQ(ammoBar->Lines().size(), 3u);
    EXPECT_EQ(ammoBar->slider->MaxValue(), 3.0f);
    Frame();
    EXPECT_EQ(ShownMarkers(), 3);
    // The lines made ready are shown and hidden again: none made, none destroyed.
    EXPECT_EQ(ammoBar->linesContainer->GetNode().ChildCount(), children);
    EXPECT_GE(children, 6u);
}

// The bar shows whole bullets plus the part of the next one already reloaded. The test compares it
// with the handler's own numbers after each frame.
TEST_F(BarTest, BulletsLeftPlusTheNextBulletsReloadFraction) {
    WeaponSetup setup;
    setup.useBullets = true;
    setup.damageAmount = 1;
    MakeFighters(setup, 2);
    ASSERT_EQ(AmmoValue(), 2.0f);
    player.fov->OnGameOn(true);

    // Both bullets go within 0.3 s; the first returns 2 s after the first shot.
    int shotFrames = 0;
    bool sawHalf = false;
    // The loop must be long enough for the timer to pass 0.5 with the magazine empty, yet end
    // before the first bullet returns, since the magazine is expected to be empty afterwards.
    for (int frame = 0; frame < 100; ++frame) {
        // Read before the frame, so that a higher count after it marks the frame of a shot.
        const int firedBefore = player.handler->FiredBullets();
        Frame();
        const struct {
            int remaining;
            float reloadTimer;
        } now{player.handler->RemainingBullets(), player.handler->ReloadTimer()};
        if (player.handler->FiredBullets() > firedBefore) {
            // A shot sets the fraction to 0.
            shotFrames++;
            EXPECT_EQ(AmmoValue(), static_cast<float>(now.remaining)) << "frame " << frame;
        } else if (player.handler->FiredBullets() > 0) {
            // With one bullet left and the timer at 0.2 the bar reads 1.2. The divisor is the
            // reload duration set in MakeFighters. Frames before the first shot are not compared.
            EXPECT_NEAR(AmmoValue(), static_cast<float>(now.remaining) + now.reloadTimer / 1.0f, 1e-5f) << "frame " << frame;
        }
        // The timer moves in steps and may never equal 0.5, so a small window around it is
        // accepted.
        if (now.remaining == 0 && std::abs(now.reloadTimer - 0.5f) < 0.005f) {
            sawHalf = true;
            EXPECT_NEAR(AmmoValue(), 0.5f, 0.005f);
        }
    }
    EXPECT_EQ(shotFrames, 2);
    EXPECT_TRUE(sawHalf);
    EXPECT_EQ(player.handler->RemainingBullets(), 0);

    // A returned bullet shows as a whole segment, its successor's fraction starting again.
    player.handler->AddBullet();
    // Exactly 1, not 1 and a part: the fraction gathered so far is not carried over to the next
    // bullet.
    EXPECT_EQ(AmmoValue(), 1.0f);
}

// A weapon without bullets gives the bar a different scale: the maximum is the attack interval,
// 0.6, and there are no markers.
TEST_F(BarTest, WithoutBulletsTheBarFillsTowardsTheNextAttack) {
    WeaponSetup setup;
    setup.attackRate = 0.6f;
    setup.damageAmount = 1;
    MakeFighters(setup);
    EXPECT_FLOAT_EQ(ammoBar->slider->MaxValue(), 0.6f);
    EXPECT_TRUE(ammoBar->Lines().empty());
    player.fov->OnGameOn(true);
    std::vector<float> values;
    for (int frame = 0; frame < 50; ++frame) {
        Frame();
        // The fire timer can run on past the interval while no attack follows; a timer of 0.7
        // still shows as 0.6.
        EXPECT_FLOAT_EQ(AmmoValue(), std::min(player.handler->FireTimer(), 0.6f)) << "frame " << frame;
        values.push_back(AmmoValue());
    }
    // It empties at every attack and fills again.
    int drops = 0;
    // A value lower than the one a frame earlier can only come from an attack resetting the timer,
    // so each drop counts as one.
    for (size_t i = 1; i < values.size(); ++i) drops += values[i] < values[i - 1];
    EXPECT_GE(drops, 1);
}

TEST_F(BarTest, TheHealthBarShowsTheShareOfHitPoints) {
    MakeFighters(WeaponSetup());
    EXPECT_EQ(healthBar->health, player.character);
    EXPECT_EQ(healthBar->slider->Value(), 1.0f);
    player.character->maxHealth = 120;
    // The share uses the maximum in force at this call: 30 / 120 = 0.25.
    player.character->SetHealth(30);
    EXPECT_FLOAT_EQ(healthBar->slider->Value(), 0.25f);
    player.character->SetHealth(120);
    EXPECT_FLOAT_EQ(healthBar->slider->Value(), 1.0f);
}

// A fade lasts about half a second and begins at its own end of the range, wherever the last one
// stopped. In "death and revival" the bar is half faded when the revival drops it to transparent
// and starts upwards; in "revival and death" it jumps to opaque first.
TEST_F(BarTest, BothBarsFadeOutAtDeathAndInAtRevival) {
    struct Case {
        const char* name;
        std::vector<bool> aliveChanges;  // each applied 0.25 s after the previous
        float endAlpha;
    };
    for (const Case& c : {Case{"death", {false}, 0.0f}, Case{"revival while shown", {true}, 1.0f},
                          Case{"death and revival", {false, true}, 1.0f},
                          Case{"revival and death", {true, false}, 0.0f}}) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that no fade or dead fighter carries over from the one
        // before.
        NewWorld();
        MakeFighters(WeaponSetup());
        ASSERT_EQ(HealthAlpha(), 1.0f);
        for (bool alive : c.aliveChanges) {
            if (alive) {
                player.character->Revive(true);
                // A fade in starts from transparent.
                EXPECT_LT(HealthAlpha(), 0.05f);
                EXPECT_LT(AmmoAlpha(), 0.05f);
            } else {
                // One hit point against 5 damage makes the blow deadly whatever the maximum is.
                player.character->SetHealth(1);
                player.character->Damage({5, &enemy.character->GetNode(), {}, {}, false});
                ASSERT_FALSE(player.character->IsAlive());
                EXPECT_GT(HealthAlpha(), 0.95f);
            }
            Tick(0.25);
            // Half way is 0.5 in both directions, so one check serves fades in and fades out.
            EXPECT_NEAR(HealthAlpha(), 0.5f, 0.05f);
        }
        // Together with the 0.25 seconds already run this makes 0.55, just past the end of the
        // fade, so the final value can be compared exactly.
        Tick(0.3);
        EXPECT_EQ(HealthAlpha(), c.endAlpha);
        EXPECT_EQ(AmmoAlpha(), c.endAlpha);
    }
}

TEST_F(BarTest, AFadeWaitsWhileTheClockIsStopped) {
    MakeFighters(WeaponSetup());
    player.character->SetHealth(1);
    player.character->Damage({5, &enemy.character->GetNode(), {}, {}, false});
    Tick(0.25);
    const float alpha = HealthAlpha();
    Engine::Time::SetTimeScale(0.0f);
    // Two seconds would finish the fade several times over if it ran on real time; with the scale
    // at 0 it must not move at all.
    Tick(2.0);
    EXPECT_EQ(HealthAlpha(), alpha);
    // The scale has to go back to 1 for the remaining half of the fade, about 0.25 seconds, to run
    // within the 0.3 below.
    Engine::Time::SetTimeScale(1.0f);
    Tick(0.3);
    EXPECT_EQ(HealthAlpha(), 0.0f);
}

// Hiding a bar ends its link to the fighter and showing it does not restore it. The bar keeps the
// full value and opacity it had, through a health change and even a death.
TEST_F(BarTest, ABarShownAgainNoLongerFollows) {
    WeaponSetup setup;
    setup.useBullets = true;
    MakeFighters(setup, 5);
    healthBar->Object().SetActive(false);
    ammoBar->Object().SetActive(false);
    Frame();
    healthBar->Object().SetActive(true);
    ammoBar->Object().SetActive(true);
    Frame();
    player.character->SetHealth(50);
    EXPECT_EQ(healthBar->slider->Value(), 1.0f);
    player.character->SetHealth(1);
    player.character->Damage({5, &enemy.character->GetNode(), {}, {}, false});
    // Twice the length of a fade, so a bar that was still following would be transparent by now.
    Tick(1.0);
    EXPECT_EQ(HealthAlpha(), 1.0f);
    EXPECT_EQ(AmmoAlpha(), 1.0f);
}

}  // namespace
