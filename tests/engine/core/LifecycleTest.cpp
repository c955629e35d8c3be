#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/core/SceneFile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace Engine;

namespace {

std::vector<std::string>* gCalls = nullptr;

class Recorder : public Component {
public:
    std::string id = "r";

protected:
    void Add(const char* hook) { gCalls->push_back(id + "." + hook); }
    void OnCreate() override { Add("create"); }
    void OnEnable() override { Add("enable"); }
    void OnStart() override { Add("start"); }
    void OnUpdate() override { Add("update"); }
    void OnLateUpdate() override { Add("late"); }
    void OnDisable() override { Add("disable"); }
    void OnDestroy() override { Add("destroy"); }
    void OnFocusChanged(bool focus) override { Add(focus ? "focus" : "blur"); }
    void OnQuit() override { Add("quit"); }
};

class Other : public Component {};

// Wakes `target` (enables it) from its update, once.
class Waker : public Recorder {
public:
    Component* target = nullptr;

protected:
    void OnUpdate() override {
        Recorder::OnUpdate();
        if (target) target->SetEnabled(true);
        target = nullptr;
    }
};

// Sleeps after each update until woken.
class Sleeper : public Recorder {
public:
    void Wake() { WakeUpdate(); }

protected:
    void OnUpdate() override {
        Recorder::OnUpdate();
        SleepUpdate();
    }
};

// Wakes `target` from its update, once.
class SleeperWaker : public Recorder {
public:
    Sleeper* target = nullptr;

protected:
    void OnUpdate() override {
        Recorder::OnUpdate();
        if (target) target->Wake();
        target = nullptr;
    }
};

class LifecycleTest : public TestSupport::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        gCalls = &calls;
        static bool registered = false;
        if (!registered) {
            TypeRegistry::Global().Component<Recorder>("LifecycleRecorder").Field("id", &Recorder::id);
            registered = true;
        }
    }
    std::vector<std::string> calls;
};

// A pooled copy taken again runs its hooks where a new copy's would: after every component
// made since it was first made, from the frame after it was taken.
TEST_F(LifecycleTest, ACopyTakenAgainRunsItsHooksAsANewCopyWould) {
    std::string error;
    auto pooled = Template::FromText(R"({"name": "P", "components": [{"type": "LifecycleRecorder", "id": "p"}]})",
                                     "P.json", error);
    ASSERT_NE(pooled, nullptr) << error;
    SceneObject* copy = world->Take(*pooled);
    ASSERT_NE(copy, nullptr);
    Make("B").AddComponent<Recorder>().id = "b";
    Frame();
    world->Release(*copy);
    Frame();
    calls.clear();
    ASSERT_EQ(world->Take(*pooled), copy);
    EXPECT_EQ(calls, (std::vector<std::string>{"p.enable"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"p.start", "b.update", "p.update", "b.late", "p.late"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"b.update", "p.update", "b.late", "p.late"}));
    // And once more: the lists stay whole, each component once.
    world->Release(*copy);
    Frame();
    ASSERT_EQ(world->Take(*pooled), copy);
    Frame();
    calls.clear();
    world->Quit();
    EXPECT_EQ(calls, (std::vector<std::string>{"b.quit", "p.quit"}));
}

