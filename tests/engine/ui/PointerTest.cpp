/*
 * Feeds presses, moves and releases to the UI and checks which components hear about them and in
 * what order. Recorders append to one shared log, so a single comparison covers both the receiver
 * and the sequence. The joystick tests reuse the same pointer helpers and read the stick's axes
 * and handle while a drag is under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/OnScreenJoystick.h"
#include "engine/ui/PointerEvents.h"
#include "tests/support/UITestWorld.h"

namespace {

using Engine::Vec2;

// Writes every pointer event it gets as "name:event".
class Recorder : public Engine::Component,
                 public Engine::IPointerDownHandler,
                 public Engine::IPointerUpHandler,
                 public Engine::IPointerClickHandler,
                 public Engine::IBeginDragHandler,
                 public Engine::IDragHandler,
                 public Engine::IEndDragHandler {
public:
    // The log is borrowed and must outlive the component.
    explicit Recorder(std::vector<std::string>* log) : _log(log) {}
    void OnPointerDown(const Engine::PointerEventData&) override { Add("down"); }
    void OnPointerUp(const Engine::PointerEventData&) override { Add("up"); }
    void OnPointerClick(const Engine::PointerEventData&) override { Add("click"); }
    void OnBeginDrag(const Engine::PointerEventData&) override { Add("begin"); }
    void OnDrag(const Engine::PointerEventData&) override { Add("drag"); }
    void OnEndDrag(const Engine::PointerEventData&) override { Add("end"); }

private:
    // The entry carries the object's name, so two recorders on one object write identical lines
    // and can be told apart only by count.
    void Add(const char* what) { _log->push_back(Object().Name() + ":" + what); }
    std::vector<std::string>* _log;
};

// Only answers clicks; what lies below it gets the rest.
class ClickOnly : public Engine::Component, public Engine::IPointerClickHandler {
public:
    int clicks = 0;
    void OnPointerClick(const Engine::PointerEventData&) override { ++clicks; }
};

class PointerTest : public TestSupport::UITestWorld {
protected:
    // All three helpers use pointer id 0, which makes a press, its moves and its release one
    // gesture.
    void Press(Vec2 p) { ui->PointerDown(0, p); }
    void MoveTo(Vec2 p) { ui->PointerMove(0, p); }
    void Release(Vec2 p) { ui->PointerUp(0, p); }
    std::vector<std::string> log;
};

TEST_F(PointerTest, TopMostElementUnderThePointerGetsTheEvent) {
    auto& canvas = MakeCanvas();
    auto& back = MakeBox("Back", canvas, {200, 200});
    auto& front = MakeBox("Front", canvas, {100, 100});
    back.AddComponent<Recorder>(&log);
    front.AddComponent<Recorder>(&log);
    ui->Click({500, 250});  // both cover the centre: the later sibling is on top
    // Back spans x 400 to 600 and Front only 450 to 550, so 420 hits Back alone.
    ui->Click({420, 250});  // only the back one there
    EXPECT_EQ(log, (std::vector<std::string>{"Front:down", "Front:up", "Front:click", "Back:down", "Back:up",
                                             "Back:click"}));
    log.clear();
    front.GetComponent<Engine::Image>()->raycastTarget = false;
    ui->Click({500, 250});
    EXPECT_EQ(log, (std::vector<std::string>{"Back:down", "Back:up", "Back:click"}));
    log.clear();
    // Front already ignores the pointer, and the group now takes Back out too, so nothing is left
    // to hit.
    back.AddComponent<Engine::CanvasGroup>().blocksRaycasts = false;
    ui->Click({500, 250});
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerTest, EventsBubbleToTheNearestAncestorWithAHandler) {
    auto& canvas = MakeCanvas();
    auto& button = MakeBox("Button", canvas, {200, 100});
    button.AddComponent<Recorder>(&log);
    auto& label = MakeBox("Label", button, {100, 50});
    auto& clickOnly = label.AddComponent<ClickOnly>();
    // The label takes the click; down and up go on to the button.
    ui->Click({500, 250});
    // Each event looks for its own nearest handler, so one click can be split between the label
    // and its parent.
    EXPECT_EQ(clickOnly.clicks, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"Button:down", "Button:up"}));
}



struct GestureCase {
    const char* name;
    std::vector<Vec2> moves;  // after pressing at the centre
    Vec2 release;
    // When false, the expected log is compared while the pointer is still down.
    bool released;
    std::vector<std::string> expected;
};

// A drag begins only after enough movement: (4, 2) from the press still clicks, 30 units do not.
// The move that starts the drag sends both begin and drag. A drag ends with up and then end,
// without a click, and a release outside the box sends up alone.
TEST_F(PointerTest, ClickPressAndDragAreToldApart) {
    const Vec2 c{500, 250};
    const GestureCase cases[] = {
        {"press only", {}, c, false, {"Box:down"}},
        {"click", {}, c, true, {"Box:down", "Box:up", "Box:click"}},
        {"small wobble is still a click", {{504, 252}}, {504, 252}, true, {"Box:down", "Box:up", "Box:click"}},
        {"drag", {{530, 250}, {560, 250}}, {560, 250}, true,
         {"Box:down", "Box:begin", "Box:drag", "Box:drag", "Box:up", "Box:end"}},
        {"released outside", {}, {10, 10}, true, {"Box:down", "Box:up"}},
    };
    auto& canvas = MakeCanvas();
    auto& box = MakeBox("Box", canvas, {200, 200});
    box.AddComponent<Recorder>(&log);
    for (const auto& g : cases) {
        log.clear();
        Press(c);
        for (Vec2 m : g.moves) MoveTo(m);
        if (g.released) Release(g.release);
        EXPECT_EQ(log, g.expected) << g.name;
        // Lifts the pointer so that the next case does not start with a press still held; the
        // events this causes are cleared at the top of the loop.
        if (!g.released) Release(c);
    }
}

// The box spans x 450 to 550, so the single move to 900 both starts the drag and leaves the box,
// yet the box still hears everything up to the end.
TEST_F(PointerTest, DragStaysWithItsTargetWhenThePointerLeavesIt) {
    auto& canvas = MakeCanvas();
    auto& box = MakeBox("Box", canvas, {100, 100});
    box.AddComponent<Recorder>(&log);
    Press({500, 250});
    MoveTo({900, 450});
    Release({900, 450});
    EXPECT_EQ(log, (std::vector<std::string>{"Box:down", "Box:begin", "Box:drag", "Box:up", "Box:end"}));
}

TEST_F(PointerTest, ADragReachesTheHandlersItsTargetHasAtEachMove) {
    auto& canvas = MakeCanvas();
    auto& box = MakeBox("Box", canvas, {100, 100});
    auto& first = box.AddComponent<Recorder>(&log);
    Press({500, 250});
    MoveTo({530, 250});
    MoveTo({540, 250});
    // A handler added mid-drag hears the next move (two drags each from here); a destroyed
    // one hears no more once the frame's end has removed it (one), and the next added hears (two).
    box.AddComponent<Recorder>(&log);
    MoveTo({550, 250});
    world->Destroy(first);
    MoveTo({560, 250});
    world->Frame(1.0f / 60.0f);
    MoveTo({570, 250});
    box.AddComponent<Recorder>(&log);
    MoveTo({580, 250});
    Release({580, 250});
    std::vector<std::string> expected{"Box:down", "Box:begin"};
    // Drag entries for each of the six moves: one recorder, one, two after the addition, two while
    // the destroy is pending, one after the frame, two after the last addition.
    for (int drags : {1, 1, 2, 2, 1, 2})
        for (int i = 0; i < drags; ++i) expected.push_back("Box:drag");
    // Both recorders alive at the release get up and end, although neither was there for the press
    // or the begin. Down and begin therefore appear just once in the log.
    for (const char* last : {"Box:up", "Box:up", "Box:end", "Box:end"}) expected.push_back(last);
    EXPECT_EQ(log, expected);
}

// Reads the joystick while it is told about the drag, as a neighbour on its object does.
class StickReader : public Engine::Component, public Engine::IBeginDragHandler, public Engine::IDragHandler, public Engine::IEndDragHandler {
public:
    std::vector<Vec2> seen;
    int begins = 0, ends = 0;
    void OnBeginDrag(const Engine::PointerEventData&) override { ++begins; }
    // Needs a joystick on the same object; the direction is stored at each drag so that the test
    // can see whether the stick had already moved.
    void OnDrag(const Engine::PointerEventData&) override { seen.push_back(GetComponent<Engine::OnScreenJoystick>()->Direction()); }
    void OnEndDrag(const Engine::PointerEventData&) override { ++ends; }
};

class JoystickTest : public PointerTest {
protected:
    void SetUp() override {
        // The base set-up must run first, since the elements below are built with it.
        PointerTest::SetUp();
        auto& canvas = MakeCanvas();
        auto& base = MakeBox("Base", canvas, {200, 200}, {-300, -100});  // centre (200, 150), radius 100
        auto& handle = MakeBox("Handle", base, {60, 60});
        reader = &base.AddComponent<StickReader>();  // before the joystick: still runs after it
        stick = &base.AddComponent<Engine::OnScreenJoystick>();
        stick->handle = handle.GetComponent<Engine::RectTransform>();
    }
    Engine::OnScreenJoystick* stick = nullptr;
    StickReader* reader = nullptr;
    // Must match Base's position: the screen centre (500, 250) plus (-300, -100).
    const Vec2 centre{200, 150};
};

// The offset is divided by the radius of 100 and cut to length 1: (300, 400) is 500 long and
// becomes (0.6, 0.8). Below the dead zone the result is zero, as with (10, 10) at length 0.14.
// Above it the value is not rescaled, so 30 gives 0.3 even with a dead zone of 0.2.
TEST_F(JoystickTest, AxesFollowTheDragWithinTheRim) {
    struct Case {
        Vec2 offset;
        float deadZone;
        Vec2 expected;
    } cases[] = {
        {{50, 0}, 0.0f, {0.5f, 0.0f}},
        {{0, -80}, 0.0f, {0.0f, -0.8f}},
        {{300, 400}, 0.0f, {0.6f, 0.8f}},  // beyond the rim: length 1
        {{10, 10}, 0.2f, {0.0f, 0.0f}},    // inside the dead zone
        {{30, 0}, 0.2f, {0.3f, 0.0f}},
    };
    for (const auto& c : cases) {
        stick->deadZone = c.deadZone;
        // The press lands on the handle, which covers the middle of the base and has no handler
        // here, so it bubbles up to the stick.
        Press(centre);
        MoveTo(centre + c.offset);
        EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-4f);
        EXPECT_LE(glm::length(stick->Direction()), 1.0f + 1e-5f);
        // The handle moves by the direction times the radius, so it stops at the rim when the
        // pointer goes beyond it.
        EXPECT_NEAR(stick->handle->anchoredPosition.x, c.expected.x * 100.0f, 1e-3f);
        Release(centre + c.offset);
        EXPECT_EQ(stick->Direction(), Vec2(0.0f));
        EXPECT_EQ(stick->handle->anchoredPosition, Vec2(0.0f));
    }
}

TEST_F(JoystickTest, NeighboursGetTheSameDragEventsAfterTheStickMoved) {
    Press(centre + Vec2(5, 0));
    EXPECT_NEAR(stick->Horizontal(), 0.05f, 1e-4f);  // a press moves the stick at once
    MoveTo(centre + Vec2(60, 0));
    MoveTo(centre + Vec2(0, 99));
    Release(centre + Vec2(0, 99));
    EXPECT_EQ(reader->begins, 1);
    EXPECT_EQ(reader->ends, 1);
    // The press moves the stick but is no drag, so only the two moves are recorded.
    ASSERT_EQ(reader->seen.size(), 2u);
    EXPECT_NEAR(reader->seen[0].x, 0.6f, 1e-4f);
    EXPECT_NEAR(reader->seen[1].y, 0.99f, 1e-4f);
}

TEST_F(JoystickTest, SingleAxisOptionIgnoresTheOtherAxis) {
    stick->axisOptions = Engine::AxisOptions::Horizontal;
    Press(centre);
    MoveTo(centre + Vec2(40, 70));
    EXPECT_NEAR(stick->Horizontal(), 0.4f, 1e-4f);
    // Exactly zero, because the 70 units of vertical movement are dropped and not merely reduced.
    EXPECT_EQ(stick->Vertical(), 0.0f);
    Release(centre);
}

}  // namespace
