/*
 * Checks the animator: the states it reaches, the normalized time it reports, the events and state
 * behaviours it calls, and the controller text it accepts or refuses. The usual test builds a
 * controller from JSON, puts it on a new object beside a Listener, sets parameters and steps the
 * world in frames of 1/16 s. Events and behaviours write lines into one trace through gTrace, so
 * their order can be compared as a whole. Later tests also feed two animators the same input and
 * compare them, and check that type registrations can be added to or repeated.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Animator.h"
#include "engine/core/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

// Where events and behaviours write. They are reached by name and are not handed the fixture, so
// SetUp points this at the running test's own trace. It is null until the first SetUp, and the
// trace it points to lasts no longer than its test.
std::vector<std::string>* gTrace = nullptr;

std::string Stamp(const std::string& what, float normalizedTime) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", normalizedTime);
    return what + "@" + buffer;
}

// Animation events land here by method name.
class Listener : public Component {
public:
    void Hit() { gTrace->push_back(Stamp("hit", GetComponent<Animator>()->NormalizedTime())); }
    void Land() { gTrace->push_back("land"); }
    // Changes state from inside an event, while the animator is still working through the old
    // state's events.
    void Switch() { GetComponent<Animator>()->Play("B"); }
};

class TraceBehaviour : public AnimatorStateBehaviour {
public:
    // The line names the state that is current during the call. An "exit Idle" therefore shows
    // that the old state is told before the switch, and an "enter Other" that the new one is told
    // after it.
    void OnStateEnter(Animator& a, float t) override { gTrace->push_back(Stamp("enter " + a.CurrentStateName(), t)); }
    void OnStateUpdate(Animator& a, float t) override { gTrace->push_back(Stamp("update " + a.CurrentStateName(), t)); }
    void OnStateExit(Animator& a, float t) override { gTrace->push_back(Stamp("exit " + a.CurrentStateName(), t)); }
};

// The registry is shared by the whole process while SetUp runs for each test, so the flag lets
// these types in once. "Trace" has to be known before a controller that lists it is parsed, since
// an unknown behaviour name is a parse error.
void RegisterOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry::Global()
        .Component<Listener>("AnimatorListener")
        .Method("Hit", &Listener::Hit)
        .Method("Land", &Listener::Land)
        .Method("Switch", &Listener::Switch);
    AnimatorStateBehaviour::Register<TraceBehaviour>("Trace");
}

// Frames of 1/16 s: normalized times add up exactly.
constexpr float kStep = 1.0f / 16.0f;

class AnimatorTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        RegisterOnce();
        gTrace = &trace;
    }

    // The Listener is added before SetController, because that call enters the default state at
    // once and its events look for a method on this object. A parse error is an EXPECT, since
    // ASSERT cannot be used in a function that returns a value; the animator is then given a null
    // controller, which it accepts.
    Animator& Make(const std::string& json) {
        std::string error;
        controllers.push_back(AnimatorController::FromText(json, "Test.json", error));
        EXPECT_NE(controllers.back(), nullptr) << error;
        auto& o = TestWorld::Make("Animated");
        o.AddComponent<Listener>();
        auto& a = o.AddComponent<Animator>();
        a.SetController(controllers.back().get());
        return a;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) Frame(kStep);
    }

    std::vector<std::string> trace;
    // Owns the controllers, of which the animators are given plain pointers. Each sits behind its
    // own unique_ptr, so it keeps its address when a second Make grows the vector.
    std::vector<std::unique_ptr<AnimatorController>> controllers;
};

const char* kTriggers = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Back", "type": "trigger"}],
  "states": [
    {"name": "Idle", "transitions": [{"to": "Run", "conditions": [{"parameter": "Go"}]}]},
    {"name": "Run", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Back"}]}]}
  ]
})";

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesIt) {
    Animator& a = Make(kTriggers);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    a.SetTrigger("Go");
    EXPECT_TRUE(a.GetTrigger("Go"));
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Run");
    EXPECT_FALSE(a.GetTrigger("Go"));
    // A trigger no transition of this state uses stays set until one does.
    a.SetTrigger("Go");
    Steps(3);
    EXPECT_EQ(a.CurrentStateName(), "Run");
    EXPECT_TRUE(a.GetTrigger("Go"));
    a.SetTrigger("Back");
    // "Go" is still set when Idle is entered, yet Run is reached one frame later: the animator
    // does not follow a second transition in the same frame.
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Run");
    EXPECT_FALSE(a.GetTrigger("Go"));
    // Reset before a frame: nothing happens.
    a.SetTrigger("Back");
    a.ResetTrigger("Back");
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Run");
}

TEST_F(AnimatorTest, ATransitionWaitsForAllItsConditionsAndItsThresholdsAreStrict) {
    Animator& a = Make(R"({
  "parameters": [{"name": "Alive", "type": "bool", "default": true}, {"name": "Speed", "type": "float"}],
  "states": [
    {"name": "Idle", "transitions": [
      {"to": "Dead", "conditions": [{"parameter": "Alive", "mode": "ifNot"}]},
      {"to": "Run", "conditions": [{"parameter": "Alive"}, {"parameter": "Speed", "mode": "greater", "threshold": 0.5}]}
    ]},
    {"name": "Run", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]}]},
    {"name": "Dead"}
  ]
})");
    struct Case {
        bool alive;
        float speed;
        const char* from;
        const char* to;
    };
    // A speed of exactly 0.5 does not pass "greater 0.5", and 0.3 lies between the two thresholds,
    // so Run stays Run. With Alive false and speed 2, Run's own condition on speed holds but Alive
    // fails, so Dead is reached. The last case leaves Run on speed alone, as that state does not
    // look at Alive.
    const Case cases[] = {
        {true, 0.0f, "Idle", "Idle"}, {true, 0.5f, "Idle", "Idle"},  {true, 0.6f, "Idle", "Run"},
        {true, 0.3f, "Run", "Run"},   {true, 0.05f, "Run", "Idle"},  {false, 2.0f, "Idle", "Dead"},
        {false, 0.0f, "Run", "Idle"},
    };
    for (const Case& c : cases) {
        // Puts the animator in the case's starting state whatever the case before ended in.
        // Parameters carry over between cases, so both are set again each time.
        a.Play(c.from);
        a.SetBool("Alive", c.alive);
        a.SetFloat("Speed", c.speed);
        EXPECT_EQ(a.GetBool("Alive"), c.alive);
        EXPECT_EQ(a.GetFloat("Speed"), c.speed);
        Frame(kStep);
        EXPECT_EQ(a.CurrentStateName(), c.to) << c.from << " alive " << c.alive << " speed " << c.speed;
    }
}

TEST_F(AnimatorTest, ExitTimeTransitionWaitsForTheNormalizedTime) {
    Animator& a = Make(R"({
  "parameters": [{"name": "Hold", "type": "bool"}],
  "states": [
    {"name": "Hit", "duration": 0.25, "transitions": [{"to": "Idle", "exitTime": 1.0}]},
    {"name": "Idle", "duration": 0.5, "transitions": [
      {"to": "Hit", "exitTime": 0.5, "conditions": [{"parameter": "Hold"}]}]}
  ]
})");
    // Each step is 0.0625 / 0.25 = 0.25 of the state, so three give 0.75 and the fourth reaches
    // the exit time of 1.0. Reaching it is enough; it need not be passed.
    Steps(3);
    EXPECT_EQ(a.CurrentStateName(), "Hit");
    EXPECT_FLOAT_EQ(a.NormalizedTime(), 0.75f);
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    // The new state starts at 0 and is not advanced in the frame that enters it, so the count of
    // steps below starts from here.
    EXPECT_EQ(a.NormalizedTime(), 0.0f);
    // Conditions and exit time together: both must hold.
    a.SetBool("Hold", true);
    // In Idle a step is 0.0625 / 0.5 = 0.125. Hold is true from the start, but three steps reach
    // only 0.375; the fourth gives 0.5 and lets the transition go.
    Steps(3);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Hit");
}

TEST_F(AnimatorTest, EventsCallMethodsByNameAtTheirTime) {
    Animator& a = Make(R"({
  "states": [
    {"name": "Loop", "duration": 1.0, "loop": true, "events": [{"time": 0.5, "method": "Hit"}]},
    {"name": "Once", "duration": 1.0, "events": [{"time": 0.0, "method": "Land"}, {"time": 0.5, "method": "Hit"}]}
  ]
})");
    // Seven steps reach 0.4375, just short of the event at 0.5; the eighth lands on it exactly.
    Steps(7);
    EXPECT_TRUE(trace.empty());
    Frame(kStep);
    EXPECT_EQ(trace, (std::vector<std::string>{"hit@0.500"}));
    Steps(40);  // 3 s in all
    // In a looping state the normalized time goes on past 1, so the passes show as 0.5, 1.5 and
    // 2.5 rather than three times 0.5.
    EXPECT_EQ(trace, (std::vector<std::string>{"hit@0.500", "hit@1.500", "hit@2.500"}));

    trace.clear();
    a.Play("Once");
    // Play fires an event at time 0 during the call, before a frame has run.
    EXPECT_EQ(trace, (std::vector<std::string>{"land"}));
    // 4 s in a state of 1 s. Its time keeps growing, but without "loop" the event at 0.5 does not
    // come round again.
    Steps(64);
    EXPECT_EQ(trace, (std::vector<std::string>{"land", "hit@0.500"}));
}

TEST_F(AnimatorTest, LargeStepsFireEveryPassOfALoop) {
    Animator& a = Make(R"({"states": [{"name": "Loop", "duration": 0.25, "loop": true,
                           "events": [{"time": 0.5, "method": "Hit"}]}]})");
    (void)a;
    Frame(1.0f);  // four passes in one frame
    // The frame covers normalized times from 0 to 4, so the event falls due at 0.5, 1.5, 2.5 and
    // 3.5. Testing just the end of the frame would miss them.
    EXPECT_EQ(trace.size(), 4u);
}

TEST_F(AnimatorTest, EventReachingNoMethodWarns) {
    Animator& a = Make(R"({"states": [{"name": "S", "events": [{"time": 0.25, "method": "Nobody"}]}]})");
    LogCapture log;
    // A state without a "duration" lasts 1 s, so eight steps reach 0.5 and pass the event at 0.25
    // once, for one warning.
    Steps(8);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning: animation event 'Nobody' of Animated reached no component"}));
    EXPECT_EQ(a.CurrentStateName(), "S");
}

TEST_F(AnimatorTest, EventThatChangesStateStopsTheOldStatesEvents) {
    Animator& a = Make(R"({"states": [
      {"name": "A", "events": [{"time": 0.25, "method": "Switch"}, {"time": 0.25, "method": "Hit"}]},
      {"name": "B", "behaviours": ["Trace"]}
    ]})");
    // Both events of A are due in the fourth step. Switch comes first in the list and plays B, so
    // A's Hit must be dropped: the trace has no "hit" line. B is entered at 0 and gets no update
    // in that same frame.
    Steps(4);
    EXPECT_EQ(a.CurrentStateName(), "B");
    EXPECT_EQ(trace, (std::vector<std::string>{"enter B@0.000"}));
}

TEST_F(AnimatorTest, StateBehavioursAreToldTheNormalizedTime) {
    Animator& a = Make(R"({
  "parameters": [{"name": "Go", "type": "trigger"}],
  "states": [
    {"name": "Idle", "duration": 0.5, "behaviours": ["Trace"],
     "transitions": [{"to": "Other", "conditions": [{"parameter": "Go"}]}]},
    {"name": "Other", "behaviours": ["Trace"]}
  ]
})");
    EXPECT_EQ(trace, (std::vector<std::string>{"enter Idle@0.000"}));
    Steps(10);
    // One line for entering and ten for the steps. The line at index n is the nth update, at n *
    // 0.125, so index 8 is 1.000 and index 10 is 1.250.
    ASSERT_EQ(trace.size(), 11u);
    EXPECT_EQ(trace[1], "update Idle@0.125");
    EXPECT_EQ(trace[8], "update Idle@1.000");
    EXPECT_EQ(trace[10], "update Idle@1.250") << "keeps growing while the state stays";
    trace.clear();
    a.SetTrigger("Go");
    Frame(kStep);
    // The leaving frame still advances and updates the old state, from 1.250 to 1.375, before it
    // exits; the new state is entered at 0 and waits for the next frame for its first update.
    EXPECT_EQ(trace, (std::vector<std::string>{"update Idle@1.375", "exit Idle@1.375", "enter Other@0.000"}));
}

TEST_F(AnimatorTest, DampedFloatApproachesWithoutOvershoot) {
    Animator& a = Make(R"({"parameters": [{"name": "Speed", "type": "float"}], "states": [{"name": "S"}]})");
    struct Case {
        float from, to;
    };
    for (const Case c : {Case{0, 10}, Case{10, 0}, Case{-1, 1}, Case{3, 3}}) {
        a.SetFloat("Speed", c.from);
        float previous = c.from;
        // Turns both directions into one test: multiplied by the sign, a move towards the target
        // is positive. For 3 to 3 the sign is -1, and the two checks together then allow no value
        // but 3.
        const float sign = c.to > c.from ? 1.0f : -1.0f;
        for (int i = 0; i < 60; ++i) {
            a.SetFloat("Speed", c.to, 0.1f, TestSupport::kFrame);
            const float v = a.GetFloat("Speed");
            ASSERT_GE((v - previous) * sign, 0.0f) << "moves one way only, frame " << i;
            ASSERT_LE((v - c.to) * sign, 0.0f) << "never past the target, frame " << i;
            // The sixth call, so six frames of 1/60 s or 0.1 s have gone by, as long as the damp
            // time. A damping too slow to cover a quarter of the way fails here.
            if (i == 5 && c.from != c.to) {
                EXPECT_GT(std::abs(v - c.from), 0.25f * std::abs(c.to - c.from)) << "well on the way after 0.1 s";
            }
            previous = v;
        }
        EXPECT_NEAR(a.GetFloat("Speed"), c.to, 0.01f);
    }
    // A damp time of 0 sets the value at once instead of easing towards it.
    a.SetFloat("Speed", 4.0f, 0.0f, TestSupport::kFrame);
    EXPECT_EQ(a.GetFloat("Speed"), 4.0f);
}

TEST_F(AnimatorTest, PlayEntersAStateAtOnce) {
    Animator& a = Make(R"({"states": [
      {"name": "Idle", "behaviours": ["Trace"]},
      {"name": "Cover", "duration": 2, "behaviours": ["Trace"], "events": [{"time": 0.5, "method": "Land"}]}
    ]})");
    // Drops the "enter Idle" line that Make has already caused.
    trace.clear();
    a.Play("Cover", 0.5f);
    EXPECT_TRUE(a.IsInState("Cover"));
    EXPECT_EQ(a.NormalizedTime(), 0.5f);
    // Play leaves the old state, enters the new one and fires its events in that order. An event
    // that lies exactly at the start time, here 0.5, is fired and not skipped.
    EXPECT_EQ(trace, (std::vector<std::string>{"exit Idle@0.000", "enter Cover@0.500", "land"}));
    LogCapture log;
    // An unknown name leaves the current state as it is and logs a warning.
    a.Play("Nowhere");
    EXPECT_TRUE(a.IsInState("Cover"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning: animator of Animated has no state 'Nowhere'"}));
}

TEST_F(AnimatorTest, SetControllerReplacesParametersAndState) {
    Animator& a = Make(R"({"parameters": [{"name": "Speed", "type": "float"}, {"name": "Go", "type": "trigger"}],
                          "states": [{"name": "First"}]})");
    a.SetFloat("Speed", 3.0f);
    a.SetTrigger("Go");
    std::string error;
    auto other = AnimatorController::FromText(
        R"({"parameters": [{"name": "Speed", "type": "float", "default": 1.5}, {"name": "Alive", "type": "bool", "default": true}],
            "defaultState": "Second", "states": [{"name": "Start"}, {"name": "Second"}]})",
        "Other.json", error);
    ASSERT_TRUE(other) << error;
    a.SetController(other.get());
    // Values are not carried over by name: Speed was 3 and takes the new default of 1.5. "Go" does
    // not exist in the new controller and reads as false. The state is "Second" because
    // "defaultState" goes before the order of the list.
    EXPECT_EQ(a.Controller(), other.get());
    EXPECT_EQ(a.CurrentStateName(), "Second");
    EXPECT_EQ(a.GetFloat("Speed"), 1.5f);
    EXPECT_TRUE(a.GetBool("Alive"));
    EXPECT_FALSE(a.GetTrigger("Go"));
    // Also lets go of `other`, which is freed at the end of this test body.
    a.SetController(nullptr);
    EXPECT_EQ(a.CurrentStateName(), "");
    Frame(kStep);  // no controller: nothing to run
}

TEST_F(AnimatorTest, UnscaledAnimatorRunsWhileTheClockIsFrozen) {
    Animator& scaled = Make(R"({"states": [{"name": "S"}]})");
    Animator& unscaled = Make(R"({"states": [{"name": "S"}]})");
    unscaled.unscaledTime = true;
    Time::SetTimeScale(0.0f);
    Steps(4);
    EXPECT_EQ(scaled.NormalizedTime(), 0.0f);
    // Four steps of 1/16 s in a state of 1 s. The frames are the same for both animators; they
    // differ in which clock they read.
    EXPECT_EQ(unscaled.NormalizedTime(), 0.25f);
    unscaled.Object().SetActive(false);
    Steps(4);
    EXPECT_EQ(unscaled.NormalizedTime(), 0.25f) << "inactive animators stand still";
}

TEST_F(AnimatorTest, BrokenControllerFailsWithFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {R"({"states": [
  {"name": "A", "transitions": [{"to": "B",
     "exitTime": 1}]}
]})",
         "Bad.json:2: transition to unknown state 'B'"},
        {R"({"parameters": [{"name": "Go", "type": "trigger"}],
  "states": [{"name": "A", "transitions": [{"to": "A",
     "conditions": [{"parameter": "Went"}]}]}]})",
         "Bad.json:3: unknown parameter 'Went'"},
        {R"({"states": [{"name": "A",
  "lop": true}]})",
         "Bad.json:2: unknown key 'lop'"},
        {R"({"parameters": [
  {"name": "P", "type": "integer"}], "states": [{"name": "A"}]})",
         "Bad.json:2: type must be trigger, bool or float"},
        {R"({"states": [{"name": "A",
  "behaviours": ["NoSuchBehaviour"]}]})",
         "Bad.json:2: unknown state behaviour 'NoSuchBehaviour'"},
        {R"({"states": []})", "Bad.json:1: an animator controller needs at least one state"},
        {R"({"states": [{"loop": true},
  {"name": "B"}]})",
         "Bad.json:1: missing \"name\""},
        {R"({"states": [{"name": "A"}],
  "parameters": [{"name": "Go", "type": "trigger", "mode": "if"}]})",
         "Bad.json:2: unknown key 'mode'"},
        {R"({"states": [{"name": "A",
  "duration": 0}]})",
         "Bad.json:2: a state's duration must be above 0"},
        {R"({"states": [{"name": "A", "transitions": [
  {"to": "A"}]}]})",
         "Bad.json:2: a transition needs conditions or an exitTime"},
        {R"({"states": [{"name": "A"}],
  "defaultState": "Z"})",
         "Bad.json:2: default state 'Z' does not exist"},
        {R"({"states": [{"name": "A",
  "duration": 1e39}]})",
         "Bad.json:2: 1e+39 is out of range (-1000000000..1000000000)"},
        {R"({"parameters": [{"name": "P", "type": "float",
  "default": -1e300}], "states": [{"name": "A"}]})",
         "Bad.json:2: -1e+300 is out of range (-1000000000..1000000000)"},
        {R"({"states": [{"name": "A"},
  ]})",
         "Bad.json:2: not valid JSON: syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Both halves matter: the result is null, and the error is compared whole, so a change to
        // the wording, the line number or the file name shows up here.
        EXPECT_EQ(AnimatorController::FromText(c.text, "Bad.json", error), nullptr) << c.message;
        EXPECT_EQ(error, c.message);
    }
}

TEST_F(AnimatorTest, ControllerAssetsLoadByName) {
    std::string error;
    AnimatorController* c = Assets::Load<AnimatorController>("animators/Simple", error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_EQ(c->defaultState, "Idle");
    // The second load gives the same pointer, so animators that load by name share one controller.
    EXPECT_EQ(Assets::Load<AnimatorController>("animators/Simple", error), c);
    EXPECT_EQ(Assets::Load<AnimatorController>("animators/Broken", error), nullptr);
    EXPECT_EQ(error, Assets::PathOf("animators/Broken.json") + ":4: transition to unknown state 'Runing'");
}

}  // namespace

namespace {

TEST_F(AnimatorTest, ParameterIdsReachTheSameParametersAsNames) {
    Animator& a = Make(R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Alive", "type": "bool"}, {"name": "Speed", "type": "float"}],
  "states": [{"name": "Idle"}]
})");
    const int go = a.ParameterId("Go"), alive = a.ParameterId("Alive"), speed = a.ParameterId("Speed");
    // Ids are positions in the "parameters" list, in the order written, and -1 stands for a name
    // that is not there.
    EXPECT_EQ((std::vector<int>{go, alive, speed}), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.ParameterId("Missing"), -1);
    a.SetFloat(speed, 2.5f);
    a.SetBool(alive, true);
    a.SetTrigger(go);
    EXPECT_EQ(a.GetFloat("Speed"), 2.5f);
    EXPECT_EQ(a.GetFloat(speed), 2.5f);
    EXPECT_TRUE(a.GetBool("Alive"));
    EXPECT_TRUE(a.GetTrigger("Go"));
    // A wrong kind or an unknown id changes nothing.
    a.SetFloat(alive, 7.0f);
    a.SetFloat(-1, 7.0f);
    a.SetFloat(99, 7.0f);
    EXPECT_TRUE(a.GetBool("Alive"));
    // Reading through an id outside the list gives 0 rather than failing.
    EXPECT_EQ(a.GetFloat(99), 0.0f);
}

// A parameter named once acts as its name does: the same values bit for bit, the same
// warnings, and it follows the animator to another controller.
TEST_F(AnimatorTest, ANamedParameterActsAsItsName) {
    const char* json = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Alive", "type": "bool"}, {"name": "Speed", "type": "float"}],
  "states": [{"name": "Idle"}]
})";
    Animator& byName = Make(json);
    Animator& byRef = Make(json);
    AnimatorParameter speed("Speed"), alive("Alive"), go("Go"), missing("Missing");
    // A fixed seed makes the numbers the same on each run. The multiplication wraps, which is
    // defined for unsigned types; the top 24 bits fit a float exactly, and dividing by 2^24 gives
    // a value from 0 up to but not including 1.
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 500; ++i) {
        // Targets run from -10 to 10. About one damp time in ten and one time step in twenty are
        // 0, to mix the undamped and standing-still cases in with the rest. The values are drawn
        // once and handed to both animators.
        const float target = next() * 20.0f - 10.0f, damp = next() < 0.1f ? 0.0f : next() * 0.3f;
        const float dt = next() < 0.05f ? 0.0f : next() * 0.05f;
        byName.SetFloat("Speed", target, damp, dt);
        byRef.SetFloat(speed, target, damp, dt);
        // Damping builds on the value before, so one differing bit would spread through the later
        // rounds. Comparing bits also tells 0.0 from -0.0, which == does not.
        ASSERT_EQ(std::bit_cast<uint32_t>(byName.GetFloat("Speed")), std::bit_cast<uint32_t>(byRef.GetFloat("Speed"))) << i;
        if (i % 50 == 0) {
            byName.SetFloat("Speed", target);
            byRef.SetFloat(speed, target);
        }
    }
    byRef.SetBool(alive, true);
    byRef.SetTrigger(go);
    EXPECT_TRUE(byRef.GetBool("Alive"));
    EXPECT_TRUE(byRef.GetTrigger("Go"));
    {
        // A missing name and a wrong kind warn once, naming the parameter, as by name.
        LogCapture log;
        byRef.SetFloat(missing, 1.0f, 0.1f, 0.1f);
        byRef.SetFloat(alive, 3.0f);
        // Two refused calls give one line: the missing name is reported, and the wrong kind after
        // it changes nothing and adds no warning.
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"warning: animator of Animated has no parameter 'Missing' of that kind"}));
        EXPECT_TRUE(byRef.GetBool("Alive"));
    }
    std::string error;
    auto other = AnimatorController::FromText(
        R"({"parameters": [{"name": "Alive", "type": "bool"}, {"name": "Speed", "type": "float"}], "states": [{"name": "S"}]})",
        "Other.json", error);
    ASSERT_TRUE(other) << error;
    byRef.SetController(other.get());
    // Without "Go" in the list, Speed moves from position 2 to position 1. A position remembered
    // from the first controller would be wrong here, so the parameter has to be looked up again.
    byRef.SetFloat(speed, 6.0f);
    EXPECT_EQ(byRef.GetFloat("Speed"), 6.0f);
    EXPECT_FALSE(byRef.GetBool("Alive"));
    // The same parameter serves two animators with different controllers.
    byName.SetFloat(speed, 2.0f);
    EXPECT_EQ(byName.GetFloat("Speed"), 2.0f);
    EXPECT_EQ(byRef.GetFloat("Speed"), 6.0f);
}

// From any state, a transition into the state it would leave is not taken; a transition
// names the first state of its name.
TEST_F(AnimatorTest, AnyStateSkipsTransitionsIntoTheCurrentStateByName) {
    Animator& a = Make(R"({
  "parameters": [{"name": "Hit", "type": "bool"}, {"name": "Next", "type": "bool"}],
  "anyState": [{"to": "Hurt", "conditions": [{"parameter": "Hit"}]}],
  "states": [
    {"name": "Idle", "transitions": [{"to": "Other", "conditions": [{"parameter": "Next"}]}]},
    {"name": "Hurt", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Next"}]}]},
    {"name": "Hurt", "behaviours": ["Trace"]},
    {"name": "Other", "transitions": [{"to": "Hurt", "exitTime": 0.5}]}
  ]
})");
    a.SetBool("Hit", true);
    Frame(kStep);
    // Compared by address, because two states are called "Hurt" and the name could not tell them
    // apart. The second has the Trace behaviour, so entering it would also show in the trace.
    EXPECT_EQ(a.CurrentState(), &a.Controller()->states[1]);
    trace.clear();
    Steps(3);
    EXPECT_EQ(a.CurrentState(), &a.Controller()->states[1]) << "not entered again";
    EXPECT_TRUE(trace.empty());
    a.Play("Other");
    // Hit is a bool and stays set until cleared. Left on, the any-state transition would take the
    // animator out of Other before its exit time, and the transition under test would not be the
    // one taken.
    a.SetBool("Hit", false);
    // Eight steps of 1/16 s bring the 1 s state to 0.5, its exit time.
    Steps(8);
    EXPECT_EQ(a.CurrentState(), &a.Controller()->states[1]) << "the first of the name is entered";
    a.SetBool("Next", true);
    Frame(kStep);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
}

// A transition whose failed condition's parameter has not changed is not tested again: the
// states reached equal those of the same controller tested in full every frame, through
// random sets of every kind (to the same value too), plays and time steps.
TEST_F(AnimatorTest, TransitionsSkippedWhileTheirFailedConditionStaysGoAsTestedInFull) {
    const std::string json = R"({
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "X", "type": "float"}, {"name": "Facing", "type": "bool"},
                 {"name": "Fire", "type": "trigger"}, {"name": "Hit", "type": "trigger"}, {"name": "Die", "type": "trigger"},
                 {"name": "Revive", "type": "trigger"}],
  "anyState": [{"to": "Dead", "conditions": [{"parameter": "Die"}]}, {"to": "Hurt", "conditions": [{"parameter": "Hit"}, {"parameter": "Facing"}]}],
  "states": [
    {"name": "Idle", "loop": true, "transitions": [
      {"to": "Run", "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 0.1}]},
      {"to": "Strafe", "conditions": [{"parameter": "Facing"}, {"parameter": "X", "mode": "greater", "threshold": 0.1}]},
      {"to": "Strafe", "conditions": [{"parameter": "Facing"}, {"parameter": "X", "mode": "less", "threshold": -0.1}]},
      {"to": "Attack", "conditions": [{"parameter": "Fire"}]}]},
    {"name": "Run", "loop": true, "transitions": [
      {"to": "Idle", "conditions": [{"parameter": "Speed", "mode": "less", "threshold": 0.1}]},
      {"to": "Strafe", "conditions": [{"parameter": "Facing"}]}, {"to": "Attack", "conditions": [{"parameter": "Fire"}]}]},
    {"name": "Strafe", "loop": true, "transitions": [{"to": "Idle", "conditions": [{"parameter": "Facing", "mode": "ifNot"}]},
      {"to": "Attack", "exitTime": 0.5, "conditions": [{"parameter": "Fire"}]}]},
    {"name": "Attack", "duration": 0.4, "transitions": [{"to": "Idle", "exitTime": 1.0}]},
    {"name": "Hurt", "duration": 0.3, "transitions": [{"to": "Run", "exitTime": 0.8, "conditions": [{"parameter": "Speed", "mode": "greater", "threshold": 1}]}, {"to": "Idle", "exitTime": 1.0}]},
    {"name": "Dead", "transitions": [{"to": "Idle", "conditions": [{"parameter": "Revive"}]}]}
  ]
})";
    Animator& memo = Make(json);
    // The same controller with its memo places taken away: every transition tested in full.
    std::string error;
    controllers.push_back(AnimatorController::FromText(json, "Full.json", error));
    ASSERT_TRUE(controllers.back()) << error;
    AnimatorController& full = *controllers.back();
    // A memoIndex of -1 leaves a transition no place to remember its failed condition. It is
    // cleared in the any-state list as well as in each state, and before an animator is given the
    // controller.
    for (auto& t : full.anyState) t.memoIndex = -1;
    for (auto& st : full.states)
        for (auto& t : st.transitions) t.memoIndex = -1;
    auto& other = TestSupport::TestWorld::Make("Full");
    auto& tested = other.AddComponent<Animator>();
    tested.SetController(&full);
    // Fixed, so that a failure comes back at the same frame number.
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const char* triggers[] = {"Fire", "Hit", "Die", "Revive"};
    for (int frame = 0; frame < 4000; ++frame) {
        const float u = next();
        if (u < 0.2f) {
            // Three sets in ten repeat the present value, which must not upset what is remembered.
            // The others run from -0.5 to 1.5, on both sides of the thresholds 0.1 and 1.
            const float v = next() < 0.3f ? memo.GetFloat("Speed") : next() * 2.0f - 0.5f;
            memo.SetFloat("Speed", v);
            tested.SetFloat("Speed", v);
        } else if (u < 0.35f) {
            // X is damped towards targets between -0.3 and 0.3, so it creeps across the thresholds
            // at 0.1 and -0.1. One set in five aims at -0.0, which equals 0.0 but differs in its
            // bits.
            const float v = next() < 0.2f ? -0.0f : next() * 0.6f - 0.3f;
            memo.SetFloat("X", v, 0.1f, 1.0f / 60.0f);
            tested.SetFloat("X", v, 0.1f, 1.0f / 60.0f);
        } else if (u < 0.45f) {
            const bool b = next() < 0.5f;
            memo.SetBool("Facing", b);
            tested.SetBool("Facing", b);
        } else if (u < 0.55f) {
            // The draw stays below 1, so the index runs from 0 to 3 and cannot reach 4.
            const char* name = triggers[static_cast<int>(next() * 3.999f)];
            memo.SetTrigger(name);
            tested.SetTrigger(name);
        } else if (u < 0.57f) {
            const char* name = triggers[static_cast<int>(next() * 3.999f)];
            memo.ResetTrigger(name);
            tested.ResetTrigger(name);
        } else if (u < 0.58f) {
            // Start times up to 1.5 put the animator on both sides of Strafe's exit time of 0.5,
            // so the transition to Attack is met with its time reached and not reached.
            const float t = next() * 1.5f;
            memo.Play("Strafe", t);
            tested.Play("Strafe", t);
        }
        // Both animators live in this world, so one call moves them by the same time. One frame in
        // ten has no time at all; the others last 0.2 to 1.2 steps, so times do not fall neatly on
        // the exit times.
        Frame(next() < 0.1f ? 0.0f : kStep * (0.2f + next()));
        // The two controllers have separate lists of states, so positions in the lists are
        // compared, not addresses.
        ASSERT_EQ(memo.CurrentState() - memo.Controller()->states.data(), tested.CurrentState() - full.states.data()) << "frame " << frame;
        ASSERT_EQ(std::bit_cast<uint32_t>(memo.NormalizedTime()), std::bit_cast<uint32_t>(tested.NormalizedTime())) << "frame " << frame;
        // A trigger is used up by the transition that takes it, so a transition wrongly skipped or
        // taken can show here as well as in the state.
        for (const char* name : triggers) ASSERT_EQ(memo.GetTrigger(name), tested.GetTrigger(name)) << name << " frame " << frame;
    }
}

class LateListener : public Component {
public:
    void Ping() { ++pings; }
    int pings = 0;
};

// Event methods are resolved once per type; a registration made later is still found.
TEST_F(AnimatorTest, AnEventMethodRegisteredLaterIsFound) {
    // The registry outlives the test. If the test runs again in the same process, Ping is already
    // registered and the call expected to fail would succeed, so that part runs once.
    static bool registered = false;
    auto& listener = TestSupport::TestWorld::Make("Late").AddComponent<LateListener>();
    if (!registered) {
        TypeRegistry::Global().Component<LateListener>("AnimatorLateListener");
        // This failed call is the point of the test: the type has now been searched for "Ping"
        // without success, and that result must not survive the registration below.
        EXPECT_FALSE(TypeRegistry::Global().CallMethod(listener.Object(), "Ping"));
        TypeRegistry::Global().Component<LateListener>("AnimatorLateListener").Method("Ping", &LateListener::Ping);
        registered = true;
    }
    EXPECT_TRUE(TypeRegistry::Global().CallMethod(listener.Object(), "Ping"));
    EXPECT_TRUE(TypeRegistry::Global().CallMethod(listener.Object(), "Ping"));
    EXPECT_EQ(listener.pings, 2);
}

class TwiceListener : public Component {
public:
    void Ping() { ++pings; }
    // Adds 10 where Ping adds 1 to its own count, so the totals show which method a call by name
    // reached.
    void Pong() { pongs += 10; }
    int pings = 0, pongs = 0;
};

class TwiceBase : public Component {};
class TwiceDerived : public TwiceBase {};

// Registering the same types again, as each run of the game does, keeps the first method of a
// name and the methods found so far, and grows nothing.
TEST_F(AnimatorTest, RegisteringAgainKeepsTheMethodsFound) {
    auto& registry = TypeRegistry::Global();
    auto registerAll = [&registry] {
        registry.Component<TwiceListener>("AnimatorTwiceListener").Method("Ping", &TwiceListener::Ping);
        registry.Component<TwiceBase>("AnimatorTwiceBase");
        registry.Component<TwiceDerived>("AnimatorTwiceDerived").Base<TwiceBase>();
    };
    registerAll();
    auto& listener = TestSupport::TestWorld::Make("Twice").AddComponent<TwiceListener>();
    EXPECT_TRUE(registry.CallMethod(listener.Object(), "Ping"));
    const TypeInfo* info = registry.Find(std::type_index(typeid(TwiceListener)));
    ASSERT_NE(info, nullptr);
    // Taken after the first call by name, so the comparison below covers the methods and whatever
    // was found up to then. `info` is read again after the second round, so the entry has to stay
    // where it is.
    const size_t methods = info->methods.size();
    const uint64_t layout = registry.Layout();
    registerAll();
    // The same name with another method. It is ignored: the next call by the name raises pings to
    // 2 and leaves pongs at 0.
    registry.Component<TwiceListener>("AnimatorTwiceListener").Method("Ping", &TwiceListener::Pong);
    EXPECT_EQ(info->methods.size(), methods);
    EXPECT_EQ(registry.Layout(), layout) << "nothing a name finds changed";
    EXPECT_TRUE(registry.CallMethod(listener.Object(), "Ping"));
    EXPECT_EQ(listener.pings, 2) << "the first registration of the name is the one called";
    EXPECT_EQ(listener.pongs, 0);
    // A new name is still found.
    registry.Component<TwiceListener>("AnimatorTwiceListener").Method("Pong", &TwiceListener::Pong);
    // Keeping what was found must not hide a name added afterwards, even on a type that has
    // already been searched.
    EXPECT_TRUE(registry.CallMethod(listener.Object(), "Pong"));
    EXPECT_EQ(listener.pongs, 10);
}

}  // namespace
