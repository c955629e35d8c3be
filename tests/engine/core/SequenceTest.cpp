/*
 * Checks how sequences, the coroutines a component starts, wait, nest, stop and end as frames are
 * stepped. Small coroutines write to the log of a Runner with the frame number added, so one
 * comparison of lists settles both the order of the steps and the frame each ran in. A LocalProbe
 * inside a coroutine keeps a counter raised for as long as its locals live. The tests start
 * sequences, step the world with Frame or Tick, then compare the log, the counter and the world's
 * count of sequences.
 */
#include <string>
#include <vector>

#include "support/TestWorld.h"

using namespace Engine;

namespace {

// Counts live instances, so a test can tell that a stopped sequence's locals were destroyed.
struct LocalProbe {
    explicit LocalProbe(int* alive) : _alive(alive) { ++*_alive; }
    ~LocalProbe() { --*_alive; }
    LocalProbe(const LocalProbe&) = delete;
    LocalProbe& operator=(const LocalProbe&) = delete;
    int* _alive;
};

class Runner : public Component {
public:
    std::vector<std::string> log;
    int alive = 0;

    // Adds the current frame to the text: "end" marked in frame 120 is logged as "end@120".
    void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::FrameCount())); }
};

// The probe comes before the wait, so alive stays raised while the coroutine is suspended and
// falls when it ends or is stopped.
Sequence WaitGame(Runner* r, double seconds) {
    LocalProbe probe(&r->alive);
    r->Mark("begin");
    co_await WaitSeconds(seconds);
    r->Mark("end");
}

Sequence WaitReal(Runner* r, double seconds) {
    co_await WaitRealSeconds(seconds);
    r->Mark("real");
}

Sequence Frames(Runner* r, int count) {
    LocalProbe probe(&r->alive);
    for (int i = 0; i < count; ++i) {
        // The wait comes before the mark: nothing is logged at the start, and a count of 3 started
        // in frame 0 marks frames 1, 2 and 3.
        co_await NextFrame();
        r->Mark("frame");
    }
}

Sequence Child(Runner* r, double seconds) {
    LocalProbe probe(&r->alive);
    r->Mark("child");
    co_await WaitSeconds(seconds);
    r->Mark("child-end");
}

// Awaits two children in turn. With 1 second, started in frame 0, the first ends in frame 60,
// where the second also starts; its wait of 0 seconds still costs a frame, so the last mark falls
// in frame 61.
Sequence Parent(Runner* r, double seconds) {
    LocalProbe probe(&r->alive);
    r->Mark("parent");
    co_await Child(r, seconds);
    r->Mark("parent-end");
    co_await Child(r, 0.0);
    r->Mark("parent-done");
}

Sequence Waiter(Runner* r, SequenceHandle other) {
    r->Mark("wait");
    co_await WaitSequence(other);
    r->Mark("waited");
}

// Runs in the world of `r`, starting a child there.
Sequence Inner(Runner* r) {
    r->Mark("inner");
    co_await Child(r, 0.0);
    r->Mark("inner-end");
}

// Starts a sequence in the world of `there` from inside one of its own, then a child of its own.
Sequence Outer(Runner* here, Runner* there) {
    here->Mark("outer");
    there->StartSequence(Inner(there));
    co_await Child(here, 0.0);
    here->Mark("outer-end");
}

class SequenceTest : public TestSupport::TestWorld {
protected:
    Runner& NewRunner(const std::string& name = "R") { return Make(name).AddComponent<Runner>(); }
};

TEST_F(SequenceTest, GameTimeWaitResumesOnTheFrameTheTimeIsReached) {
    struct Case {
        double seconds;
        int frame;
    };
    // At 60 frames a second, 2.0 s is 120 frames and 0.1 s is 6, though neither 0.1 nor 1/60 is
    // exact in binary. A wait of 0.0 s still takes one frame.
    for (const Case c : {Case{2.0, 120}, Case{0.5, 30}, Case{1.0 / 60.0, 1}, Case{0.0, 1}, Case{0.1, 6}}) {
        // Sets the frame count back to 0, which the expected "begin@0" and the end frame rely on
        // in every round.
        Time::Reset();
        auto& r = NewRunner();
        r.StartSequence(WaitGame(&r, c.seconds));
        EXPECT_EQ(r.log, (std::vector<std::string>{"begin@0"})) << "starts at once, up to its first wait";
        for (int i = 1; i < c.frame; ++i) Frame();
        EXPECT_EQ(r.log.size(), 1u) << c.seconds << " s: not yet at frame " << c.frame - 1;
        Frame();
        EXPECT_EQ(r.log.back(), "end@" + std::to_string(c.frame)) << c.seconds << " s";
        Engine::WorldTestAccess::DestroyNow(*world, r.Object());
    }
}