// Copies taken again go to the back of the order of components, through any mix of new
// objects, destroys (whose places drop at a frame's end) and releases: the order Quit walks
// equals a list kept alongside, each component once.
TEST_F(LifecycleTest, TakenCopiesKeepTheOrderOfComponentsThroughDropsAndDestroys) {
    std::string error;
    auto pooled = Template::FromText(R"({"name": "P", "components": [{"type": "LifecycleRecorder"}]})", "P.json", error);
    ASSERT_NE(pooled, nullptr) << error;
    std::mt19937 random(3);
    const auto any = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::string> order;
    std::vector<SceneObject*> made, out, idle;
    for (int step = 0; step < 400; ++step) {
        const std::string id = std::to_string(step);
        switch (any(5)) {
            case 0: {
                SceneObject& o = Make("M" + id);
                o.AddComponent<Recorder>().id = "m" + id;
                made.push_back(&o);
                order.push_back("m" + id);
                break;
            }
            case 1: {
                SceneObject* copy = world->Take(*pooled);
                ASSERT_NE(copy, nullptr);
                Recorder* r = copy->GetComponent<Recorder>();
                if (auto it = std::find(idle.begin(), idle.end(), copy); it != idle.end()) {
                    idle.erase(it);
                    order.erase(std::find(order.begin(), order.end(), r->id));
                } else {
                    r->id = "t" + id;
                }
                order.push_back(r->id);
                out.push_back(copy);
                break;
            }
            case 2:
                if (!out.empty()) {
                    const size_t i = any(out.size());
                    world->Release(*out[i]);
                    idle.push_back(out[i]);
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            case 3:
                if (!made.empty()) {
                    const size_t i = any(made.size());
                    order.erase(std::find(order.begin(), order.end(), made[i]->GetComponent<Recorder>()->id));
                    world->Destroy(*made[i]);
                    made.erase(made.begin() + static_cast<std::ptrdiff_t>(i));
                }
                break;
            default: Frame(); break;
        }
    }
    Frame();
    calls.clear();
    world->Quit();
    std::vector<std::string> expected;
    for (const std::string& id : order) expected.push_back(id + ".quit");
    EXPECT_EQ(calls, expected);
}

// Idle copies leave the frame-hook lists; one woken by SetActive instead of Take (a holder
// that kept it) still runs its hooks, from the back, and each hook once.
TEST_F(LifecycleTest, AnIdleCopyWokenWithoutTakeStillRunsItsHooks) {
    std::string error;
    auto pooled = Template::FromText(R"({"name": "W", "components": [{"type": "LifecycleRecorder", "id": "w"}]})",
                                     "W.json", error);
    ASSERT_NE(pooled, nullptr) << error;
    world->Reserve(*pooled, 2);
    SceneObject* copy = world->Take(*pooled);
    ASSERT_NE(copy, nullptr);
    Make("B").AddComponent<Recorder>().id = "b";
    Frame();
    world->Release(*copy);
    Frame();
    Frame();
    calls.clear();
    copy->SetActive(true);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"w.enable", "b.update", "w.update", "b.late", "w.late"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"b.update", "w.update", "b.late", "w.late"}));
}

// A hook that wakes a component further down the list, one started before, has it called in
// the same walk; one that was never started waits for its start.
TEST_F(LifecycleTest, AComponentWokenByAnEarlierHookRunsInTheSameFrame) {
    Waker& a = Make("A").AddComponent<Waker>();
    a.id = "a";
    Recorder& b = Make("B").AddComponent<Recorder>();
    b.id = "b";
    Recorder& c = Make("C").AddComponent<Recorder>();
    c.id = "c";
    c.SetEnabled(false);
    Frame();
    Frame();
    b.SetEnabled(false);
    Frame();
    Frame();
    calls.clear();
    a.target = &b;
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.update", "b.enable", "b.update", "a.late", "b.late"}));
    calls.clear();
    a.target = &c;
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.update", "c.enable", "b.update", "a.late", "b.late"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"c.start", "a.update", "b.update", "c.update", "a.late", "b.late", "c.late"}));
}

// A sleeping update is left out, however the walks' lists change meanwhile, until it is woken:
// from outside (the next frame calls it in its place) or by an earlier hook (called that frame).
TEST_F(LifecycleTest, ASleepingUpdateWaitsForItsWakeAndKeepsItsPlace) {
    SleeperWaker& a = Make("A").AddComponent<SleeperWaker>();
    a.id = "a";
    Sleeper& b = Make("B").AddComponent<Sleeper>();
    b.id = "b";
    Recorder& c = Make("C").AddComponent<Recorder>();
    c.id = "c";
    Frame();
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.update", "c.update", "a.late", "b.late", "c.late"}));
    Make("D").AddComponent<Recorder>().id = "d";
    Frame();
    Frame();
    calls.clear();
    b.Wake();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.update", "b.update", "c.update", "d.update", "a.late", "b.late",
                                               "c.late", "d.late"}));
    calls.clear();
    a.target = &b;
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.update", "b.update", "c.update", "d.update", "a.late", "b.late",
                                               "c.late", "d.late"}));
    calls.clear();
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.update", "c.update", "d.update", "a.late", "b.late", "c.late",
                                               "d.late"}));
}

