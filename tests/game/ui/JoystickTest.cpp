/*
 * Drives an on-screen stick with simulated pointer events and checks how the player's stick
 * component reacts: the roll it raises on release, the indicator that turns with the drag, and the
 * four corner markers. The fixture puts both components on one base object, with the corners and
 * the indicator as its inactive children. A test presses at the centre, drags by a fraction of the
 * stick's radius, and releases. What a release does depends on the last drag event before it, so
 * the order of the drags matters.
 */
#include <cmath>
#include <vector>

#include "engine/ui/Image.h"
#include "engine/ui/OnScreenJoystick.h"
#include "game/ui/PlayerJoyStick.h"
#include "tests/support/UIWorld.h"

namespace {

using Engine::Color;
using Engine::Vec2;
using Skirmora::UI::PlayerJoyStick;

const Color kCyan{0.0f, 1.0f, 1.0f, 1.0f};
const Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};

class JoystickTest : public GameUITests::UIWorld {
protected:
    // The stick's base is 200 × 200 in the middle of the screen: a deflection of 1 is 100 px.
    static constexpr Vec2 kCentre{500.0f, 500.0f};
    static constexpr float kRadius = 100.0f;

    void SetUp() override {
        UIWorld::SetUp();
        Engine::SceneObject& base = MakeElement("Joystick", {200.0f, 200.0f});
        base.AddComponent<Engine::Image>();
        joystick = &base.AddComponent<Engine::OnScreenJoystick>();
        // The loop fills the four fields through their addresses. The corners start inactive, so a
        // corner found active later was switched on by the component or by the test itself.
        for (Engine::SceneObject** corner : {&rightTop, &leftTop, &rightBottom, &leftBottom}) {
            *corner = &MakeElement("Corner", {50.0f, 50.0f}, &base);
            (*corner)->SetActive(false);
        }
        rollObject = &MakeElement("Roll", {40.0f, 40.0f}, &base);
        rollImage = &rollObject->AddComponent<Engine::Image>();
        // The indicator can still be shown when the next press comes. As it is no raycast target,
        // it can't catch a pointer meant for the stick beneath it.
        rollImage->raycastTarget = false;
        rollObject->SetActive(false);
        // Added after the joystick, which the component picks up from its own object. The
        // references it drives are assigned afterwards, before the first pointer event.
        player = &base.AddComponent<PlayerJoyStick>();
        player->rightTopCorner = rightTop;
        player->leftTopCorner = leftTop;
        player->rightBottomCorner = rightBottom;
        player->leftBottomCorner = leftBottom;
        player->rollObject = rollObject;
        player->rollObjectImage = rollImage;
        player->OnRollButtonPressed.Subscribe([this] { rolls++; });
    }

    void Press() { UI().PointerDown(0, kCentre); }
    /// Drags to a deflection of `offset` (in stick radii) from the centre.
    void DragTo(Vec2 offset) { UI().PointerMove(0, kCentre + offset * kRadius); }
    // The release is reported at the centre wherever the drag ended, so a roll can't come from the
    // position of the release itself.
    void Release() { UI().PointerUp(0, kCentre); }

    /// The direction the roll indicator's "up" points to on screen.
    Vec2 IndicatorPointing() const {
        // Turns the local up axis by the indicator's rotation and drops z. For a drag to (0.8, 0)
        // the result should be (1, 0), a quarter turn clockwise from up.
        const Engine::Vec3 up = rollObject->GetNode().LocalRotation() * Engine::Vec3(0.0f, 1.0f, 0.0f);
        return {up.x, up.y};
    }

    Engine::OnScreenJoystick* joystick = nullptr;
    PlayerJoyStick* player = nullptr;
    Engine::SceneObject* rightTop = nullptr;
    Engine::SceneObject* leftTop = nullptr;
    Engine::SceneObject* rightBottom = nullptr;
    Engine::SceneObject* leftBottom = nullptr;
    Engine::SceneObject* rollObject = nullptr;
    Engine::Image* rollImage = nullptr;
    int rolls = 0;
};