TEST_F(SequenceTest, GameTimeWaitIsFrozenWhileTheTimeScaleIsZero) {
    auto& r = NewRunner();
    r.StartSequence(WaitGame(&r, 2.0));
    Tick(1.0);  // 60 frames
    Time::SetTimeScale(0.0f);
    Tick(5.0);
    EXPECT_EQ(r.log.size(), 1u);
    Time::SetTimeScale(1.0f);
    Tick(59 * TestSupport::kFrame);
    EXPECT_EQ(r.log.size(), 1u);
    Frame();
    // 60 frames before the freeze, 300 during it and 60 after: the frame count goes on at time
    // scale 0, only the game time stands still.
    EXPECT_EQ(r.log.back(), "end@420");
}

TEST_F(SequenceTest, RealTimeWaitRunsOnAtTimeScaleZero) {
    Time::SetTimeScale(0.0f);
    auto& r = NewRunner();
    r.StartSequence(WaitReal(&r, 1.0));
    Tick(59 * TestSupport::kFrame);
    EXPECT_TRUE(r.log.empty());
    Frame();
    EXPECT_EQ(r.log, (std::vector<std::string>{"real@60"}));
}

TEST_F(SequenceTest, NextFrameResumesOncePerFrame) {
    auto& r = NewRunner();
    const SequenceHandle h = r.StartSequence(Frames(&r, 3));
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(r.IsSequenceRunning(h));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(r.log, (std::vector<std::string>{"frame@1", "frame@2", "frame@3"}));
    EXPECT_FALSE(r.IsSequenceRunning(h));
    EXPECT_EQ(r.alive, 0);
    EXPECT_EQ(world->Sequences().Count(), 0u);
}

TEST_F(SequenceTest, AwaitingAChildRunsItToItsEndFirst) {
    auto& r = NewRunner();
    const SequenceHandle h = r.StartSequence(Parent(&r, 1.0));
    EXPECT_EQ(r.log, (std::vector<std::string>{"parent@0", "child@0"}));
    EXPECT_EQ(r.alive, 2);
    Tick(1.0);
    // The parent goes on in the frame its child ends; a child with nothing to wait for
    // still waits one frame.
    EXPECT_EQ(r.log, (std::vector<std::string>{"parent@0", "child@0", "child-end@60", "parent-end@60", "child@60"}));
    Frame();
    EXPECT_EQ(r.log.back(), "parent-done@61");
    EXPECT_FALSE(r.IsSequenceRunning(h));
    EXPECT_EQ(r.alive, 0);
}

TEST_F(SequenceTest, WaitSequenceWaitsForAnotherStartedSequence) {
    auto& r = NewRunner();
    auto& other = NewRunner("Other");
    const SequenceHandle slow = other.StartSequence(WaitGame(&other, 0.5));
    r.StartSequence(Waiter(&r, slow));
    Tick(0.5);
    EXPECT_EQ(r.log, (std::vector<std::string>{"wait@0", "waited@30"}));
    // Waiting for one that already ended (or for none) goes straight on.
    r.StartSequence(Waiter(&r, slow));
    r.StartSequence(Waiter(&r, SequenceHandle{}));
    // Two marks from each of the three waiters; the last two waiters made theirs within
    // StartSequence, with no frame stepped.
    EXPECT_EQ(r.log.size(), 6u);
    EXPECT_EQ(r.log.back(), "waited@30");
}

TEST_F(SequenceTest, StopSequenceEndsOnlyThatOne) {
    auto& r = NewRunner();
    const SequenceHandle a = r.StartSequence(Frames(&r, 100));
    const SequenceHandle b = r.StartSequence(WaitGame(&r, 1.0));
    EXPECT_EQ(r.alive, 2);
    Frame();
    r.StopSequence(a);
    EXPECT_FALSE(r.IsSequenceRunning(a));
    EXPECT_TRUE(r.IsSequenceRunning(b));
    EXPECT_EQ(r.alive, 1);
    // Goes on from frame 1 to 61, past the end of b in frame 60; a would have logged frame 2
    // onwards had it still run.
    Tick(1.0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"begin@0", "frame@1", "end@60"}));
    r.StopSequence(a);  // stopping again, or an ended one, does nothing
    r.StopSequence(b);
    r.StopSequence(SequenceHandle{});
}

