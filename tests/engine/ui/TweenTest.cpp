/*
 * Runs tweens on scene nodes, a RectTransform and an Image, moves simulated time on with the
 * fixture's Tick or Frame, and compares the animated values with the curve. Linear easing is set
 * where a midpoint is compared, so the expected value is a plain fraction of the way. Completion
 * callbacks raise local counters, which tell a tween that finished from one that was stopped. The
 * time scale is static state in Engine::Time, so the test that freezes it sets it back to 1.
 */
#include <gtest/gtest.h>

#include "engine/ui/Tween.h"
#include "engine/ui/TweenRunner.h"
#include "tests/support/UITestWorld.h"

namespace {

using Engine::Vec3;

class TweenTest : public TestSupport::UITestWorld {};

TEST_F(TweenTest, ScaleReachesItsTargetAlongTheCurveAfterTheDelay) {
    auto& o = Make("Box");
    int completed = 0;
    Engine::Tween::Scale(o.GetNode(), {3, 3, 3}, 1.0f)
        .SetEase(Engine::Ease::Linear)
        .SetDelay(0.5f)
        .OnComplete([&] { ++completed; });
    // The delay ends here with the scale still at 1. Half a second later the linear curve is
    // halfway, 1 + (3 - 1) * 0.5 = 2, and at 1.5 seconds it reaches 3.
    Tick(0.5);
    EXPECT_NEAR(o.GetNode().LocalScale().x, 1.0f, 1e-4f);
    Tick(0.5);
    EXPECT_NEAR(o.GetNode().LocalScale().x, 2.0f, 1e-3f);
    Tick(0.5);
    EXPECT_NEAR(o.GetNode().LocalScale().x, 3.0f, 1e-5f);
    Tick(0.5);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, EasingCurvesStartAndEndAtTheirEnds) {
    // Relies on the Ease values running without gaps from 0 to InOutBounce; a curve placed after
    // that one is not covered.
    for (int e = 0; e <= static_cast<int>(Engine::Ease::InOutBounce); ++e) {
        const auto ease = static_cast<Engine::Ease>(e);
        EXPECT_NEAR(Engine::Evaluate(ease, 0.0f), 0.0f, 1e-3f) << e;
        EXPECT_NEAR(Engine::Evaluate(ease, 1.0f), 1.0f, 1e-3f) << e;
    }
    EXPECT_GT(Engine::Evaluate(Engine::Ease::OutBack, 0.7f), 1.0f);  // overshoots
    EXPECT_LT(Engine::Evaluate(Engine::Ease::InQuad, 0.5f), 0.5f);
}

TEST_F(TweenTest, StoppingLeavesTheTargetWhereItStandsOrCompletesIt) {
    auto& o = Make("Box");
    auto& canvas = MakeCanvas();
    auto& box = MakeBox("Image", canvas, {10, 10});
    auto& rt = *box.GetComponent<Engine::RectTransform>();
    auto& image = *box.GetComponent<Engine::Image>();
    int completed = 0;
    Engine::Tween::LocalMove(o.GetNode(), {10, 0, 0}, 1.0f).SetEase(Engine::Ease::Linear).OnComplete([&] { ++completed; });
    Engine::Tween::AnchoredPositionX(rt, 100.0f, 1.0f).SetEase(Engine::Ease::Linear);
    Engine::Tween::Alpha(image, 0.0f, 1.0f).SetEase(Engine::Ease::Linear).OnComplete([&] { ++completed; });
    Tick(0.25);
    // Stop returns how many tweens it ended. At 0.25 s the move stands at 10 * 0.25 = 2.5 and the
    // anchor at 100 * 0.25 = 25; passing true sends the image to its end alpha.
    EXPECT_EQ(Engine::Tween::Stop(o.GetNode()), 1);
    EXPECT_EQ(Engine::Tween::Stop(rt), 1);
    EXPECT_EQ(Engine::Tween::Stop(image, true), 1);
    EXPECT_EQ(completed, 1);  // only the completed one ran its action
    EXPECT_FLOAT_EQ(image.Alpha(), 0.0f);
    // Runs past the one second duration, so a tween that had survived Stop would show up at 10 or
    // 100.
    Tick(1.0);
    EXPECT_NEAR(o.GetNode().LocalPosition().x, 2.5f, 1e-3f);
    EXPECT_NEAR(rt.anchoredPosition.x, 25.0f, 1e-3f);
    EXPECT_EQ(Engine::Tween::Count(o.GetNode()), 0);
}

TEST_F(TweenTest, PunchScaleSwingsAndReturnsExactlyToTheStart) {
    auto& o = Make("Label");
    o.GetNode().SetLocalScale({2, 2, 2});
    Engine::Tween::PunchScale(o.GetNode(), {1, 1, 1}, 0.2f, 10, 1.0f);
    float largest = 0.0f;
    // Eleven frames of 0.02 s make 0.22 s, just past the 0.2 s duration, so the last frame sees
    // the finished tween.
    for (int i = 0; i < 11; ++i) {
        Frame(0.02f);
        largest = std::max(largest, o.GetNode().LocalScale().x);
    }
    EXPECT_GT(largest, 2.3f);
    EXPECT_EQ(o.GetNode().LocalScale(), Vec3(2, 2, 2));
}

TEST_F(TweenTest, TweensStopWithTheirTargetsObject) {
    auto& o = Make("Box");
    int completed = 0;
    Engine::Tween::Rotate(o.GetNode(), Engine::Euler({0, 90, 0}), 1.0f).OnComplete([&] { ++completed; });
    world->Destroy(o);
    Tick(2.0);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, TweensWaitWhileTheGameClockIsFrozen) {
    auto& o = Make("Box");
    Engine::Tween::Scale(o.GetNode(), {2, 2, 2}, 0.5f);
    Engine::Time::SetTimeScale(0.0f);
    // Twice the tween's duration passes while frozen, and the scale must still be exactly 1.
    Tick(1.0);
    EXPECT_EQ(o.GetNode().LocalScale().x, 1.0f);
    Engine::Time::SetTimeScale(1.0f);
    Tick(1.0);
    EXPECT_EQ(o.GetNode().LocalScale().x, 2.0f);
}

// Two worlds side by side: a tween runs in its target's world, whichever was made last, and
// its handle, Stop and Count reach that world's tweens.
TEST_F(TweenTest, TweensRunInTheirTargetsWorld) {
    auto& o = Make("Box");
    Engine::World newer;
    auto& there = newer.CreateObject("Elsewhere");
    Engine::TweenHandle here = Engine::Tween::Scale(o.GetNode(), {3, 3, 3}, 1.0f);
    here.SetEase(Engine::Ease::Linear);
    Engine::Tween::Scale(there.GetNode(), {5, 5, 5}, 1.0f);
    int completed = 0;
    here.OnComplete([&] { ++completed; });
    EXPECT_TRUE(here.IsActive());
    EXPECT_EQ(Engine::Tween::Count(o.GetNode()), 1);
    EXPECT_EQ(Engine::Tween::Count(there.GetNode()), 1);
    EXPECT_EQ(Engine::UISystem::Of(newer).Tweens().Size(), 1u);

    Tick(0.5);  // frames of this world only
    EXPECT_NEAR(o.GetNode().LocalScale().x, 2.0f, 1e-3f) << "its own ease, set through the handle";
    EXPECT_EQ(there.GetNode().LocalScale().x, 1.0f);
    Tick(0.6);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(here.IsActive());

    // Only now does the newer world advance. A quarter of the duration raises the scale and leaves
    // the tween running, so Stop still has one to count.
    newer.Frame(0.25f);
    EXPECT_GT(there.GetNode().LocalScale().x, 1.0f);
    EXPECT_EQ(Engine::Tween::Stop(there.GetNode()), 1);
    EXPECT_EQ(Engine::Tween::Count(there.GetNode()), 0);
}

}  // namespace