TEST_F(JoystickTest, TakesTheJoystickOnItsObject) { EXPECT_EQ(player->Joystick(), joystick); }

TEST_F(JoystickTest, ReleaseRollsOnlyBeyondTheRollThresholdAndTheIndicatorShowsFromHalfway) {
    struct Case {
        float length;
        bool rolls;
        bool indicatorShown;
        Color color;
    };
    // The roll threshold lies between 0.975 and 0.98, and the indicator's between 0.4 and 0.5,
    // with 0.5 itself already showing it. The 0.4 case comes after cases that left the indicator
    // shown, so it also proves that a drag hides it again.
    const std::vector<Case> cases = {
        {1.0f, true, true, kCyan},    {0.98f, true, true, kCyan},  {0.975f, false, true, kGrey},
        {0.9f, false, true, kGrey},   {0.5f, false, true, kGrey},  {0.4f, false, false, kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // The cases share one fixture, so the count starts again from zero for each of them.
        rolls = 0;
        Press();
        DragTo({0.0f, c.length});
        // Makes sure the pixels arrive as the intended deflection, for example 597.5 px as 0.975,
        // before the close thresholds are judged.
        ASSERT_FLOAT_EQ(glm::length(joystick->Direction()), c.length);
        EXPECT_EQ(player->IsRollButtonPressed(), c.rolls);
        EXPECT_EQ(rollObject->ActiveSelf(), c.indicatorShown);
        EXPECT_EQ(rollImage->GetColor(), c.color);
        Release();
        EXPECT_EQ(rolls, c.rolls ? 1 : 0);
        EXPECT_FALSE(player->IsRollButtonPressed());
        // The release leaves the indicator as the last drag event set it.
        EXPECT_EQ(rollObject->ActiveSelf(), c.indicatorShown);
        EXPECT_EQ(rollImage->GetColor(), c.color);
    }
}

// Pulling back from 1.0 to 0.6 cancels the roll, and pushing out from 0.6 to 1.0 arms it. Neither
// the longest nor the first deflection of the drag decides.
TEST_F(JoystickTest, OnlyTheLastDragEventBeforeTheReleaseCounts) {
    Press();
    DragTo({0.0f, 1.0f});
    DragTo({0.0f, 0.6f});
    Release();
    EXPECT_EQ(rolls, 0);

    Press();
    DragTo({0.0f, 0.6f});
    DragTo({0.0f, 1.0f});
    Release();
    EXPECT_EQ(rolls, 1);
}

TEST_F(JoystickTest, ASecondReleaseWithoutADragEventRaisesNothing) {
    Press();
    DragTo({1.0f, 0.0f});
    Release();
    ASSERT_EQ(rolls, 1);
    // Calls the handler directly to stand for an end of drag with no drag event before it. The
    // first release must have cleared the pressed state, or this call would count a second roll.
    player->OnEndDrag(Engine::PointerEventData{});
    EXPECT_EQ(rolls, 1);

    // A press and release without a drag reaches no drag handler at all.
    Press();
    Release();
    EXPECT_EQ(rolls, 1);
}

TEST_F(JoystickTest, TheIndicatorPointsAlongTheDrag) {
    // The offsets are all longer than the 0.5 that shows the indicator and shorter than the 0.98
    // that rolls. Their lengths differ, but only the direction counts: (-0.6, -0.6) is expected as
    // about (-0.707, -0.707).
    for (Vec2 offset : {Vec2(0.0f, 0.8f), Vec2(0.8f, 0.0f), Vec2(-0.6f, -0.6f), Vec2(0.3f, -0.7f)}) {
        SCOPED_TRACE(testing::Message() << offset.x << ", " << offset.y);
        Press();
        DragTo(offset);
        const Vec2 pointing = IndicatorPointing();
        const Vec2 expected = glm::normalize(offset);
        EXPECT_NEAR(pointing.x, expected.x, 1e-5f);
        EXPECT_NEAR(pointing.y, expected.y, 1e-5f);
        Release();
        // The rotation stays after the release.
        EXPECT_NEAR(IndicatorPointing().x, expected.x, 1e-5f);
    }
}

TEST_F(JoystickTest, TheRollColourIsTheScenesDashButtonColor) {
    // Set after the component was created, so the colour must be read when the drag comes, not
    // copied at the start. Below the threshold the indicator returns to grey.
    player->dashButtonColor = {1.0f, 0.0f, 0.0f, 1.0f};
    Press();
    DragTo({0.0f, 1.0f});
    EXPECT_EQ(rollImage->GetColor(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    DragTo({0.0f, 0.7f});
    EXPECT_EQ(rollImage->GetColor(), kGrey);
    Release();
}

TEST_F(JoystickTest, CornersAreHiddenWithoutUseCorner) {
    Press();
    DragTo({0.7f, 0.7f});
    for (auto* corner : {rightTop, leftTop, rightBottom, leftBottom}) EXPECT_FALSE(corner->ActiveSelf());
    Release();
}

TEST_F(JoystickTest, TheQuadrantCornerShowsAndOnlyOneAtATime) {
    // The corners are chosen by sign, and a zero counts with the negative side: (1, 0) gives right
    // and bottom, (0, 1) gives left and top. Only (0, 0) is apart, as it shows no corner instead
    // of the left bottom one.
    player->useCorner = true;
    struct Case {
        Vec2 offset;
        Engine::SceneObject* corner;
    };
    const std::vector<Case> cases = {
        {{0.5f, 0.5f}, rightTop},   {{0.5f, -0.5f}, rightBottom},
        {{-0.5f, 0.5f}, leftTop},   {{-0.5f, -0.5f}, leftBottom},
        {{1.0f, 0.0f}, rightBottom},  // straight right: v = 0
        {{0.0f, 1.0f}, leftTop},      // straight up: h = 0
    };
    // One press carries all the cases, so each drag event has to hide the corner of the case
    // before it.
    Press();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
        DragTo(c.offset);
        Engine::SceneObject* expected = c.corner;
        EXPECT_EQ(player->CurrentCorner(), expected);
        for (auto* corner : {rightTop, leftTop, rightBottom, leftBottom})
            EXPECT_EQ(corner->ActiveSelf(), corner == expected);
    }
    // Back at the centre no corner shows.
    DragTo({0.0f, 0.0f});
    for (auto* corner : {rightTop, leftTop, rightBottom, leftBottom}) EXPECT_FALSE(corner->ActiveSelf());
    Release();
}

TEST_F(JoystickTest, ADragBeginSwitchesEveryCornerOff) {
    player->useCorner = true;
    Press();
    DragTo({0.5f, 0.5f});
    Release();
    // The corner stays after the release, until the next drag begins.
    ASSERT_TRUE(rightTop->ActiveSelf());
    // Switched on behind the component's back, so it isn't the current corner. It goes off only if
    // the start of a drag clears all four corners and not just the current one.
    leftBottom->SetActive(true);
    Press();
    DragTo({0.0f, 0.0f});  // too short to begin a drag
    EXPECT_TRUE(rightTop->ActiveSelf());
    DragTo({0.0f, 0.3f});
    EXPECT_FALSE(rightTop->ActiveSelf());
    EXPECT_FALSE(leftBottom->ActiveSelf());
    EXPECT_TRUE(leftTop->ActiveSelf());
    Release();
}

TEST_F(JoystickTest, SetCornerLeavesACornerAlreadyInThatState) {
    player->SetCorner(rightTop, true);
    ASSERT_EQ(player->CurrentCorner(), rightTop);
    // If this call went through, it would clear the current corner although another one is shown.
    player->SetCorner(leftTop, false);  // already off: nothing, rightTop stays
    EXPECT_TRUE(rightTop->ActiveSelf());
    EXPECT_EQ(player->CurrentCorner(), rightTop);
    player->SetCorner(leftBottom, true);
    EXPECT_FALSE(rightTop->ActiveSelf());
    EXPECT_TRUE(leftBottom->ActiveSelf());
    EXPECT_EQ(player->CurrentCorner(), leftBottom);
}

}  // namespace