TEST_F(SequenceTest, StoppingAParentStopsTheChildItAwaits) {
    auto& r = NewRunner();
    const SequenceHandle h = r.StartSequence(Parent(&r, 5.0));
    Frame();
    r.StopSequence(h);
    EXPECT_EQ(r.alive, 0);
    EXPECT_EQ(world->Sequences().Count(), 0u);
    // Longer than the child's 5 seconds, so a child left running would log "child-end" here.
    Tick(6.0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"parent@0", "child@0"}));
}

TEST_F(SequenceTest, StopAllSequencesEndsOneComponentsOnly) {
    auto& r = NewRunner();
    auto& other = NewRunner("Other");
    r.StartSequence(Frames(&r, 10));
    r.StartSequence(Parent(&r, 1.0));
    other.StartSequence(Frames(&other, 2));
    Frame();
    r.StopAllSequences();
    EXPECT_EQ(r.alive, 0);
    Tick(1.0);
    EXPECT_EQ(r.log, (std::vector<std::string>{"parent@0", "child@0", "frame@1"}));
    EXPECT_EQ(other.log, (std::vector<std::string>{"frame@1", "frame@2"}));
}

TEST_F(SequenceTest, DeactivatingTheObjectStopsItsSequencesAndDestroysTheirLocals) {
    auto& root = Make("Root");
    // The component sits below the object that is switched off, so the stop has to reach it
    // through the hierarchy.
    auto& r = Make("Child", &root.GetNode()).AddComponent<Runner>();
    auto& unrelated = NewRunner("Unrelated");
    r.StartSequence(Frames(&r, 10));
    r.StartSequence(Parent(&r, 1.0));
    unrelated.StartSequence(Frames(&unrelated, 3));
    EXPECT_EQ(r.alive, 3);
    Frame();
    root.SetActive(false);
    EXPECT_EQ(r.alive, 0);
    root.SetActive(true);
    Tick(2.0);
    // Nothing resumes after reactivation; the other object's sequence ran on.
    EXPECT_EQ(r.log, (std::vector<std::string>{"parent@0", "child@0", "frame@1"}));
    EXPECT_EQ(unrelated.log.size(), 3u);
}

// Never ends by itself. The counter lives in the test, not in the Runner, since the test reads it
// after the component is destroyed.
Sequence Hold(int* alive) {
    LocalProbe probe(alive);
    for (;;) co_await NextFrame();
}

TEST_F(SequenceTest, DestroyingTheComponentStopsItsSequences) {
    int alive = 0;
    auto& r = NewRunner();
    r.StartSequence(Hold(&alive));
    world->Destroy(r);
    EXPECT_EQ(alive, 1);
    Frame();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(world->Sequences().Count(), 0u);
}

// Takes a pointer to the handle, which exists only once StartSequence has returned; the first wait
// gives the caller time to store it before it is read.
Sequence StopsItself(Runner* r, SequenceHandle* self) {
    LocalProbe probe(&r->alive);
    co_await NextFrame();
    r->Mark("before");
    // Stopping the running sequence does not cut it off here: the step goes on to the next
    // co_await and is not resumed after it.
    r->StopSequence(*self);
    r->Mark("rest of this step");
    co_await NextFrame();
    r->Mark("never");
}

Sequence StopsAllAtOnce(Runner* r) {
    LocalProbe probe(&r->alive);
    r->StopAllSequences();
    co_await NextFrame();
    r->Mark("never");
}

TEST_F(SequenceTest, ASequenceCanStopItself) {
    auto& r = NewRunner();
    SequenceHandle self;
    self = r.StartSequence(StopsItself(&r, &self));
    Tick(0.1);
    EXPECT_EQ(r.log, (std::vector<std::string>{"before@1", "rest of this step@1"}));
    EXPECT_FALSE(r.IsSequenceRunning(self));

    r.log.clear();
    const SequenceHandle h = r.StartSequence(StopsAllAtOnce(&r));
    EXPECT_FALSE(r.IsSequenceRunning(h));
    Tick(0.1);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.alive, 0);
    EXPECT_EQ(world->Sequences().Count(), 0u);
}