// A class found not to have a frame hook of its own is not asked again, in any of its
// components, old or new; a class deriving from it with the hook of its own still is, and so
// are the hooks the plain class has.
class LateOnly : public Component {
public:
    int late = 0;

protected:
    void OnLateUpdate() override { ++late; }
};
class LateAndUpdate : public LateOnly {
public:
    int updates = 0;

protected:
    void OnUpdate() override { ++updates; }
};

TEST_F(LifecycleTest, AClassFoundWithoutAHookIsNotAskedAgainButItsHeirsAre) {
    auto& waiting = world->CreateObject("Waiting");
    waiting.SetActive(false);
    auto& early = waiting.AddComponent<LateOnly>();  // not asked before the class is found plain
    auto& first = world->CreateObject("First").AddComponent<LateOnly>();
    Frame();
    Frame();
    EXPECT_EQ(first.late, 2);
    auto& later = world->CreateObject("Later").AddComponent<LateOnly>();
    auto& heir = world->CreateObject("Heir").AddComponent<LateAndUpdate>();
    waiting.SetActive(true);
    Frame();
    Frame();
    EXPECT_EQ(first.late, 4);
    EXPECT_EQ(later.late, 2);
    EXPECT_EQ(early.late, 2);
    EXPECT_EQ(heir.late, 2);
    EXPECT_EQ(heir.updates, 2);
}

// A system is asked only for the frame hooks it has, in the order the systems were added,
// whenever it was added and whatever others have.
class RenderCounter : public WorldSystem {
public:
    void Render() override { gCalls->push_back(name + ".render"); }
    std::string name;
};
class InputAndRenderCounter : public RenderCounter {
public:
    void Input() override { gCalls->push_back(name + ".input"); }
};

TEST_F(LifecycleTest, SystemsAreAskedForTheHooksTheyHave) {
    RenderCounter a;
    a.name = "a";
    InputAndRenderCounter b;
    b.name = "b";
    world->AddSystem(&a);
    Frame();
    Frame();
    world->AddSystem(&b);
    Frame();
    world->RemoveSystem(&a);
    Frame();
    world->RemoveSystem(&b);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.render", "a.render", "b.input", "a.render", "b.render", "b.input",
                                               "b.render"}));
}

// A system found is found until the systems change: added before it, or it removed.
TEST_F(LifecycleTest, AFoundSystemIsFoundAgainUntilTheSystemsChange) {
    EXPECT_EQ(world->FindSystem<RenderCounter>(), nullptr);
    RenderCounter a;
    world->AddSystem(&a);
    EXPECT_EQ(world->FindSystem<RenderCounter>(), &a);
    EXPECT_EQ(world->FindSystem<InputAndRenderCounter>(), nullptr);
    InputAndRenderCounter b;
    world->AddSystem(&b);
    EXPECT_EQ(world->FindSystem<RenderCounter>(), &a);
    EXPECT_EQ(world->FindSystem<InputAndRenderCounter>(), &b);
    world->RemoveSystem(&a);
    EXPECT_EQ(world->FindSystem<RenderCounter>(), &b);
    world->RemoveSystem(&b);
    EXPECT_EQ(world->FindSystem<RenderCounter>(), nullptr);
    EXPECT_EQ(world->FindSystem<InputAndRenderCounter>(), nullptr);
}

TEST_F(LifecycleTest, HooksRunInOrderAcrossAFrame) {
    auto& o = Make("A");
    o.AddComponent<Recorder>();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable"}));
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.update", "r.late"}));
    calls.clear();
    world->SetFocus(false);
    world->Quit();
    world->Destroy(o);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.blur", "r.quit"}));
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.blur", "r.quit", "r.update", "r.late", "r.disable", "r.destroy"}));
}

TEST_F(LifecycleTest, InactiveObjectWaitsForActivationBeforeCreation) {
    auto& parent = Make("P");
    parent.SetActive(false);
    auto& child = Make("C", &parent.GetNode());
    child.AddComponent<Recorder>();
    Frame();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    parent.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable"}));
    parent.SetActive(false);
    parent.SetActive(true);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable", "r.disable", "r.enable", "r.start", "r.update",
                                               "r.late"}));
}

