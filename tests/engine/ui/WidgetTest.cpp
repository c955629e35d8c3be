/*
 * Exercises UI widgets through their real paths: clicks go through ui->Click, and drawing goes
 * through Layout and then BuildDrawList. A small component registered by name lets scene JSON bind
 * button listeners to C++ methods, and its string of calls shows what ran and in which order. The
 * pulse test advances frames with the static time scale at 0 and sets it back to 1 afterwards.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include "engine/core/SceneFile.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Pulse.h"
#include "engine/ui/Text.h"
#include "tests/support/UITestWorld.h"

namespace {

// A scene-callable target: counts calls of its registered methods, in order.
class CallTarget : public Engine::Component {
public:
    static void Register(Engine::TypeRegistry& r) {
        // These names are the strings that scene JSON gives as component type and listener method.
        // A listener asking for another name, such as Missing, cannot be resolved.
        r.Component<CallTarget>("CallTarget").Method("First", &CallTarget::First).Method("Second", &CallTarget::Second);
    }
    void First() { calls += "1"; }
    void Second() { calls += "2"; }
    std::string calls;
};

class WidgetTest : public TestSupport::UITestWorld {
protected:
    void SetUp() override {
        UITestWorld::SetUp();
        // SetUp runs before each test, so the registration is repeated on the one global registry;
        // it has to precede the instantiation of a template that names CallTarget.
        CallTarget::Register(Engine::TypeRegistry::Global());
    }
};

TEST_F(WidgetTest, ButtonClicksOnlyWhileInteractable) {
    auto& canvas = MakeCanvas();
    auto& group = MakeBox("Group", canvas, {400, 400});
    auto& object = MakeBox("Button", group, {200, 100});
    auto& button = object.AddComponent<Engine::Button>();
    int clicks = 0;
    button.onClick.Subscribe([&] { ++clicks; });
    struct Case {
        bool interactable, groupInteractable;
        // Expected callbacks for one click: 1 only when both the button and the group around it
        // allow interaction.
        int clicks;
    } cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
    // Sits on the button's parent, so its flag has to reach the button through the hierarchy.
    auto& cg = group.AddComponent<Engine::CanvasGroup>();
    for (const auto& c : cases) {
        clicks = 0;
        button.interactable = c.interactable;
        cg.interactable = c.groupInteractable;
        // True is expected in all three cases, so the return value does not tell whether the
        // button's callback ran.
        EXPECT_TRUE(ui->Click(object));
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST_F(WidgetTest, SceneBoundCallbacksRunInOrderByName) {
    std::string error;
    // The listeners are Second, First and Missing, in that order. Refs are paths that start with
    // the root's name, and the second listener leaves out the component, so its method is found by
    // name alone.
    auto tpl = Engine::Template::FromText(R"({
      "name": "Canvas",
      "components": [{"type": "RectTransform"}, {"type": "Canvas", "scaleMode": "ConstantPixelSize"}],
      "children": [
        {"name": "Target", "components": [{"type": "CallTarget"}]},
        {"name": "Button", "components": [
          {"type": "RectTransform", "sizeDelta": [300, 80]},
          {"type": "Image", "color": [0.2, 0.4, 1.0, 1.0], "shape": "RoundedRect"},
          {"type": "Button", "onClickList": {"listeners": [
            {"target": {"ref": "Canvas/Target"}, "component": "CallTarget", "method": "Second"},
            {"target": {"ref": "Canvas/Target"}, "method": "First"},
            {"target": {"ref": "Canvas/Target"}, "component": "CallTarget", "method": "Missing"}
          ]}}
        ]}
      ]
    })",
                                          "Menu.json", error);
    ASSERT_TRUE(tpl) << error;
    Engine::SceneObject* root = world->Instantiate(*tpl);
    ASSERT_TRUE(root);
    auto* target = root->GetNode().Find("Target")->Object().GetComponent<CallTarget>();
    auto& buttonObject = root->GetNode().Find("Button")->Object();
    int codeListener = 0;
    buttonObject.GetComponent<Engine::Button>()->onClickList.AddListener([&] { ++codeListener; });
    // Capturing starts after the template is instantiated, so the warning counted below has to
    // come from the clicks.
    Engine::LogCapture log;
    ASSERT_TRUE(ui->Click(buttonObject));
    ASSERT_TRUE(ui->Click(buttonObject));
    // Each click appends 2 and then 1, so two clicks give 2121. The listener that cannot be
    // resolved does not keep the one added from code from running.
    EXPECT_EQ(target->calls, "2121");
    EXPECT_EQ(codeListener, 2);
    // The missing method is reported once, naming the listener.
    int warnings = 0;
    for (const auto& line : log.Lines())
        if (line.find("CallTarget.Missing") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(WidgetTest, ImagesAndTextReachTheDrawList) {
    auto& canvas = MakeCanvas();
    auto& bar = MakeBox("Bar", canvas, {200, 20});
    auto& image = *bar.GetComponent<Engine::Image>();
    image.shape = Engine::ImageShape::Circle;
    image.fillMethod = Engine::FillMethod::Radial;
    // 1.5 is more than a full circle; the draw item must carry 1, so the amount is clamped on the
    // way.
    image.SetFillAmount(1.5f);
    auto& label = Make("Label", &canvas.GetNode());
    label.AddComponent<Engine::RectTransform>().sizeDelta = {300, 60};
    auto& text = label.AddComponent<Engine::Text>();
    text.text = "WIN";
    // Layout has to run before the list is built, since the glyph positions checked below depend
    // on the label's rectangle.
    ui->Layout();
    Engine::UIDrawList list;
    ui->BuildDrawList(list);
    ASSERT_EQ(list.batches.size(), 1u);
    ASSERT_EQ(list.items.size(), 4u);  // the image and three glyphs
    EXPECT_EQ(list.items[0].kind, Engine::UIDrawKind::Circle);
    EXPECT_FLOAT_EQ(list.items[0].fillAmount, 1.0f);
    // Glyphs sit left to right, centred in the label's rectangle.
    const float left = list.items[1].corners[0].x, right = list.items[3].corners[1].x;
    EXPECT_LT(left, list.items[2].corners[0].x);
    EXPECT_NEAR((left + right) * 0.5f, 500.0f, 6.0f);
    EXPECT_EQ(list.items[1].kind, Engine::UIDrawKind::Text);
}

TEST_F(WidgetTest, APulseBreathesOnRealTimeWithinItsAmountAndRestoresOnDisable) {
    Engine::SceneObject& title = Make("Title");
    title.AddComponent<Engine::RectTransform>();
    auto& pulse = title.AddComponent<Engine::Pulse>();
    // The scale swings by this amount around 1, so it stays between 1 - 0.05 = 0.95 and 1 + 0.05 =
    // 1.05.
    pulse.amount = 0.05f;
    pulse.period = 2.0f;
    Engine::Time::SetTimeScale(0.0f);  // a paused game's menus still breathe
    // Both start on the wrong side of the possible range, so the first sample replaces them.
    float lo = 10.0f, hi = 0.0f;
    // The frames must cover enough of the two second period to meet both extremes; a longer period
    // would need more of them.
    for (int i = 0; i < 150; ++i) {
        Frame();
        const float s = title.GetNode().LocalScale().x;
        lo = std::min(lo, s);
        hi = std::max(hi, s);
        EXPECT_EQ(title.GetNode().LocalScale().y, s);
    }
    Engine::Time::SetTimeScale(1.0f);
    EXPECT_NEAR(hi, 1.05f, 1e-3f);
    EXPECT_NEAR(lo, 0.95f, 1e-3f);
    // Switching off must restore the scale to exactly 1 at once, with no further frame.
    title.SetActive(false);
    EXPECT_EQ(title.GetNode().LocalScale(), Engine::Vec3(1.0f));
}

}  // namespace