TEST_F(SequenceTest, SequenceStartedOnAnInactiveObjectNeverRuns) {
    auto& o = Make("O");
    auto& r = o.AddComponent<Runner>();
    o.SetActive(false);
    const SequenceHandle h = r.StartSequence(WaitGame(&r, 0.0));
    EXPECT_FALSE(h);
    EXPECT_FALSE(r.IsSequenceRunning(h));
    o.SetActive(true);
    Tick(1.0);
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.alive, 0);
}

Sequence StartsAnother(Runner* r) {
    co_await NextFrame();
    r->Mark("outer");
    // Frames waits first and logs nothing yet, while WaitGame logs "begin" at once; neither is
    // awaited, so both outlive this coroutine.
    r->StartSequence(Frames(r, 1));
    r->StartSequence(WaitGame(r, 0.0));
}

TEST_F(SequenceTest, SequencesStartedFromASequenceRunAtOnceAndResumeNextFrame) {
    auto& r = NewRunner();
    r.StartSequence(StartsAnother(&r));
    Frame();
    EXPECT_EQ(r.log, (std::vector<std::string>{"outer@1", "begin@1"}));
    Frame();
    EXPECT_EQ(r.log, (std::vector<std::string>{"outer@1", "begin@1", "frame@2", "end@2"}));
}

TEST_F(SequenceTest, EachWorldRunsItsOwnSequencesAndTheirChildren) {
    auto& here = NewRunner("Here");
    World other;
    auto& there = other.CreateObject("There").AddComponent<Runner>();
    here.StartSequence(Outer(&here, &there));
    // The inner sequence and its child went to the other world, and the outer one's child
    // (started once the inner one had given control back) to its own.
    EXPECT_EQ(here.log, (std::vector<std::string>{"outer@0", "child@0"}));
    EXPECT_EQ(there.log, (std::vector<std::string>{"inner@0", "child@0"}));
    // An awaited child counts as a sequence of its own: Outer and its Child here, Inner and its
    // Child there.
    EXPECT_EQ(world->Sequences().Count(), 2u);
    EXPECT_EQ(other.Sequences().Count(), 2u);
    // A frame of the other world moves only its own sequences.
    other.Frame(TestSupport::kFrame);
    EXPECT_EQ(there.log, (std::vector<std::string>{"inner@0", "child@0", "child-end@1", "inner-end@1"}));
    EXPECT_EQ(here.log.size(), 2u);
    EXPECT_EQ(other.Sequences().Count(), 0u);
    EXPECT_EQ(world->Sequences().Count(), 2u);
    Frame();
    // Frame 2, not 1: the frame count is shared by both worlds, and the other one's frame already
    // moved it.
    EXPECT_EQ(here.log, (std::vector<std::string>{"outer@0", "child@0", "child-end@2", "outer-end@2"}));
    EXPECT_EQ(world->Sequences().Count(), 0u);
    EXPECT_EQ(here.alive + there.alive, 0);
}

TEST_F(SequenceTest, WaitingForASequenceLooksItUpInTheWaitersOwnWorld) {
    auto& here = NewRunner("Here");
    World other;
    auto& there = other.CreateObject("There").AddComponent<Runner>();
    // Both worlds number their sequences from the same start: each looks only at its own.
    const SequenceHandle slow = there.StartSequence(WaitGame(&there, 0.5));
    // Started first in its world, as slow was in the other, and over after one frame: looked up in
    // the wrong world, slow would seem to have ended and the waiter would go straight on.
    const SequenceHandle done = here.StartSequence(Child(&here, 0.0));
    Frame();
    ASSERT_FALSE(here.IsSequenceRunning(done));
    there.StartSequence(Waiter(&there, slow));
    EXPECT_EQ(there.log.back(), "wait@1");
    // The clock is shared and already stands at frame 1, so the wait ends after 29 of these
    // frames; the rest are to spare.
    for (int i = 0; i < 40; ++i) other.Frame(TestSupport::kFrame);
    EXPECT_EQ(there.log, (std::vector<std::string>{"begin@0", "wait@1", "end@30", "waited@30"}));
}

}  // namespace