TEST_F(LifecycleTest, DisabledComponentIsCreatedButNotEnabledOrStarted) {
    auto& o = Make("A");
    o.SetActive(false);
    auto& r = o.AddComponent<Recorder>();
    r.SetEnabled(false);
    o.SetActive(true);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create"}));
    r.SetEnabled(true);
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"r.create", "r.enable", "r.start", "r.update", "r.late"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    auto& parent = Make("P");
    auto& child = Make("C", &parent.GetNode());
    child.AddComponent<Recorder>().id = "child";
    Frame();
    calls.clear();
    world->Destroy(parent);
    EXPECT_TRUE(child.IsDestroyed());
    EXPECT_NE(parent.GetComponentInChildren<Recorder>(), nullptr);  // still there this frame
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"child.update", "child.late", "child.disable", "child.destroy"}));
    EXPECT_EQ(world->FindComponent<Recorder>(true), nullptr);
    EXPECT_TRUE(world->Objects().empty());
}

TEST_F(LifecycleTest, ComponentLookupWalksAncestorsAndDescendants) {
    auto& root = Make("Root");
    auto& mid = Make("Mid", &root.GetNode());
    auto& leaf = Make("Leaf", &mid.GetNode());
    auto& r = root.AddComponent<Recorder>();
    auto& hidden = leaf.AddComponent<Other>();
    leaf.SetActive(false);
    EXPECT_EQ(leaf.GetComponentInParent<Recorder>(true), &r);
    EXPECT_EQ(mid.GetComponentInParent<Recorder>(), &r);
    EXPECT_EQ(root.GetComponentInChildren<Other>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Other>(true), &hidden);
    EXPECT_EQ(root.GetComponentsInChildren<Component>(true).size(), 2u);
    EXPECT_EQ(root.GetNode().Find("Mid/Leaf"), &leaf.GetNode());
    EXPECT_EQ(leaf.Path(), "Root/Mid/Leaf");
}

TEST_F(LifecycleTest, NodeKeepsWorldPlaceWhenReparented) {
    auto& a = Make("A");
    auto& b = Make("B");
    a.GetNode().SetPosition({1, 0, 0});
    a.GetNode().SetRotation(AngleAxis(90, WorldUp));
    b.GetNode().SetPosition({1, 0, 2});
    b.GetNode().SetParent(&a.GetNode());
    EXPECT_NEAR(glm::distance(b.GetNode().Position(), Vec3(1, 0, 2)), 0.0f, 1e-5f);
    // Parent turned 90° to the right: its forward is +x, so the child 2 ahead is at local z=... x=-2.
    EXPECT_NEAR(glm::distance(b.GetNode().LocalPosition(), Vec3(-2, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(a.GetNode().Forward(), Vec3(1, 0, 0)), 0.0f, 1e-5f);
    auto& c = Make("C", &a.GetNode());
    EXPECT_EQ(c.GetNode().SiblingIndex(), 1);
    b.GetNode().SetAsLastSibling();
    EXPECT_EQ(b.GetNode().SiblingIndex(), 1);
    EXPECT_EQ(c.GetNode().SiblingIndex(), 0);
}

TEST_F(LifecycleTest, KeepAliveSurvivesASingleSceneLoad) {
    world->Scenes().SetBuildList({"Empty"});
    auto& kept = Make("Kept");
    kept.AddComponent<Recorder>().id = "kept";
    auto& gone = Make("Gone");
    gone.AddComponent<Recorder>().id = "gone";
    world->KeepAlive(kept);
    std::string error;
    ASSERT_TRUE(world->Scenes().LoadScene("Empty", LoadSceneMode::Single, error)) << error;
    Frame();
    EXPECT_FALSE(kept.IsDestroyed());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "gone.destroy"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "kept.destroy"), calls.end());
    EXPECT_EQ(world->Objects().size(), 1u);
    EXPECT_EQ(world->Scenes().ActiveSceneBuildIndex(), 0);
}

}  // namespace
