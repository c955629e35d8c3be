/*
 * Exercises UI layout on a screen of 1000 by 500 with y growing upwards, comparing computed
 * rectangles with figures worked out by hand. Each test builds small trees of elements, changes
 * anchors, scale, parents or components, and reads the result either straight away through
 * ScreenRect and Size or after ui->Layout. Tests that read the draw list or the element list run
 * Layout first. The last two tests ask for one screen point before and after the pass and require
 * identical answers.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Slider.h"
#include "tests/support/UITestWorld.h"

namespace {

using Engine::Vec2;

// One row of the placement table: the RectTransform inputs, then the lower-left corner and the
// size expected on screen. The name labels both the box and a failure message.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec2 expectedMin, expectedSize;
};

class LayoutTest : public TestSupport::UITestWorld {};

// The size is the anchor span times the parent's size plus sizeDelta, and the pivot lands on the
// anchor point plus anchoredPosition. For "top left" the anchor is (0, 500), so the pivot lands at
// (20, 470); with a pivot y of 1 the box hangs 100 below it, giving a minimum of (20, 370).
TEST_F(LayoutTest, AnchorsPivotAndPositionPlaceTheRectangle) {
    // With stretched anchors a negative sizeDelta is an inset: 1000 - 20 = 980 and 500 - 20 = 480,
    // which leaves a margin of 10 on each side and a minimum of (10, 10).
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225}, {100, 50}},
        {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10}, {980, 480}},
        {"right edge", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 0}, {80, 40}, {910, 230}, {80, 40}},
        {"top left", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {100, 100}, {20, 370}, {100, 100}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 5}, {0, 60}, {0, 5}, {1000, 60}},
        {"pivot off centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {10, 10}, {40, 40}, {510, 260}, {40, 40}},
    };
    auto& canvas = MakeCanvas();
    for (const auto& c : cases) {
        // Boxes from earlier cases stay on the canvas; the expected figures hold only because
        // siblings do not influence each other's rectangle.
        auto& o = MakeBox(c.name, canvas, c.sizeDelta);
        auto& rt = *o.GetComponent<Engine::RectTransform>();
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        rt.anchoredPosition = c.anchoredPosition;
        const Engine::Rect r = ScreenRect(o);
        EXPECT_NEAR(r.min.x, c.expectedMin.x, 1e-3f) << c.name;
        EXPECT_NEAR(r.min.y, c.expectedMin.y, 1e-3f) << c.name;
        EXPECT_NEAR(r.size.x, c.expectedSize.x, 1e-3f) << c.name;
        EXPECT_NEAR(r.size.y, c.expectedSize.y, 1e-3f) << c.name;
        // Size is in the element's own units and matches the screen size here because nothing
        // scales this canvas.
        EXPECT_NEAR(rt.Size().x, c.expectedSize.x, 1e-3f) << c.name;
    }
}

TEST_F(LayoutTest, NestedElementsFollowTheirParentsRectangle) {
    auto& canvas = MakeCanvas();
    auto& panel = MakeBox("Panel", canvas, {400, 200}, {100, 50});  // (400,200)-(800,400)
    // The sizeDelta is zero, so the anchors set below decide the size alone: the right half of the
    // panel's 400, from x 600 to 800, and its full height of 200.
    auto& half = MakeBox("RightHalf", panel, {0, 0});
    auto& rt = *half.GetComponent<Engine::RectTransform>();
    rt.anchorMin = {0.5f, 0.0f};
    rt.anchorMax = {1.0f, 1.0f};
    // Centred in RightHalf and not in Panel: the middle of 600 to 800 is 700, whereas Panel's own
    // middle is 600.
    auto& dot = MakeBox("Dot", half, {10, 10});
    // Read before ui->Layout runs, so this rectangle has to come from the parent chain itself and
    // not from a pass.
    const Engine::Rect h = ScreenRect(half);
    EXPECT_FLOAT_EQ(h.min.x, 600.0f);
    EXPECT_FLOAT_EQ(h.min.y, 200.0f);
    EXPECT_FLOAT_EQ(h.size.x, 200.0f);
    const Engine::Rect d = ScreenRect(dot);
    EXPECT_FLOAT_EQ(d.Center().x, 700.0f);
    EXPECT_FLOAT_EQ(d.Center().y, 300.0f);
    // The layout pass places them the same way.
    ui->Layout();
    Vec2 centre;
    ASSERT_TRUE(ui->ScreenCenter(dot, centre));
    EXPECT_FLOAT_EQ(centre.x, 700.0f);
    EXPECT_FLOAT_EQ(centre.y, 300.0f);
}

TEST_F(LayoutTest, StretchedElementsFollowAScreenResize) {
    auto& canvas = MakeCanvas();
    auto& bar = MakeBox("Bar", canvas, {-100, 0});
    auto& rt = *bar.GetComponent<Engine::RectTransform>();
    rt.anchorMin = {0, 1};
    rt.anchorMax = {1, 1};
    rt.pivot = {0.5f, 1};
    // Replaces the size given to MakeBox. The x anchors span the parent, so -100 is an inset; the
    // y anchors coincide, so 50 is the plain height.
    rt.sizeDelta = {-100, 50};
    // The resize comes after the anchors are set, so the rectangle must be worked out from the new
    // screen: 2000 - 100 = 1900 wide, centred, which leaves 50 on the left. The pivot y of 1 keeps
    // the top edge at 1000.
    Engine::Canvas::SetScreenSize({2000, 1000});
    const Engine::Rect r = ScreenRect(bar);
    EXPECT_FLOAT_EQ(r.min.x, 50.0f);
    EXPECT_FLOAT_EQ(r.size.x, 1900.0f);
    EXPECT_FLOAT_EQ(r.Max().y, 1000.0f);
}

// The match value blends the width ratio and the height ratio as powers, not as a plain average.
// In the third case the ratios are 2160 / 1080 = 2 and 960 / 1920 = 0.5, and at 0.5 they multiply
// out to 1, where an average would give 1.25.
TEST_F(LayoutTest, ScalerMatchesReferenceResolution) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{540, 960}, 0.0f, 0.5f},   // half the reference width
        {{1080, 960}, 1.0f, 0.5f},  // height decides
        {{2160, 960}, 0.5f, 1.0f},  // twice as wide, half as high: cancels out
        {{1080, 1920}, 0.3f, 1.0f},
    };
    // Built by hand instead of with MakeCanvas because the test needs the Canvas itself, to set
    // its reference resolution and match.
    auto& o = Make("Canvas");
    o.AddComponent<Engine::RectTransform>();
    auto& canvas = o.AddComponent<Engine::Canvas>();
    canvas.referenceResolution = {1080, 1920};
    auto& child = MakeBox("Child", o, {100, 100});
    for (const auto& c : cases) {
        Engine::Canvas::SetScreenSize(c.screen);
        // Set after the screen size and before any read, so ScaleFactor must notice both changes
        // on the same canvas from one case to the next.
        canvas.matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas.ScaleFactor(), c.scale, 1e-5f);
        const Engine::Rect r = ScreenRect(child);
        EXPECT_NEAR(r.size.x, 100.0f * c.scale, 1e-3f);
        // The child is anchored at the middle, so its centre stays at half the screen width
        // whatever the scale; only its size changes.
        EXPECT_NEAR(r.Center().x, c.screen.x * 0.5f, 1e-3f);
    }
    // The scale is kept between changes: each of screen, reference and match still counts.
    Engine::Canvas::SetScreenSize({1080, 1920});
    canvas.matchWidthOrHeight = 0.0f;
    EXPECT_NEAR(canvas.ScaleFactor(), 1.0f, 1e-5f);
    // Each step from here changes one input, so a kept scale that missed that input would fail.
    // Halving the reference gives 1080 / 540 = 2, narrowing the screen to 540 gives 540 / 540 = 1,
    // and matching by height gives 1920 / 960 = 2.
    canvas.referenceResolution = {540, 960};
    EXPECT_NEAR(canvas.ScaleFactor(), 2.0f, 1e-5f);
    Engine::Canvas::SetScreenSize({540, 1920});
    EXPECT_NEAR(canvas.ScaleFactor(), 1.0f, 1e-5f);
    canvas.matchWidthOrHeight = 1.0f;
    EXPECT_NEAR(canvas.ScaleFactor(), 2.0f, 1e-5f);
}

// An element's size follows its parent element and its own canvas through every change:
// another parent, a parent that loses its rectangle, a canvas added to the element itself.
TEST_F(LayoutTest, AnElementFollowsItsParentAndItsOwnCanvasAsTheyChange) {
    auto& canvas = MakeCanvas();
    auto& a = MakeBox("A", canvas, {200, 100});
    auto& b = MakeBox("B", canvas, {400, 300});
    // Made without a rectangle so that the test can add one with full-stretch anchors; its size is
    // then the parent's size less 10 in each direction.
    auto& child = Make("Child", &a.GetNode());
    auto& rect = child.AddComponent<Engine::RectTransform>();
    rect.anchorMin = {0.0f, 0.0f};
    rect.anchorMax = {1.0f, 1.0f};
    rect.sizeDelta = {-10.0f, -10.0f};
    EXPECT_EQ(rect.Size(), Vec2(190, 90));
    child.GetNode().SetParent(&b.GetNode(), false);
    EXPECT_EQ(rect.Size(), Vec2(390, 290));
    // Only the component is destroyed. B's object stays as the child's parent, which is what
    // creates a parent without a rectangle.
    world->Destroy(*b.GetComponent<Engine::RectTransform>());
    EXPECT_EQ(rect.Size(), Vec2(390, 290)) << "a destroy waits for the frame's end";
    world->Frame(1.0f / 60.0f);
    EXPECT_EQ(rect.Size(), Vec2(990, 490)) << "the screen stands in for a parent without a rectangle";
    // A rectangle added back to B is picked up at once, without a frame between: 100 - 10 = 90 and
    // 50 - 10 = 40.
    b.AddComponent<Engine::RectTransform>().sizeDelta = {100, 50};
    EXPECT_EQ(rect.Size(), Vec2(90, 40));
    // With a canvas of its own the element takes the canvas size and ignores its anchors and
    // sizeDelta. Size and Place have to agree on this, so both are checked.
    auto& own = child.AddComponent<Engine::Canvas>();
    EXPECT_EQ(rect.Size(), own.CanvasSize());
    Engine::Affine2 toCanvas;
    Vec2 size;
    rect.Place(toCanvas, size);
    EXPECT_EQ(size, own.CanvasSize());
    // Once the frame has removed the canvas, the anchors and the parent count again and the size
    // returns to 90 by 40.
    world->Destroy(own);
    world->Frame(1.0f / 60.0f);
    EXPECT_EQ(rect.Size(), Vec2(90, 40));
}

// Node scale and rotation apply around the pivot, here the centre (500, 250). The lower-left
// corner lies at (-50, -10) from it and a quarter turn makes that (10, -50), so it lands at (510,
// 200).
TEST_F(LayoutTest, ScaleAndRotationTurnAboutThePivot) {
    auto& canvas = MakeCanvas();
    auto& box = MakeBox("Box", canvas, {100, 20});
    box.GetNode().SetLocalScale({2, 2, 1});
    Engine::Rect r = ScreenRect(box);
    EXPECT_FLOAT_EQ(r.size.x, 200.0f);
    EXPECT_FLOAT_EQ(r.Center().x, 500.0f);
    // The scale goes back to 1 first, so the corner figures below show the rotation alone.
    box.GetNode().SetLocalScale({1, 1, 1});
    box.GetNode().SetLocalRotation(Engine::AngleAxis(90.0f, {0, 0, 1}));
    Vec2 c[4];
    box.GetComponent<Engine::RectTransform>()->GetCanvasCorners(c);
    // The lower-left corner turns counter-clockwise to the lower right, 20 wide and 100 high.
    EXPECT_NEAR(c[0].x, 510.0f, 1e-3f);
    EXPECT_NEAR(c[0].y, 200.0f, 1e-3f);
    EXPECT_NEAR(c[2].x, 490.0f, 1e-3f);
    EXPECT_NEAR(c[2].y, 300.0f, 1e-3f);
}

// Nested group alphas multiply, 0.5 * 0.5 = 0.25, and an element's own colour alpha comes on top:
// the leaf draws at 0.8 * 0.25 = 0.2. Items come out parent first, which the indexes below rely
// on.
TEST_F(LayoutTest, CanvasGroupAlphaMultipliesDownTheTree) {
    auto& canvas = MakeCanvas();
    auto& outer = MakeBox("Outer", canvas, {300, 300});
    outer.AddComponent<Engine::CanvasGroup>().alpha = 0.5f;
    auto& inner = MakeBox("Inner", outer, {100, 100});
    inner.AddComponent<Engine::CanvasGroup>().alpha = 0.5f;
    auto& leaf = MakeBox("Leaf", inner, {10, 10});
    leaf.GetComponent<Engine::Image>()->color = {1, 0, 0, 0.8f};
    EXPECT_FLOAT_EQ(inner.GetComponent<Engine::CanvasGroup>()->EffectiveAlpha(), 0.25f);
    ui->Layout();
    Engine::UIDrawList list;
    ui->BuildDrawList(list);
    // ASSERT and not EXPECT, because the lines below index into the list. The canvas itself adds
    // no item.
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_FLOAT_EQ(list.items[0].color.a, 0.5f);
    EXPECT_FLOAT_EQ(list.items[1].color.a, 0.25f);
    EXPECT_FLOAT_EQ(list.items[2].color.a, 0.8f * 0.25f);
    // A transparent group draws nothing below it.
    outer.GetComponent<Engine::CanvasGroup>()->alpha = 0.0f;
    ui->Layout();
    // The same list is passed again, so it can only end up empty if building replaces the earlier
    // three items.
    ui->BuildDrawList(list);
    EXPECT_TRUE(list.items.empty());
}

TEST_F(LayoutTest, SliderStretchesItsFillToTheValue) {
    auto& canvas = MakeCanvas();
    auto& bar = MakeBox("Bar", canvas, {200, 20});
    auto& fill = MakeBox("Fill", bar, {0, 0});
    auto& fillRt = *fill.GetComponent<Engine::RectTransform>();
    fillRt.anchorMin = {0, 0};
    fillRt.anchorMax = {1, 1};
    auto& slider = bar.AddComponent<Engine::Slider>();
    slider.fillRect = &fillRt;
    // The maximum is set before the value because SetValue clamps to it, as the 9 below shows by
    // ending as 5.
    slider.SetMaxValue(5.0f);
    slider.SetValue(2.0f);
    // No pass has run: SetValue moves the fill at once. The share is 2 / 5 of the bar's 200, which
    // is 80.
    EXPECT_FLOAT_EQ(ScreenRect(fill).size.x, 80.0f);
    slider.SetValue(9.0f);
    EXPECT_FLOAT_EQ(slider.Value(), 5.0f);
    // Writing the field directly shows at the next layout pass.
    slider.value = 1.0f;
    ui->Layout();
    EXPECT_FLOAT_EQ(ScreenRect(fill).size.x, 40.0f);
}

// Elements holds what the last pass placed, the canvas included. Switching A off takes its child B
// out as well, so the count falls from 3 to 1.
TEST_F(LayoutTest, InactiveElementsAreNotPlaced) {
    auto& canvas = MakeCanvas();
    auto& a = MakeBox("A", canvas, {10, 10});
    MakeBox("B", a, {10, 10});
    ui->Layout();
    EXPECT_EQ(ui->Elements().size(), 3u);
    a.SetActive(false);
    ui->Layout();
    EXPECT_EQ(ui->Elements().size(), 1u);
}

// A point asked for before the pass (found from the element's own branch) is the one the pass
// gives, to the bit, and what the pass would not place is not found either.
TEST_F(LayoutTest, OneElementsScreenPointEqualsThePassBeforeItRuns) {
    auto& o = Make("Scaled");
    o.AddComponent<Engine::RectTransform>();
    auto& scaler = o.AddComponent<Engine::Canvas>();
    scaler.referenceResolution = {1080, 1920};
    auto& panel = MakeBox("Panel", o, {300, 120}, {37.5f, -12.25f});
    panel.GetNode().SetLocalScale({1.3f, 0.7f, 1});
    panel.GetNode().SetLocalRotation(Engine::AngleAxis(17.0f, {0, 0, 1}));
    auto& stretched = MakeBox("Stretched", panel, {-10, -6});
    // Uneven anchors and an off-centre pivot, below a panel that is rotated and unevenly scaled,
    // bring rounding into the figures, so two different ways of calculating would hardly agree
    // exactly.
    auto& srt = *stretched.GetComponent<Engine::RectTransform>();
    srt.anchorMin = {0.1f, 0.2f};
    srt.anchorMax = {0.9f, 0.7f};
    srt.pivot = {0.3f, 0.6f};
    auto& deep = MakeBox("Deep", stretched, {12, 9}, {3, -4});
    auto& nested = MakeBox("Nested", panel, {80, 40});
    // A canvas nested under another one stays part of the outer tree, and the elements below it
    // are still placed.
    nested.AddComponent<Engine::Canvas>();
    auto& inNested = MakeBox("InNested", nested, {10, 10}, {5, 5});
    auto& hidden = MakeBox("Hidden", panel, {10, 10});
    auto& underHidden = MakeBox("UnderHidden", hidden, {5, 5});
    // The object is switched off after its child is built; the child stays active itself but must
    // not be found either.
    hidden.SetActive(false);
    auto& off = MakeCanvas();
    auto& onOffCanvas = MakeBox("OnOff", off, {10, 10});
    // Here the component is disabled and the object stays active, a separate way for a whole tree
    // to drop out of the pass.
    off.GetComponent<Engine::Canvas>()->SetEnabled(false);
    auto& worldCanvas = MakeCanvas();
    // A root canvas in world space gets no screen placement, so InWorld is expected not to be
    // found.
    worldCanvas.GetComponent<Engine::Canvas>()->renderMode = Engine::CanvasRenderMode::WorldSpace;
    auto& inWorld = MakeBox("InWorld", worldCanvas, {10, 10});
    auto& bar = MakeBox("Bar", panel, {200, 20});
    auto& fill = MakeBox("Fill", bar, {0, 0});
    auto& fillRt = *fill.GetComponent<Engine::RectTransform>();
    fillRt.anchorMin = {0, 0};
    fillRt.anchorMax = {1, 1};
    auto& slider = bar.AddComponent<Engine::Slider>();
    slider.fillRect = &fillRt;
    slider.SetMaxValue(4.0f);
    auto& onFill = MakeBox("OnFill", fill, {4, 4});
    // This one has a rectangle but no canvas above it, so it belongs to no tree that the pass
    // walks.
    auto& loose = Make("Loose");
    loose.AddComponent<Engine::RectTransform>();
    // The screen changes after the trees are built, so the scaler works with ratios that are not
    // round numbers.
    Engine::Canvas::SetScreenSize({1240, 2210});

    const struct {
        Engine::SceneObject* object;
        bool placed;
    } cases[] = {{&o, true},           {&panel, true},       {&stretched, true}, {&deep, true},
                 {&nested, true},      {&inNested, true},    {&hidden, false},   {&underHidden, false},
                 {&onOffCanvas, false}, {&inWorld, false},   {&bar, true},       {&fill, true},
                 {&onFill, true},      {&loose, false}};
    for (const auto& c : cases) {
        // The fill's width as the slider's value field says, which only a pass applies.
        slider.value = 1.0f + static_cast<float>(&c - cases);
        ui->Tween(0.0f);
        // The start values differ so that a lookup that reports success without writing its result
        // cannot pass the comparison.
        Vec2 before{-1.0f}, after{-2.0f};
        const bool foundBefore = ui->ScreenPoint(*c.object, {0.25f, 0.8f}, before);
        ui->Layout();
        const bool foundAfter = ui->ScreenPoint(*c.object, {0.25f, 0.8f}, after);
        EXPECT_EQ(foundAfter, c.placed) << c.object->Name();
        EXPECT_EQ(foundBefore, foundAfter) << c.object->Name();
        if (foundBefore && foundAfter) {
            // Compared exactly, not with a tolerance: the single lookup and the pass have to do
            // the same arithmetic in the same order.
            EXPECT_EQ(before.x, after.x) << c.object->Name();
            EXPECT_EQ(before.y, after.y) << c.object->Name();
        }
    }
}

// The branch found for one element is found again as its objects change: a canvas added on
// the way, a new parent, a rectangle gone.
TEST_F(LayoutTest, OneElementsScreenPointFollowsChangesOnItsBranch) {
    auto& root = MakeCanvas();
    auto& panel = MakeBox("Panel", root, {300, 120}, {40, -10});
    auto& inner = MakeBox("Inner", panel, {100, 60}, {7, 3});
    auto& leaf = MakeBox("Leaf", inner, {10, 10}, {2, 1});
    auto& other = MakeBox("Other", root, {50, 50}, {-90, 20});
    Engine::Canvas::SetScreenSize({1240, 2210});
    // Looks up one point before and after a pass, requires both to agree, and returns whether the
    // pass placed the element. The caller checks that result, as agreement alone would also hold
    // when neither lookup finds it.
    auto same = [&](Engine::SceneObject& o, const char* step) {
        ui->Tween(0.0f);
        Vec2 before{-1.0f}, after{-2.0f};
        const bool foundBefore = ui->ScreenPoint(o, {0.7f, 0.2f}, before);
        ui->Layout();
        const bool foundAfter = ui->ScreenPoint(o, {0.7f, 0.2f}, after);
        EXPECT_EQ(foundBefore, foundAfter) << step;
        if (foundBefore && foundAfter) {
            EXPECT_EQ(before.x, after.x) << step;
            EXPECT_EQ(before.y, after.y) << step;
        }
        return foundAfter;
    };
    EXPECT_TRUE(same(leaf, "first"));
    auto& worldCanvas = inner.AddComponent<Engine::Canvas>();
    EXPECT_TRUE(same(leaf, "a canvas nested on the way"));
    // World space counts for a root canvas; this one is nested below another canvas, so the leaf
    // keeps its screen point.
    worldCanvas.renderMode = Engine::CanvasRenderMode::WorldSpace;
    EXPECT_TRUE(same(leaf, "the nested canvas in the world"));
    inner.GetNode().SetParent(&other.GetNode(), false);
    EXPECT_TRUE(same(leaf, "a new parent"));
    world->Destroy(*other.GetComponent<Engine::RectTransform>());
    // The destroy takes effect at the end of the frame, so the rectangle is gone only after this
    // call.
    Frame();
    // Size lets the screen stand in for a missing parent rectangle, but placement does not: the
    // gap in the branch leaves everything below it without a point.
    EXPECT_FALSE(same(leaf, "a rectangle gone on the way"));
    inner.GetNode().SetParent(&panel.GetNode(), false);
    EXPECT_TRUE(same(leaf, "back"));
    auto* canvas = root.GetComponent<Engine::Canvas>();
    canvas->SetEnabled(false);
    EXPECT_FALSE(same(leaf, "its canvas off"));
    canvas->SetEnabled(true);
    EXPECT_TRUE(same(leaf, "its canvas on again"));
    root.SetActive(false);
    // Off and on again with no lookup or pass between, so the branch must still be found although
    // nothing observed the change.
    root.SetActive(true);
    EXPECT_TRUE(same(leaf, "its canvas's object shown again"));
}

}  // namespace
