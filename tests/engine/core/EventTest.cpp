/*
 * Checks the order in which Event<int> calls its handlers, and what happens when a handler
 * subscribes, unsubscribes, clears or raises again while a raise is still running. Most tests
 * build an EventProbe, pass Add a callback that makes the change in mid-raise, and compare the
 * recorded calls as one list. The last two use Connect, whose Subscription object ends its handler
 * itself, where Subscribe returns an id that has to be handed to Unsubscribe.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Event.h"

using namespace Engine;

namespace {

// Every handler appends its name to one list, so orders can be compared whole.
struct EventProbe {
    Event<int> event;
    std::vector<std::string> calls;

    SubscriptionId Add(std::string name, std::function<void(int)> then = {}) {
        // The handler keeps a pointer to this probe, so a probe must not be copied or moved once
        // something was added.
        return event.Subscribe([this, name, then](int v) {
            // Recorded before `then` runs, so a handler that raises again appears ahead of the
            // calls it causes.
            calls.push_back(name + std::to_string(v));
            if (then) then(v);
        });
    }
};

struct Counter {
    int total = 0;
    void Add(int v) { total += v; }
};

TEST(EventTest, SubscribersAreCalledInSubscriptionOrder) {
    EventProbe p;
    p.Add("a");
    const SubscriptionId b = p.Add("b");
    p.Add("c");
    p.event.Raise(1);
    p.event.Unsubscribe(b);
    // Subscribing again gives a place at the back, not the old one: the second raise records c2
    // before b2.
    p.Add("b");
    p.event.Raise(2);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2", "b2"}));
    EXPECT_EQ(p.event.Count(), 3u);
}

TEST(EventTest, AMemberFunctionHearsEachRaiseUntilUnsubscribed) {
    Counter counter;
    Event<int> e;
    const SubscriptionId id = e.Subscribe(&counter, &Counter::Add);
    e.Raise(3);
    e.Raise(4);
    e.Unsubscribe(id);
    e.Raise(100);
    EXPECT_EQ(counter.total, 7);
}

TEST(EventTest, UnknownAndZeroIdsAreIgnored) {
    EventProbe p;
    p.Add("a");
    p.event.Unsubscribe(0);
    p.event.Unsubscribe(12345);
    p.event.Raise(1);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1"}));
}

TEST(EventTest, HandlerRemovingItselfRunsOnceAndOthersStillRun) {
    EventProbe p;
    p.Add("a");
    SubscriptionId self = 0;
    // `self` is captured by reference because Add returns the id only after this lambda is built;
    // a copy would hold 0, which Unsubscribe ignores.
    self = p.Add("b", [&](int) { p.event.Unsubscribe(self); });
    p.Add("c");
    p.event.Raise(1);
    p.event.Raise(2);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(p.event.Count(), 2u);
}

TEST(EventTest, HandlerRemovingALaterOneStopsItInTheSameRaise) {
    EventProbe p;
    SubscriptionId later = 0;
    p.Add("a", [&](int) { p.event.Unsubscribe(later); });
    later = p.Add("b");
    p.Add("c");
    p.event.Raise(1);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1", "c1"}));
}

TEST(EventTest, HandlerRemovingAnEarlierOneKeepsTheRestInOrder) {
    EventProbe p;
    const SubscriptionId first = p.Add("a");
    // On the second raise this id is already gone, so removing it twice has to be harmless too.
    p.Add("b", [&](int) { p.event.Unsubscribe(first); });
    p.Add("c");
    p.event.Raise(1);
    p.event.Raise(2);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1", "b1", "c1", "b2", "c2"}));
}

TEST(EventTest, HandlerSubscribedDuringARaiseIsFirstCalledByTheNext) {
    EventProbe p;
    bool added = false;
    p.Add("a", [&](int) {
        // Without this guard the second raise would subscribe another 64 handlers.
        if (added) return;
        added = true;
        // Many additions at once must not disturb the raise in progress.
        for (int i = 0; i < 64; ++i) p.Add("n");
    });
    p.Add("b");
    p.event.Raise(1);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1", "b1"}));
    p.calls.clear();
    p.event.Raise(2);
    // One call each from a and b plus 64 from n; an ASSERT, since the indexing below needs all 66
    // entries.
    ASSERT_EQ(p.calls.size(), 66u);
    EXPECT_EQ(p.calls[0], "a2");
    EXPECT_EQ(p.calls[1], "b2");
    EXPECT_EQ(p.calls[65], "n2");
}

TEST(EventTest, NestedRaiseRunsEveryHandlerAtEachDepth) {
    EventProbe p;
    p.Add("a", [&](int v) {
        if (v > 0) p.event.Raise(v - 1);
    });
    SubscriptionId b = 0;
    b = p.Add("b", [&](int v) {
        // Removed in the innermost raise: the outer raises must not call it again.
        if (v == 0) p.event.Unsubscribe(b);
    });
    p.event.Raise(2);
    // a2 raises 1, a1 raises 0, then a0 and b0 run; b is gone when depths 1 and 2 resume, so
    // neither b1 nor b2 appears.
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a2", "a1", "a0", "b0"}));
    p.calls.clear();
    p.event.Raise(0);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a0"}));
}

TEST(EventTest, ClearInsideAHandlerStopsTheRest) {
    EventProbe p;
    p.Add("a", [&](int) { p.event.Clear(); });
    p.Add("b");
    p.event.Raise(1);
    p.event.Raise(2);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"a1"}));
    EXPECT_EQ(p.event.Count(), 0u);
}

}  // namespace

// One case per way a Subscription ends; `heard` counts raises that reached the handler.
TEST(EventTest, SubscriptionEndsWithResetReassignDestructionAndSurvivesItsEvent) {
    struct Case {
        const char* name;
        std::function<void(Event<int>&, Subscription&)> end;
        // 1 if `end` cut the handler off between the two raises, 2 if it was still connected for
        // the second.
        int heardAfter;
    };
    // The last case moves into a static, so that Subscription is destroyed long after its event.
    const std::vector<Case> cases = {
        {"kept", [](Event<int>&, Subscription&) {}, 2},
        {"reset", [](Event<int>&, Subscription& s) { s.Reset(); }, 1},
        {"reset twice", [](Event<int>&, Subscription& s) { s.Reset(); s.Reset(); }, 1},
        {"reassigned", [](Event<int>& e, Subscription& s) { s = e.Connect([](int) {}); }, 1},
        {"moved out and dropped", [](Event<int>&, Subscription& s) { Subscription taken = std::move(s); }, 1},
        {"moved out and kept", [](Event<int>&, Subscription& s) { static Subscription kept; kept = std::move(s); }, 2},
    };
    for (const Case& c : cases) {
        Event<int> e;
        int heard = 0;
        Subscription s = e.Connect([&](int) { ++heard; });
        e.Raise(1);
        c.end(e, s);
        e.Raise(2);
        EXPECT_EQ(heard, c.heardAfter) << c.name;
    }
    // The event going first leaves the subscription harmless.
    Subscription outlives;
    {
        Event<int> e;
        outlives = e.Connect([](int) {});
        EXPECT_TRUE(outlives.Active());
    }
    EXPECT_FALSE(outlives.Active());
    // Resetting after the event is destroyed must do nothing.
    outlives.Reset();
}

TEST(EventTest, MovedEventKeepsItsSubscriptionsAndACopyDoesNot) {
    Counter counter;
    Event<int> first;
    Subscription s = first.Connect(&counter, &Counter::Add);
    Event<int> copy = first;
    Event<int> moved = std::move(first);
    // `s` was connected through `first`, yet its reset has to reach the handler now held by
    // `moved`, whose count drops to 0.
    s.Reset();
    moved.Raise(1);
    copy.Raise(10);
    EXPECT_EQ(counter.total, 10);
    EXPECT_EQ(moved.Count(), 0u);
}
